// The branch menu's wiring: the stores it reads, the branch it was opened for, the dialog slot
// that keeps that branch, and the handlers of the items that act without a dialog.
import { useCallback, useEffect, useState } from 'react';
import type { MessageDescriptor } from 'react-intl';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { checkoutFlowRegistry } from '../../session/refs/checkoutRefByName';
import { lookupBranch, lookupBranches } from '../../session/refs/branchPages';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { defaultCall, useBranches } from '../../session/refs/referenceStores';
import { useRepo } from '../../session/pageSession';
import { useSync } from '../../remote';
import { useBranchContextMenu } from '../../shared/menus/contextMenuStores';
import { usePlacedMenu } from '../../shared/menus/usePlacedMenu';
import { useShiftHeld } from '../../shared/menus/useShiftHeld';
import { remoteOfBranchRef } from './refOperations';
import { BRANCH_TEXT as M } from './branchMenuText';
import { toast, useFormat } from './menuFeedback';
import { isSameAsHead, menuTarget, proposedUpstream, storedDetail, upstreamOf, type DetailKind, type Dialog, type Target } from './branchMenuModel';

// The page keeps a bounded set of branches: a local branch outside it is read by name.
function useBranchDetail(repoId: string | null, target: Target | undefined): BranchDetail | undefined {
  const localDetails = useBranches((state) => state.localDetails);
  const stored = storedDetail(target, localDetails);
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
  return stored ?? (lookedUp && lookedUp.fullRef === target?.fullRef ? lookedUp : undefined);
}

export function useBranchMenu() {
  const f = useFormat();
  const menu = useBranchContextMenu();
  const repoId = useRepo((state) => state.repoId);
  const head = useRepo((state) => state.head);
  const remotes = useRepo((state) => state.remotes);
  const remoteRefs = useBranches((state) => state.remote);
  const syncUpstream = useSync((state) => state.upstream);
  const shift = useShiftHeld(menu.isOpen);
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const onClose = useCallback(() => menu.close(), [menu]);
  const { ref, style } = usePlacedMenu(menu.isOpen, menu.position.x, menu.position.y, onClose);

  const target = menuTarget(menu.target);
  const detail = useBranchDetail(repoId, target);
  const upstream = upstreamOf(target, detail, syncUpstream);
  const remote = target ? remoteOfBranchRef(target.fullRef) : undefined;
  const initialUpstream = proposedUpstream(target, upstream, remoteRefs);

  const open = (next: Dialog) => {
    setDialog(next);
    menu.close();
  };
  const close = () => setDialog(null);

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

  const withDetail = (kind: DetailKind, proposed = initialUpstream) =>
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

  return {
    f,
    repoId,
    head,
    remotes,
    remoteRefs,
    shift,
    dialog,
    close,
    surface: { isOpen: menu.isOpen, ref, style, onClose },
    target,
    upstream,
    remote,
    sameAsHead: isSameAsHead(target, head),
    actions: { open, checkout, fetchRemote, copy, withDetail, chooseUpstream },
  };
}

export type BranchMenu = ReturnType<typeof useBranchMenu>;
