// The trust form: certificate trust and the proxy, saved together. It edits a copy of the saved settings.
import type { FormEvent } from 'react';
import { BUTTON_ACCENT, BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { useSecurity } from '../securityStore';
import type { TrustSettings } from '../trustSettings';
import { CARD, SectionHeader, Switch } from './stageParts';
import { M, type Format } from './trustTexts';

export function TrustForm({
  f,
  form,
  setForm,
  saveDisabled,
  onSubmit,
}: {
  f: Format;
  form: TrustSettings;
  setForm(next: TrustSettings): void;
  saveDisabled: boolean;
  onSubmit(event: FormEvent): void;
}) {
  const saveButton = (
    <button type="submit" form="trust-form" className={BUTTON_ACCENT} disabled={saveDisabled} data-testid="trust-save">
      {f(M.save)}
    </button>
  );
  return (
    <form id="trust-form" onSubmit={onSubmit} className="grid gap-4 lg:grid-cols-2" noValidate>
      <section className={CARD}>
        <SectionHeader title={f(M.certTitle)} action={saveButton} />
        <label className="flex flex-col gap-1 text-sm">
          <span className="font-medium">{f(M.caBundle)}</span>
          <input
            dir="ltr"
            translate="no"
            value={form.caBundlePath ?? ''}
            title={form.caBundlePath ?? ''}
            placeholder="/path/to/ca.pem"
            onChange={(event) => setForm({ ...form, caBundlePath: event.target.value })}
            className="px-2 py-1.5"
          />
        </label>
        <Switch label={f(M.systemStore)} checked={form.useSystemCa} onChange={(value) => setForm({ ...form, useSystemCa: value })} />
        <Switch
          label={f(M.disableTls)}
          help={f(M.disableTlsHelp)}
          checked={form.disableCertValidation}
          onChange={(value) => setForm({ ...form, disableCertValidation: value })}
        />
      </section>
      <section className={CARD}>
        <SectionHeader
          title={f(M.proxyTitle)}
          action={
            <span className="flex gap-2">
              <button type="button" className={BUTTON_NEUTRAL} onClick={() => void useSecurity.getState().refreshAgents()}>
                {f(M.refreshAgents)}
              </button>
              <button type="submit" form="trust-form" className={BUTTON_ACCENT} disabled={saveDisabled}>
                {f(M.save)}
              </button>
            </span>
          }
        />
        <label className="flex flex-col gap-1 text-sm">
          <span className="font-medium">{f(M.proxyUrl)}</span>
          <input
            dir="ltr"
            translate="no"
            value={form.proxyUrl ?? ''}
            placeholder="http://proxy.example.com:8080"
            onChange={(event) => setForm({ ...form, proxyUrl: event.target.value })}
            className="px-2 py-1.5"
          />
        </label>
        <Switch label={f(M.systemProxy)} checked={form.useSystemProxy} onChange={(value) => setForm({ ...form, useSystemProxy: value })} />
        <p className="text-sm text-text-muted">{f(M.proxyHelp)}</p>
      </section>
    </form>
  );
}
