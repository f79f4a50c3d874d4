// One remote of the manager: its name, host and addresses, the actions on it, and the forge
// account it is linked to with the two checks, or the saved accounts it could be linked to.
import { findRemoteBinding, forgeAccountsForRemoteHost, remoteBindingLabel, StatusLine } from '../../security';
import { BUTTON_NEUTRAL, BUTTON_OUTLINE_ACCENT } from '../../shared/dialogs/DialogSections';
import type { Remote } from '../../session/sessionTypes';
import { LtrData, WrittenText } from '../../shared/DataText';
import { displayRemoteUrl } from '../../shared/remoteUrl';
import { remoteAddresses } from './remoteManagerModel';
import { MANAGER_TEXT as M } from './remoteManagerText';
import type { RemoteManagerState } from './useRemoteManager';

function BindingBox({ state, remote }: { state: RemoteManagerState; remote: Remote }) {
  const { f, auth, actions } = state;
  const binding = findRemoteBinding(state.bindings, remote.name);
  const { fetchUrl } = remoteAddresses(remote);
  const matching = fetchUrl ? forgeAccountsForRemoteHost(state.credentials, fetchUrl) : [];
  const saving = state.accounts.savingRemoteName === remote.name;
  const checksDisabled = saving || !auth.ready || state.states[remote.name]?.tone === 'loading';
  const otherPlaces = (
    <>
      <button type="button" className={BUTTON_NEUTRAL} onClick={actions.openIntegrations}>
        {f(M.openIntegrations)}
      </button>
      <button type="button" className={BUTTON_NEUTRAL} onClick={actions.openVault}>
        {f(M.openVault)}
      </button>
    </>
  );
  return (
    <div className="flex flex-col gap-2 rounded-lg border border-border bg-surface-muted/40 p-3" data-testid="binding-box">
      <h4 className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.accountBinding)}</h4>
      {binding ? (
        <>
          <WrittenText className="font-medium">{remoteBindingLabel(binding)}</WrittenText>
          <div className="flex flex-wrap gap-2">
            {(['validate', 'transport'] as const).map((kind) => (
              <button
                key={kind}
                type="button"
                className={BUTTON_NEUTRAL}
                disabled={checksDisabled}
                title={auth.ready ? undefined : auth.reason}
                onClick={() => actions.check(remote.name, kind)}
              >
                {f(M[kind])}
              </button>
            ))}
            <button type="button" className={BUTTON_NEUTRAL} disabled={saving} onClick={() => actions.unlink(remote.name)}>
              {f(M.unlink)}
            </button>
          </div>
          {!auth.ready ? <p className="text-risk-medium">{auth.reason}</p> : null}
          <p className="text-xs text-text-muted">{f(M.bindingHelp)}</p>
        </>
      ) : (
        <>
          <p className="text-text-muted">{f(M.noLinked)}</p>
          <div className="flex flex-wrap gap-2">
            {matching.length === 0 ? <span className="text-text-muted">{f(M.noMatching)}</span> : null}
            {matching.map((account) => (
              <button
                key={account.credential.id}
                type="button"
                className={BUTTON_OUTLINE_ACCENT}
                disabled={saving}
                onClick={() => actions.link(remote.name, account)}
              >
                {f(M.link, { account: account.accountLabel })}
              </button>
            ))}
            {otherPlaces}
          </div>
        </>
      )}
    </div>
  );
}

export function RemoteManagerRow({ state, remote }: { state: RemoteManagerState; remote: Remote }) {
  const { f, setPending } = state;
  const { fetchUrl, pushUrl, host } = remoteAddresses(remote);
  const status = state.states[remote.name];
  return (
    <section data-remote={remote.name} className="flex flex-col gap-3 rounded-xl border border-border p-3">
      <div className="flex flex-wrap items-center gap-2">
        <LtrData className="text-base font-semibold">{remote.name}</LtrData>
        <LtrData className="rounded-full border border-border px-2 py-0.5 text-xs text-text-muted">{host || f(M.customHost)}</LtrData>
      </div>
      <dl className="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-1">
        <dt className="text-text-muted">{f(M.fetch)}</dt>
        <dd data-field="fetch-url" className="[overflow-wrap:anywhere]">
          {fetchUrl ? <LtrData>{displayRemoteUrl(fetchUrl)}</LtrData> : f(M.noFetchUrl)}
        </dd>
        <dt className="text-text-muted">{f(M.push)}</dt>
        <dd data-field="push-url" className="[overflow-wrap:anywhere]">
          {pushUrl ? <LtrData>{displayRemoteUrl(pushUrl)}</LtrData> : f(M.usesFetchUrl)}
        </dd>
      </dl>
      <div className="flex flex-wrap gap-2">
        <button type="button" className={BUTTON_NEUTRAL} disabled={state.syncLoading} onClick={() => void state.actions.fetchRemote(remote.name)}>
          {f(M.fetch)}
        </button>
        <button type="button" className={BUTTON_NEUTRAL} onClick={() => setPending({ kind: 'rename', remote })}>
          {f(M.rename)}
        </button>
        <button type="button" className={BUTTON_NEUTRAL} onClick={() => setPending({ kind: 'fetchUrl', remote })}>
          {f(M.editFetch)}
        </button>
        <button type="button" className={BUTTON_NEUTRAL} onClick={() => setPending({ kind: 'pushUrl', remote })}>
          {f(M.editPush)}
        </button>
        <button type="button" className={BUTTON_NEUTRAL} onClick={() => setPending({ kind: 'prune', remote })}>
          {f(M.prune)}
        </button>
        <button type="button" className={BUTTON_NEUTRAL} onClick={() => setPending({ kind: 'remove', remote })}>
          {f(M.remove)}
        </button>
      </div>
      <BindingBox state={state} remote={remote} />
      {status ? <StatusLine status={status} /> : null}
    </section>
  );
}
