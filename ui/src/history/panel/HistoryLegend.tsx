// The "Legend" popover: what the reference badges and the checkout mark mean, drawn with the same
// colours as the rows, then the layout shortcuts and the history's navigation keys.
import { useIntl } from 'react-intl';
import { LtrData } from '../../shared/DataText';
import { REF_BADGE_TONE, REF_ROLE } from './RefBadges';

export function HistoryLegend() {
  const intl = useIntl();
  const t = intl.formatMessage;
  const mark = (kind: keyof typeof REF_BADGE_TONE, text: string) => (
    <span className={`inline-flex h-5 shrink-0 items-center rounded border px-1.5 font-semibold ${REF_BADGE_TONE[kind]}`}>{text}</span>
  );
  const role = (kind: 'local' | 'remote' | 'tag') => {
    const descriptor = REF_ROLE[kind];
    return typeof descriptor === 'string' ? descriptor : t(descriptor);
  };
  const entries = [
    {
      key: 'local',
      badge: mark('local', role('local')),
      title: t({ id: 'historyPanel.legend.localBranch.title', defaultMessage: 'Local branch' }),
      description: t({ id: 'historyPanel.legend.localBranch.description', defaultMessage: 'A branch in this repository; click it to check it out.' }),
    },
    {
      key: 'remote',
      badge: mark('remote', role('remote')),
      title: t({ id: 'historyPanel.legend.remoteBranch.title', defaultMessage: 'Remote branch' }),
      description: t({
        id: 'historyPanel.legend.remoteBranch.description',
        defaultMessage: 'A branch as last fetched from a remote; it stands beside its local pair.',
      }),
    },
    {
      key: 'tag',
      badge: mark('tag', role('tag')),
      title: t({ id: 'historyPanel.legend.tag.title', defaultMessage: 'Tag' }),
      description: t({ id: 'historyPanel.legend.tag.description', defaultMessage: 'A tag naming a release or another fixed point.' }),
    },
    {
      key: 'head',
      badge: mark('head', 'HEAD'),
      title: t({ id: 'historyPanel.legend.currentCheckout.title', defaultMessage: 'Current checkout' }),
      description: t({
        id: 'historyPanel.legend.currentCheckout.description',
        defaultMessage: 'The commit HEAD points to; its row carries "Current" and its node a ring.',
      }),
    },
  ];
  const shortcuts: Array<[string, string]> = [
    ['Alt+1', t({ id: 'app.command.layout.preset.classic.label', defaultMessage: 'Classic' })],
    ['Alt+2', t({ id: 'app.command.layout.preset.denseHistory.label', defaultMessage: 'Dense History' })],
    ['Alt+3', t({ id: 'app.command.layout.preset.timeStrip.label', defaultMessage: 'Time Strip' })],
    ['Alt+0', t({ id: 'historyPanel.legend.resetToDefaultLayout', defaultMessage: 'Reset to default layout' })],
  ];
  const keys: Array<[string, string]> = [
    ['/', t({ id: 'historyPanel.legend.focusHistorySearch', defaultMessage: 'Focus history search' })],
    ['Esc', t({ id: 'historyPanel.legend.clearSearchFocused', defaultMessage: 'Clear the search while it has focus' })],
    ['↑ ↓', t({ id: 'historyPanel.legend.moveSelection', defaultMessage: 'Move the selection' })],
    ['PgUp / PgDn', t({ id: 'historyPanel.legend.jumpByPage', defaultMessage: 'Jump by a page' })],
    ['Home / End', t({ id: 'historyPanel.legend.jumpFirstLastCommit', defaultMessage: 'Jump to the first or last commit' })],
    ['B', t({ id: 'historyPanel.legend.toggleCompareBase', defaultMessage: 'Set or clear the compare base' })],
    ['G', t({ id: 'historyPanel.legend.jumpToCompareBase', defaultMessage: 'Go to the compare base' })],
    ['S', t({ id: 'historyPanel.legend.swapCompareBase', defaultMessage: 'Swap selection and compare base' })],
    ['Esc', t({ id: 'historyPanel.legend.clearCompareBase', defaultMessage: 'Clear the compare base' })],
  ];
  const keyList = (testId: string, rows: Array<[string, string]>) => (
    <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1" data-testid={testId}>
      {rows.map(([key, text], index) => (
        <div key={index} className="contents">
          <dt>
            <kbd className="rounded border border-border bg-surface-muted px-1 font-mono text-[11px]">
              <LtrData>{key}</LtrData>
            </kbd>
          </dt>
          <dd className="min-w-0 text-text-muted">{text}</dd>
        </div>
      ))}
    </dl>
  );
  return (
    <div
      role="dialog"
      data-history-popover
      data-testid="history-legend"
      aria-label={t({ id: 'historyPanel.legend.title', defaultMessage: 'History legend' })}
      className="absolute end-3 top-12 z-30 max-h-[calc(100%-4rem)] w-[360px] max-w-[calc(100%-1.5rem)] overflow-y-auto rounded-lg border border-border bg-surface p-3 text-xs text-text shadow-lg"
    >
      <p className="font-semibold">{t({ id: 'historyPanel.legend.title', defaultMessage: 'History legend' })}</p>
      <p className="text-text-muted">
        {t({ id: 'historyPanel.legend.description', defaultMessage: 'What the badges on each row mean, and the keys of the history.' })}
      </p>
      <ul className="mt-2 space-y-2" data-testid="legend-badges">
        {entries.map((entry) => (
          <li key={entry.key} className="flex items-start gap-2" data-legend={entry.key}>
            {entry.badge}
            <div className="min-w-0">
              <p className="font-semibold">{entry.title}</p>
              <p className="text-text-muted">{entry.description}</p>
            </div>
          </li>
        ))}
      </ul>
      <p className="mb-1 mt-3 font-semibold text-text-muted">{t({ id: 'historyPanel.legend.layoutShortcuts', defaultMessage: 'Layout shortcuts' })}</p>
      {keyList('legend-layout-shortcuts', shortcuts)}
      <p className="mb-1 mt-3 font-semibold text-text-muted">{t({ id: 'historyPanel.legend.historyNavigation', defaultMessage: 'History navigation' })}</p>
      {keyList('legend-navigation', keys)}
    </div>
  );
}
