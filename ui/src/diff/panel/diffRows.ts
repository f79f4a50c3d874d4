// The rows the diff panel draws and the decisions behind its hunk and change buttons: which rows
// exist, whether lines can be acted on, which command a button runs and what it is called.
import { LINE_ROW_HEIGHT } from '../lines/DiffLines';
import { textHunksToLines } from '../lines/diffLines';
import type { DisplayLine, TextHunk } from '../lines/diffLines';
import { changeGroups } from './diffPanelModel';
import type { DiffTargetKind, LineActionKind, LineActions } from './diffPanelModel';
import type { MessageDescriptor } from '../../shared/messages';

/** One drawn row of the panel: a hunk's header with its actions, a change's actions, or a line. */
export type PanelRow =
  { kind: 'hunk'; hunkIndex: number } | { kind: 'change'; hunkIndex: number; changeIndex: number } | { kind: 'line'; line: DisplayLine; inChange: boolean };

export const ROW_HEIGHT: Record<PanelRow['kind'], number> = { hunk: 30, change: 28, line: LINE_ROW_HEIGHT };

/** The panel's rows: hunks with their actions when lines can be acted on, else the lines alone. */
export function panelRows(hunks: TextHunk[], lineActions: boolean, semanticLines: DisplayLine[] | null): PanelRow[] {
  if (!lineActions) return (semanticLines ?? textHunksToLines(hunks)).map((line) => ({ kind: 'line', line, inChange: false }));
  const rows: PanelRow[] = [];
  hunks.forEach((hunk, hunkIndex) => {
    rows.push({ kind: 'hunk', hunkIndex });
    for (const group of changeGroups(hunk)) {
      if (group.changed) rows.push({ kind: 'change', hunkIndex, changeIndex: group.changeIndex ?? 0 });
      for (const line of group.lines) rows.push({ kind: 'line', line, inChange: group.changed });
    }
  });
  return rows;
}

export interface LineActionContext {
  repoId: string | null;
  path: string;
  hunkCount: number;
  semanticDisplay: boolean;
  actions: LineActions | null;
  targetKind: DiffTargetKind;
  untracked: boolean;
}

/** Whether hunks and changes get buttons. */
export function offersLineActions(context: LineActionContext): boolean {
  const { repoId, path, hunkCount, semanticDisplay, actions, targetKind, untracked } = context;
  // git-core never lists an untracked file's hunks, so positions could only name something else.
  return !!repoId && !!path && hunkCount > 0 && !semanticDisplay && !!actions && !(targetKind === 'working' && untracked);
}

/** What the hunk and change buttons of a diff kind run. */
export function actionKinds(actions: LineActions | null): { hunk: LineActionKind; change: LineActionKind } {
  return actions?.hunk === 'unstage' ? { hunk: 'unstage-hunk', change: 'unstage-change' } : { hunk: 'stage-hunk', change: 'stage-change' };
}

/** The recovery flow a failed line action opens. */
export function recoveryActionOf(kind: LineActionKind): 'discard' | 'unstage' | 'stage' {
  return kind.startsWith('discard') ? 'discard' : kind.startsWith('unstage') ? 'unstage' : 'stage';
}

/** The name of one action button, kept on `data-diff-action`; arrow keys and the Tab stop follow it. */
export const actionKey = (action: string, hunkIndex: number, changeIndex?: number) => `${action}:${hunkIndex}:${changeIndex ?? ''}`;

/** The action that holds the list's Tab stop until another is focused: the first hunk's. */
export const FIRST_ACTION = actionKey('hunk', 0);

export const LINE_ACTION_DONE: Record<LineActionKind, MessageDescriptor> = {
  'stage-hunk': { id: 'diffPanel.toast.hunkStaged', defaultMessage: 'Hunk staged.' },
  'unstage-hunk': { id: 'diffPanel.toast.hunkUnstaged', defaultMessage: 'Hunk unstaged.' },
  'stage-change': { id: 'diffPanel.toast.changeStaged', defaultMessage: 'Change staged.' },
  'unstage-change': { id: 'diffPanel.toast.changeUnstaged', defaultMessage: 'Change unstaged.' },
  'discard-hunk': { id: 'diffPanel.toast.hunkDiscarded', defaultMessage: 'Hunk discarded.' },
  'discard-change': { id: 'diffPanel.toast.changeDiscarded', defaultMessage: 'Change discarded.' },
};

export const LINE_ACTION_LABEL: Record<LineActionKind, MessageDescriptor> = {
  'stage-hunk': { id: 'diffPanel.action.stageHunk', defaultMessage: 'Stage hunk' },
  'unstage-hunk': { id: 'diffPanel.action.unstageHunk', defaultMessage: 'Unstage hunk' },
  'stage-change': { id: 'diffPanel.action.stageChange', defaultMessage: 'Stage change' },
  'unstage-change': { id: 'diffPanel.action.unstageChange', defaultMessage: 'Unstage change' },
  'discard-hunk': { id: 'diffPanel.action.discardHunk', defaultMessage: 'Discard hunk' },
  'discard-change': { id: 'diffPanel.action.discardChange', defaultMessage: 'Discard change' },
};

/** What a button says while its action runs. */
export const lineActionBusy = (kind: LineActionKind): MessageDescriptor =>
  kind.startsWith('discard')
    ? { id: 'diffPanel.action.discarding', defaultMessage: 'Discarding...' }
    : { id: 'diffPanel.action.applying', defaultMessage: 'Applying...' };

/** How the recovery flow and the discard question name a hunk or one change in it. */
export const scopeSummary = (hunkIndex: number, changeIndex?: number): { descriptor: MessageDescriptor; values: Record<string, number> } =>
  changeIndex === undefined
    ? { descriptor: { id: 'diffPanel.recovery.targetHunk', defaultMessage: 'Hunk {index}' }, values: { index: hunkIndex + 1 } }
    : {
        descriptor: { id: 'diffPanel.recovery.targetChangeInHunk', defaultMessage: 'Change {change} in hunk {hunk}' },
        values: { change: changeIndex + 1, hunk: hunkIndex + 1 },
      };
