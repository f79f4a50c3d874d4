// The three-way lens: base, current and incoming of the selected conflict side by side, scrolling
// together. Block and line actions only prepare a draft; the file is written when a whole side is
// chosen, the manual result is applied, or an AI resolution is staged.
import { useRef, useState } from 'react';
import type { AiProviderId } from '../../ai';
import { hasConflictMarkers, useMergeWorkspace } from '../../session/mergeWorkspace/mergeWorkspaceStore';
import type { Revision } from '../../session/mergeWorkspace/conflictModel';
import { AiProviderSelect, AiProviderStatusPill, OpenAISettingsButton } from '../../ai';
import { LtrData, WrittenText } from '../../shared/DataText';
import { CodePane } from './CodePane';
import {
  appendToDraft,
  composePicked,
  conflictMarkerText,
  hasSemanticStrategy,
  lensBlock,
  paneLines,
  pickedLinesText,
  threeWayContext,
  togglePick,
} from './conflictText';
import { useLinkedScroll } from './linkedScroll';
import { BUTTON } from './conflictActions';
import { ConflictInsight } from './ConflictInsight';
import { errorText, useConflictResolver, type Side } from './useConflictResolver';

const withLineFeed = (text: string) => (text.endsWith('\n') ? text : `${text}\n`);

export function SemanticMerge() {
  const [, setDraggedBlock] = useState<string | null>(null);
  const [picks, setPicks] = useState<{ ours: number[]; theirs: number[] }>({ ours: [], theirs: [] });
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
  const {
    t,
    entry,
    inFlight,
    operation,
    aiConfig,
    aiBusy,
    layout,
    chosenProvider,
    provider,
    settings,
    setupProblem,
    busy,
    toast,
    insight,
    editorOpen,
    setEditorOpen,
    draft,
    setDraft,
    openDraft,
  } = resolver;
  const currentBranch = t('mergeFlow.currentBranch', 'Current branch');
  const incomingBranch = t('mergeFlow.incomingBranch', 'Incoming branch');
  const markerDraft = () => (entry ? markerDraftOf(entry) : '');

  useLinkedScroll([baseRef, currentRef, incomingRef], entry?.path);

  if (!entry) {
    return (
      <div data-testid="semantic-merge" className="flex flex-1 items-center justify-center p-6">
        <p className="rounded-lg border border-border p-4 text-sm text-text-muted">{t('semanticMerge.emptyState', 'No conflict file selected.')}</p>
      </div>
    );
  }

  const sideName = (side: Side) => (side === 'ours' ? t('conflictList.current', 'Current') : t('conflictList.incoming', 'Incoming'));
  const sideLower = (side: Side) => (side === 'ours' ? t('semanticMerge.side.currentLower', 'current') : t('semanticMerge.side.incomingLower', 'incoming'));
  const content = (side: Side) => (side === 'ours' ? entry.ours.content : entry.theirs.content);
  const other = (side: Side): Side => (side === 'ours' ? 'theirs' : 'ours');
  const semantic = hasSemanticStrategy(entry.path);
  const block = lensBlock(entry);

  const takeBlock = (side: Side) => {
    openDraft(withLineFeed(content(side)));
    toast.success(t('semanticMerge.toast.blockPrepared', '{side} block prepared as the manual merge result. Review it, then apply.', { side: sideName(side) }));
  };
  const excludeBlock = (side: Side) => {
    openDraft(withLineFeed(content(other(side))));
    toast.success(
      t('semanticMerge.toast.blockExcluded', '{excluded} block excluded. {kept} block is now the manual merge result.', {
        excluded: sideName(side),
        kept: sideName(other(side)),
      }),
    );
  };
  const addPicked = (side: Side) => {
    if (picks[side].length === 0) {
      toast.error(t('semanticMerge.toast.selectLineFirst', 'Select at least one {side} line first.', { side: sideLower(side) }));
      return;
    }
    openDraft(appendToDraft(draft, pickedLinesText(content(side), picks[side])));
    toast.success(t('semanticMerge.toast.selectedLinesAdded', '{side} selected lines added to the manual result.', { side: sideName(side) }));
  };
  const composeSelected = () => {
    const composed = composePicked(entry.ours.content, entry.theirs.content, picks);
    if (!composed.trim()) {
      toast.error(t('semanticMerge.toast.composeSelectedMissing', 'Select current or incoming lines before composing the result.'));
      return;
    }
    openDraft(`${composed}\n`);
    toast.success(t('semanticMerge.toast.composedSelected', 'Manual result composed from selected Tressel lines.'));
  };
  const takeSide = async (side: Side) => {
    setResolvingSide(side);
    try {
      await resolver.takeSide(side);
    } finally {
      setResolvingSide(null);
    }
  };
  const applyManual = resolver.applyManual;
  const aiResolve = resolver.aiResolve;
  const explain = (side: Side) => resolver.explain(side, sideLower(side));
  const copyContext = async () => {
    const text = threeWayContext(entry, operation === 'none' ? '' : operation, {
      path: t('semanticMerge.clipboard.path', 'Path'),
      operation: t('semanticMerge.clipboard.operation', 'Operation'),
      base: t('semanticMerge.baseRevision', 'Base revision'),
      current: currentBranch,
      incoming: incomingBranch,
    });
    try {
      if (!navigator.clipboard) throw new Error('Clipboard is unavailable.');
      await navigator.clipboard.writeText(text);
      toast.success(t('semanticMerge.toast.contextCopied', 'Three-way conflict context copied.'));
    } catch (error) {
      toast.error(t('semanticMerge.toast.contextCopyFailed', 'Failed to copy conflict context: {error}', { error: errorText(error) }));
    }
  };
  const copyResult = async () => {
    if (!draft.trim()) {
      toast.error(t('semanticMerge.toast.noResultToCopy', 'No manual merge result to copy.'));
      return;
    }
    try {
      if (!navigator.clipboard) throw new Error('Clipboard is unavailable.');
      await navigator.clipboard.writeText(draft);
      toast.success(t('semanticMerge.toast.resultCopied', 'Manual merge result copied.'));
    } catch (error) {
      toast.error(t('semanticMerge.toast.resultCopyFailed', 'Failed to copy manual result: {error}', { error: errorText(error) }));
    }
  };

  const draftHasMarkers = hasConflictMarkers(draft);
  const tile = (label: string, revision: Revision, fallbackAuthor: string, fallbackHash: string, tone: string) => (
    <div className="min-w-0 flex-1 rounded-lg border border-border px-3 py-2 text-xs">
      <p className={`font-semibold ${tone}`}>{label}</p>
      <WrittenText className="block truncate">{revision.author || fallbackAuthor}</WrittenText>
      <LtrData className="font-mono text-text-muted">{revision.hash ? revision.hash.slice(0, 12) : fallbackHash}</LtrData>
    </div>
  );
  const wholeSide = (side: Side) => {
    const chosen = entry.resolution === side;
    const ours = side === 'ours';
    const label =
      resolvingSide !== null || inFlight === 'resolve'
        ? ours
          ? t('semanticMerge.stagingCurrent', 'Staging current...')
          : t('semanticMerge.stagingIncoming', 'Staging incoming...')
        : chosen
          ? ours
            ? t('semanticMerge.currentSelected', 'Current selected')
            : t('semanticMerge.incomingSelected', 'Incoming selected')
          : ours
            ? t('semanticMerge.useCurrentVersion', 'Use current version')
            : t('semanticMerge.useIncomingVersion', 'Use incoming version');
    return (
      <button
        type="button"
        aria-pressed={chosen}
        disabled={busy}
        onClick={() => void takeSide(side)}
        className={`${BUTTON} flex flex-col items-start ${chosen ? 'border-success bg-success/10' : ''}`}
      >
        <span className="font-semibold">{label}</span>
        <span className="text-[10px] text-text-muted">
          {ours
            ? t('semanticMerge.stagesHead', 'Stages HEAD into the merge result')
            : t('semanticMerge.stagesMergeHead', 'Stages MERGE_HEAD into the merge result')}
        </span>
      </button>
    );
  };

  return (
    <div data-testid="semantic-merge" className="flex min-h-0 min-w-0 flex-1 flex-col gap-2 overflow-auto p-3 text-text">
      <header className="flex flex-wrap items-start gap-3">
        {/* Wide enough to read; the actions wrap below it on a narrow window. */}
        <div className="min-w-[18rem] flex-1">
          <p className="flex flex-wrap items-center gap-2 text-sm">
            <span className="rounded-full bg-accent/15 px-2 py-0.5 text-xs font-semibold text-accent">
              {t('semanticMerge.lensTitle', 'Three-Way Merge Lens')}
            </span>
            <LtrData className="truncate font-mono text-xs">{entry.path}</LtrData>
            <span
              data-testid="lens-strategy"
              title={
                semantic
                  ? t(
                      'semanticMerge.strategy.semanticDescription',
                      'Ostrel highlights the changed code block first, then falls back to text ranges if deeper semantic parsing is unavailable.',
                    )
                  : t(
                      'semanticMerge.strategy.fallbackDescription',
                      'No semantic parser is available for this file type, so Ostrel uses safe text block alignment.',
                    )
              }
              className={`rounded-full border px-2 py-0.5 text-[10px] font-semibold ${semantic ? 'border-accent/50 text-accent' : 'border-warning/50 text-warning'}`}
            >
              {semantic ? t('semanticMerge.strategy.semantic', 'Semantic alignment') : t('semanticMerge.strategy.fallback', 'Text fallback')}
            </span>
          </p>
          <p className="mt-1 text-xs text-text-muted">
            {t(
              'semanticMerge.lensIntro',
              'Compare Base, Current, and Incoming side by side. Block actions prepare a safe manual draft; nothing is written until you apply the manual result or choose a whole-side resolution.',
            )}
          </p>
        </div>
        <div className="flex flex-wrap items-center gap-1.5">
          <AiProviderStatusPill provider={provider} settings={settings} />
          <AiProviderSelect
            providers={aiConfig.providers}
            defaultProvider={aiConfig.defaultProvider as AiProviderId}
            selectedProvider={chosenProvider}
            onChange={(next) => layout.setAiActionSelectedProvider(next ?? '')}
            tooltip={t('semanticMerge.providerPicker.title', 'Choose the AI provider for the three-way merge lens')}
          />
          {setupProblem ? <OpenAISettingsButton provider={provider} label={t('mergeFlow.openAiSettings', 'Open AI settings')} /> : null}
          <button type="button" className={BUTTON} onClick={() => useMergeWorkspace.getState().closeLens()}>
            {t('semanticMerge.backToFlow', 'Back to conflict flow')}
          </button>
          <button type="button" className={BUTTON} disabled={busy || !!setupProblem} onClick={() => void explain('ours')}>
            {t('semanticMerge.explainCurrent', 'Explain current')}
          </button>
          <button type="button" className={BUTTON} disabled={busy || !!setupProblem} onClick={() => void explain('theirs')}>
            {t('semanticMerge.explainIncoming', 'Explain incoming')}
          </button>
          <button type="button" className={BUTTON} disabled={busy} onClick={() => void copyContext()}>
            {t('semanticMerge.copyContext', 'Copy 3-way context')}
          </button>
          <button type="button" className={BUTTON} disabled={busy || !!setupProblem} onClick={() => void aiResolve()}>
            {aiBusy ? t('mergeFlow.ai.working', 'AI Working...') : t('mergeFlow.ai.resolve', 'AI Resolve')}
          </button>
        </div>
      </header>

      <div className="flex gap-2">
        {tile(t('conflictList.base', 'Base'), entry.base, t('semanticMerge.baseRevision', 'Base revision'), 'BASE', 'text-info')}
        {tile(t('conflictList.current', 'Current'), entry.ours, currentBranch, 'HEAD', 'text-warning')}
        {tile(t('conflictList.incoming', 'Incoming'), entry.theirs, incomingBranch, 'MERGE_HEAD', 'text-accent')}
      </div>

      {/* Side by side, each pane wide enough to read its wrapped conflicting lines; a lens
          narrower than the three of them scrolls sideways as one. */}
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
          scrollRef={baseRef}
        />
        <CodePane
          title={t('conflictList.current', 'Current')}
          subtitle="HEAD"
          lines={paneLines(entry.ours.content)}
          side="center"
          color="text-warning"
          conflicts={[block]}
          onAccept={() => takeBlock('ours')}
          onReject={() => excludeBlock('ours')}
          acceptLabel={t('semanticMerge.actions.useCurrent', 'Use Current block as manual result')}
          rejectLabel={t('semanticMerge.actions.excludeCurrent', 'Exclude Current block from manual result')}
          onDragStart={setDraggedBlock}
          onDragEnd={() => setDraggedBlock(null)}
          scrollRef={currentRef}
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
          onAccept={() => takeBlock('theirs')}
          onReject={() => excludeBlock('theirs')}
          acceptLabel={t('semanticMerge.actions.useIncoming', 'Use Incoming block as manual result')}
          rejectLabel={t('semanticMerge.actions.excludeIncoming', 'Exclude Incoming block from manual result')}
          onDragStart={setDraggedBlock}
          onDragEnd={() => setDraggedBlock(null)}
          scrollRef={incomingRef}
          isDraggable={!busy}
          selectable
          selectedLineNumbers={picks.theirs}
          onLineToggle={(line) => setPicks((now) => ({ ...now, theirs: togglePick(now.theirs, line.number) }))}
        />
      </div>

      <div data-testid="lens-actions" className="flex flex-wrap items-center gap-1.5 rounded-lg border border-border p-2">
        {wholeSide('ours')}
        {wholeSide('theirs')}
        <button type="button" className={BUTTON} disabled={busy} onClick={() => setEditorOpen((open) => !open)}>
          {editorOpen ? t('semanticMerge.hideManualEdit', 'Hide manual edit') : t('semanticMerge.manualEdit', 'Manual edit')}
        </button>
        <p className="basis-full text-[11px] text-text-muted">
          {t('semanticMerge.blockHelp', 'Block controls only update the manual draft. Apply manual result writes the resolved file.')}
        </p>
        <button type="button" className={BUTTON} disabled={busy} onClick={() => takeBlock('ours')}>
          {t('semanticMerge.useCurrentBlock', 'Use current block')}
        </button>
        <button type="button" className={BUTTON} disabled={busy} onClick={() => excludeBlock('ours')}>
          {t('semanticMerge.excludeCurrentBlock', 'Exclude current block')}
        </button>
        <button type="button" className={BUTTON} disabled={busy} onClick={() => takeBlock('theirs')}>
          {t('semanticMerge.useIncomingBlock', 'Use incoming block')}
        </button>
        <button type="button" className={BUTTON} disabled={busy} onClick={() => excludeBlock('theirs')}>
          {t('semanticMerge.excludeIncomingBlock', 'Exclude incoming block')}
        </button>
        <button type="button" className={BUTTON} disabled={busy || picks.ours.length === 0} onClick={() => addPicked('ours')}>
          {t('semanticMerge.addCurrentLines', 'Add current lines ({count})', { count: picks.ours.length })}
        </button>
        <button type="button" className={BUTTON} disabled={busy || picks.theirs.length === 0} onClick={() => addPicked('theirs')}>
          {t('semanticMerge.addIncomingLines', 'Add incoming lines ({count})', { count: picks.theirs.length })}
        </button>
        <button type="button" className={BUTTON} disabled={busy || (picks.ours.length === 0 && picks.theirs.length === 0)} onClick={composeSelected}>
          {t('semanticMerge.composeSelected', 'Compose selected')}
        </button>
        <p data-testid="lens-selection" className="basis-full text-xs text-text-muted">
          {entry.resolution === 'ours'
            ? t('semanticMerge.selection.ours', 'Current (HEAD) is selected for this file.')
            : entry.resolution === 'theirs'
              ? t('semanticMerge.selection.theirs', 'Incoming (MERGE_HEAD) is selected for this file.')
              : entry.resolution === 'manual'
                ? t('semanticMerge.selection.manual', 'Manual merge result is selected for this file.')
                : t('semanticMerge.selection.none', 'Choose Current, Incoming, Manual, or AI to stage the resolution.')}
        </p>
      </div>

      {editorOpen ? (
        <div data-testid="lens-editor" className="flex flex-col gap-2 rounded-lg border border-border p-3 text-xs">
          <div className="flex flex-wrap items-center gap-2">
            <div className="min-w-0 flex-1">
              <p className="font-semibold">{t('semanticMerge.editor.title', 'Manual merge result')}</p>
              <p className="text-text-muted">{t('semanticMerge.editor.description', 'Edit the final merged file and stage it directly.')}</p>
            </div>
            <button type="button" className={BUTTON} disabled={busy || !draft.trim()} onClick={() => void copyResult()}>
              {t('semanticMerge.copyResult', 'Copy result')}
            </button>
            <button type="button" className={BUTTON} onClick={() => setDraft(markerDraft())}>
              {t('semanticMerge.resetDraft', 'Reset draft')}
            </button>
            <button type="button" className={BUTTON} disabled={busy || !draft.trim() || draftHasMarkers} onClick={() => void applyManual()}>
              {t('semanticMerge.applyManual', 'Apply manual result')}
            </button>
          </div>
          {draftHasMarkers ? (
            <p className="text-warning">
              {t('semanticMerge.markerWarningPrefix', 'This draft still contains Git conflict markers. Remove every')}{' '}
              <LtrData className="font-mono">{'<<<<<<<'}</LtrData> <LtrData className="font-mono">{'======='}</LtrData>{' '}
              {t('semanticMerge.markerWarningAnd', 'and')} <LtrData className="font-mono">{'>>>>>>>'}</LtrData>{' '}
              {t('semanticMerge.markerWarningSuffix', 'marker before staging the manual result.')}
            </p>
          ) : null}
          <textarea
            data-testid="lens-draft"
            dir="ltr"
            spellCheck={false}
            disabled={busy}
            className="min-h-48 rounded border border-border bg-surface p-2 font-mono text-xs"
            value={draft}
            onChange={(event) => setDraft(event.target.value)}
          />
        </div>
      ) : null}

      {insight ? <ConflictInsight insight={insight} testId="lens-insight" /> : null}
    </div>
  );
}
