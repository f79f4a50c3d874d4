// The vault's head card: what the vault is, the way to the remote manager or a repository, the
// readiness of the secure store and the open repository, and a revealed secret while it is shown.
import { useCredentials } from '../../session/credentials/credentialsStore';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, ErrorBox } from '../../shared/dialogs/DialogSections';
import { CARD, ReadinessBanner, SectionHeader } from '../../security';
import { bindingChip, remoteChip } from './vaultModel';
import { VAULT_TEXT as M } from './vaultText';
import type { VaultState } from './useVaultSection';

function SecretVisible({ state }: { state: VaultState }) {
  const { f } = state;
  const { items, secret } = state.credentials;
  if (!secret) return null;
  const shownSecretEntry = items.find((item) => item.id === secret.id);
  return (
    <div
      role="status"
      data-testid="secret-visible"
      className="flex flex-col gap-2 rounded-xl border border-risk-medium-border bg-risk-medium-bg px-3 py-2.5 text-sm"
    >
      <p className="text-xs font-semibold tracking-wide uppercase">{f(M.secretVisible)}</p>
      <p>{shownSecretEntry ? f(M.secretVisibleLabel, { label: shownSecretEntry.label }) : f(M.secretVisibleUnknown)}</p>
      <code dir="ltr" className="rounded border border-border bg-surface px-2 py-1 font-mono break-all select-all">
        {secret.secret}
      </code>
      <button type="button" className={`${BUTTON_NEUTRAL} w-fit`} onClick={() => useCredentials.getState().clearSecret()}>
        {f(M.hide)}
      </button>
    </div>
  );
}

export function VaultOverview({ state }: { state: VaultState }) {
  const { f, bridgeReady, repoId, readiness, vault, auth, repoLinks } = state;
  const { loading, saving, error } = state.credentials;
  const vaultOk = bridgeReady && readiness.available;
  const remotesShown = remoteChip(!!repoId, state.remotes.length);
  const bindingsShown = bindingChip(!!repoId, repoLinks.status, repoLinks.bindings.length);
  return (
    <section className={CARD}>
      <SectionHeader
        title={f(M.title)}
        description={f(M.description)}
        action={
          <span className="flex flex-wrap gap-2">
            {repoId ? (
              <button type="button" className={BUTTON_NEUTRAL} onClick={state.openManager}>
                {f(M.remotesAccounts)}
              </button>
            ) : (
              <button type="button" className={BUTTON_NEUTRAL} onClick={state.openPicker}>
                {f(M.openRepo)}
              </button>
            )}
            <button type="button" className={BUTTON_ACCENT} disabled={!bridgeReady || loading || saving} onClick={() => state.setDialog({ mode: 'add' })}>
              {f(M.add)}
            </button>
          </span>
        }
      />
      <ReadinessBanner
        vault={vault}
        chips={[
          f(M.readinessCaption),
          vault.label,
          repoId ? f(M.repoOpen) : f(M.repoNeeded),
          f(remotesShown.text, { count: remotesShown.count ?? 0 }),
          f(bindingsShown.text, { count: bindingsShown.count ?? 0 }),
          auth.statusLabel,
        ]}
        reasons={[
          vault.message,
          ...(vaultOk ? [f(M.readyLine1), f(M.readyLine2)] : [f(M.blockedLine1), f(M.blockedLine2)]),
          auth.reason,
          readiness.detail ?? '',
        ]}
        onRecheck={bridgeReady ? () => void state.refresh() : undefined}
      />
      {error ? <ErrorBox>{error}</ErrorBox> : null}
      <SecretVisible state={state} />
    </section>
  );
}
