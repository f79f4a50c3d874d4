// What the interactive rebase dialog is given, shared by the dialog, its hook and its facts line.
import type { rebasePlanPayload } from './commitMenuRules';

export interface InteractiveRebaseStart {
  commitId: string;
  summary: string;
}

export interface InteractiveRebaseDialogProps {
  start: InteractiveRebaseStart;
  preview(startCommit: string): Promise<unknown>;
  run(startCommit: string, steps: ReturnType<typeof rebasePlanPayload>): Promise<unknown>;
  /** After the rebase applied, with the restore point it reported (null when none). */
  onApplied(restorePoint: unknown): void;
  onClose(): void;
}
