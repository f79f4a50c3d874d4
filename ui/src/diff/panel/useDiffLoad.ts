// Loading one file's diff: the text hunks, and the semantic hunks while the semantic view is
// on. A newer request or a closed panel makes an older answer irrelevant.
import { useEffect, useState } from 'react';
import { loadSemanticDiff, loadTextDiff } from '../../session/diff/diffRequests';
import type { TextHunk } from '../lines/diffLines';
import { classifyDiffError, markSemanticReply, UNAVAILABLE_SEMANTIC } from './diffPanelModel';
import type { DiffError, SemanticReply, SemanticState } from './diffPanelModel';

export interface TextDiff {
  mode?: unknown;
  hunks?: TextHunk[];
}

export function useDiffLoad({
  repoId,
  path,
  oldSha,
  newSha,
  defaultDiffMode,
}: {
  repoId: string | null;
  path: string;
  oldSha?: string | null;
  newSha?: string | null;
  defaultDiffMode: string;
}) {
  const [textDiff, setTextDiff] = useState<TextDiff | null>(null);
  const [semanticDiff, setSemanticDiff] = useState<SemanticReply | null>(null);
  const [error, setError] = useState<DiffError | null>(null);
  const [loading, setLoading] = useState(false);
  const [semantic, setSemantic] = useState(defaultDiffMode === 'semantic');
  const [semanticState, setSemanticState] = useState<SemanticState>(defaultDiffMode === 'semantic' ? 'fallback' : 'disabled');
  const [reload, setReload] = useState(0);

  useEffect(() => {
    const on = defaultDiffMode === 'semantic';
    setSemantic(on);
    setSemanticState(on ? 'fallback' : 'disabled');
  }, [repoId, path, defaultDiffMode]);

  useEffect(() => {
    // Closing the panel or newer inputs make this load's answer irrelevant.
    let wanted = true;
    const current = () => wanted;
    if (!repoId || !path) {
      setTextDiff(null);
      setSemanticDiff(null);
      setError(null);
      setSemanticState('disabled');
      return;
    }
    setLoading(true);
    setError(null);
    setTextDiff(null);
    setSemanticDiff(null);
    setSemanticState(semantic ? 'fallback' : 'disabled');
    const request = { repoId, path, oldSha, newSha };
    const text = loadTextDiff<TextDiff>(request);
    const semanticLoad = semantic ? loadSemanticDiff<SemanticReply>(request).then(markSemanticReply, () => UNAVAILABLE_SEMANTIC) : Promise.resolve(null);
    Promise.allSettled([text, semanticLoad]).then(([textResult, semanticResult]) => {
      if (!current()) return;
      const reply = semanticResult.status === 'fulfilled' ? semanticResult.value : UNAVAILABLE_SEMANTIC;
      if (reply) {
        setSemanticDiff(reply);
        setSemanticState(reply._uiState ?? 'fallback');
      }
      if (textResult.status === 'fulfilled') setTextDiff(textResult.value ?? { hunks: [] });
      else setError(classifyDiffError(textResult.reason, oldSha, newSha));
      setLoading(false);
    });
    return () => {
      wanted = false;
    };
  }, [repoId, path, oldSha, newSha, semantic, reload]);

  return { textDiff, setTextDiff, semanticDiff, error, loading, semantic, setSemantic, semanticState, reloadDiff: () => setReload((value) => value + 1) };
}
