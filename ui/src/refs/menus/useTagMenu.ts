// The tag menu's wiring: the tag it was opened for, whether it points at a commit, the dialog
// slot that keeps that tag, and checkout and copy, which act without a dialog.
import { useCallback, useState } from 'react';
import type { MessageDescriptor } from 'react-intl';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { errorText } from '../../shared/recovery/handled';
import { checkoutRefByName } from '../../session/refs/checkoutRefByName';
import { useRepo } from '../../session/pageSession';
import { useSync } from '../../remote';
import { useTagContextMenu, type TagMenuTarget } from '../../shared/menus/contextMenuStores';
import { usePlacedMenu } from '../../shared/menus/usePlacedMenu';
import { useShiftHeld } from '../../shared/menus/useShiftHeld';
import { checkoutTagRef, isNonCommitTag, tagTargetObjectType } from './refOperations';
import { tagKindLabel } from './tagText';
import { TAG_MENU_TEXT as M } from './tagMenuText';
import { failLoudly, toast, useFormat } from './menuFeedback';

export type TagDialogKind = 'delete' | 'pushAll' | 'publish' | 'deleteRemote' | 'merge' | 'rebase';
type Dialog = { kind: TagDialogKind; tag: TagMenuTarget };

export function useTagMenu() {
  const f = useFormat();
  const menu = useTagContextMenu();
  const repoId = useRepo((state) => state.repoId);
  const head = useRepo((state) => state.head);
  const shift = useShiftHeld(menu.isOpen);
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const onClose = useCallback(() => menu.close(), [menu]);
  const { ref, style } = usePlacedMenu(menu.isOpen, menu.position.x, menu.position.y, onClose);
  const tag = menu.target;

  const nonCommit = isNonCommitTag(tag);
  const warning = tag && nonCommit ? f(M.nonCommit, { type: tagTargetObjectType(tag) }) : undefined;
  const open = (kind: TagDialogKind) => {
    if (!tag) return;
    if ((kind === 'merge' || kind === 'rebase') && nonCommit) {
      toast().error(warning ?? f(M.noCommit, { name: tag.name }));
      menu.close();
      return;
    }
    setDialog({ kind, tag });
    menu.close();
  };

  async function checkout() {
    if (!tag || !repoId) return;
    menu.close();
    if (nonCommit) {
      toast().error(warning ?? f(M.noCommit, { name: tag.name }));
      return;
    }
    const ok = await checkoutRefByName({
      refName: tag.fullRef,
      headRef: head,
      checkout: (refName) => checkoutTagRef(repoId, refName, useLayoutStore.getState().hooksEnabled),
      onSuccess: (message) => toast().success(message),
      onError: (message) => toast().error(message),
      onInfo: (message) => toast().success(message),
    });
    if (ok) useHistory.getState().requestRevealRef(tag.fullRef, { commitId: tag.target, allowScopeExpand: true });
  }

  function copy(text: string, notice: MessageDescriptor) {
    menu.close();
    void navigator.clipboard?.writeText(text).then(
      () => toast().success(f(notice)),
      (error) => toast().error(errorText(error)),
    );
  }

  return {
    f,
    isOpen: menu.isOpen,
    surface: { ref, style, onClose },
    repoId,
    head,
    headShown: head ? head.replace(/^refs\/heads\//, '') : f(M.detachedHead),
    shift,
    tag,
    kindOf: (t: TagMenuTarget | undefined) => f(tagKindLabel(t?.kind)),
    warning,
    blocked: !!tag?.isActive || nonCommit,
    dialog,
    close: () => setDialog(null),
    push: (options: { pushTags?: boolean; tag?: string; deleteRemoteTag?: boolean }) => useSync.getState().push(repoId, options).catch(failLoudly),
    actions: { open, checkout, copy },
  };
}

export type TagMenu = ReturnType<typeof useTagMenu>;
