// The branch menu itself: the items for a local or remote branch, three of them in their
// alternate form while Shift is held.
import { MenuSurface } from '../../shared/menus/MenuSurface';
import { LtrData } from '../../shared/DataText';
import { MENU_ITEM, MENU_ITEM_DANGER, MENU_SEPARATOR } from '../../shared/menus/usePlacedMenu';
import { suggestedLocalName } from './refOperations';
import { BRANCH_TEXT as M } from './branchMenuText';
import type { Target } from './branchMenuModel';
import type { BranchMenu } from './useBranchMenu';

function LocalBranchItems({ menu, target }: { menu: BranchMenu; target: Target }) {
  const { f, shift, upstream, actions } = menu;
  return (
    <>
      <div className={MENU_SEPARATOR} />
      <button
        type="button"
        role="menuitem"
        className={shift ? MENU_ITEM_DANGER : MENU_ITEM}
        title={f(upstream ? M.pushTitle : M.pushTitleNoUpstream, { name: target.name })}
        onClick={() => actions.open({ kind: 'push', target, force: shift, hasUpstream: !!upstream })}
      >
        {f(shift ? M.forcePush : M.push)}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => actions.withDetail('rename')}>
        {f(M.rename)}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => void actions.chooseUpstream()}>
        {f(upstream ? M.changeUpstream : M.setUpstream)}
      </button>
      {upstream ? (
        <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => actions.withDetail('unset')}>
          {f(M.unsetUpstream)}
        </button>
      ) : null}
      <div className={MENU_SEPARATOR} />
      <button type="button" role="menuitem" className={MENU_ITEM_DANGER} disabled={target.isActive} onClick={() => actions.withDetail('delete')}>
        {f(M.delete)}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM_DANGER} disabled={target.isActive} onClick={() => actions.withDetail('forceDelete')}>
        {f(M.forceDelete)}
      </button>
    </>
  );
}

export function BranchMenuSurface({ menu, target }: { menu: BranchMenu; target: Target }) {
  const { f, shift, remote, sameAsHead, surface, actions } = menu;
  return (
    <MenuSurface
      ref={surface.ref}
      style={surface.style}
      onDismiss={surface.onClose}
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
        onClick={() => void actions.checkout()}
      >
        {f(target.isRemote ? M.checkoutRemote : M.checkout)}
      </button>
      {target.isRemote ? (
        <>
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM}
            onClick={() => actions.open({ kind: 'tracking', target, suggested: suggestedLocalName(target.fullRef) })}
          >
            {f(M.tracking)}
          </button>
          <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => void actions.fetchRemote()}>
            {f(M.fetch, { remote: remote ?? f(M.remoteFallback) })}
          </button>
        </>
      ) : null}
      <div className={MENU_SEPARATOR} />
      <button type="button" role="menuitem" className={MENU_ITEM} disabled={sameAsHead} onClick={() => actions.open({ kind: 'merge', target })}>
        {f(M.merge)}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM} disabled={sameAsHead} onClick={() => actions.open({ kind: 'rebase', target })}>
        {f(M.rebase)}
      </button>
      <div className={MENU_SEPARATOR} />
      <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => actions.open({ kind: 'create', target, checkout: shift })}>
        {f(shift ? M.createBranchCheckout : M.createBranch)}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => actions.open({ kind: 'tag', target })}>
        {f(M.createTag)}
      </button>
      {!target.isRemote ? <LocalBranchItems menu={menu} target={target} /> : null}
      <div className={MENU_SEPARATOR} />
      <button
        type="button"
        role="menuitem"
        className={MENU_ITEM}
        title={f(M.copyTitle, { ref: shift ? target.fullRef : target.name })}
        onClick={() => (shift ? actions.copy(target.fullRef, M.refCopied) : actions.copy(target.name, M.nameCopied))}
      >
        {f(shift ? M.copyRef : M.copyName)}
      </button>
    </MenuSurface>
  );
}
