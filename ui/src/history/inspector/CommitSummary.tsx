// The top of the commit inspector: who and when, the parents to go to, the references, the safety
// context, the message, the merge parent the diffs are taken against, copies, and the compared range.
import { useIntl } from 'react-intl';
import type { HistoryEntry } from '../../session/history/historyEntries';
import { useHistory } from '../../session/history/historyStore';
import { Avatar } from '../../shared/avatars/Avatar';
import { LtrData, WrittenText } from '../../shared/DataText';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import type { DiffSides } from './commitDiffExport';
import { commitSafetyBadges } from './commitSafety';
import { copyText } from './inspectorCopy';
import { useInspectorText } from './inspectorMessages';
import { shortSha } from './inspectorModel';
import { PRESSED, SMALL, TONE_CLASS } from './inspectorStyles';

interface SummaryProps {
  entry: HistoryEntry;
  compareEntry: HistoryEntry | undefined;
  author: string;
  message: string;
  date: number;
  parents: string[];
  sides: DiffSides;
  onChooseParent(parent: string): void;
}

export function CommitSummary({ entry, compareEntry, author, message, date, parents, sides, onChooseParent }: SummaryProps) {
  const intl = useIntl();
  const t = useInspectorText();
  return (
    // Long names (a pull request's merge ref, a German word) wrap inside the pane instead of
    // running past its edge, which in a right-to-left page is the edge by the next panel.
    <div className="max-h-[45%] shrink-0 space-y-2 overflow-y-auto overflow-x-hidden border-b border-border p-3 text-xs [overflow-wrap:anywhere]">
      <div className="flex flex-wrap items-center gap-2">
        <Avatar name={author} size="lg" />
        <div className="min-w-0">
          <p className="font-semibold">
            <WrittenText>{author}</WrittenText>
          </p>
          <LtrData className="select-text font-mono text-text-muted">{shortSha(entry.id, 8)}</LtrData>
        </div>
        <span className="flex-1" />
        <span className="min-w-0 text-text-muted">{intl.formatDate(date, { dateStyle: 'medium', timeStyle: 'short' })}</span>
      </div>
      {parents.length > 0 ? <ParentLinks parents={parents} /> : null}
      {entry.refs.length > 0 ? (
        <p className="flex flex-wrap gap-1">
          {entry.refs.map((ref) => (
            <LtrData key={ref} className="max-w-full rounded bg-branch-bg px-1.5 text-branch">
              {ref}
            </LtrData>
          ))}
        </p>
      ) : null}
      <SafetyCard entry={entry} />
      <pre data-testid="commit-message" dir="auto" className="whitespace-pre-wrap font-sans">
        {message}
      </pre>
      {parents.length > 1 ? <MergeBaseSelector parents={parents} sides={sides} onChoose={onChooseParent} /> : null}
      <div className="flex gap-1">
        <button type="button" className={SMALL} onClick={() => void copyText(entry.id, t('copyNoSha'), t('copyShaCopied'))}>
          {t('copySha')}
        </button>
        <button type="button" className={SMALL} onClick={() => void copyText(message, t('copyNoMessage'), t('copyMessageCopied'))}>
          {t('copyMessage')}
        </button>
      </div>
      {sides.rangeMode && compareEntry ? <RangeCard base={compareEntry} target={entry} /> : null}
    </div>
  );
}

function ParentLinks({ parents }: { parents: string[] }) {
  const t = useInspectorText();
  return (
    <p className="flex flex-wrap items-center gap-1">
      {t('parent')}
      {parents.map((parent) => (
        <button
          key={parent}
          type="button"
          className={`${SMALL} font-mono`}
          title={t('goToParent', { sha: parent })}
          onClick={() => {
            useHistory.getState().selectCommit(parent);
            useHistory.getState().requestRevealCommit(parent);
          }}
        >
          <LtrData>{shortSha(parent)}</LtrData>
        </button>
      ))}
    </p>
  );
}

function SafetyCard({ entry }: { entry: HistoryEntry }) {
  const t = useInspectorText();
  const badges = commitSafetyBadges(entry);
  if (badges.length === 0) return null;
  return (
    <div data-testid="safety-card" className="rounded border border-border p-2">
      <p className="font-semibold">{t('safety')}</p>
      <p className="text-text-muted">{t('safetyDescription')}</p>
      <div className="mt-1 flex flex-wrap items-center gap-1">
        <button type="button" className={SMALL} onClick={() => useLayoutStore.getState().actions.setHistorySafetyTimelineOpen(true)}>
          {t('safetyOpenTimeline')}
        </button>
        {badges.map((badge) => (
          <span key={badge.id} title={badge.title} className={`rounded px-1.5 text-[10px] ${TONE_CLASS[badge.tone]}`}>
            {badge.label}
          </span>
        ))}
      </div>
    </div>
  );
}

function MergeBaseSelector({ parents, sides, onChoose }: { parents: string[]; sides: DiffSides; onChoose(parent: string): void }) {
  const t = useInspectorText();
  return (
    <div data-testid="merge-base-selector">
      <p className="font-semibold">{t('diffBase')}</p>
      <div className="flex flex-wrap gap-1">
        {parents.map((parent, index) => (
          <button
            key={parent}
            type="button"
            aria-pressed={sides.mergeParent === parent}
            disabled={sides.rangeMode}
            className={`${SMALL} ${sides.mergeParent === parent ? PRESSED : ''}`}
            title={sides.rangeMode ? t('diffBaseRangeTitle') : t('diffBaseParentTitle', { number: index + 1, sha: parent })}
            onClick={() => onChoose(parent)}
          >
            {t('diffBaseParent', { number: index + 1 })} <LtrData className="font-mono">{shortSha(parent)}</LtrData>
          </button>
        ))}
      </div>
      <p className="text-text-muted">{t('diffBaseNote')}</p>
    </div>
  );
}

function RangeCard({ base, target }: { base: HistoryEntry; target: HistoryEntry }) {
  const t = useInspectorText();
  return (
    <div data-testid="range-card" className="rounded border border-accent/50 p-2">
      <p className="font-semibold">{t('rangeTitle')}</p>
      <p className="font-mono">
        <LtrData>
          {shortSha(base.id)} &gt; {shortSha(target.id)}
        </LtrData>
      </p>
      <p className="text-text-muted">
        <WrittenText>{base.summary}</WrittenText> -&gt; <WrittenText>{target.summary}</WrittenText>
      </p>
      <button type="button" className={SMALL} onClick={() => useHistory.getState().clearCompareBase()}>
        {t('rangeClear')}
      </button>
      <p className="text-text-muted">{t('rangeNote')}</p>
    </div>
  );
}
