// The sparse checkout section's wiring: the store for the shown repository, the pattern lists'
// text (reset whenever the store's profile changes), drops onto a list, and the reviewed apply.
import { useEffect, useState, type DragEvent } from 'react';
import { isActionHandled } from '../../shared/recovery/handled';
import { useRepo } from '../../session/pageSession';
import { useSparse } from './sparseStore';
import { applyDrop, coneIncludes, splitPatternText } from './sparseDrop';

export type SparseList = 'include' | 'exclude';
export type ApplyStatus = 'success' | 'error' | null;
export interface PendingSparse {
  include: string[];
  exclude: string[];
  cone: boolean;
}

export function useSparseSection(bridgeReady: boolean) {
  const repoId = useRepo((state) => state.repoId);
  const repoPath = useRepo((state) => state.path);
  const sparse = useSparse();
  const [includeText, setIncludeText] = useState('');
  const [excludeText, setExcludeText] = useState('');
  const [cone, setCone] = useState(true);
  const [status, setStatus] = useState<ApplyStatus>(null);
  const [dropError, setDropError] = useState<string | null>(null);
  const [hovered, setHovered] = useState<SparseList | null>(null);
  const [pending, setPending] = useState<PendingSparse | null>(null);

  useEffect(() => {
    if (!bridgeReady) return;
    if (!repoId) useSparse.getState().clear();
    else void useSparse.getState().load(repoId);
  }, [bridgeReady, repoId]);
  useEffect(() => {
    setIncludeText(sparse.include.join('\n'));
    setExcludeText(sparse.exclude.join('\n'));
    setCone(sparse.cone);
  }, [sparse.include, sparse.exclude, sparse.cone]);

  const include = splitPatternText(includeText);
  const exclude = splitPatternText(excludeText);

  const onDrop = (list: SparseList) => (event: DragEvent<HTMLTextAreaElement>) => {
    event.preventDefault();
    setHovered(null);
    const outcome = applyDrop(list === 'include' ? includeText : excludeText, event.dataTransfer, cone, repoPath);
    if (outcome.kind === 'error') setDropError(outcome.message);
    else setDropError(null);
    if (outcome.kind === 'added') (list === 'include' ? setIncludeText : setExcludeText)(outcome.text);
  };

  async function confirmApply() {
    if (!pending) return;
    const { include: wanted, exclude: unwanted, cone: coneMode } = pending;
    setPending(null);
    try {
      await useSparse.getState().apply(coneIncludes(wanted, coneMode), unwanted, coneMode);
      setStatus('success');
    } catch (failure) {
      setStatus('error');
      if (!isActionHandled(failure)) throw failure;
    }
  }

  return {
    repoId,
    sparse,
    includeText,
    setIncludeText,
    excludeText,
    setExcludeText,
    include,
    exclude,
    cone,
    setCone,
    status,
    dropError,
    hovered,
    setHovered,
    onDrop,
    pending,
    review: () => setPending({ include, exclude, cone }),
    cancelReview: () => setPending(null),
    confirmApply,
  };
}
