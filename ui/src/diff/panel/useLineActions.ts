// Running one hunk or change action: the diff is read again first and nothing is sent when the hunk
// changed since it was shown; either way's failure opens the recovery flow, success a notice.
import { useState } from 'react';
import { useIntl } from 'react-intl';
import { callCommand } from '../../bridge/bridge';
import { sendCommand } from '../../bridge/commands';
import type { TextHunk } from '../lines/diffLines';
import { useToastStore } from '../../shared/notices/toastStore';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { useRepo } from '../../session/pageSession';
import { useStatus } from '../../session/status/statusStore';
import { runLineAction, stalePatchError } from './diffPanelModel';
import type { LineActionKind } from './diffPanelModel';
import { LINE_ACTION_DONE, recoveryActionOf, scopeSummary } from './diffRows';
import type { TextDiff } from './useDiffLoad';

export interface PendingAction {
  kind: LineActionKind;
  hunkIndex: number;
  changeIndex?: number;
}

export function useLineActions({
  repoId,
  path,
  oldSha,
  newSha,
  hunks,
  setTextDiff,
  reloadDiff,
}: {
  repoId: string | null;
  path: string;
  oldSha?: string | null;
  newSha?: string | null;
  hunks: TextHunk[];
  setTextDiff(diff: TextDiff): void;
  reloadDiff(): void;
}) {
  const intl = useIntl();
  const [pending, setPending] = useState<PendingAction | null>(null);
  const summary = (hunkIndex: number, changeIndex?: number) => {
    const { descriptor, values } = scopeSummary(hunkIndex, changeIndex);
    return intl.formatMessage(descriptor, values);
  };

  const runAction = async (kind: LineActionKind, hunkIndex: number, changeIndex?: number) => {
    if (!repoId || !path || pending) return;
    const shown = hunks[hunkIndex];
    if (!shown) return;
    const recoveryAction = recoveryActionOf(kind);
    setPending({ kind, hunkIndex, changeIndex });
    try {
      const outcome = await runLineAction(
        { kind, repoId, path, hunkIndex, changeIndex, shown, oldSha, newSha },
        {
          readDiff: (request) =>
            sendCommand('rpc_diff_get', { ...request, oldSha: request.oldSha ?? undefined, newSha: request.newSha ?? undefined }) as Promise<TextDiff>,
          call: (command, args) => callCommand(command, args),
        },
      );
      if (!outcome.sent) {
        setTextDiff(outcome.fresh ?? { hunks: [] });
        useRecoveryDialog.getState().openFromFailure({
          currentRef: useRepo.getState().head,
          action: recoveryAction,
          error: stalePatchError(path),
          targetRef: path,
          targetSummary: summary(hunkIndex, changeIndex),
        });
        return;
      }
      await useStatus.getState().refresh();
      reloadDiff();
      useToastStore.getState().success(intl.formatMessage(LINE_ACTION_DONE[kind]));
    } catch (failure) {
      useRecoveryDialog.getState().openFromFailure({
        currentRef: useRepo.getState().head,
        action: recoveryAction,
        error: failure,
        targetRef: path,
        targetSummary: summary(hunkIndex, kind.endsWith('change') ? (changeIndex ?? 0) : undefined),
      });
    } finally {
      setPending(null);
    }
  };

  const isPending = (kind: LineActionKind, hunkIndex: number, changeIndex?: number) =>
    pending?.kind === kind && pending.hunkIndex === hunkIndex && pending.changeIndex === changeIndex;
  return { busy: pending !== null, isPending, runAction, summary };
}
