// Whether the selected remote has a saved account, its URL, and a real transport test.
import { useIntl } from 'react-intl';
import { remoteBindingLabel } from '../../security';
import { BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { LtrData } from '../../shared/DataText';
import { displayRemoteUrl } from '../../shared/remoteUrl';
import { TRANSPORT_CLASS } from './pushModel';
import type { PushDialogState } from './usePushDialog';

function ReadinessTiles({ state }: { state: PushDialogState }) {
  const intl = useIntl();
  const { choice, binding, url } = state;
  return (
    <div className="mt-3 grid gap-2 sm:grid-cols-3">
      <div className="rounded-lg bg-surface-muted p-2 text-xs">
        <p className="font-semibold">{intl.formatMessage({ id: 'pushDialog.tile.remote.title', defaultMessage: 'Selected remote' })}</p>
        <p className="break-all font-mono">
          {choice.remote.trim() || intl.formatMessage({ id: 'pushDialog.tile.remote.none', defaultMessage: 'Select a remote' })}
        </p>
        <p className="mt-1 text-text-muted">
          {intl.formatMessage({
            id: 'pushDialog.tile.remote.hint',
            defaultMessage: 'Choose the destination before reviewing whether Ostrel can reuse a saved account for it.',
          })}
        </p>
      </div>
      <div className="rounded-lg bg-surface-muted p-2 text-xs">
        <p className="font-semibold">{intl.formatMessage({ id: 'pushDialog.tile.account.title', defaultMessage: 'Saved account' })}</p>
        <p className="break-all">
          {binding ? remoteBindingLabel(binding) : intl.formatMessage({ id: 'pushDialog.binding.none', defaultMessage: 'No saved Ostrel account linked' })}
        </p>
        <p className="mt-1 text-text-muted">
          {intl.formatMessage({
            id: 'pushDialog.tile.account.hint',
            defaultMessage:
              'Link a remote account in Remotes & Accounts if you want the app to validate forge access and reuse saved credentials for this destination.',
          })}
        </p>
      </div>
      <div className="rounded-lg bg-surface-muted p-2 text-xs">
        <p className="font-semibold">{intl.formatMessage({ id: 'pushDialog.tile.url.title', defaultMessage: 'Remote URL' })}</p>
        <p className="break-all font-mono" data-testid="push-remote-url">
          {url ? (
            <LtrData>{displayRemoteUrl(url)}</LtrData>
          ) : (
            intl.formatMessage({ id: 'pushDialog.tile.url.none', defaultMessage: 'Open Remotes & Accounts to inspect the remote URL' })
          )}
        </p>
        <p className="mt-1 text-text-muted">
          {intl.formatMessage({
            id: 'pushDialog.tile.url.hint',
            defaultMessage: 'This is the current repository URL Ostrel will push to for the selected remote.',
          })}
        </p>
      </div>
    </div>
  );
}

function TransportTest({ state }: { state: PushDialogState }) {
  const intl = useIntl();
  const { repoId, repoPath, choice, transport } = state;
  return (
    <>
      <div className="mt-3 flex flex-wrap items-center gap-2">
        <button
          type="button"
          className={BUTTON_NEUTRAL}
          data-testid="push-transport-test"
          disabled={!repoId || !repoPath || !choice.remote.trim() || transport?.tone === 'loading'}
          onClick={() => void state.runTransportTest()}
        >
          {transport?.tone === 'loading'
            ? intl.formatMessage({ id: 'pushDialog.transport.testing', defaultMessage: 'Testing Git transport...' })
            : intl.formatMessage({ id: 'pushDialog.transport.test', defaultMessage: 'Test Git transport' })}
        </button>
        <span className="text-xs text-text-muted">
          {intl.formatMessage({
            id: 'pushDialog.transport.hint',
            defaultMessage: 'Runs a real Git authentication round-trip against the selected remote path.',
          })}
        </span>
      </div>
      {transport ? (
        <p data-testid="push-transport-status" className={`mt-2 whitespace-pre-wrap break-words text-xs ${TRANSPORT_CLASS[transport.tone]}`}>
          {transport.message}
        </p>
      ) : null}
    </>
  );
}

export function PushReadiness({ state, onOpenRemoteManager }: { state: PushDialogState; onOpenRemoteManager?: () => void }) {
  const intl = useIntl();
  const stateLabel = {
    idle: intl.formatMessage({ id: 'pushDialog.account.noRepository', defaultMessage: 'No repository' }),
    loading: intl.formatMessage({ id: 'pushDialog.account.checking', defaultMessage: 'Checking saved account' }),
    error: intl.formatMessage({ id: 'pushDialog.account.lookupFailed', defaultMessage: 'Account lookup failed' }),
    ready: state.binding
      ? intl.formatMessage({ id: 'pushDialog.account.linked', defaultMessage: 'Saved account linked' })
      : intl.formatMessage({ id: 'pushDialog.account.none', defaultMessage: 'No saved account' }),
  }[state.accountState];
  return (
    <section className="rounded-xl border border-border p-3">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <p className="font-semibold">{intl.formatMessage({ id: 'pushDialog.readiness.title', defaultMessage: 'Vault-backed publish readiness' })}</p>
          <p className="text-xs text-text-muted">
            {intl.formatMessage({ id: 'pushDialog.readiness.subtitle', defaultMessage: 'Selected remote, saved account and secure storage' })}
          </p>
        </div>
        <div className="flex items-center gap-2">
          <span className="rounded-full border border-border px-2 py-0.5 text-[11px]">{stateLabel}</span>
          {onOpenRemoteManager ? (
            <button type="button" className={BUTTON_NEUTRAL} onClick={onOpenRemoteManager}>
              {intl.formatMessage({ id: 'pushDialog.readiness.openRemotes', defaultMessage: 'Open Remotes & Accounts' })}
            </button>
          ) : null}
        </div>
      </div>
      <p className="mt-2 text-xs text-text-muted">
        {intl.formatMessage({
          id: 'pushDialog.readiness.body',
          defaultMessage:
            'This summary tells you whether Ostrel can reuse a saved remote account for the selected destination. Git push can still succeed through SSH or an external Git credential helper even when Ostrel has no saved account for this remote.',
        })}
      </p>
      <ReadinessTiles state={state} />
      <TransportTest state={state} />
    </section>
  );
}
