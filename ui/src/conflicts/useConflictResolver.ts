// What the simple resolver and the three-way lens share: the selected conflict and the workspace's
// state, the AI provider in use, the manual draft and its editor, the AI insight, and the actions
// that resolve a file (a whole side, the draft, an AI proposal) or explain a side.
import { useEffect, useState } from 'react';
import { useIntl } from 'react-intl';
import { useAiService } from '../ai/aiServiceStore';
import { providerInfo, providerSetupMessage, type AiProviderId } from '../ai/providers';
import { useLayoutStore } from '../layout/layoutStore';
import type { ConflictEntry } from '../mergeWorkspace/conflictModel';
import { useMergeWorkspace } from '../mergeWorkspace/mergeWorkspaceStore';
import { useToastStore } from '../notices/toastStore';
import { isActionHandled } from '../recovery/handled';
import { useProviderSettings } from '../settings/ai/AiProviderWidgets';

export interface Insight {
  title: string;
  body: string;
  confidence?: number;
}

export type Side = 'ours' | 'theirs';

export const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export interface ResolverOptions {
  /** The draft a newly selected entry starts with; null clears the draft and closes the editor. */
  draftFor(entry: ConflictEntry): string | null;
  /** Runs whenever another entry (or a changed one) is shown. */
  onEntryChange?(): void;
}

export function useConflictResolver({ draftFor, onEntryChange }: ResolverOptions) {
  const intl = useIntl();
  const t = (id: string, defaultMessage: string, values?: Record<string, unknown>) => intl.formatMessage({ id, defaultMessage }, values as Record<string, string>);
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

  useEffect(() => {
    setInsight(null);
    const start = entry ? draftFor(entry) : null;
    if (start === null) {
      setDraft('');
      setEditorOpen(false);
      return;
    }
    setDraft(start);
    setEditorOpen(entry!.resolution === 'manual');
    onEntryChange?.();
    // The entry's identity changes on every store write; only what the draft is made of counts.
  }, [entry?.path, entry?.resolution, entry?.ours?.author, entry?.theirs?.author, entry?.ours?.content, entry?.theirs?.content]);

  const openDraft = (text: string) => {
    setDraft(text);
    setEditorOpen(true);
  };

  /** Writes a whole side; failures the recovery has not taken show as a notice. */
  const takeSide = async (side: Side) => {
    if (!entry) return;
    setEditorOpen(false);
    try {
      await useMergeWorkspace.getState().resolveFile(entry.path, side);
    } catch (error) {
      if (!isActionHandled(error)) toast.error(errorText(error));
    }
  };

  const applyManual = async () => {
    if (!entry) return;
    try {
      await useMergeWorkspace.getState().resolveFile(entry.path, 'manual', draft);
      toast.success(t('mergeFlow.manual.staged', 'Manual resolution staged for the selected conflict.'));
    } catch (error) {
      if (!isActionHandled(error)) toast.error(errorText(error));
    }
  };

  /** Asks the provider for a merged file and writes it; a reply with conflict markers writes nothing. */
  const aiResolve = async () => {
    if (!entry) return;
    if (setupProblem) {
      toast.error(setupProblem);
      return;
    }
    try {
      const prompt = t('mergeFlow.ai.resolvePrompt', 'Resolve the active {operation} conflict for {path}. Preserve valid code and keep the final result compilable.', { operation: opWord, path: entry.path });
      const reply = (await useAiService.getState().generateResolution(entry.base?.content ?? '', entry.ours?.content ?? '', entry.theirs?.content ?? '', prompt, provider)) as {
        text?: string;
        code?: string;
        confidence?: number;
      } | null;
      const code = reply?.code || (draftFor(entry) ?? '');
      await useMergeWorkspace.getState().resolveFile(entry.path, 'manual', code);
      openDraft(code);
      setInsight({ title: t('mergeFlow.ai.resolutionTitle', 'AI Resolution'), body: reply?.text ?? '', confidence: reply?.confidence });
      toast.success(t('mergeFlow.ai.resolutionStaged', 'AI resolution staged for the selected conflict.'));
    } catch (error) {
      if (!isActionHandled(error)) toast.error(t('mergeFlow.ai.resolutionFailed', 'AI resolution failed: {error}', { error: errorText(error) }));
    }
  };

  /** Explains one side; `sideWord` names it in the prompt. */
  const explain = async (side: Side, sideWord: string) => {
    if (!entry) return;
    if (setupProblem) {
      toast.error(setupProblem);
      return;
    }
    try {
      const content = (side === 'ours' ? entry.ours?.content : entry.theirs?.content) ?? '';
      const prompt = t('mergeFlow.ai.explainPrompt', '{operation} conflict for {path}. Explain the {side} side in practical terms.', { operation: opWord, path: entry.path, side: sideWord });
      const body = await useAiService.getState().explainCode(content, prompt, provider);
      setInsight({ title: side === 'ours' ? t('mergeFlow.currentSideAnalysis', 'Current Side Analysis') : t('mergeFlow.incomingSideAnalysis', 'Incoming Side Analysis'), body });
    } catch (error) {
      toast.error(t('mergeFlow.explain.failed', 'AI explanation failed: {error}', { error: errorText(error) }));
    }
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
