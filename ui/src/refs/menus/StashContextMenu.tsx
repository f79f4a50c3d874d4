// The stash menu: inspect, apply, pop, branch and drop. It keeps the stash id it was opened
// with, so a stash list that moved meanwhile is refused instead of acting on a neighbour.
import { useCallback, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { stashRef } from '../../session/refs/referenceRecords';
import { useStashes } from '../../session/refs/stashStore';
import { MenuSurface } from '../../shared/menus/MenuSurface';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useStashContextMenu, useStashInspector } from '../../session/refs/objectMenuStores';
import { STASH_MESSAGES, StashActionDialog, StashBranchDialog, type StashAction } from './stashDialogs';
import { currentCheckoutText, stashMenuErrorText, stripStashCode, suggestStashBranchName } from './stashText';
import { MENU_ITEM, MENU_ITEM_DANGER, MENU_SEPARATOR, usePlacedMenu } from '../../shared/menus/usePlacedMenu';

const M = {
  label: { id: 'stashContext.label', defaultMessage: 'Stash actions for stash {index}' },
  inspect: { id: 'stashContext.inspect', defaultMessage: 'Inspect stash' },
  inspectTitle: { id: 'stashContext.inspectTitle', defaultMessage: 'Inspect stash {index}: {message}.' },
  apply: { id: 'stashContext.applyItem', defaultMessage: 'Apply stash' },
  applyTitle: { id: 'stashContext.applyTitle', defaultMessage: 'Apply stash {index}: {message}.' },
  pop: { id: 'stashContext.popItem', defaultMessage: 'Pop stash' },
  popTitle: { id: 'stashContext.popTitle', defaultMessage: 'Pop stash {index}: {message}.' },
  branch: { id: 'stashContext.branchItem', defaultMessage: 'Branch from stash...' },
  branchTitle: { id: 'stashContext.branchTitle', defaultMessage: 'Create a branch from stash {index}: {message}.' },
  drop: { id: 'stashContext.dropItem', defaultMessage: 'Drop stash' },
  dropTitle: { id: 'stashContext.dropTitle', defaultMessage: 'Drop stash {index}: {message}.' },
} satisfies Record<string, MessageDescriptor>;

const toast = () => useToastStore.getState();

export function StashContextMenu() {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const menu = useStashContextMenu();
  const repoId = useRepo((state) => state.repoId);
  const head = useRepo((state) => state.head);
  // The chosen stash outlives the menu: its dialogs run after the menu has closed.
  const [chosen, setChosen] = useState<{ index: number; id: string | undefined; message: string } | null>(null);
  const [action, setAction] = useState<StashAction | null>(null);
  const [branching, setBranching] = useState(false);
  const onClose = useCallback(() => menu.close(), [menu]);
  const { ref, style } = usePlacedMenu(menu.isOpen, menu.x, menu.y, onClose, { place: false });
  const checkout = currentCheckoutText(head, { tag: (name) => f(STASH_MESSAGES.tagPrefix, { name }), detached: f(STASH_MESSAGES.detachedHead) });

  const take = () => {
    const current = { index: menu.stashIndex, id: menu.stashId, message: menu.stashMessage };
    setChosen(current);
    menu.close();
    return current;
  };
  const values = { index: menu.stashIndex, message: menu.stashMessage };

  async function run(kind: StashAction) {
    if (!repoId || !chosen) return;
    try {
      await useStashes.getState()[kind](repoId, chosen.index, chosen.id);
      toast().success(f(kind === 'apply' ? STASH_MESSAGES.applied : kind === 'pop' ? STASH_MESSAGES.popped : STASH_MESSAGES.dropped));
    } catch (error) {
      if (!isActionHandled(error)) toast().error(stashMenuErrorText(errorText(error)));
    }
  }

  return (
    <>
      {menu.isOpen ? (
        <MenuSurface
          ref={ref}
          style={style}
          onDismiss={onClose}
          aria-label={f(M.label, { index: menu.stashIndex })}
          className="w-[14rem] p-1"
          data-menu="stash"
        >
          <p className="px-2.5 py-1.5 text-xs font-semibold text-text-muted">
            <LtrData>{stashRef(menu.stashIndex)}</LtrData>
          </p>
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM}
            title={f(M.inspectTitle, values)}
            onClick={() => {
              const current = take();
              if (repoId) useStashInspector.getState().open(repoId, current.index, current.message, current.id);
            }}
          >
            {f(M.inspect)}
          </button>
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM}
            title={f(M.applyTitle, values)}
            onClick={() => {
              take();
              setAction('apply');
            }}
          >
            {f(M.apply)}
          </button>
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM}
            title={f(M.popTitle, values)}
            onClick={() => {
              take();
              setAction('pop');
            }}
          >
            {f(M.pop)}
          </button>
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM}
            title={f(M.branchTitle, values)}
            onClick={() => {
              take();
              setBranching(true);
            }}
          >
            {f(M.branch)}
          </button>
          <div className={MENU_SEPARATOR} />
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM_DANGER}
            title={f(M.dropTitle, values)}
            onClick={() => {
              take();
              setAction('drop');
            }}
          >
            {f(M.drop)}
          </button>
        </MenuSurface>
      ) : null}
      <StashActionDialog
        action={action}
        index={chosen?.index ?? 0}
        entry={chosen?.message ?? ''}
        checkout={checkout}
        variant="menu"
        onClose={() => setAction(null)}
        onConfirm={run}
      />
      <StashBranchDialog
        isOpen={branching}
        index={chosen?.index ?? null}
        message={chosen?.message ?? ''}
        suggestion={chosen ? suggestStashBranchName(chosen.index, chosen.message) : 'stash/restore'}
        checkout={checkout}
        variant="menu"
        onClose={() => setBranching(false)}
        onConfirm={async (name) => {
          if (!repoId || !chosen) return;
          try {
            await useStashes.getState().branchFromStash(repoId, chosen.index, name, chosen.id);
          } catch (error) {
            if (isActionHandled(error)) throw error;
            throw new Error(stripStashCode(errorText(error)));
          }
          toast().success(f(STASH_MESSAGES.branchCreated, { name }));
        }}
      />
    </>
  );
}
