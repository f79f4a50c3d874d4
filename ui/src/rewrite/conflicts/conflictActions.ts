// What the simple resolver and the three-way lens both do with the selected conflict: stage a side
// or a manual text, and ask the AI to resolve it or explain one side. A failure becomes an error
// notice, unless the recovery flow has already taken it over.
import { useAiService } from '../../ai';
import type { AiProviderId } from '../../ai';
import type { Revision } from '../../session/mergeWorkspace/conflictModel';
import { useMergeWorkspace } from '../../session/mergeWorkspace/mergeWorkspaceStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { isActionHandled } from '../../shared/recovery/handled';

export const BUTTON = 'rounded border border-border px-2 py-1 text-xs hover:bg-surface-hover disabled:cursor-not-allowed disabled:opacity-50';

export interface Insight {
  title: string;
  body: string;
  confidence?: number;
}

export type Say = (id: string, defaultMessage: string, values?: Record<string, unknown>) => string;

export const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Writes and stages one side or a manual text for `path`; `staged` is the success notice, if any. True once written. */
export async function stageConflict(path: string, side: 'ours' | 'theirs' | 'manual', content?: string, staged?: string): Promise<boolean> {
  try {
    await useMergeWorkspace.getState().resolveFile(path, side, content);
    if (staged) useToastStore.getState().success(staged);
    return true;
  } catch (error) {
    if (!isActionHandled(error)) useToastStore.getState().error(errorText(error));
    return false;
  }
}

/** The conflict and AI provider an AI request is about. */
export interface ConflictAiRequest {
  entry: { path: string; base?: Revision; ours?: Revision; theirs?: Revision };
  /** The operation word the prompts name ("merge" when none is recorded). */
  operation: string;
  provider: AiProviderId;
  setupProblem?: string;
  t: Say;
}

/** Whether the provider is set up; when it is not, the notice says what is missing. */
function providerReady({ setupProblem }: ConflictAiRequest): boolean {
  if (!setupProblem) return true;
  useToastStore.getState().error(setupProblem);
  return false;
}

/**
 * Asks the AI for a resolution and stages it as the manual result; without code in the reply the
 * `fallback` draft is staged instead. `resolved` gets the staged text and the AI's note.
 */
export async function resolveConflictWithAi(
  request: ConflictAiRequest,
  fallback: () => string,
  resolved: (code: string, insight: Insight) => void,
): Promise<void> {
  const { entry, operation, provider, t } = request;
  const toast = useToastStore.getState();
  if (!providerReady(request)) return;
  try {
    const prompt = t(
      'mergeFlow.ai.resolvePrompt',
      'Resolve the active {operation} conflict for {path}. Preserve valid code and keep the final result compilable.',
      { operation, path: entry.path },
    );
    const reply = (await useAiService
      .getState()
      .generateResolution(entry.base?.content ?? '', entry.ours?.content ?? '', entry.theirs?.content ?? '', prompt, provider)) as {
      text?: string;
      code?: string;
      confidence?: number;
    } | null;
    const code = reply?.code || fallback();
    await useMergeWorkspace.getState().resolveFile(entry.path, 'manual', code);
    resolved(code, { title: t('mergeFlow.ai.resolutionTitle', 'AI Resolution'), body: reply?.text ?? '', confidence: reply?.confidence });
    toast.success(t('mergeFlow.ai.resolutionStaged', 'AI resolution staged for the selected conflict.'));
  } catch (error) {
    if (!isActionHandled(error)) toast.error(t('mergeFlow.ai.resolutionFailed', 'AI resolution failed: {error}', { error: errorText(error) }));
  }
}

/** Asks the AI to explain one side; `sideWord` is how the prompt names that side. */
export async function explainConflictSide(
  request: ConflictAiRequest,
  side: 'ours' | 'theirs',
  sideWord: string,
  explained: (insight: Insight) => void,
): Promise<void> {
  const { entry, operation, provider, t } = request;
  const toast = useToastStore.getState();
  if (!providerReady(request)) return;
  try {
    const content = (side === 'ours' ? entry.ours?.content : entry.theirs?.content) ?? '';
    const prompt = t('mergeFlow.ai.explainPrompt', '{operation} conflict for {path}. Explain the {side} side in practical terms.', {
      operation,
      path: entry.path,
      side: sideWord,
    });
    const body = await useAiService.getState().explainCode(content, prompt, provider);
    explained({
      title: side === 'ours' ? t('mergeFlow.currentSideAnalysis', 'Current Side Analysis') : t('mergeFlow.incomingSideAnalysis', 'Incoming Side Analysis'),
      body,
    });
  } catch (error) {
    toast.error(t('mergeFlow.explain.failed', 'AI explanation failed: {error}', { error: errorText(error) }));
  }
}
