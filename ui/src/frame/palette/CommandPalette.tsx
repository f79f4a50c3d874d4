// The command palette: repository search results, recent repositories and every navigation,
// repository and layout command, over the whole window.
import { useEffect, useState } from 'react';
import { Command } from 'cmdk';
import { useIntl } from 'react-intl';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { LAYOUT_PRESET_IDS } from '../../shared/layout/presets';
import { PRESET_LABELS } from '../../shared/layout/presetMessages';
import { useToastStore } from '../../shared/notices/toastStore';
import { checkoutRefByName } from '../../session/refs/checkoutRefByName';
import { openRepositoryPath } from '../../session/openRepositoryPath';
import { isBranchRef, isTagRef, shortRefName } from '../../session/refs/refNames';
import { useRepo } from '../../session/pageSession';
import { useRecents } from '../../session/tabs/repoTabs';
import { useHistory } from '../../session/history/historyStore';
import { useActiveDiff } from '../../session/diff/activeDiffStore';
import { errorText } from '../../shared/recovery/handled';
import { checkoutTagRef } from '../../refs';
import { showAgentControl, showMode, showSettingsSection } from '../../shared/layout/navigation';
import { useRepoPicker } from '../../shared/surfaces/repoPickerStore';
import { SEARCH_QUIET_MS, useCommandPalette, usePaletteSearch, type PaletteResult } from './paletteStore';
import { paletteMatch } from './paletteMatch';
import { openRemotesAndAccounts } from '../../remote';
import { useToolbarRequests, type ToolbarRequest } from '../toolbar/toolbarRequests';
import { moveAllChanges } from '../../commit';
import { useStatus } from '../../session/status/statusStore';

/** The full reference of a branch or tag hit: the search key's "ref:" part, else the title. */
export function resultRef(result: PaletteResult): string {
  if (result.key.startsWith('ref:')) return result.key.slice(4);
  if (result.title.startsWith('refs/')) return result.title;
  return result.kind === 'tag' ? `refs/tags/${result.title}` : `refs/heads/${result.title}`;
}

function Item({ value, onSelect, title, hint, keywords = [] }: { value: string; onSelect(): void; title: string; hint?: string; keywords?: string[] }) {
  return (
    <Command.Item
      value={value}
      keywords={[title, hint ?? '', ...keywords]}
      onSelect={onSelect}
      className="flex cursor-pointer flex-col rounded-lg px-3 py-2 text-sm text-text data-[selected=true]:bg-accent/10 data-[selected=true]:text-accent"
    >
      <span className="truncate">{title}</span>
      {hint ? <span className="truncate text-xs text-text-muted">{hint}</span> : null}
    </Command.Item>
  );
}

const GROUP =
  'px-1 py-1 text-text [&_[cmdk-group-heading]]:px-3 [&_[cmdk-group-heading]]:py-1.5 [&_[cmdk-group-heading]]:text-[11px] [&_[cmdk-group-heading]]:font-semibold [&_[cmdk-group-heading]]:uppercase [&_[cmdk-group-heading]]:tracking-wide [&_[cmdk-group-heading]]:text-text-muted';

export function CommandPalette() {
  const intl = useIntl();
  const isOpen = useCommandPalette((state) => state.isOpen);
  const initialSearch = useCommandPalette((state) => state.search);
  const close = useCommandPalette((state) => state.close);
  const repoId = useRepo((state) => state.repoId);
  const search = usePaletteSearch();
  const recents = useRecents((state) => state.repos);
  const layout = useLayoutStore();
  const [input, setInput] = useState('');

  useEffect(() => {
    if (isOpen) setInput(initialSearch);
    else {
      setInput('');
      usePaletteSearch.getState().clear();
    }
    // Only the moment of opening takes the stored text.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [isOpen]);

  useEffect(() => {
    usePaletteSearch.getState().clear();
  }, [repoId]);

  // Escape closes the palette wherever the focus is; a dialog above it takes the key first.
  useEffect(() => {
    if (!isOpen) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      event.preventDefault();
      close();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [isOpen, close]);

  useEffect(() => {
    if (!isOpen || !repoId) return;
    const timer = setTimeout(() => void usePaletteSearch.getState().search(repoId, input), SEARCH_QUIET_MS);
    return () => clearTimeout(timer);
  }, [input, isOpen, repoId]);

  if (!isOpen) return null;

  const t = (descriptor: { id: string; defaultMessage: string }, values?: Record<string, string>) => intl.formatMessage(descriptor, values);
  const run = (action: () => void) => () => {
    action();
    close();
  };
  const toast = useToastStore.getState();

  const chooseResult = async (result: PaletteResult) => {
    try {
      if (result.kind === 'branch' || result.kind === 'tag') {
        const repo = useRepo.getState();
        await checkoutRefByName({
          refName: resultRef(result),
          headRef: repo.head,
          checkout: (ref) => checkoutTagRef(repo.repoId ?? '', ref, useLayoutStore.getState().hooksEnabled),
          onSuccess: (message) => toast.success(message),
          onInfo: (message) => toast.success(message),
          onError: (message) => toast.error(message),
        });
      } else if (result.kind === 'commit') {
        showMode('code');
        // Found at any depth: the list reads the entries around it, selects it and scrolls to it.
        useHistory.getState().requestRevealCommit(result.detail || result.key.replace(/^commit:/, ''), 'auto');
      } else {
        showMode('code');
        useActiveDiff.getState().openDiff(result.key.startsWith('file:') ? result.key.slice(5) : result.title);
      }
      close();
    } catch (failure) {
      toast.error(errorText(failure));
    }
  };

  const openRecent = async (path: string) => {
    if (await openRepositoryPath({ path, openRepo: (target) => useRepo.getState().open(target) })) {
      useRecents.getState().add(path);
      close();
    }
  };

  const emptyText = !repoId
    ? t({ id: 'app.command.empty.noRepo', defaultMessage: 'Open a repository to search branches, files and commits.' })
    : search.loading
      ? t({ id: 'app.command.loading', defaultMessage: 'Searching...' })
      : search.error
        ? t({ id: 'app.command.searchError', defaultMessage: 'Search is unavailable right now.' })
        : t({ id: 'app.command.empty', defaultMessage: 'No results found.' });

  const setting = (active: boolean, on: { id: string; defaultMessage: string }, set: { id: string; defaultMessage: string }) => t(active ? on : set);
  const studio = layout.commitPanelMode === 'studio';
  const toolbar = (kind: ToolbarRequest) =>
    run(() => {
      showMode('code');
      useToolbarRequests.getState().request(kind);
    });
  const status = useStatus.getState();
  const openPicker = (mode: 'open' | 'init' | 'clone') => () => {
    close();
    useRepoPicker.getState().openPicker(mode);
  };

  return (
    <div
      className="fixed inset-0 z-[70] flex items-start justify-center bg-black/40 px-4 pt-[12vh]"
      data-testid="command-palette"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) close();
      }}
    >
      <Command
        label={t({ id: 'app.command.placeholder', defaultMessage: 'Type a command or search...' })}
        filter={(_value, typed, keywords) => paletteMatch(typed, keywords ?? [])}
        className="flex w-full max-w-[48rem] flex-col overflow-hidden rounded-2xl border border-border bg-surface-overlay shadow-[var(--shadow-surface-strong)]"
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.preventDefault();
            close();
          }
        }}
      >
        <Command.Input
          autoFocus
          value={input}
          onValueChange={setInput}
          placeholder={t({ id: 'app.command.placeholder', defaultMessage: 'Type a command or search...' })}
          className="!rounded-none !border-0 !border-b !border-border bg-transparent px-4 py-3 text-base text-text outline-none"
        />
        <Command.List
          label={t({ id: 'app.command.placeholder', defaultMessage: 'Type a command or search...' })}
          className="max-h-[min(34rem,60vh)] overflow-y-auto p-1"
        >
          <Command.Empty className="px-4 py-6 text-center text-sm text-text-muted">{emptyText}</Command.Empty>
          {search.results.length > 0 ? (
            <Command.Group heading={t({ id: 'app.command.group.searchResults', defaultMessage: 'Search Results' })} className={GROUP}>
              {search.results.map((result) => {
                const isRef = result.kind === 'branch' || result.kind === 'tag';
                const ref = isRef ? resultRef(result) : '';
                const title = isRef && (isBranchRef(ref) || isTagRef(ref)) ? shortRefName(ref) : result.title;
                const tail = isRef ? ref : result.detail || result.subtitle;
                return (
                  <Item
                    key={result.key}
                    value={`${result.key} ${result.title}`}
                    keywords={[input]}
                    title={title}
                    hint={`${result.subtitle} | ${tail}`}
                    onSelect={() => void chooseResult(result)}
                  />
                );
              })}
            </Command.Group>
          ) : null}
          {recents.length > 0 ? (
            <Command.Group heading={t({ id: 'app.command.group.recent', defaultMessage: 'Recent Repositories' })} className={GROUP}>
              {/* The group's name is a word to find them by ("recent app"). */}
              {recents.slice(0, 5).map((repo) => (
                <Item
                  key={repo.path}
                  value={`recent ${repo.path}`}
                  title={repo.name}
                  hint={repo.path}
                  keywords={[t({ id: 'app.command.group.recent', defaultMessage: 'Recent Repositories' })]}
                  onSelect={() => void openRecent(repo.path)}
                />
              ))}
            </Command.Group>
          ) : null}
          {repoId ? (
            <Command.Group heading={t({ id: 'app.command.group.repository', defaultMessage: 'Repository' })} className={GROUP}>
              <Item
                value="repo-checkout"
                title={t({ id: 'repoToolbar.branchDropdown.ariaLabel', defaultMessage: 'Checkout branch' })}
                onSelect={toolbar('checkout')}
              />
              <Item value="repo-new-branch" title={t({ id: 'repoToolbar.action.newBranch', defaultMessage: 'New Branch' })} onSelect={toolbar('new-branch')} />
              <Item value="repo-new-tag" title={t({ id: 'repoToolbar.action.newTag', defaultMessage: 'New Tag' })} onSelect={toolbar('new-tag')} />
              <Item
                value="repo-fetch"
                title={t({ id: 'repoToolbar.action.fetch', defaultMessage: 'Fetch' })}
                hint={t({ id: 'repoToolbar.fetch.title.ready', defaultMessage: 'Fetch remote refs without changing the current branch.' })}
                onSelect={toolbar('fetch')}
              />
              <Item
                value="repo-pull"
                title={t({ id: 'repoToolbar.action.pull', defaultMessage: 'Pull' })}
                keywords={[t({ id: 'repoToolbar.action.pullWithRebase', defaultMessage: 'Pull with rebase' })]}
                onSelect={toolbar('pull')}
              />
              <Item
                value="repo-push"
                title={t({ id: 'repoToolbar.action.push', defaultMessage: 'Push' })}
                keywords={[t({ id: 'repoToolbar.action.publish', defaultMessage: 'Publish' })]}
                onSelect={toolbar('push')}
              />
              <Item
                value="repo-push-options"
                title={t({ id: 'repoToolbar.pushOptions.title', defaultMessage: 'Open push options for remote, branch, tags, upstream and force-with-lease.' })}
                onSelect={toolbar('push-options')}
              />
              <Item
                value="repo-stage-all"
                title={t({ id: 'app.scm.stageAll', defaultMessage: 'Stage All' })}
                onSelect={run(
                  () =>
                    void moveAllChanges(
                      'stage',
                      status.unstagedChanges.map((change) => change.path),
                    ),
                )}
              />
              <Item
                value="repo-unstage-all"
                title={t({ id: 'app.scm.unstageAll', defaultMessage: 'Unstage All' })}
                onSelect={run(
                  () =>
                    void moveAllChanges(
                      'unstage',
                      status.stagedChanges.map((change) => change.path),
                    ),
                )}
              />
              <Item
                value="repo-stash"
                title={t({ id: 'repoToolbar.stash.title', defaultMessage: 'Create stash' })}
                keywords={[t({ id: 'repoToolbar.action.stash', defaultMessage: 'Stash' })]}
                onSelect={toolbar('stash')}
              />
              <Item
                value="repo-history-scope"
                title={
                  useHistory.getState().currentRevision === 'ALL'
                    ? t({ id: 'historyPanel.scope.showCurrentOnly', defaultMessage: 'Show current only' })
                    : t({ id: 'historyPanel.scope.showAllBranches', defaultMessage: 'Show all branches' })
                }
                onSelect={toolbar('history-scope')}
              />
              <Item
                value="repo-remotes"
                title={t({ id: 'gitSidebar.remote.manage', defaultMessage: 'Manage remotes and accounts' })}
                onSelect={run(openRemotesAndAccounts)}
              />
              <Item value="repo-terminal" title={t({ id: 'repoToolbar.terminal.title', defaultMessage: 'Open Terminal' })} onSelect={toolbar('terminal')} />
              <Item value="repo-explorer" title={t({ id: 'repoToolbar.explorer.title', defaultMessage: 'Open in Explorer' })} onSelect={toolbar('explorer')} />
              <Item
                value="repo-sync-guide"
                title={t({ id: 'repoToolbar.syncGuide.show', defaultMessage: 'Show sync guide' })}
                onSelect={run(() => {
                  showMode('code');
                  layout.actions.setToolbarShowHelp(true);
                })}
              />
            </Command.Group>
          ) : null}
          <Command.Group heading={t({ id: 'app.command.group.navigation', defaultMessage: 'Navigation' })} className={GROUP}>
            <Item
              value="nav-workspace"
              title={t({ id: 'app.command.nav.workspace', defaultMessage: 'Switch to Workspace Mode' })}
              onSelect={run(() => showMode('code'))}
            />
            <Item
              value="nav-studio"
              title={
                studio
                  ? t({ id: 'app.command.nav.exitStudio', defaultMessage: 'Exit Commit Studio' })
                  : t({ id: 'app.command.nav.openStudio', defaultMessage: 'Open Commit Studio' })
              }
              hint={t({ id: 'app.command.nav.studio.hint', defaultMessage: 'Dedicated staging, large diff review and full-width commit composition.' })}
              onSelect={run(() => {
                showMode('code');
                layout.actions.setCommitPanelMode(studio ? 'compact' : 'studio');
              })}
            />
            <Item
              value="nav-review"
              title={t({ id: 'app.command.nav.review', defaultMessage: 'Switch to Review Mode' })}
              onSelect={run(() => showMode('review'))}
            />
            <Item value="nav-ops" title={t({ id: 'app.command.nav.ops', defaultMessage: 'Switch to Operations Mode' })} onSelect={run(() => showMode('ops'))} />
            <Item
              value="nav-security"
              title={t({ id: 'app.command.nav.security', defaultMessage: 'Switch to Security Mode' })}
              onSelect={run(() => showMode('security'))}
            />
            <Item value="nav-fleet" title={t({ id: 'app.command.nav.fleet', defaultMessage: 'Open Fleet Radar' })} onSelect={run(() => showMode('fleet'))} />
            <Item
              value="nav-settings"
              title={t({ id: 'app.command.nav.settings', defaultMessage: 'Open Settings' })}
              onSelect={run(() => showMode('settings'))}
            />
            <Item
              value="nav-safety"
              title={t({ id: 'app.command.nav.safetyTimeline', defaultMessage: 'Open Safety Timeline' })}
              hint={t({ id: 'app.command.nav.safetyTimeline.hint', defaultMessage: 'Restore points, reflog movements and recovery context for this repo.' })}
              onSelect={run(() => {
                showMode('code');
                layout.actions.setHistorySafetyTimelineOpen(true);
              })}
            />
            <Item
              value="nav-agent-control"
              title={t({ id: 'app.command.nav.agentControl', defaultMessage: 'Open Agent Control' })}
              hint={t({ id: 'app.command.nav.agentControl.hint', defaultMessage: 'MCP sessions, audit log and safe operation telemetry.' })}
              onSelect={run(showAgentControl)}
            />
            <Item
              value="nav-agent-settings"
              title={t({ id: 'app.command.nav.agentSettings', defaultMessage: 'Open Agents / MCP Settings' })}
              hint={t({ id: 'app.command.nav.agentSettings.hint', defaultMessage: 'Review MCP tools, permissions and semantic diff contract.' })}
              onSelect={run(() => showSettingsSection('agents'))}
            />
          </Command.Group>
          <Command.Group heading={t({ id: 'app.command.group.general', defaultMessage: 'General' })} className={GROUP}>
            <Item value="general-open" title={t({ id: 'app.command.general.open', defaultMessage: 'Open Repository...' })} onSelect={openPicker('open')} />
            <Item
              value="general-init"
              title={t({ id: 'app.command.general.init', defaultMessage: 'Initialize Repository...' })}
              onSelect={openPicker('init')}
            />
            <Item value="general-clone" title={t({ id: 'app.command.general.clone', defaultMessage: 'Clone Repository...' })} onSelect={openPicker('clone')} />
            <Item
              value="general-feedback"
              title={t({ id: 'app.command.general.feedback', defaultMessage: 'Send Beta Feedback' })}
              hint={t({
                id: 'app.command.general.feedback.hint',
                defaultMessage: 'Report bugs, confusing flows or beta friction without automatic repository data.',
              })}
              onSelect={run(() => showSettingsSection('about'))}
            />
            <Item
              value="general-side-panel"
              title={
                layout.sidePanelVisible
                  ? t({ id: 'app.command.general.hideSidePanel', defaultMessage: 'Hide Side Panel' })
                  : t({ id: 'app.command.general.showSidePanel', defaultMessage: 'Show Side Panel' })
              }
              onSelect={run(layout.actions.toggleSidePanel)}
            />
            {repoId ? (
              <Item
                value="general-close-repo"
                title={t({ id: 'app.command.general.closeRepo', defaultMessage: 'Close Current Repository' })}
                onSelect={run(() => void useRepo.getState().close())}
              />
            ) : null}
          </Command.Group>
          <Command.Group heading={t({ id: 'app.command.group.layout', defaultMessage: 'Layout' })} className={GROUP}>
            {LAYOUT_PRESET_IDS.map((id) => (
              <Item
                key={id}
                value={`layout-preset-${id}`}
                title={
                  layout.layoutPreset === id
                    ? t({ id: 'app.command.layout.active', defaultMessage: 'Active Layout: {label}' }, { label: t(PRESET_LABELS[id].label) })
                    : t({ id: 'app.command.layout.apply', defaultMessage: 'Apply Layout: {label}' }, { label: t(PRESET_LABELS[id].label) })
                }
                hint={t(PRESET_LABELS[id].description)}
                onSelect={run(() => layout.actions.applyLayoutPreset(id))}
              />
            ))}
            <Item
              value="layout-more-controls"
              title={t({ id: 'topChrome.layout.moreControls', defaultMessage: 'More layout controls' })}
              onSelect={run(() => showSettingsSection('appearance'))}
            />
            <Item
              value="layout-graph-vertical"
              title={setting(
                layout.graphOrientation === 'vertical',
                { id: 'app.command.layout.graphVertical.active', defaultMessage: 'Graph Orientation: Vertical' },
                { id: 'app.command.layout.graphVertical.set', defaultMessage: 'Set Graph Orientation: Vertical' },
              )}
              hint={t({ id: 'app.command.layout.graphVertical.hint', defaultMessage: 'Keep the graph beside the commit list.' })}
              onSelect={run(() => layout.actions.setGraphOrientation('vertical'))}
            />
            <Item
              value="layout-graph-horizontal"
              title={setting(
                layout.graphOrientation === 'horizontal',
                { id: 'app.command.layout.graphHorizontal.active', defaultMessage: 'Graph Orientation: Horizontal' },
                { id: 'app.command.layout.graphHorizontal.set', defaultMessage: 'Set Graph Orientation: Horizontal' },
              )}
              hint={t({ id: 'app.command.layout.graphHorizontal.hint', defaultMessage: 'Move the graph into a time strip above the commits.' })}
              onSelect={run(() => layout.actions.setGraphOrientation('horizontal'))}
            />
            <Item
              value="layout-rows-comfortable"
              title={setting(
                layout.historyDensity === 'comfortable',
                { id: 'app.command.layout.rowsComfortable.active', defaultMessage: 'Commit Rows: Comfortable' },
                { id: 'app.command.layout.rowsComfortable.set', defaultMessage: 'Set Commit Rows: Comfortable' },
              )}
              hint={t({ id: 'app.command.layout.rowsComfortable.hint', defaultMessage: 'More breathing room for refs and metadata.' })}
              onSelect={run(() => layout.actions.setHistoryDensity('comfortable'))}
            />
            <Item
              value="layout-rows-compact"
              title={setting(
                layout.historyDensity === 'compact',
                { id: 'app.command.layout.rowsCompact.active', defaultMessage: 'Commit Rows: Compact' },
                { id: 'app.command.layout.rowsCompact.set', defaultMessage: 'Set Commit Rows: Compact' },
              )}
              hint={t({ id: 'app.command.layout.rowsCompact.hint', defaultMessage: 'Fit more commits on screen.' })}
              onSelect={run(() => layout.actions.setHistoryDensity('compact'))}
            />
            <Item
              value="layout-dock-right"
              title={setting(
                layout.commitPanelDock === 'right',
                { id: 'app.command.layout.dockRight.active', defaultMessage: 'Commit Panel: Right Dock' },
                { id: 'app.command.layout.dockRight.set', defaultMessage: 'Set Commit Panel: Right Dock' },
              )}
              hint={t({ id: 'app.command.layout.dockRight.hint', defaultMessage: 'Keep the commit area as a vertical rail.' })}
              onSelect={run(() => layout.actions.setCommitPanelDock('right'))}
            />
            <Item
              value="layout-dock-bottom"
              title={setting(
                layout.commitPanelDock === 'bottom',
                { id: 'app.command.layout.dockBottom.active', defaultMessage: 'Commit Panel: Bottom Dock' },
                { id: 'app.command.layout.dockBottom.set', defaultMessage: 'Set Commit Panel: Bottom Dock' },
              )}
              hint={t({ id: 'app.command.layout.dockBottom.hint', defaultMessage: 'Move the commit area into a bottom strip.' })}
              onSelect={run(() => layout.actions.setCommitPanelDock('bottom'))}
            />
            <Item
              value="layout-workspace-clean"
              title={setting(
                layout.workspacePresentationMode === 'clean',
                { id: 'app.command.layout.workspaceClean.active', defaultMessage: 'Workspace: Clean' },
                { id: 'app.command.layout.workspaceClean.set', defaultMessage: 'Set Workspace: Clean' },
              )}
              hint={t({
                id: 'app.command.layout.workspaceClean.hint',
                defaultMessage: 'Compact the repo cockpit while keeping conflicts and recovery guidance visible.',
              })}
              onSelect={run(() => layout.actions.setWorkspacePresentationMode('clean'))}
            />
            <Item
              value="layout-workspace-guided"
              title={setting(
                layout.workspacePresentationMode === 'guided',
                { id: 'app.command.layout.workspaceGuided.active', defaultMessage: 'Workspace: Guided' },
                { id: 'app.command.layout.workspaceGuided.set', defaultMessage: 'Set Workspace: Guided' },
              )}
              hint={t({ id: 'app.command.layout.workspaceGuided.hint', defaultMessage: 'Restore the balanced guided workspace with inline help surfaces.' })}
              onSelect={run(() => layout.actions.setWorkspacePresentationMode('guided'))}
            />
            <Item
              value="layout-density-minimal"
              title={setting(
                layout.workspaceInformationDensity === 'minimal',
                { id: 'app.command.layout.densityMinimal.active', defaultMessage: 'Workspace Density: Minimal' },
                { id: 'app.command.layout.densityMinimal.set', defaultMessage: 'Set Workspace Density: Minimal' },
              )}
              hint={t({ id: 'app.command.layout.densityMinimal.hint', defaultMessage: 'Reduce inline guidance and extra branch noise.' })}
              onSelect={run(() => layout.actions.applyWorkspaceInformationDensity('minimal'))}
            />
            <Item
              value="layout-density-balanced"
              title={setting(
                layout.workspaceInformationDensity === 'balanced',
                { id: 'app.command.layout.densityBalanced.active', defaultMessage: 'Workspace Density: Balanced' },
                { id: 'app.command.layout.densityBalanced.set', defaultMessage: 'Set Workspace Density: Balanced' },
              )}
              hint={t({ id: 'app.command.layout.densityBalanced.hint', defaultMessage: 'Keep a balanced amount of guidance and refs.' })}
              onSelect={run(() => layout.actions.applyWorkspaceInformationDensity('balanced'))}
            />
            <Item
              value="layout-density-full"
              title={setting(
                layout.workspaceInformationDensity === 'full',
                { id: 'app.command.layout.densityFull.active', defaultMessage: 'Workspace Density: Full' },
                { id: 'app.command.layout.densityFull.set', defaultMessage: 'Set Workspace Density: Full' },
              )}
              hint={t({ id: 'app.command.layout.densityFull.hint', defaultMessage: 'Expose richer guidance, sidebar sections and branch context.' })}
              onSelect={run(() => layout.actions.applyWorkspaceInformationDensity('full'))}
            />
          </Command.Group>
        </Command.List>
      </Command>
    </div>
  );
}

export default CommandPalette;
