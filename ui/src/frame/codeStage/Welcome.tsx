// The welcome screen of a workspace without a repository: the product, the empty-tab card, the
// three ways to get a repository (each opens the picker in that mode), recent repositories and
// the build line.
import { Download, FolderOpen, FolderPlus } from 'lucide-react';
import { type ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { ProductLogo } from '../../shared/ProductLogo';
import { APP_INFO } from '../../settings';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useRecents, useRepoTabs } from '../../session/tabs/repoTabs';
import type { PickerFlow } from '../../repo';

const RECENT_SHOWN = 5;

/** `onPick` opens the picker in a mode (the stage keeps it, WelcomePicker.tsx). */
export function Welcome({ onPick }: { onPick(mode: PickerFlow): void }) {
  const intl = useIntl();
  const recents = useRecents((s) => s.repos);
  const activeTab = useRepoTabs((s) => s.tabs.find((tab) => tab.id === s.activeTabId));
  const emptyTab = !!activeTab && !activeTab.path;

  const openRecent = (path: string, name: string) => {
    if (activeTab) useRepoTabs.getState().actions.replaceTab(activeTab.id, path, name);
    else void useRepo.getState().open(path);
  };

  const action = (mode: PickerFlow, icon: ReactNode, title: string, hint: string) => (
    <button
      type="button"
      data-welcome-action={mode}
      className="flex min-w-0 flex-1 basis-44 flex-col items-center gap-2 rounded-xl border border-border bg-surface px-4 py-5 text-center hover:border-accent hover:bg-surface-hover"
      onClick={() => onPick(mode)}
    >
      <span className="text-accent">{icon}</span>
      <span className="text-sm font-semibold">{title}</span>
      <span className="text-xs text-text-muted">{hint}</span>
    </button>
  );

  return (
    <div className="flex h-full min-h-0 flex-col overflow-auto text-text" data-testid="welcome">
      <div className="m-auto flex w-full max-w-2xl flex-col items-center gap-5 px-6 py-8">
        <ProductLogo size={80} />
        <div className="text-center">
          <h1 className="text-3xl font-bold" translate="no">
            {APP_INFO.name}
          </h1>
          <p className="mt-1 text-sm text-text-muted">
            {intl.formatMessage({ id: 'welcome.subtitle', defaultMessage: 'Safety-first Git cockpit for real repositories' })}
          </p>
        </div>
        {emptyTab ? (
          <section data-testid="empty-tab-card" className="w-full rounded-xl border border-accent/40 bg-accent/5 p-4 text-sm">
            <h2 className="font-semibold">{intl.formatMessage({ id: 'codeStage.welcome.emptyTab.title', defaultMessage: 'Empty workspace tab' })}</h2>
            <p className="mt-1">
              {intl.formatMessage({
                id: 'codeStage.welcome.emptyTab.description',
                defaultMessage: 'Open, initialize or clone a repository to turn this tab into a live workspace.',
              })}
            </p>
            <p className="mt-1 text-xs text-text-muted">
              {intl.formatMessage({
                id: 'codeStage.welcome.emptyTab.detail',
                defaultMessage:
                  'The selected repository will replace this blank tab so your workspace tree, refs and activity panels stay attached to the tab you just created.',
              })}
            </p>
          </section>
        ) : null}
        <div className="flex w-full flex-wrap gap-3">
          {action(
            'open',
            <FolderOpen size={28} aria-hidden="true" />,
            intl.formatMessage({ id: 'codeStage.welcome.open.title', defaultMessage: 'Open Repository' }),
            intl.formatMessage({ id: 'codeStage.welcome.open.hint', defaultMessage: 'Browse your local files' }),
          )}
          {action(
            'init',
            <FolderPlus size={28} aria-hidden="true" />,
            intl.formatMessage({ id: 'codeStage.welcome.init.title', defaultMessage: 'Initialize Repo' }),
            intl.formatMessage({ id: 'codeStage.welcome.init.hint', defaultMessage: 'Create a Git repo in an existing folder' }),
          )}
          {action(
            'clone',
            <Download size={28} aria-hidden="true" />,
            intl.formatMessage({ id: 'codeStage.welcome.clone.title', defaultMessage: 'Clone URL' }),
            intl.formatMessage({ id: 'codeStage.welcome.clone.hint', defaultMessage: 'From GitHub, GitLab, etc.' }),
          )}
        </div>
        {recents.length > 0 ? (
          <section className="w-full text-xs">
            <h2 className="mb-1 font-semibold uppercase tracking-wide text-text-muted">
              {intl.formatMessage({ id: 'app.repoPicker.recent', defaultMessage: 'Recent' })}
            </h2>
            <ul>
              {recents.slice(0, RECENT_SHOWN).map((recent) => (
                <li key={recent.id}>
                  <button
                    type="button"
                    className="flex w-full min-w-0 items-baseline gap-2 rounded px-2 py-1 text-start hover:bg-surface-hover"
                    onClick={() => openRecent(recent.path, recent.name)}
                  >
                    <span className="shrink-0 font-semibold">{recent.name}</span>
                    <LtrData className="min-w-0 flex-1 truncate text-text-muted" title={recent.path}>
                      {recent.path}
                    </LtrData>
                  </button>
                </li>
              ))}
            </ul>
          </section>
        ) : null}
        {/* The product's identity record, not a sentence: the same in every language. */}
        <footer data-testid="welcome-footer" className="text-[11px] text-text-muted" translate="no">
          <LtrData>
            v{APP_INFO.version} | {APP_INFO.engine.name} Engine
          </LtrData>
        </footer>
      </div>
    </div>
  );
}
