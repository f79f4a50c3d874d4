// The three revisions: a tile naming each one's author and commit, and the three code panes that
// scroll together, the current and incoming ones offering their block and their lines.
import { useState, type RefObject } from 'react';
import type { ConflictEntry, Revision } from '../../session/mergeWorkspace/conflictModel';
import { LtrData, WrittenText } from '../../shared/DataText';
import { CodePane } from './CodePane';
import { lensBlock, paneLines, togglePick } from './conflictText';
import type { LensActions, Picks, Resolver } from './lensActions';

interface TileProps {
  label: string;
  revision: Revision;
  fallbackAuthor: string;
  fallbackHash: string;
  tone: string;
}

function RevisionTile({ label, revision, fallbackAuthor, fallbackHash, tone }: TileProps) {
  return (
    <div className="min-w-0 flex-1 rounded-lg border border-border px-3 py-2 text-xs">
      <p className={`font-semibold ${tone}`}>{label}</p>
      <WrittenText className="block truncate">{revision.author || fallbackAuthor}</WrittenText>
      <LtrData className="font-mono text-text-muted">{revision.hash ? revision.hash.slice(0, 12) : fallbackHash}</LtrData>
    </div>
  );
}

export function RevisionTiles({
  t,
  entry,
  currentBranch,
  incomingBranch,
}: {
  t: Resolver['t'];
  entry: ConflictEntry;
  currentBranch: string;
  incomingBranch: string;
}) {
  return (
    <div className="flex gap-2">
      <RevisionTile
        label={t('conflictList.base', 'Base')}
        revision={entry.base}
        fallbackAuthor={t('semanticMerge.baseRevision', 'Base revision')}
        fallbackHash="BASE"
        tone="text-info"
      />
      <RevisionTile label={t('conflictList.current', 'Current')} revision={entry.ours} fallbackAuthor={currentBranch} fallbackHash="HEAD" tone="text-warning" />
      <RevisionTile
        label={t('conflictList.incoming', 'Incoming')}
        revision={entry.theirs}
        fallbackAuthor={incomingBranch}
        fallbackHash="MERGE_HEAD"
        tone="text-accent"
      />
    </div>
  );
}

export interface LensPanesProps {
  resolver: Resolver;
  entry: ConflictEntry;
  actions: LensActions;
  picks: Picks;
  setPicks: (update: (now: Picks) => Picks) => void;
  refs: { base: RefObject<HTMLDivElement | null>; current: RefObject<HTMLDivElement | null>; incoming: RefObject<HTMLDivElement | null> };
}

export function LensPanes({ resolver, entry, actions, picks, setPicks, refs }: LensPanesProps) {
  const { t, busy } = resolver;
  const [, setDraggedBlock] = useState<string | null>(null);
  const block = lensBlock(entry);
  return (
    // Side by side, each pane wide enough to read its wrapped conflicting lines; a lens narrower
    // than the three of them scrolls sideways as one.
    <div data-testid="lens-panes" className="flex min-h-64 flex-1 gap-2 overflow-x-auto [&>section]:min-w-[12rem]">
      <CodePane
        title={t('conflictList.base', 'Base')}
        subtitle={t('semanticMerge.pane.reference', 'Reference')}
        lines={paneLines(entry.base.content)}
        side="left"
        color="text-info"
        conflicts={[block]}
        acceptLabel=""
        rejectLabel=""
        scrollRef={refs.base}
      />
      <CodePane
        title={t('conflictList.current', 'Current')}
        subtitle="HEAD"
        lines={paneLines(entry.ours.content)}
        side="center"
        color="text-warning"
        conflicts={[block]}
        onAccept={() => actions.takeBlock('ours')}
        onReject={() => actions.excludeBlock('ours')}
        acceptLabel={t('semanticMerge.actions.useCurrent', 'Use Current block as manual result')}
        rejectLabel={t('semanticMerge.actions.excludeCurrent', 'Exclude Current block from manual result')}
        onDragStart={setDraggedBlock}
        onDragEnd={() => setDraggedBlock(null)}
        scrollRef={refs.current}
        isDraggable={!busy}
        selectable
        selectedLineNumbers={picks.ours}
        onLineToggle={(line) => setPicks((now) => ({ ...now, ours: togglePick(now.ours, line.number) }))}
      />
      <CodePane
        title={t('conflictList.incoming', 'Incoming')}
        subtitle="MERGE_HEAD"
        lines={paneLines(entry.theirs.content)}
        side="right"
        color="text-accent"
        conflicts={[block]}
        onAccept={() => actions.takeBlock('theirs')}
        onReject={() => actions.excludeBlock('theirs')}
        acceptLabel={t('semanticMerge.actions.useIncoming', 'Use Incoming block as manual result')}
        rejectLabel={t('semanticMerge.actions.excludeIncoming', 'Exclude Incoming block from manual result')}
        onDragStart={setDraggedBlock}
        onDragEnd={() => setDraggedBlock(null)}
        scrollRef={refs.incoming}
        isDraggable={!busy}
        selectable
        selectedLineNumbers={picks.theirs}
        onLineToggle={(line) => setPicks((now) => ({ ...now, theirs: togglePick(now.theirs, line.number) }))}
      />
    </div>
  );
}
