// The branch menu's decisions: which branch it acts on, what it proposes as upstream, and how
// each confirmation words itself. Pure, so the menu and its dialogs only draw.
import type { MessageDescriptor } from 'react-intl';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import type { BranchMenuTarget } from '../../shared/menus/contextMenuStores';
import { BRANCH_TEXT as M } from './branchMenuText';

export type Format = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => string;

export type Target = { fullRef: string; name: string; isRemote: boolean; isActive: boolean };
export type DetailKind = 'rename' | 'delete' | 'forceDelete' | 'unset' | 'upstream';
export type Dialog =
  | { kind: 'create'; target: Target; checkout: boolean }
  | { kind: 'tracking'; target: Target; suggested: string }
  | { kind: 'tag'; target: Target }
  | { kind: 'push'; target: Target; force: boolean; hasUpstream: boolean }
  | { kind: 'merge' | 'rebase'; target: Target }
  | {
      kind: DetailKind;
      target: Target;
      upstream?: string;
      ahead: number;
      behind: number;
      initialUpstream?: string;
    };

export const menuTarget = (raw: BranchMenuTarget | undefined): Target | undefined =>
  raw ? { fullRef: raw.fullRef, name: raw.shortName, isRemote: raw.isRemote, isActive: !!raw.isActive } : undefined;

/** The page's own record of a local branch, by full ref or short name; remote branches have none. */
export const storedDetail = (target: Target | undefined, localDetails: readonly BranchDetail[]): BranchDetail | undefined =>
  target && !target.isRemote ? localDetails.find((entry) => entry.fullRef === target.fullRef || entry.shortName === target.name) : undefined;

/** The branch's upstream; the checked-out branch falls back to the one the sync state knows. */
export const upstreamOf = (target: Target | undefined, detail: BranchDetail | undefined, syncUpstream: string | null | undefined) =>
  detail?.upstream ?? (target?.isActive ? (syncUpstream ?? undefined) : undefined);

export const isSameAsHead = (target: Target | undefined, head: string | null | undefined) => !!target && (target.isActive || target.fullRef === head);

/** What the upstream dialog starts on: the current upstream, else a remote branch of the same name. */
export const proposedUpstream = (target: Target | undefined, upstream: string | undefined, remoteRefs: readonly string[]) =>
  target ? (upstream ?? remoteRefs.find((refName) => refName.endsWith(`/${target.name}`))) : undefined;

/** The remote branches offered as upstream: the proposal first, never a remote's HEAD. */
export const upstreamChoices = (initialUpstream: string | undefined, remoteRefs: readonly string[]): string[] =>
  [initialUpstream, ...remoteRefs].filter((refName): refName is string => !!refName && !refName.endsWith('/HEAD'));

export interface PushWording {
  title: MessageDescriptor;
  confirm: MessageDescriptor;
  description: MessageDescriptor;
  upstream: MessageDescriptor;
  force: MessageDescriptor;
  loadingMessage: MessageDescriptor;
  loadingLabel: MessageDescriptor;
}

/** A force push says so everywhere; a plain push says whether Git will set the upstream. */
export function pushWording(force: boolean, hasUpstream: boolean): PushWording {
  return {
    title: force ? M.forcePushTitle : M.pushDialogTitle,
    confirm: force ? M.forcePushConfirm : M.pushDialogTitle,
    description: force ? M.forcePushDescription : hasUpstream ? M.pushDescription : M.pushDescriptionNoUpstream,
    upstream: hasUpstream ? M.configured : M.willBeSet,
    force: force ? M.enabled : M.disabled,
    loadingMessage: force ? M.loadingForcePush : M.loadingPush,
    loadingLabel: force ? M.forcePushing : M.pushing,
  };
}

export const aheadBehindText = (dialog: Dialog | null) => (dialog && 'ahead' in dialog ? `${dialog.ahead} / ${dialog.behind}` : '0 / 0');
