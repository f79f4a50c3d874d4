// The application's own title bar: mark and name, repository picker trigger, plug-in badges,
// workspace tabs, conflict banner, agent indicator, parent link, feedback, layout, search and the
// window controls. Presses on empty bar space drag the window.
import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { Bot, FolderGit2, LayoutGrid, MessageSquare, Search, TriangleAlert } from 'lucide-react';
import { useIntl } from 'react-intl';
import { useAgentControl } from '../agents';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { getUiPlugins } from '../shared/locale/catalogues';
import { useMergeWorkspace } from '../session/mergeWorkspace/mergeWorkspaceStore';
import { useCommandPalette } from './palette/paletteStore';
import { ProductLogo } from '../shared/ProductLogo';
import { useRepo } from '../session/pageSession';
import { useStatus } from '../session/status/statusStore';
import { TabStrip } from '../repo';
import { ParentLinkButton } from '../repo';
import { agentIndicator, conflictBanner, pressStartsWindowDrag, recentSidecarAudit, RECENT_AUDIT_MS } from './frameModel';
import { LayoutMenu, PRESET_SHORT_NAMES } from '../shared/layout/LayoutMenu';
import { showAgentControl, showFeedback } from '../shared/layout/navigation';
import { useRepoPicker } from '../shared/surfaces/repoPickerStore';
import { DRAG_REGION_ATTRIBUTE, runWindowOperation, SHELL_START_DRAGGING } from './shellWindow';
import { WindowControls } from './WindowControls';

const CHIP = 'flex h-7 shrink-0 items-center gap-1.5 rounded-md border border-border px-2 text-xs text-text-muted hover:bg-surface-hover hover:text-text';

function ConflictBannerView() {
  const intl = useIntl();
  const repoId = useRepo((state) => state.repoId);
  const workspace = useMergeWorkspace();
  const status = useStatus();
  const banner = conflictBanner({ openRepoId: repoId, workspace, status });
  if (!banner) return null;
  const operation = banner.operation ?? intl.formatMessage({ id: 'topChrome.conflict.operation.default', defaultMessage: 'Conflict' });
  const title =
    banner.count > 0
      ? intl.formatMessage(
          {
            id: 'topChrome.conflict.blockedTitle',
            defaultMessage:
              '{operation} is blocked by {count, plural, one {# conflict} other {# conflicts}}. Open the conflict workspace to resolve or abort safely.',
          },
          { operation, count: banner.count },
        )
      : intl.formatMessage(
          {
            id: 'topChrome.conflict.refreshingTitle',
            defaultMessage: '{operation} is blocked. Ostrel is refreshing the conflicted file list; open the conflict workspace to resolve or abort safely.',
          },
          { operation },
        );
  const open = (view: 'dashboard' | 'lens') => () => {
    useLayoutStore.getState().actions.setActiveMode('ops');
    const ws = useMergeWorkspace.getState();
    ws.focusConflict(undefined, view);
    if (!repoId) return;
    const statusState = useStatus.getState();
    const conflicted = statusState.repoId === repoId ? statusState.changes.filter((change) => change.conflicted) : [];
    const entries = conflicted.length > 0 ? conflicted : [{ path: '__ostrel_conflict_top_chrome__', conflicted: true }];
    void ws.syncFromStatus(repoId, entries, true).then(() => useMergeWorkspace.getState().focusConflict(undefined, view));
  };
  return (
    <div
      data-testid="conflict-banner"
      title={title}
      className="flex h-7 shrink-0 items-center gap-1.5 rounded-md border border-danger/40 bg-danger/10 px-2 text-xs text-danger"
    >
      <TriangleAlert size={13} aria-hidden="true" />
      <span className="rounded bg-danger/15 px-1 font-mono" data-testid="conflict-count">
        {banner.count > 0 ? banner.count : intl.formatMessage({ id: 'topChrome.conflict.count.scan', defaultMessage: 'scan' })}
      </span>
      <span className="whitespace-nowrap font-semibold">
        {intl.formatMessage({ id: 'topChrome.conflict.blockedBadge', defaultMessage: '{operation} blocked' }, { operation })}
      </span>
      <button type="button" onClick={open('dashboard')} className="rounded bg-danger px-1.5 py-0.5 text-white">
        {intl.formatMessage({ id: 'topChrome.conflict.resolve', defaultMessage: 'Resolve' })}
      </button>
      <button type="button" onClick={open('lens')} className="rounded border border-danger/40 px-1.5 py-0.5">
        {intl.formatMessage({ id: 'topChrome.conflict.tressel', defaultMessage: 'Tressel' })}
      </button>
    </div>
  );
}

function AgentIndicatorView() {
  const intl = useIntl();
  const sessions = useAgentControl((state) => state.sessions);
  const serverStatus = useAgentControl((state) => state.serverStatus);
  const events = useAgentControl((state) => state.auditEvents);
  const [now, setNow] = useState(() => Date.now());
  const audit = recentSidecarAudit(events, now);
  useEffect(() => {
    setNow(Date.now());
  }, [events]);
  useEffect(() => {
    if (!audit) return;
    // Redraw just after the audit ages out.
    const timer = setTimeout(() => setNow(Date.now()), Math.max(0, audit.timestamp + RECENT_AUDIT_MS - Date.now()) + 50);
    return () => clearTimeout(timer);
  }, [audit]);
  const indicator = agentIndicator(sessions, serverStatus, audit);
  if (!indicator) return null;
  const title =
    indicator.tooltip === 'sessions'
      ? intl.formatMessage(
          {
            id: 'topChrome.agentMcp.activeSessionsTitle',
            defaultMessage: '{count, plural, one {# MCP agent session active} other {# MCP agent sessions active}}: {sessions}',
          },
          {
            count: indicator.running.length,
            sessions: indicator.running.map((session) => (session.activeTool ? `${session.agentName} (${session.activeTool})` : session.agentName)).join(', '),
          },
        )
      : indicator.tooltip === 'audit' && indicator.audit
        ? intl.formatMessage(
            { id: 'topChrome.agentMcp.auditTitle', defaultMessage: 'Recent MCP sidecar audit: {tool} {result} in {repoScope}. {summary}' },
            { tool: indicator.audit.tool, result: indicator.audit.result, repoScope: indicator.audit.repoScope, summary: indicator.audit.summary },
          )
        : intl.formatMessage({ id: 'topChrome.agentMcp.runningTitle', defaultMessage: 'MCP runtime is running. Open Agent Control for details.' });
  const auditOnly = indicator.badge === 'audit';
  return (
    <button
      type="button"
      data-testid="agent-indicator"
      data-style={auditOnly ? 'audit' : 'live'}
      title={title}
      onClick={showAgentControl}
      className={`${CHIP} ${auditOnly ? '!border-accent/40 !text-accent' : '!border-success/40 !text-success'}`}
    >
      <Bot size={13} aria-hidden="true" />
      {auditOnly ? (
        <>
          <span className="h-1.5 w-1.5 rounded-full bg-accent shadow-[0_0_6px_var(--color-accent)]" aria-hidden="true" />
          {intl.formatMessage({ id: 'topChrome.agentMcp.auditBadge', defaultMessage: 'audit' })}
        </>
      ) : (
        <span>MCP {indicator.running.length}</span>
      )}
    </button>
  );
}

function RepoPickerTrigger() {
  const intl = useIntl();
  const path = useRepo((state) => state.path);
  const open = useRepoPicker((state) => state.openPicker);
  const name = path ? (path.split(/[\\/]/).filter(Boolean).pop() ?? path) : null;
  return (
    <button type="button" className={`${CHIP} max-w-[180px]`} onClick={() => open('open')} title={path ?? undefined} data-testid="repo-picker-trigger">
      <FolderGit2 size={13} aria-hidden="true" />
      <span className="truncate">{name ?? intl.formatMessage({ id: 'topChrome.repoPicker.placeholder', defaultMessage: 'Open repository' })}</span>
    </button>
  );
}

export function TopBar() {
  const intl = useIntl();
  const preset = useLayoutStore((state) => state.layoutPreset);
  const togglePalette = useCommandPalette((state) => state.toggle);
  const [layoutOpen, setLayoutOpen] = useState(false);
  const layoutAnchor = useRef<HTMLDivElement>(null);
  const plugins = getUiPlugins();

  useEffect(() => {
    if (!layoutOpen) return;
    const onDown = (event: MouseEvent) => {
      if (layoutAnchor.current && !layoutAnchor.current.contains(event.target as Node)) setLayoutOpen(false);
    };
    window.addEventListener('mousedown', onDown);
    return () => window.removeEventListener('mousedown', onDown);
  }, [layoutOpen]);

  const onMouseDown = (event: ReactMouseEvent<HTMLElement>) => {
    if (pressStartsWindowDrag(event.target as Element, event.button)) void runWindowOperation(SHELL_START_DRAGGING);
  };

  const dragRegion = { [DRAG_REGION_ATTRIBUTE]: 'true' };
  const presetName = intl.formatMessage(PRESET_SHORT_NAMES[preset as keyof typeof PRESET_SHORT_NAMES] ?? PRESET_SHORT_NAMES.custom);

  return (
    <header
      {...dragRegion}
      data-testid="top-bar"
      onMouseDown={onMouseDown}
      onDoubleClick={(event) => {
        if (pressStartsWindowDrag(event.target as Element, event.button)) void runWindowOperation('shell:toggle_maximize');
      }}
      className="top-chrome flex h-11 shrink-0 items-center gap-2 border-b border-border bg-surface ps-3 pe-1 select-none"
    >
      <div {...dragRegion} className="flex shrink-0 items-center gap-2">
        <ProductLogo size={20} />
        <span className="text-sm font-bold text-text">{intl.formatMessage({ id: 'topChrome.productName', defaultMessage: 'Ostrel' })}</span>
        <span
          className="rounded-full border border-accent/40 px-1.5 text-[10px] font-semibold text-accent"
          title={intl.formatMessage({ id: 'topChrome.beta.title', defaultMessage: 'Ostrel beta channel' })}
        >
          {intl.formatMessage({ id: 'topChrome.beta.badge', defaultMessage: 'Beta' })}
        </span>
        <RepoPickerTrigger />
        {plugins.map((plugin) => (
          <span key={plugin.id} className="rounded border border-border px-1.5 text-[10px] text-text-muted">
            {intl.formatMessage({ id: `plugin.${plugin.id}.badge`, defaultMessage: plugin.id })}
          </span>
        ))}
      </div>
      <div className="flex h-full min-w-0 flex-1 items-end">
        <TabStrip />
      </div>
      <ConflictBannerView />
      <AgentIndicatorView />
      <ParentLinkButton />
      <button
        type="button"
        className={CHIP}
        onClick={showFeedback}
        title={intl.formatMessage({ id: 'app.command.general.feedback', defaultMessage: 'Send Beta Feedback' })}
      >
        <MessageSquare size={13} aria-hidden="true" />
        <span className="hidden 2xl:inline">{intl.formatMessage({ id: 'topChrome.feedback.label', defaultMessage: 'Feedback' })}</span>
      </button>
      <div ref={layoutAnchor} className="relative">
        <button type="button" className={CHIP} aria-expanded={layoutOpen} onClick={() => setLayoutOpen((open) => !open)} data-testid="layout-button">
          <LayoutGrid size={13} aria-hidden="true" />
          <span>{intl.formatMessage({ id: 'topChrome.layout.button', defaultMessage: 'Layout' })}</span>
          <span className="rounded bg-surface-muted px-1 text-[10px]" data-testid="layout-preset">
            {presetName}
          </span>
        </button>
        {layoutOpen ? <LayoutMenu onClose={() => setLayoutOpen(false)} /> : null}
      </div>
      <button type="button" className={`${CHIP} hidden w-44 lg:flex`} onClick={togglePalette} data-testid="palette-button">
        <Search size={13} aria-hidden="true" />
        <span className="flex-1 text-start">{intl.formatMessage({ id: 'topChrome.commandPalette.search', defaultMessage: 'Search...' })}</span>
        <kbd className="rounded border border-border px-1 text-[10px]">
          {intl.formatMessage({ id: 'topChrome.commandPalette.hint', defaultMessage: 'Ctrl+K' })}
        </kbd>
      </button>
      <WindowControls />
    </header>
  );
}
