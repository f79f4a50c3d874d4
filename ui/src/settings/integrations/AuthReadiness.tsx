// The Auth Readiness banner: the vault, identity and authentication pills, the three summary cards,
// and one row per bound remote with its checks.
import type { RemoteBinding } from '../../security';
import { BANNER_TONE, StatusLine } from '../../security';
import { BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { useRemoteManager } from '../../shared/surfaces/remoteManagerStore';
import { LtrData } from '../../shared/DataText';
import { M } from './integrationTexts';
import { bindingCheckState, bindingsLine } from './readinessModel';
import type { IntegrationView } from './useIntegrationSettings';

function ReadinessCards({ view }: { view: IntegrationView }) {
  const { f, repoId, effective, forgeAccountCount, preferences, auth } = view;
  const line = bindingsLine(repoId, view.remotes.length, view.bindings.length);
  return (
    <div className="grid gap-3 md:grid-cols-3">
      <div className="rounded-lg border border-border bg-surface p-3" data-testid="effective-identity">
        <p className="font-medium">{f(M.effective)}</p>
        <p className="[overflow-wrap:anywhere]">{effective.ready ? <LtrData>{`${effective.name} <${effective.email}>`}</LtrData> : f(M.missing)}</p>
        <p className="text-xs text-text-muted">{repoId ? f(M.overridesWin) : f(M.globalUntil)}</p>
      </div>
      <div className="rounded-lg border border-border bg-surface p-3">
        <p className="font-medium">{f(M.saved)}</p>
        <p>{forgeAccountCount === 1 ? f(M.savedOne) : f(M.savedMany, { count: forgeAccountCount })}</p>
        <p className="text-xs text-text-muted">{preferences.length === 1 ? f(M.hostDefaultOne) : f(M.hostDefaultMany, { count: preferences.length })}</p>
      </div>
      <div className="rounded-lg border border-border bg-surface p-3">
        <p className="font-medium">{f(M.bindingsTitle)}</p>
        <p>
          {line.kind === 'openRepo'
            ? f(M.bindingsOpenRepo)
            : line.kind === 'coverage'
              ? auth.coverageLabel
              : line.count === 1
                ? f(M.linkedOne)
                : f(M.linkedMany, { count: line.count })}
        </p>
        <p className="text-xs text-text-muted">{f(M.bindingsDescription)}</p>
      </div>
    </div>
  );
}

function BindingRow({ view, binding }: { view: IntegrationView; binding: RemoteBinding }) {
  const { f, auth } = view;
  const state = view.checks[binding.remoteName];
  const { disabled, reason } = bindingCheckState({
    checkRunning: state?.tone === 'loading',
    authReady: auth.ready,
    authReason: auth.reason,
    vaultBlockedReason: view.blockedReason,
  });
  return (
    <div className="flex flex-col gap-1 rounded-lg border border-border bg-surface p-3" data-binding={binding.remoteName}>
      <p className="font-medium">
        <LtrData>{binding.remoteName}</LtrData>: {binding.credentialLabel ?? view.credentialLabel(binding.credentialId) ?? binding.credentialId}
      </p>
      <p className="text-xs text-text-muted">{f(M.hostHelp, { host: binding.host })}</p>
      <div className="flex flex-wrap gap-2">
        <button type="button" className={BUTTON_NEUTRAL} disabled={disabled} title={reason} onClick={() => void view.check(binding.remoteName, 'validate')}>
          {f(M.validate)}
        </button>
        <button type="button" className={BUTTON_NEUTRAL} disabled={disabled} title={reason} onClick={() => void view.check(binding.remoteName, 'transport')}>
          {f(M.transport)}
        </button>
      </div>
      {reason ? <p className="text-risk-medium">{reason}</p> : null}
      {state ? <StatusLine status={state} /> : null}
    </div>
  );
}

function Bindings({ view }: { view: IntegrationView }) {
  const { f, accounts, bindings } = view;
  if (accounts.loading) return <p>{f(M.loadingBindings)}</p>;
  if (accounts.error) return <p className="text-risk-medium">{accounts.error}</p>;
  if (bindings.length === 0) return <p>{f(M.noLinked)}</p>;
  return (
    <>
      {bindings.map((binding) => (
        <BindingRow key={binding.remoteName} view={view} binding={binding} />
      ))}
    </>
  );
}

export function AuthReadiness({ view }: { view: IntegrationView }) {
  const { f, repoId, tone, vault, effective, auth } = view;
  return (
    <section data-testid="auth-readiness" data-tone={tone} className={`flex flex-col gap-3 rounded-xl border p-4 text-sm ${BANNER_TONE[tone]}`}>
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div className="min-w-0">
          <p className="text-xs font-semibold tracking-wide uppercase">{f(M.readinessEyebrow)}</p>
          <h3 className="text-base font-semibold">{repoId ? f(M.titleWithRepo) : f(M.titleWithoutRepo)}</h3>
          <p className="text-text-muted">{repoId ? f(M.descriptionWithRepo) : f(M.descriptionWithoutRepo)}</p>
        </div>
        <span className="flex gap-2">
          {repoId ? (
            <button type="button" className={BUTTON_NEUTRAL} onClick={() => useRemoteManager.getState().openManager()}>
              {f(M.openRemotes)}
            </button>
          ) : null}
          <button type="button" className={BUTTON_NEUTRAL} onClick={() => void view.refresh()}>
            {f(M.recheck)}
          </button>
        </span>
      </div>
      <div className="flex flex-wrap gap-2">
        {[vault.label, effective.ready ? f(M.identityReady) : f(M.identityNeeded), auth.statusLabel].map((pill, index) => (
          <span key={index} className="rounded-full border border-border bg-surface px-2 py-0.5 text-xs font-medium">
            {pill}
          </span>
        ))}
      </div>
      <div className="rounded-lg border border-border bg-surface p-3">
        <p>{vault.message}</p>
        <p>{auth.reason}</p>
      </div>
      <ReadinessCards view={view} />
      {repoId ? <Bindings view={view} /> : null}
    </section>
  );
}
