// Trust overview, certificate trust and proxy, detected agents and signing keys. The form edits a
// copy of the saved settings; it can only be saved after the settings were actually read, so a
// failed read never writes defaults over the user's CA bundle, proxy and pins.
import { useEffect, useState, type FormEvent } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { ErrorBox } from '../../shared/dialogs/DialogSections';
import { isActionHandled } from '../../shared/recovery/handled';
import { useSecurity } from '../securityStore';
import type { TrustSettings } from '../trustSettings';
import { KeyDialog } from './KeyDialog';
import { AgentsCard, RemoveKeyDialog, SigningKeysCard, type KeyToRemove } from './KeysAndAgents';
import { TrustForm } from './TrustForm';
import { TrustOverview } from './TrustOverview';

const copyTrust = (trust: TrustSettings): TrustSettings => ({ ...trust, pinnedCerts: trust.pinnedCerts.map((pin) => ({ ...pin })) });

/** The form's copy of the saved trust settings, refreshed whenever the store's settings change. */
function useTrustForm(bridgeReady: boolean) {
  const { trust, loading, loaded } = useSecurity();
  const [form, setForm] = useState<TrustSettings>(() => copyTrust(trust));

  useEffect(() => {
    if (bridgeReady)
      useSecurity
        .getState()
        .load()
        // The store keeps a failed load as its error, which its view shows.
        .catch(() => {});
  }, [bridgeReady]);
  useEffect(() => setForm(copyTrust(trust)), [trust]);

  const saveDisabled = loading || !loaded;

  async function save(event: FormEvent) {
    event.preventDefault();
    if (saveDisabled) return;
    try {
      await useSecurity.getState().saveTrust(form);
    } catch (failure) {
      if (!isActionHandled(failure)) throw failure;
    }
  }

  return { form, setForm, saveDisabled, save };
}

export function TrustSection({ bridgeReady }: { bridgeReady: boolean }) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const { trust, keys, error } = useSecurity();
  const { form, setForm, saveDisabled, save } = useTrustForm(bridgeReady);
  const [keyDialog, setKeyDialog] = useState(false);
  const [removing, setRemoving] = useState<KeyToRemove | null>(null);

  return (
    <div className="flex flex-col gap-4">
      <TrustOverview f={f} trust={trust} keys={keys} />

      {error ? <ErrorBox>{error}</ErrorBox> : null}
      <TrustForm f={f} form={form} setForm={setForm} saveDisabled={saveDisabled} onSubmit={(event) => void save(event)} />

      <AgentsCard f={f} />

      <SigningKeysCard f={f} onRegister={() => setKeyDialog(true)} onRemove={setRemoving} />

      <KeyDialog isOpen={keyDialog} onClose={() => setKeyDialog(false)} f={f} />
      <RemoveKeyDialog f={f} removing={removing} onClose={() => setRemoving(null)} />
    </div>
  );
}
