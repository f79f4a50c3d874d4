// One vault credential: how it relates to its forge account and the open repository's remotes
// (with inline checks per linked remote), what it is, and reveal, replace and remove.
import type { CredentialEntry } from '../../session/credentials/forgeAccounts';
import { useCredentials } from '../../session/credentials/credentialsStore';
import { BUTTON_DANGER, BUTTON_NEUTRAL, BUTTON_OUTLINE_ACCENT } from '../../shared/dialogs/DialogSections';
import { CARD, describeCredential, kindText, remotesMatchingHost, StatusLine } from '../../security';
import { LtrData, WrittenText } from '../../shared/DataText';
import { defaultLine, matchingLine } from './vaultModel';
import { VAULT_TEXT as M } from './vaultText';
import type { VaultState } from './useVaultSection';

type View = ReturnType<typeof describeCredential>;
type Account = NonNullable<View['account']>;

function LinkedRemotes({ state, item, view, account }: { state: VaultState; item: CredentialEntry; view: View; account: Account }) {
  const { f } = state;
  const matching = matchingLine(remotesMatchingHost(state.remotes, account.host));
  return (
    <>
      <div className="flex flex-wrap gap-1" data-field="linked">
        {view.linkedRemotes.length === 0 ? <span>{f(M.noRemotesLinked)}</span> : null}
        {view.linkedRemotes.map((remote) => (
          <span key={remote} className="rounded-full border border-border px-2 py-0.5 text-xs">
            {f(M.linkedRemote, { remote })}
          </span>
        ))}
      </div>
      <p className="text-text-muted">
        {view.linkedRemotes.length > 0
          ? f(M.linkedSummary, { remotes: view.linkedRemotes.join(', ') })
          : f(matching.text, { count: matching.count ?? 0, host: account.host })}
      </p>
      {view.linkedRemotes.map((remote) => {
        const status = state.tests[`${item.id}:${remote}`];
        const busy = status?.tone === 'loading';
        return (
          <div key={remote} className="flex flex-col gap-1" data-linked-remote={remote}>
            <div className="flex flex-wrap items-center gap-2">
              <LtrData className="font-medium">{remote}</LtrData>
              <button type="button" className={BUTTON_NEUTRAL} disabled={busy} onClick={() => state.runTest(item.id, remote, 'validate')}>
                {f(M.validate)}
              </button>
              <button type="button" className={BUTTON_NEUTRAL} disabled={busy} onClick={() => state.runTest(item.id, remote, 'transport')}>
                {f(M.transport)}
              </button>
              <button type="button" className={BUTTON_NEUTRAL} onClick={state.openManager}>
                {f(M.review)}
              </button>
            </div>
            {status ? <StatusLine status={status} /> : null}
          </div>
        );
      })}
    </>
  );
}

function ForgeRelationship({ state, item, view, account }: { state: VaultState; item: CredentialEntry; view: View; account: Account }) {
  const { f, repoLinks } = state;
  return (
    <div className="flex flex-col gap-2 rounded-lg border border-border bg-surface-muted/40 p-3 text-sm" data-testid="forge-relationship">
      <p className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.forgeRelationship)}</p>
      <p data-field="default">{f(defaultLine(state.defaults.status, view.isDefault), { provider: account.providerName, host: account.host })}</p>
      {!state.repoId ? (
        <button type="button" className={`${BUTTON_NEUTRAL} w-fit`} onClick={state.openPicker}>
          {f(M.openRepoForLinks)}
        </button>
      ) : repoLinks.status === 'loading' || repoLinks.status === 'idle' ? (
        <p>{f(M.checkingRemotes)}</p>
      ) : repoLinks.status === 'error' ? (
        <p className="text-risk-medium">{f(M.remotesUnavailable)}</p>
      ) : (
        <LinkedRemotes state={state} item={item} view={view} account={account} />
      )}
    </div>
  );
}

export function CredentialCard({ state, item }: { state: VaultState; item: CredentialEntry }) {
  const { f, bridgeReady } = state;
  const { saving, removingId, revealingId } = state.credentials;
  const view = describeCredential(item, state.defaults.preferences, state.repoLinks.bindings);
  return (
    <article data-credential={item.id} className={CARD}>
      {view.account ? <ForgeRelationship state={state} item={item} view={view} account={view.account} /> : null}
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div className="min-w-0 text-sm">
          <p className="text-base font-semibold [overflow-wrap:anywhere]" data-field="label">
            <WrittenText>{item.label}</WrittenText>
          </p>
          <p className="text-text-muted">{f(kindText(item.kind))}</p>
          <p className="[overflow-wrap:anywhere]">{item.username ? <LtrData>{item.username}</LtrData> : f(M.noUsername)}</p>
          {item.service ? <p className="text-text-muted">{f(M.service, { service: item.service })}</p> : null}
          {item.host ? <p className="text-text-muted">{f(M.host, { host: item.host })}</p> : null}
        </div>
        <div className="flex flex-wrap gap-2">
          <button
            type="button"
            className={BUTTON_OUTLINE_ACCENT}
            disabled={!bridgeReady || revealingId === item.id}
            onClick={() =>
              void useCredentials
                .getState()
                .reveal(item.id)
                // A failed reveal opens its recovery dialog in the store.
                .catch(() => {})
            }
          >
            {f(M.reveal)}
          </button>
          <button type="button" className={BUTTON_NEUTRAL} disabled={!bridgeReady || saving} onClick={() => state.setDialog({ mode: 'replace', entry: item })}>
            {f(M.replace)}
          </button>
          <button type="button" className={BUTTON_DANGER} disabled={!bridgeReady || removingId === item.id} onClick={() => state.setDeleting(item)}>
            {f(M.remove)}
          </button>
        </div>
      </div>
      <p className="text-xs text-text-muted">{f(M.cardNote)}</p>
      <p className="flex flex-wrap gap-x-3 text-xs text-text-muted">
        {item.updatedAt ? <span>{f(M.updated, { date: state.date(item.updatedAt) })}</span> : null}
        {item.createdAt ? <span>{f(M.created, { date: state.date(item.createdAt) })}</span> : null}
      </p>
    </article>
  );
}
