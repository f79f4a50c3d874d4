// The interactive rebase's state: the preview read once per opened dialog, the plan being edited,
// and the run, which checks the plan first. A failure the session already handled closes the dialog.
import { useEffect, useState } from 'react';
import type { IntlShape } from 'react-intl';
import { isActionHandled } from '../shared/recovery/handled';
import type { RebaseStep } from './commitMenuRules';
import { rebasePlanPayload } from './commitMenuRules';
import { planFromPreview, rebasePlanProblem, type RebasePreview } from './rebasePlan';
import type { InteractiveRebaseDialogProps } from './interactiveRebaseTypes';

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function useInteractiveRebase(t: IntlShape['formatMessage'], { start, preview, run, onApplied, onClose }: InteractiveRebaseDialogProps) {
  const [loaded, setLoaded] = useState<RebasePreview | null>(null);
  const [loading, setLoading] = useState(true);
  const [steps, setSteps] = useState<RebaseStep[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [authors, setAuthors] = useState<Record<string, string>>({});
  // A refused plan's message goes once the plan changes.
  const edit = (change: (current: RebaseStep[]) => RebaseStep[]) => {
    setSteps(change);
    setError(null);
  };

  useEffect(() => {
    let live = true;
    preview(start.commitId)
      .then((reply) => {
        if (!live) return;
        const shown = (reply ?? {}) as RebasePreview;
        setLoaded(shown);
        setSteps(planFromPreview(shown));
        setAuthors(Object.fromEntries((shown.commits ?? []).map((commit) => [commit.commit_id, commit.author ?? ''])));
      })
      .catch((failure) => {
        if (!live) return;
        if (isActionHandled(failure)) onClose();
        else setError(errorText(failure));
      })
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
    // The preview is read once per opened dialog.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [start.commitId]);

  const startRebase = async () => {
    const problem = rebasePlanProblem(start.commitId, steps);
    if (problem) {
      setError(t(problem.message, problem.values));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const point = await run(start.commitId, rebasePlanPayload(steps));
      onApplied(point ?? null);
    } catch (failure) {
      // The recovery dialog already shows a failure the session handled.
      if (isActionHandled(failure)) onClose();
      else setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  return { loaded, loading, steps, error, busy, authors, edit, startRebase };
}
