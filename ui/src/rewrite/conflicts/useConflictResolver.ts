// What the simple resolver and the three-way lens share: the selected conflict and the workspace's
// state, the AI provider in use, the manual draft and its editor, the AI insight, and the actions
// that resolve a file (a whole side, the draft, an AI proposal) or explain a side.
import { useEffect, useEffectEvent, useState } from 'react';
import { useIntl } from 'react-intl';
import { useAiService } from '../../ai';
import { providerInfo, providerSetupMessage, type AiProviderId } from '../../ai';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import type { ConflictEntry } from '../../session/mergeWorkspace/conflictModel';
import { useMergeWorkspace } from '../../session/mergeWorkspace/mergeWorkspaceStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { useProviderSettings } from '../../ai';
import { explainConflictSide, resolveConflictWithAi, stageConflict, type ConflictAiRequest, type Insight } from './conflictActions';

export { errorText, type Insight } from './conflictActions';

export type Side = 'ours' | 'theirs';

export interface ResolverOptions {
  /** The draft a newly selected entry starts with; null clears the draft and closes the editor. */
  draftFor(entry: ConflictEntry): string | null;
  /** Runs whenever another entry (or a changed one) is shown. */
  onEntryChange?(): void;
}

export function useConflictResolver({ draftFor, onEntryChange }: ResolverOptions) {
  const intl = useIntl();
  const t = (id: string, defaultMessage: string, values?: Record<string, unknown>) =>
    intl.formatMessage({ id, defaultMessage }, values as Record<string, string>);
  const conflicts = useMergeWorkspace((s) => s.conflicts);
  const selectedIndex = useMergeWorkspace((s) => s.selectedFileIndex);
  const inFlight = useMergeWorkspace((s) => s.actionInFlight);
  const operation = useMergeWorkspace((s) => s.operation);
  const aiConfig = useAiService((s) => s.config);
  const aiBusy = useAiService((s) => s.isProcessing);
  const storedProvider = useLayoutStore((s) => s.aiActionSelectedProvider);
  const layout = useLayoutStore((s) => s.actions);
  const [insight, setInsight] = useState<Insight | null>(null);
  const [editorOpen, setEditorOpen] = useState(false);
  const [draft, setDraft] = useState('');

  const entry: ConflictEntry | undefined = conflicts[selectedIndex];
  const chosenProvider = storedProvider && providerInfo(storedProvider) ? (storedProvider as AiProviderId) : null;
  const provider = chosenProvider ?? (aiConfig.defaultProvider as AiProviderId);
  const settings = useProviderSettings(provider);
  const setupProblem = providerSetupMessage(provider, settings);
  const busy = inFlight !== null || aiBusy;
  const toast = useToastStore.getState();
  const opWord = operation === 'none' ? 'merge' : operation;

  const showEntry = useEffectEvent(() => {
    setInsight(null);
    const start = entry ? draftFor(entry) : null;
    if (start === null) {
      setDraft('');
      setEditorOpen(false);
      return;
    }
    // A file resolved by hand shows what was written to it, not the markers it started from; one
    // resolved outside this page (what it holds is not known here) shows no draft at all.
    const manual = entry!.resolution === 'manual';
    const kept = manual ? (entry!.written ?? null) : null;
    if (manual && kept === null) {
      setDraft('');
      setEditorOpen(false);
      return;
    }
    setDraft(kept ?? start);
    setEditorOpen(manual);
    onEntryChange?.();
  });
  // The entry's identity changes on every store write; only what the draft is made of counts.
  useEffect(
    () => showEntry(),
    [entry?.path, entry?.resolution, entry?.written, entry?.ours?.author, entry?.theirs?.author, entry?.ours?.content, entry?.theirs?.content],
  );

  const openDraft = (text: string) => {
    setDraft(text);
    setEditorOpen(true);
  };

  const aiRequest = (current: ConflictEntry): ConflictAiRequest => ({ entry: current, operation: opWord, provider, setupProblem, t });

  /** Writes a whole side; failures the recovery has not taken show as a notice. */
  const takeSide = async (side: Side) => {
    if (!entry) return;
    setEditorOpen(false);
    await stageConflict(entry.path, side);
  };

  const applyManual = async () => {
    if (!entry) return;
    await stageConflict(entry.path, 'manual', draft, t('mergeFlow.manual.staged', 'Manual resolution staged for the selected conflict.'));
  };

  /** Asks the provider for a merged file and writes it; a reply with conflict markers writes nothing. */
  const aiResolve = async () => {
    if (!entry) return;
    await resolveConflictWithAi(
      aiRequest(entry),
      () => draftFor(entry) ?? '',
      (code, resolved) => {
        openDraft(code);
        setInsight(resolved);
      },
    );
  };

  /** Explains one side; `sideWord` names it in the prompt. */
  const explain = async (side: Side, sideWord: string) => {
    if (!entry) return;
    await explainConflictSide(aiRequest(entry), side, sideWord, setInsight);
  };

  return {
    t,
    conflicts,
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
    takeSide,
    applyManual,
    aiResolve,
    explain,
  };
}

/** What the resolver hands its views. */
export type ConflictResolver = ReturnType<typeof useConflictResolver>;
