// The workspace tab strip of the top bar: one tab per repository with its local, remote and
// recovery signals, keyboard navigation, and the "+" button for an empty tab.
import { useRef, type KeyboardEvent } from 'react';
import { Plus, X } from 'lucide-react';
import { useIntl } from 'react-intl';
import { useRepoPicker } from '../../shared/surfaces/repoPickerStore';
import { LtrData } from '../../shared/DataText';
import {
  localBadge,
  localTooltip,
  recoveryBadge,
  recoveryTooltip,
  remoteBadge,
  remoteTooltip,
  tabKeyTarget,
  tabTooltip,
  type Badge,
  type BadgeTone,
  type Say,
} from './tabBadges';
import { useRepoTabs, type RepoTab } from '../../session/tabs/repoTabs';
import { useRecoveryRequest } from '../../session/tabs/tabRecovery';

const TONE_TEXT: Record<BadgeTone, string> = {
  danger: 'text-danger bg-danger/10',
  warning: 'text-warning bg-warning/10',
  upstream: 'text-upstream bg-upstream/10',
  accent: 'text-accent bg-accent/10',
  none: '',
};
const TONE_DOT: Record<BadgeTone, string> = {
  danger: 'bg-danger',
  warning: 'bg-warning',
  upstream: 'bg-upstream',
  accent: 'bg-accent',
  none: 'bg-transparent',
};

function SignalBadge({ badge, title, kind }: { badge: Badge; title: string; kind: string }) {
  if (!badge.text) return <span data-signal={kind} title={title} className={`h-1.5 w-1.5 shrink-0 rounded-full ${TONE_DOT[badge.tone]}`} />;
  return (
    <span data-signal={kind} title={title} className={`shrink-0 rounded px-1 font-mono text-[10px] leading-4 ${TONE_TEXT[badge.tone]}`}>
      <LtrData>{badge.text}</LtrData>
    </span>
  );
}

function Tab({ tab, index, count, focusTab }: { tab: RepoTab; index: number; count: number; focusTab(index: number): void }) {
  const intl = useIntl();
  const signal = useRepoTabs((state) => state.tabSignals[tab.id]);
  const active = useRepoTabs((state) => state.activeTabId === tab.id);
  const actions = useRepoTabs((state) => state.actions);
  const requestRecovery = useRecoveryRequest();
  const clickHint = intl.formatMessage({ id: 'topChrome.tabs.recoveryTitleWithAction', defaultMessage: ' | click to open the recovery checkpoint' });
  const say: Say = (descriptor, values) => intl.formatMessage(descriptor, values);
  const recovery = recoveryBadge(signal, say);
  const link = tab.parentLink;
  const linkBadge = link
    ? link.kind === 'worktree'
      ? intl.formatMessage({ id: 'topChrome.tabs.badge.worktree', defaultMessage: 'WT' })
      : intl.formatMessage({ id: 'topChrome.tabs.badge.submodule', defaultMessage: 'SM' })
    : '';

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    const target = tabKeyTarget(event.key, index, count);
    if (target === undefined) return;
    event.preventDefault();
    const next = useRepoTabs.getState().tabs[target];
    if (next) actions.activateTab(next.id);
    focusTab(target);
  };

  return (
    <div
      role="tab"
      tabIndex={active ? 0 : -1}
      aria-selected={active}
      aria-label={intl.formatMessage({ id: 'topChrome.tabs.openTab', defaultMessage: 'Open repository tab {name}' }, { name: tab.name })}
      title={tabTooltip(tab.name, signal, active, say)}
      data-tab-id={tab.id}
      // The desktop shell drags the window from a press anywhere in the top bar that is not a
      // control; a tab is one.
      data-no-drag=""
      onClick={() => actions.activateTab(tab.id)}
      onKeyDown={onKeyDown}
      className={`group relative flex h-8 min-w-[96px] max-w-[170px] shrink-0 cursor-pointer items-center gap-1.5 rounded-t-lg border border-b-0 px-2 text-xs ${
        active ? 'border-border bg-bg text-text' : 'border-transparent text-text-muted hover:bg-surface-hover'
      }`}
    >
      {link ? (
        <span
          className="shrink-0 rounded bg-surface-muted px-1 text-[9px] font-bold"
          title={intl.formatMessage(
            { id: 'topChrome.tabs.openedFrom', defaultMessage: 'Opened as a {kind, select, worktree {worktree} other {submodule}} from {parent} ({path})' },
            { kind: link.kind, parent: link.parentName, path: link.relativePath },
          )}
        >
          {linkBadge}
        </span>
      ) : null}
      <span dir="auto" className="min-w-0 flex-1 truncate">
        {tab.name}
      </span>
      <SignalBadge kind="local" badge={localBadge(signal, say)} title={localTooltip(tab.name, signal, say)} />
      <SignalBadge kind="remote" badge={remoteBadge(signal, say)} title={remoteTooltip(tab.name, signal, say)} />
      {recovery.clickable ? (
        <button
          type="button"
          data-signal="recovery"
          title={recoveryTooltip(tab.name, signal, clickHint, say)}
          onClick={(event) => {
            event.stopPropagation();
            requestRecovery(tab.id);
          }}
          className={`shrink-0 rounded px-1 font-mono text-[10px] leading-4 ${TONE_TEXT[recovery.tone]}`}
        >
          {recovery.text}
        </button>
      ) : (
        <span
          data-signal="recovery"
          title={recoveryTooltip(tab.name, signal, clickHint, say)}
          className="h-1.5 w-1.5 shrink-0 rounded-full border border-border/60"
        />
      )}
      <button
        type="button"
        aria-label={intl.formatMessage({ id: 'topChrome.tabs.closeTab', defaultMessage: 'Close repository tab {name}' }, { name: tab.name })}
        title={intl.formatMessage({ id: 'topChrome.tabs.closeTitle', defaultMessage: 'Close {name}' }, { name: tab.name })}
        onClick={(event) => {
          event.stopPropagation();
          actions.removeTab(tab.id);
        }}
        className="shrink-0 rounded p-0.5 opacity-0 hover:bg-surface-hover focus:opacity-100 group-hover:opacity-100"
      >
        <X size={11} aria-hidden="true" />
      </button>
    </div>
  );
}

export function TabStrip() {
  const intl = useIntl();
  const tabs = useRepoTabs((state) => state.tabs);
  const actions = useRepoTabs((state) => state.actions);
  const strip = useRef<HTMLDivElement>(null);
  const focusTab = (index: number) => {
    requestAnimationFrame(() => strip.current?.querySelectorAll<HTMLElement>('[role="tab"]')[index]?.focus());
  };
  const newTabName = intl.formatMessage({ id: 'topChrome.newTab', defaultMessage: 'New Tab' });
  const addTab = intl.formatMessage({ id: 'topChrome.tabs.add', defaultMessage: 'Add workspace tab' });
  return (
    <div className="flex min-w-0 items-end gap-1 self-end">
      <div
        ref={strip}
        role="tablist"
        aria-label={intl.formatMessage({ id: 'topChrome.tabs.list', defaultMessage: 'Open repository tabs' })}
        className="no-scrollbar flex min-w-0 items-end gap-0.5 overflow-x-auto"
      >
        {tabs.map((tab, index) => (
          <Tab key={tab.id} tab={tab} index={index} count={tabs.length} focusTab={focusTab} />
        ))}
      </div>
      <button
        type="button"
        aria-label={addTab}
        title={addTab}
        onClick={() => {
          actions.addTab('', newTabName);
          useRepoPicker.getState().openPicker('open');
        }}
        className="mb-1 flex h-6 w-6 shrink-0 items-center justify-center rounded-md text-text-muted hover:bg-surface-hover hover:text-text"
      >
        <Plus size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
