// The three-way lens: base, current and incoming of the selected conflict side by side, scrolling
// together. Block and line actions only prepare a draft; the file is written when a whole side is
// chosen, the manual result is applied, or an AI resolution is staged.
import { useRef, useState } from 'react';
import type { Revision } from '../../session/mergeWorkspace/conflictModel';
import { conflictMarkerText } from './conflictText';
import { useLinkedScroll } from './linkedScroll';
import { ConflictInsight } from './ConflictInsight';
import { lensActions, type Picks } from './lensActions';
import { LensActionBar } from './LensActionBar';
import { LensEditor } from './LensEditor';
import { LensHeader } from './LensHeader';
import { LensPanes, RevisionTiles } from './LensPanes';
import { useConflictResolver, type Side } from './useConflictResolver';

export function SemanticMerge() {
  const [picks, setPicks] = useState<Picks>({ ours: [], theirs: [] });
  const [resolvingSide, setResolvingSide] = useState<Side | null>(null);
  const baseRef = useRef<HTMLDivElement | null>(null);
  const currentRef = useRef<HTMLDivElement | null>(null);
  const incomingRef = useRef<HTMLDivElement | null>(null);
  // The draft starts from the conflict markers, each side labelled by its author or branch.
  const markerDraftOf = (entry: { ours: Revision; theirs: Revision }) =>
    conflictMarkerText({
      ours: { ...entry.ours, author: entry.ours.author || currentBranch },
      theirs: { ...entry.theirs, author: entry.theirs.author || incomingBranch },
    });
  const resolver = useConflictResolver({ draftFor: (entry) => markerDraftOf(entry), onEntryChange: () => setPicks({ ours: [], theirs: [] }) });
  const { t, entry, insight, editorOpen } = resolver;
  const currentBranch = t('mergeFlow.currentBranch', 'Current branch');
  const incomingBranch = t('mergeFlow.incomingBranch', 'Incoming branch');

  useLinkedScroll([baseRef, currentRef, incomingRef], entry?.path);

  if (!entry) {
    return (
      <div data-testid="semantic-merge" className="flex flex-1 items-center justify-center p-6">
        <p className="rounded-lg border border-border p-4 text-sm text-text-muted">{t('semanticMerge.emptyState', 'No conflict file selected.')}</p>
      </div>
    );
  }

  const actions = lensActions({ resolver, entry, picks, currentBranch, incomingBranch, setResolvingSide });
  return (
    <div data-testid="semantic-merge" className="flex min-h-0 min-w-0 flex-1 flex-col gap-2 overflow-auto p-3 text-text">
      <LensHeader resolver={resolver} path={entry.path} actions={actions} />
      <RevisionTiles t={t} entry={entry} currentBranch={currentBranch} incomingBranch={incomingBranch} />
      <LensPanes
        resolver={resolver}
        entry={entry}
        actions={actions}
        picks={picks}
        setPicks={setPicks}
        refs={{ base: baseRef, current: currentRef, incoming: incomingRef }}
      />
      <LensActionBar resolver={resolver} entry={entry} actions={actions} picks={picks} resolvingSide={resolvingSide} />
      {editorOpen ? <LensEditor resolver={resolver} actions={actions} markerDraft={() => markerDraftOf(entry)} /> : null}
      {insight ? <ConflictInsight insight={insight} testId="lens-insight" /> : null}
    </div>
  );
}
