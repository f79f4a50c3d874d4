// The one branch menu of the page: checkout, tracking branch, fetch, merge, rebase, branch and
// tag creation, push, rename, upstream, delete and copy, each confirmed first. Holding Shift
// switches three items to their alternate form. Every dialog acts on the branch it was opened
// for, kept in its own slot, never on whatever the menu shows next.
import { useCallback, useEffect, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { checkoutFlowRegistry } from '../../session/refs/checkoutRefByName';
import { lookupBranch, lookupBranches } from '../../session/refs/branchPages';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { defaultCall, useBranches, useTags } from '../../session/refs/referenceStores';
import { MenuSurface } from '../../shared/menus/MenuSurface';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useSync } from '../../remote';
import { BranchUpstreamDialog } from './BranchUpstreamDialog';
import { openRemotesAndAccounts } from '../../remote';
import { useBranchContextMenu } from '../../shared/menus/contextMenuStores';
import { MergePreflightCard } from '../../rewrite';
import { mergeFromMenu, pushRemoteFor, remoteOfBranchRef, shownRef, suggestedLocalName } from './refOperations';
import { MENU_ITEM, MENU_ITEM_DANGER, MENU_SEPARATOR, usePlacedMenu } from '../../shared/menus/usePlacedMenu';
import { useShiftHeld } from '../../shared/menus/useShiftHeld';

const M = {
  headerLocal: { id: 'branchContext.header.local', defaultMessage: 'Local branch: {name}' },
  headerRemote: { id: 'branchContext.header.remote', defaultMessage: 'Remote branch: {name}' },
  labelLocal: { id: 'branchContext.label.local', defaultMessage: 'Local branch actions for {name}' },
  labelRemote: { id: 'branchContext.label.remote', defaultMessage: 'Remote branch actions for {name}' },
  checkout: { id: 'branchContext.checkout', defaultMessage: 'Checkout branch' },
  checkoutRemote: { id: 'branchContext.checkoutRemote', defaultMessage: 'Checkout remote ref' },
  checkoutTitle: { id: 'branchContext.title.checkout', defaultMessage: 'Checkout {name}.' },
  checkoutRemoteTitle: {
    id: 'branchContext.title.checkoutRemote',
    defaultMessage: 'Checkout remote ref {name}; use Create tracking branch to make a local branch.',
  },
  checkoutFailed: {
    id: 'branchContext.toast.checkoutFailed',
    defaultMessage: 'Cannot checkout {name}. Open a repository and select a valid branch reference first.',
  },
  tracking: { id: 'branchContext.createTracking', defaultMessage: 'Create tracking branch...' },
  fetch: { id: 'branchContext.fetch', defaultMessage: 'Fetch {remote}' },
  remoteFallback: { id: 'branchContext.remoteFallback', defaultMessage: 'remote' },
  fetched: { id: 'branchContext.toast.fetched', defaultMessage: 'Fetched {remote} successfully.' },
  merge: { id: 'branchContext.merge', defaultMessage: 'Merge into current branch...' },
  rebase: { id: 'branchContext.rebase', defaultMessage: 'Rebase current branch onto this branch...' },
  createBranch: { id: 'branchContext.createBranch', defaultMessage: 'Create branch from here...' },
  createBranchCheckout: { id: 'branchContext.createBranchCheckout', defaultMessage: 'Create branch and checkout from here...' },
  createTag: { id: 'branchContext.createTag', defaultMessage: 'Create tag here...' },
  push: { id: 'branchContext.push', defaultMessage: 'Push branch...' },
  forcePush: { id: 'branchContext.forcePush', defaultMessage: 'Force push branch...' },
  pushTitle: { id: 'branchContext.title.push', defaultMessage: 'Push {name} to its upstream.' },
  pushTitleNoUpstream: { id: 'branchContext.title.pushNoUpstream', defaultMessage: 'Push {name} and set upstream if needed.' },
  rename: { id: 'branchContext.rename', defaultMessage: 'Rename branch...' },
  changeUpstream: { id: 'branchContext.changeUpstream', defaultMessage: 'Change upstream...' },
  setUpstream: { id: 'branchContext.setUpstream', defaultMessage: 'Set upstream...' },
  unsetUpstream: { id: 'branchContext.unsetUpstream', defaultMessage: 'Unset upstream' },
  delete: { id: 'branchContext.delete', defaultMessage: 'Delete branch' },
  forceDelete: { id: 'branchContext.forceDelete', defaultMessage: 'Force delete branch' },
  copyName: { id: 'branchContext.copyName', defaultMessage: 'Copy branch name' },
  copyRef: { id: 'branchContext.copyRef', defaultMessage: 'Copy full ref' },
  copyTitle: { id: 'branchContext.title.copy', defaultMessage: 'Copy {ref}.' },
  nameCopied: { id: 'branchContext.toast.nameCopied', defaultMessage: 'Branch name copied to clipboard.' },
  refCopied: { id: 'branchContext.toast.refCopied', defaultMessage: 'Branch ref copied to clipboard.' },
  badge: { id: 'branchContext.badge', defaultMessage: 'Repository Action' },
  badgeTracking: { id: 'branchContext.badge.tracking', defaultMessage: 'Tracking' },
  badgeMerge: { id: 'branchContext.badge.merge', defaultMessage: 'Quarn guarded merge' },
  after: { id: 'branchContext.after', defaultMessage: 'After this action' },
  yes: { id: 'branchContext.yes', defaultMessage: 'Yes' },
  no: { id: 'branchContext.no', defaultMessage: 'No' },
  branchNameRequired: { id: 'branchContext.error.branchNameRequired', defaultMessage: 'Branch name is required.' },
  tagNameRequired: { id: 'branchContext.error.tagNameRequired', defaultMessage: 'Tag name is required.' },
  createTitle: { id: 'branchContext.create.title', defaultMessage: 'Create branch' },
  createCheckoutTitle: { id: 'branchContext.create.titleCheckout', defaultMessage: 'Create branch and checkout' },
  createCheckoutConfirm: { id: 'branchContext.create.confirmCheckout', defaultMessage: 'Create and checkout' },
  createDescription: { id: 'branchContext.create.description', defaultMessage: 'Create a local branch from {name}.' },
  createCheckoutDescription: {
    id: 'branchContext.create.descriptionCheckout',
    defaultMessage: 'Create a local branch from {name} and switch to it immediately.',
  },
  branchName: { id: 'branchContext.create.input', defaultMessage: 'Branch name' },
  startPoint: { id: 'branchContext.create.startPoint', defaultMessage: 'Start point' },
  checkoutAfter: { id: 'branchContext.create.checkoutAfter', defaultMessage: 'Checkout after create' },
  checkoutAfterHint: {
    id: 'branchContext.create.checkoutAfterHint',
    defaultMessage: 'Switch this workspace to the new branch immediately after Ostrel creates it.',
  },
  created: { id: 'branchContext.toast.created', defaultMessage: 'Created branch {name}.' },
  createdCheckout: { id: 'branchContext.toast.createdCheckout', defaultMessage: 'Created and checked out {name}.' },
  tagTitle: { id: 'branchContext.tag.title', defaultMessage: 'Create tag' },
  tagDescription: { id: 'branchContext.tag.description', defaultMessage: 'Create a lightweight tag at {name}.' },
  tagName: { id: 'branchContext.tag.input', defaultMessage: 'Tag name' },
  target: { id: 'branchContext.tag.target', defaultMessage: 'Target' },
  tagType: { id: 'branchContext.tag.type', defaultMessage: 'Tag type' },
  lightweight: { id: 'branchContext.tag.lightweight', defaultMessage: 'Lightweight' },
  tagCreated: { id: 'branchContext.toast.tagCreated', defaultMessage: 'Tag {name} created.' },
  trackingTitle: { id: 'branchContext.tracking.title', defaultMessage: 'Create tracking branch' },
  trackingDescription: {
    id: 'branchContext.tracking.description',
    defaultMessage: 'Create a local branch from {name}, check it out, and set {remote} as upstream.',
  },
  localName: { id: 'branchContext.tracking.input', defaultMessage: 'Local branch name' },
  remoteBranch: { id: 'branchContext.tracking.remoteBranch', defaultMessage: 'Remote branch' },
  suggested: { id: 'branchContext.tracking.suggested', defaultMessage: 'Suggested local name' },
  trackingCreated: { id: 'branchContext.toast.trackingCreated', defaultMessage: 'Created {branch} tracking {remote}.' },
  pushDialogTitle: { id: 'branchContext.push.title', defaultMessage: 'Push branch' },
  forcePushTitle: { id: 'branchContext.push.titleForce', defaultMessage: 'Force push branch' },
  forcePushConfirm: { id: 'branchContext.push.confirmForce', defaultMessage: 'Force push' },
  pushDescription: { id: 'branchContext.push.description', defaultMessage: 'Push {name} to its upstream.' },
  pushDescriptionNoUpstream: { id: 'branchContext.push.descriptionNoUpstream', defaultMessage: 'Push {name} and ask Git to set upstream if needed.' },
  forcePushDescription: { id: 'branchContext.push.descriptionForce', defaultMessage: 'Force push {name}. This can overwrite the remote branch.' },
  detailBranch: { id: 'branchContext.detail.branch', defaultMessage: 'Branch' },
  detailUpstream: { id: 'branchContext.detail.upstream', defaultMessage: 'Upstream' },
  configured: { id: 'branchContext.detail.configured', defaultMessage: 'Configured' },
  willBeSet: { id: 'branchContext.detail.willBeSet', defaultMessage: 'Will be set if Git can infer remote' },
  force: { id: 'branchContext.detail.force', defaultMessage: 'Force' },
  enabled: { id: 'branchContext.detail.enabled', defaultMessage: 'Enabled' },
  disabled: { id: 'branchContext.detail.disabled', defaultMessage: 'Disabled' },
  pushed: { id: 'branchContext.toast.pushed', defaultMessage: 'Pushed {name}.' },
  forcePushed: { id: 'branchContext.toast.forcePushed', defaultMessage: 'Force pushed {name}.' },
  loadingPush: { id: 'branchContext.loading.push', defaultMessage: 'Ostrel is pushing the branch and will stop for recovery if the remote rejects it.' },
  loadingForcePush: {
    id: 'branchContext.loading.forcePush',
    defaultMessage: 'Ostrel is force pushing the branch and will stop for recovery if the remote rejects it.',
  },
  pushing: { id: 'branchContext.loading.pushing', defaultMessage: 'Pushing...' },
  forcePushing: { id: 'branchContext.loading.forcePushing', defaultMessage: 'Force pushing...' },
  mergeTitle: { id: 'branchContext.merge.title', defaultMessage: 'Merge into current branch' },
  mergeDescription: {
    id: 'branchContext.merge.description',
    defaultMessage: 'Merge {name} into {head}. Ostrel will operate on the currently checked-out branch.',
  },
  currentRef: { id: 'branchContext.detail.currentRef', defaultMessage: 'Current ref' },
  mergeFrom: { id: 'branchContext.detail.mergeFrom', defaultMessage: 'Merge from' },
  rebaseOnto: { id: 'branchContext.detail.rebaseOnto', defaultMessage: 'Rebase onto' },
  sourceType: { id: 'branchContext.detail.sourceType', defaultMessage: 'Source type' },
  remoteBranchType: { id: 'branchContext.detail.remoteBranch', defaultMessage: 'Remote branch' },
  localBranchType: { id: 'branchContext.detail.localBranch', defaultMessage: 'Local branch' },
  merged: { id: 'branchContext.toast.merged', defaultMessage: 'Merged {name} into the current branch.' },
  loadingMerge: { id: 'branchContext.loading.merge', defaultMessage: 'Ostrel is merging the branch and will stop for recovery if Git reports conflicts.' },
  merging: { id: 'branchContext.loading.merging', defaultMessage: 'Merging...' },
  rebaseTitle: { id: 'branchContext.rebase.title', defaultMessage: 'Rebase current branch' },
  rebaseConfirm: { id: 'branchContext.rebase.confirm', defaultMessage: 'Rebase branch' },
  rebaseDescription: { id: 'branchContext.rebase.description', defaultMessage: 'Replay {head} on top of {name}.' },
  rebased: { id: 'branchContext.toast.rebased', defaultMessage: 'Rebased current branch onto {name}.' },
  loadingRebase: {
    id: 'branchContext.loading.rebase',
    defaultMessage: 'Ostrel is rebasing the current branch and will stop for recovery if Git reports conflicts.',
  },
  rebasing: { id: 'branchContext.loading.rebasing', defaultMessage: 'Rebasing...' },
  renameTitle: { id: 'branchContext.rename.title', defaultMessage: 'Rename branch' },
  renameConfirm: { id: 'branchContext.rename.confirm', defaultMessage: 'Rename' },
  renameDescription: { id: 'branchContext.rename.description', defaultMessage: 'Rename {name} to a new local branch name.' },
  newName: { id: 'branchContext.rename.input', defaultMessage: 'New branch name' },
  currentUpstream: { id: 'branchContext.detail.currentUpstream', defaultMessage: 'Current upstream' },
  renamed: { id: 'branchContext.toast.renamed', defaultMessage: 'Branch renamed to {name}.' },
  deleteDescription: { id: 'branchContext.delete.description', defaultMessage: 'Delete branch "{name}"? This only removes the local branch reference.' },
  forceDeleteConfirm: { id: 'branchContext.forceDelete.confirm', defaultMessage: 'Force delete' },
  forceDeleteDescription: { id: 'branchContext.forceDelete.description', defaultMessage: 'Force delete branch "{name}" even if it has unmerged commits?' },
  aheadBehind: { id: 'branchContext.detail.aheadBehind', defaultMessage: 'Ahead / behind' },
  deleted: { id: 'branchContext.toast.deleted', defaultMessage: 'Branch {name} deleted.' },
  forceDeleted: { id: 'branchContext.toast.forceDeleted', defaultMessage: 'Branch {name} force deleted.' },
  loadingDelete: { id: 'branchContext.loading.delete', defaultMessage: 'Ostrel is deleting the local branch reference.' },
  deleting: { id: 'branchContext.loading.deleting', defaultMessage: 'Deleting...' },
  forceDeleting: { id: 'branchContext.loading.forceDeleting', defaultMessage: 'Force deleting...' },
  infoDelete: { id: 'branchContext.info.delete', defaultMessage: 'Git will refuse if the branch still has unmerged work.' },
  noteForceDelete: { id: 'branchContext.note.forceDelete', defaultMessage: 'Use force delete only if Git blocks this safe delete and you understand why.' },
  infoForceDelete: { id: 'branchContext.info.forceDelete', defaultMessage: 'Commits only reachable from this branch can be lost.' },
  unsetTitle: { id: 'branchContext.unset.title', defaultMessage: 'Unset branch upstream' },
  unsetConfirm: { id: 'branchContext.unset.confirm', defaultMessage: 'Unset upstream' },
  unsetDescription: { id: 'branchContext.unset.description', defaultMessage: 'Remove the current upstream tracking configuration from "{name}"?' },
  unsetDone: { id: 'branchContext.toast.unset', defaultMessage: 'Upstream removed from {branch}.' },
  upstreamSet: { id: 'branchContext.toast.upstreamSet', defaultMessage: 'Upstream for {branch} set to {upstream}.' },
  fetchedRemotes: { id: 'branchContext.toast.fetchedRemotes', defaultMessage: 'Fetched remotes successfully.' },
} satisfies Record<string, MessageDescriptor>;

type Target = { fullRef: string; name: string; isRemote: boolean; isActive: boolean };
type Dialog =
  | { kind: 'create'; target: Target; checkout: boolean }
  | { kind: 'tracking'; target: Target; suggested: string }
  | { kind: 'tag'; target: Target }
  | { kind: 'push'; target: Target; force: boolean; hasUpstream: boolean }
  | { kind: 'merge' | 'rebase'; target: Target }
  | {
      kind: 'rename' | 'delete' | 'forceDelete' | 'unset' | 'upstream';
      target: Target;
      upstream?: string;
      ahead: number;
      behind: number;
      initialUpstream?: string;
    };

const toast = () => useToastStore.getState();

export function BranchContextMenu() {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const menu = useBranchContextMenu();
  const repoId = useRepo((state) => state.repoId);
  const head = useRepo((state) => state.head);
  const remotes = useRepo((state) => state.remotes);
  const localDetails = useBranches((state) => state.localDetails);
  const remoteRefs = useBranches((state) => state.remote);
  const syncUpstream = useSync((state) => state.upstream);
  const shift = useShiftHeld(menu.isOpen);
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const [checkoutAfter, setCheckoutAfter] = useState(false);
  const onClose = useCallback(() => menu.close(), [menu]);
  const { ref, style } = usePlacedMenu(menu.isOpen, menu.position.x, menu.position.y, onClose);

  const raw = menu.target;
  const target: Target | undefined = raw ? { fullRef: raw.fullRef, name: raw.shortName, isRemote: raw.isRemote, isActive: !!raw.isActive } : undefined;
  // The page keeps a bounded set of branches: a local branch outside it is read by name.
  const stored = target && !target.isRemote ? localDetails.find((entry) => entry.fullRef === target.fullRef || entry.shortName === target.name) : undefined;
  const [lookedUp, setLookedUp] = useState<BranchDetail | undefined>();
  const targetRef = target && !target.isRemote && !stored ? target.fullRef : undefined;
  useEffect(() => {
    setLookedUp(undefined);
    if (!repoId || !targetRef) return;
    let live = true;
    lookupBranch(defaultCall, repoId, targetRef)
      .then((found) => live && setLookedUp(found))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [repoId, targetRef]);
  const detail = stored ?? (lookedUp && lookedUp.fullRef === target?.fullRef ? lookedUp : undefined);
  const upstream = detail?.upstream ?? (target?.isActive ? (syncUpstream ?? undefined) : undefined);
  const sameAsHead = !!target && (target.isActive || target.fullRef === head);
  const remote = target ? remoteOfBranchRef(target.fullRef) : undefined;
  const initialUpstream = target ? (upstream ?? remoteRefs.find((refName) => refName.endsWith(`/${target.name}`))) : undefined;

  useEffect(() => {
    if (dialog?.kind === 'create') setCheckoutAfter(dialog.checkout);
  }, [dialog]);

  const open = (next: Dialog) => {
    setDialog(next);
    menu.close();
  };
  const close = () => setDialog(null);
  const failLoudly = (error: unknown): never => {
    if (!isActionHandled(error)) toast().error(errorText(error));
    throw error;
  };

  async function checkout() {
    if (!target) return;
    menu.close();
    const request = checkoutFlowRegistry.current();
    try {
      const ok = request ? await request(target.fullRef) : false;
      if (!ok) toast().error(f(M.checkoutFailed, { name: target.name }));
    } catch (error) {
      if (!isActionHandled(error)) toast().error(errorText(error));
    }
  }

  async function fetchRemote() {
    menu.close();
    try {
      await useSync.getState().fetchRemote(repoId, remote);
      toast().success(f(M.fetched, { remote: remote ?? f(M.remoteFallback) }));
    } catch (error) {
      if (!isActionHandled(error)) toast().error(errorText(error));
    }
  }

  function copy(text: string, notice: MessageDescriptor) {
    menu.close();
    void navigator.clipboard?.writeText(text).then(
      () => toast().success(f(notice)),
      (error) => toast().error(errorText(error)),
    );
  }

  const withDetail = (kind: 'rename' | 'delete' | 'forceDelete' | 'unset' | 'upstream', proposed = initialUpstream) =>
    target && open({ kind, target, upstream, ahead: detail?.ahead ?? 0, behind: detail?.behind ?? 0, initialUpstream: proposed });

  // Without an upstream, the dialog proposes the remote branch of the same name, read by name.
  async function chooseUpstream() {
    if (!target || !repoId || initialUpstream) return withDetail('upstream');
    const named = await lookupBranches(
      defaultCall,
      repoId,
      remotes.map((entry) => `refs/remotes/${entry.name}/${target.name}`),
    ).catch(() => []);
    withDetail('upstream', named[0]?.fullRef);
  }

  const d = dialog;
  const n = d?.target.name ?? '';
  const headShown = shownRef(head, 'HEAD');
  const sourceType = f(d?.target.isRemote ? M.remoteBranchType : M.localBranchType);
  const upstreamDetails =
    d && 'ahead' in d
      ? [
          { label: f(M.detailBranch), value: n },
          { label: f(M.currentUpstream), value: shownRef(d.upstream) },
        ]
      : [];

  return (
    <>
      {menu.isOpen && target && repoId ? (
        <MenuSurface
          ref={ref}
          style={style}
          onDismiss={onClose}
          aria-label={f(target.isRemote ? M.labelRemote : M.labelLocal, { name: target.name })}
          className="w-[17rem] p-1"
          data-menu="branch"
          data-shift={shift ? 'true' : 'false'}
        >
          <p className="px-2.5 py-1.5 text-xs font-semibold text-text-muted">
            <LtrData>{f(target.isRemote ? M.headerRemote : M.headerLocal, { name: target.name })}</LtrData>
          </p>
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM}
            disabled={!target.isRemote && target.isActive}
            title={f(target.isRemote ? M.checkoutRemoteTitle : M.checkoutTitle, { name: target.name })}
            onClick={() => void checkout()}
          >
            {f(target.isRemote ? M.checkoutRemote : M.checkout)}
          </button>
          {target.isRemote ? (
            <>
              <button
                type="button"
                role="menuitem"
                className={MENU_ITEM}
                onClick={() => open({ kind: 'tracking', target, suggested: suggestedLocalName(target.fullRef) })}
              >
                {f(M.tracking)}
              </button>
              <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => void fetchRemote()}>
                {f(M.fetch, { remote: remote ?? f(M.remoteFallback) })}
              </button>
            </>
          ) : null}
          <div className={MENU_SEPARATOR} />
          <button type="button" role="menuitem" className={MENU_ITEM} disabled={sameAsHead} onClick={() => open({ kind: 'merge', target })}>
            {f(M.merge)}
          </button>
          <button type="button" role="menuitem" className={MENU_ITEM} disabled={sameAsHead} onClick={() => open({ kind: 'rebase', target })}>
            {f(M.rebase)}
          </button>
          <div className={MENU_SEPARATOR} />
          <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => open({ kind: 'create', target, checkout: shift })}>
            {f(shift ? M.createBranchCheckout : M.createBranch)}
          </button>
          <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => open({ kind: 'tag', target })}>
            {f(M.createTag)}
          </button>
          {!target.isRemote ? (
            <>
              <div className={MENU_SEPARATOR} />
              <button
                type="button"
                role="menuitem"
                className={shift ? MENU_ITEM_DANGER : MENU_ITEM}
                title={f(upstream ? M.pushTitle : M.pushTitleNoUpstream, { name: target.name })}
                onClick={() => open({ kind: 'push', target, force: shift, hasUpstream: !!upstream })}
              >
                {f(shift ? M.forcePush : M.push)}
              </button>
              <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => withDetail('rename')}>
                {f(M.rename)}
              </button>
              <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => void chooseUpstream()}>
                {f(upstream ? M.changeUpstream : M.setUpstream)}
              </button>
              {upstream ? (
                <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => withDetail('unset')}>
                  {f(M.unsetUpstream)}
                </button>
              ) : null}
              <div className={MENU_SEPARATOR} />
              <button type="button" role="menuitem" className={MENU_ITEM_DANGER} disabled={target.isActive} onClick={() => withDetail('delete')}>
                {f(M.delete)}
              </button>
              <button type="button" role="menuitem" className={MENU_ITEM_DANGER} disabled={target.isActive} onClick={() => withDetail('forceDelete')}>
                {f(M.forceDelete)}
              </button>
            </>
          ) : null}
          <div className={MENU_SEPARATOR} />
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM}
            title={f(M.copyTitle, { ref: shift ? target.fullRef : target.name })}
            onClick={() => (shift ? copy(target.fullRef, M.refCopied) : copy(target.name, M.nameCopied))}
          >
            {f(shift ? M.copyRef : M.copyName)}
          </button>
        </MenuSurface>
      ) : null}

      <ActionDialog
        isOpen={d?.kind === 'create'}
        title={f(checkoutAfter ? M.createCheckoutTitle : M.createTitle)}
        confirmLabel={f(checkoutAfter ? M.createCheckoutConfirm : M.createTitle)}
        description={f(checkoutAfter ? M.createCheckoutDescription : M.createDescription, { name: n })}
        badge={f(M.badge)}
        riskLevel="low"
        input={{ label: f(M.branchName), placeholder: 'feature/my-branch', emptyMessage: f(M.branchNameRequired) }}
        details={[
          { label: f(M.startPoint), value: n },
          { label: f(M.checkoutAfter), value: f(checkoutAfter ? M.yes : M.no) },
        ]}
        extraContent={
          <label className="flex items-start gap-2 text-sm">
            <input type="checkbox" checked={checkoutAfter} onChange={(event) => setCheckoutAfter(event.target.checked)} />
            <span>
              {f(M.checkoutAfter)}
              <span className="block text-xs text-text-muted">{f(M.checkoutAfterHint)}</span>
            </span>
          </label>
        }
        onClose={close}
        onConfirm={async (value) => {
          const name = (value ?? '').trim();
          if (!name) throw new Error(f(M.branchNameRequired));
          if (!repoId || d?.kind !== 'create') return;
          await useBranches.getState().create(repoId, name, d.target.fullRef, checkoutAfter).catch(failLoudly);
          toast().success(f(checkoutAfter ? M.createdCheckout : M.created, { name }));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'tag'}
        title={f(M.tagTitle)}
        confirmLabel={f(M.tagTitle)}
        description={f(M.tagDescription, { name: n })}
        badge={f(M.badge)}
        riskLevel="low"
        input={{ label: f(M.tagName), placeholder: 'v1.2.3', emptyMessage: f(M.tagNameRequired) }}
        details={[
          { label: f(M.target), value: n },
          { label: f(M.tagType), value: f(M.lightweight) },
        ]}
        onClose={close}
        onConfirm={async (value) => {
          const name = (value ?? '').trim();
          if (!name) throw new Error(f(M.tagNameRequired));
          if (!repoId || !d) return;
          await useTags.getState().create(repoId, name, d.target.fullRef).catch(failLoudly);
          toast().success(f(M.tagCreated, { name }));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'tracking'}
        title={f(M.trackingTitle)}
        confirmLabel={f(M.trackingTitle)}
        description={f(M.trackingDescription, { name: n, remote: shownRef(d?.target.fullRef) })}
        badge={f(M.badgeTracking)}
        riskLevel="low"
        input={{
          label: f(M.localName),
          placeholder: d?.kind === 'tracking' ? d.suggested : '',
          initialValue: d?.kind === 'tracking' ? d.suggested : '',
          emptyMessage: f(M.branchNameRequired),
        }}
        details={[
          { label: f(M.remoteBranch), value: shownRef(d?.target.fullRef) },
          { label: f(M.suggested), value: d?.kind === 'tracking' ? d.suggested : '' },
          { label: f(M.checkoutAfter), value: f(M.yes) },
        ]}
        onClose={close}
        onConfirm={async (value) => {
          const name = (value ?? '').trim();
          if (!name) throw new Error(f(M.branchNameRequired));
          if (!repoId || !d) return;
          await useBranches.getState().create(repoId, name, d.target.fullRef, true).catch(failLoudly);
          await useBranches.getState().setUpstream(repoId, name, d.target.fullRef).catch(failLoudly);
          await useSync.getState().load(repoId);
          toast().success(f(M.trackingCreated, { branch: name, remote: shownRef(d.target.fullRef) }));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'push'}
        title={f(d?.kind === 'push' && d.force ? M.forcePushTitle : M.pushDialogTitle)}
        confirmLabel={f(d?.kind === 'push' && d.force ? M.forcePushConfirm : M.pushDialogTitle)}
        description={f(
          d?.kind === 'push' && d.force ? M.forcePushDescription : d?.kind === 'push' && d.hasUpstream ? M.pushDescription : M.pushDescriptionNoUpstream,
          { name: n },
        )}
        badge={f(M.badge)}
        danger={d?.kind === 'push' && d.force}
        riskLevel={d?.kind === 'push' && d.force ? 'high' : 'medium'}
        details={[
          { label: f(M.detailBranch), value: n },
          { label: f(M.detailUpstream), value: f(d?.kind === 'push' && d.hasUpstream ? M.configured : M.willBeSet) },
          { label: f(M.force), value: f(d?.kind === 'push' && d.force ? M.enabled : M.disabled) },
        ]}
        loadingMessage={f(d?.kind === 'push' && d.force ? M.loadingForcePush : M.loadingPush)}
        loadingLabel={f(d?.kind === 'push' && d.force ? M.forcePushing : M.pushing)}
        onClose={close}
        onConfirm={async () => {
          if (!repoId || d?.kind !== 'push') return;
          await useSync
            .getState()
            .push(repoId, { branch: d.target.name, force: d.force, setUpstream: !d.hasUpstream, remote: pushRemoteFor(d.hasUpstream, remotes) })
            .catch(failLoudly);
          toast().success(f(d.force ? M.forcePushed : M.pushed, { name: d.target.name }));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'merge'}
        title={f(M.mergeTitle)}
        confirmLabel={f(M.mergeTitle)}
        description={f(M.mergeDescription, { name: n, head: headShown })}
        badge={f(M.badgeMerge)}
        riskLevel="medium"
        details={[
          { label: f(M.currentRef), value: headShown },
          { label: f(M.mergeFrom), value: n },
          { label: f(M.sourceType), value: sourceType },
        ]}
        extraContent={d?.kind === 'merge' ? <MergePreflightCard repoId={repoId} currentRef="HEAD" targetRef={d.target.fullRef} operation="merge" /> : null}
        loadingMessage={f(M.loadingMerge)}
        loadingLabel={f(M.merging)}
        onClose={close}
        onConfirm={async () => {
          if (!repoId || !d) return;
          const merged = await mergeFromMenu({
            repoId,
            sourceRef: d.target.fullRef,
            enableHooks: useLayoutStore.getState().hooksEnabled,
            currentRef: head,
            sourceSummary: d.target.name,
            openRecovery: (input) => useRecoveryDialog.getState().openFromFailure(input),
          }).catch(failLoudly);
          if (merged) toast().success(f(M.merged, { name: d.target.name }));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'rebase'}
        title={f(M.rebaseTitle)}
        confirmLabel={f(M.rebaseConfirm)}
        description={f(M.rebaseDescription, { name: n, head: headShown })}
        badge={f(M.badge)}
        riskLevel="high"
        details={[
          { label: f(M.currentRef), value: headShown },
          { label: f(M.rebaseOnto), value: n },
          { label: f(M.sourceType), value: sourceType },
        ]}
        extraContent={d?.kind === 'rebase' ? <MergePreflightCard repoId={repoId} currentRef="HEAD" targetRef={d.target.fullRef} operation="rebase" /> : null}
        loadingMessage={f(M.loadingRebase)}
        loadingLabel={f(M.rebasing)}
        onClose={close}
        onConfirm={async () => {
          if (!repoId || !d) return;
          await useRepo.getState().rebaseOnto(d.target.fullRef).catch(failLoudly);
          toast().success(f(M.rebased, { name: d.target.name }));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'rename'}
        title={f(M.renameTitle)}
        confirmLabel={f(M.renameConfirm)}
        description={f(M.renameDescription, { name: n })}
        badge={f(M.badge)}
        riskLevel="low"
        input={{ label: f(M.newName), initialValue: n, emptyMessage: f(M.branchNameRequired) }}
        details={upstreamDetails}
        onClose={close}
        onConfirm={async (value) => {
          const name = (value ?? '').trim();
          if (!name) throw new Error(f(M.branchNameRequired));
          if (!repoId || !d) return;
          await useBranches.getState().rename(repoId, d.target.name, name).catch(failLoudly);
          toast().success(f(M.renamed, { name }));
        }}
      />
      {(['delete', 'forceDelete'] as const).map((kind) => (
        <ActionDialog
          key={kind}
          isOpen={d?.kind === kind}
          title={f(kind === 'delete' ? M.delete : M.forceDelete)}
          confirmLabel={f(kind === 'delete' ? M.delete : M.forceDeleteConfirm)}
          description={f(kind === 'delete' ? M.deleteDescription : M.forceDeleteDescription, { name: n })}
          badge={f(M.badge)}
          danger
          riskLevel={kind === 'delete' ? 'medium' : 'high'}
          details={[...upstreamDetails, { label: f(M.aheadBehind), value: d && 'ahead' in d ? `${d.ahead} / ${d.behind}` : '0 / 0' }]}
          infoBoxes={[{ title: f(M.after), tone: kind === 'delete' ? 'warning' : 'danger', items: [f(kind === 'delete' ? M.infoDelete : M.infoForceDelete)] }]}
          note={kind === 'delete' ? undefined : f(M.noteForceDelete)}
          loadingMessage={f(M.loadingDelete)}
          loadingLabel={f(kind === 'delete' ? M.deleting : M.forceDeleting)}
          onClose={close}
          onConfirm={async () => {
            if (!repoId || !d) return;
            await useBranches
              .getState()
              .remove(repoId, d.target.name, kind === 'forceDelete')
              .catch(failLoudly);
            toast().success(f(kind === 'delete' ? M.deleted : M.forceDeleted, { name: d.target.name }));
          }}
        />
      ))}
      <ActionDialog
        isOpen={d?.kind === 'unset'}
        title={f(M.unsetTitle)}
        confirmLabel={f(M.unsetConfirm)}
        description={f(M.unsetDescription, { name: n })}
        badge={f(M.badgeTracking)}
        riskLevel="low"
        details={upstreamDetails}
        onClose={close}
        onConfirm={async () => {
          if (!repoId || !d) return;
          await useBranches.getState().setUpstream(repoId, d.target.name, undefined, true).catch(failLoudly);
          await useSync.getState().load(repoId);
          toast().success(f(M.unsetDone, { branch: d.target.name }));
        }}
      />
      <BranchUpstreamDialog
        isOpen={d?.kind === 'upstream'}
        branchName={n}
        remoteBranches={[d?.kind === 'upstream' ? d.initialUpstream : undefined, ...remoteRefs].filter(
          (refName): refName is string => !!refName && !refName.endsWith('/HEAD'),
        )}
        initialUpstream={d?.kind === 'upstream' ? d.initialUpstream : undefined}
        currentUpstream={d?.kind === 'upstream' ? d.upstream : undefined}
        hasRemotes={remotes.length > 0}
        onClose={close}
        onOpenRemoteManager={() => {
          openRemotesAndAccounts();
          close();
        }}
        onFetchRemotes={async () => {
          await useSync.getState().fetch(repoId);
          toast().success(f(M.fetchedRemotes));
        }}
        onConfirm={async (upstreamRef) => {
          if (!repoId || !d) return;
          await useBranches.getState().setUpstream(repoId, d.target.name, upstreamRef);
          await useSync.getState().load(repoId);
          toast().success(f(M.upstreamSet, { branch: d.target.name, upstream: shownRef(upstreamRef) }));
        }}
      />
    </>
  );
}
