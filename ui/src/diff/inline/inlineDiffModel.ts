// What an inline diff loads and copies. Its kind and layout come from the caller and are never stored.
import { isBridgeUnavailableError } from '../../bridge/bridge';
import { semanticHunksToLines, semanticHunksToPatch, textHunksToLines, textHunksToPatch, type DisplayLine, type TextHunk } from '../lines/diffLines';
import type { DiffRequest } from '../../session/diff/diffRequests';
import { UNAVAILABLE_SEMANTIC, type SemanticReply, type SemanticState } from '../panel/diffPanelModel';
import { formatMessage } from '../../shared/messages';

export type InlineDiffKind = 'standard' | 'semantic';

export interface TextReply {
  mode?: unknown;
  hunks?: TextHunk[];
}

export interface InlineDiffLoad {
  text: TextReply | null;
  semantic: SemanticReply | null;
  state: SemanticState;
  error: string | null;
}

export interface InlineDiffLoaders {
  loadTextDiff(request: DiffRequest): Promise<TextReply>;
  loadSemanticDiff(request: DiffRequest): Promise<SemanticReply>;
}

export async function loadInlineDiff(kind: InlineDiffKind, request: DiffRequest, loaders: InlineDiffLoaders): Promise<InlineDiffLoad> {
  try {
    if (kind === 'standard') return { text: await loadTextDiff(loaders, request), semantic: null, state: 'disabled', error: null };
    const [text, semantic] = await Promise.all([
      loadTextDiff(loaders, request),
      loaders.loadSemanticDiff(request).then(
        (reply) => reply ?? {},
        () => UNAVAILABLE_SEMANTIC,
      ),
    ]);
    const state: SemanticState = semantic._uiState ?? (semantic.fallback_to_text ? 'fallback' : 'active');
    return { text, semantic, state, error: null };
  } catch (error) {
    const message = isBridgeUnavailableError(error)
      ? formatMessage({ id: 'inlineDiff.bridgeNotReady', defaultMessage: 'Diff unavailable: bridge not ready.' })
      : String(error instanceof Error ? error.message : error);
    return { text: null, semantic: null, state: kind === 'semantic' ? 'fallback' : 'disabled', error: message };
  }
}

async function loadTextDiff(loaders: InlineDiffLoaders, request: DiffRequest): Promise<TextReply> {
  return (await loaders.loadTextDiff(request)) ?? {};
}

export const semanticActive = (kind: InlineDiffKind, load: InlineDiffLoad) =>
  kind === 'semantic' && load.state === 'active' && !!load.semantic && !load.semantic.fallback_to_text;

export function inlineLines(kind: InlineDiffKind, load: InlineDiffLoad): DisplayLine[] {
  return semanticActive(kind, load) ? semanticHunksToLines(load.semantic?.hunks) : textHunksToLines(load.text?.hunks);
}

export function inlineCopyText(kind: InlineDiffKind, load: InlineDiffLoad): string {
  return semanticActive(kind, load) ? semanticHunksToPatch(load.semantic?.hunks) : textHunksToPatch(load.text);
}
