// "Accounts & Identity": the commit identity (global and for the open repository), the saved forge
// accounts, and whether the vault and the repository's remote bindings are ready for
// authenticated work, with the per-remote checks.
import { ForgeAccountsSection } from '../../remote';
import { CARD } from '../../security';
import { BUTTON_NEUTRAL, ErrorBox, Note } from '../../shared/dialogs/DialogSections';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { AuthReadiness } from './AuthReadiness';
import { GitIdentityCard } from './GitIdentityCard';
import { M } from './integrationTexts';
import { useIntegrationSettings } from './useIntegrationSettings';

export function IntegrationSettings() {
  const view = useIntegrationSettings();
  const { f, repoId, path, identity, keys } = view;
  const layout = useLayoutStore((state) => state.actions);
  return (
    <div className="flex flex-col gap-4 text-text" data-testid="integration-settings" data-section="integrations">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0">
          <p className="text-xs font-semibold tracking-wide text-accent uppercase">{f(M.eyebrow)}</p>
          <h2 className="text-lg font-semibold">{f(M.title)}</h2>
          <p className="text-sm text-text-muted">{f(M.description)}</p>
        </div>
        <button type="button" className={BUTTON_NEUTRAL} onClick={() => layout.setActiveMode('security')}>
          {f(M.openVault)}
        </button>
      </header>

      <AuthReadiness view={view} />

      <div className="grid gap-4 lg:grid-cols-2">
        <GitIdentityCard
          scope="global"
          form={view.globalForm}
          record={identity.globalConfig}
          loading={identity.loading}
          saving={identity.saving}
          keys={keys}
          onChange={view.setGlobalForm}
          onSave={() => void view.saveIdentity('global', view.globalForm)}
        />
        <GitIdentityCard
          scope="repository"
          repoId={repoId}
          repoPath={path}
          form={view.repoForm}
          record={identity.repoConfig}
          loading={identity.loading}
          saving={identity.saving}
          keys={keys}
          onChange={view.setRepoForm}
          onSave={() => void view.saveIdentity('repository', view.repoForm)}
          onReset={() => void view.saveIdentity('repository', view.repoForm, true)}
        />
      </div>
      {identity.error ? <ErrorBox>{identity.error}</ErrorBox> : null}
      {view.preferenceError ? <Note>{view.preferenceError}</Note> : null}

      <section className={CARD}>
        <ForgeAccountsSection preferences={view.preferences} onPreferences={view.setPreferences} vaultBlockedReason={view.blockedReason} />
      </section>
    </div>
  );
}

export default IntegrationSettings;
