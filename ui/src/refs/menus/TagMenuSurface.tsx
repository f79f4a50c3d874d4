// The tag menu itself: the tag's kind, annotation and any non-commit warning, then its items;
// Shift turns copy name into copy full ref.
import type { TagMenuTarget } from '../../shared/menus/contextMenuStores';
import { MenuSurface } from '../../shared/menus/MenuSurface';
import { LtrData } from '../../shared/DataText';
import { MENU_ITEM, MENU_ITEM_DANGER, MENU_SEPARATOR } from '../../shared/menus/usePlacedMenu';
import { TAG_MENU_TEXT as M } from './tagMenuText';
import type { TagMenu } from './useTagMenu';

export function TagMenuSurface({ menu, tag }: { menu: TagMenu; tag: TagMenuTarget }) {
  const { f, shift, warning, blocked, surface, actions } = menu;
  const { open, copy } = actions;
  return (
    <MenuSurface
      ref={surface.ref}
      style={surface.style}
      onDismiss={surface.onClose}
      aria-label={f(M.label, { kind: menu.kindOf(tag), name: tag.name })}
      className="w-[17rem] p-1"
      data-menu="tag"
      data-shift={shift ? 'true' : 'false'}
    >
      <div className="flex flex-col gap-0.5 px-2.5 py-1.5">
        <LtrData className="text-xs font-semibold text-text-muted">{f(M.header, { kind: menu.kindOf(tag), name: tag.name })}</LtrData>
        {tag.annotation ? <p className="text-[11px] text-text-muted">{tag.annotation}</p> : null}
        {warning ? <p className="text-[11px] text-[var(--color-warning)]">{warning}</p> : null}
      </div>
      <button
        type="button"
        role="menuitem"
        className={MENU_ITEM}
        disabled={blocked}
        title={tag.isActive ? f(M.tCurrent, { name: tag.name }) : (warning ?? f(M.tCheckout, { name: tag.name }))}
        onClick={() => void actions.checkout()}
      >
        {f(tag.isActive ? M.current : M.checkout)}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM} disabled={blocked} title={f(M.tMerge, { name: tag.name })} onClick={() => open('merge')}>
        {f(M.merge)}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM} disabled={blocked} title={f(M.tRebase, { name: tag.name })} onClick={() => open('rebase')}>
        {f(M.rebase)}
      </button>
      <div className={MENU_SEPARATOR} />
      <button type="button" role="menuitem" className={MENU_ITEM} title={f(M.tPublish, { name: tag.name })} onClick={() => open('publish')}>
        {f(M.publish)}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM} title={f(M.tPushAll)} onClick={() => open('pushAll')}>
        {f(M.pushAll)}
      </button>
      <div className={MENU_SEPARATOR} />
      <button type="button" role="menuitem" className={MENU_ITEM_DANGER} title={f(M.tDelete, { name: tag.name })} onClick={() => open('delete')}>
        {f(M.deleteLocal)}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM_DANGER} title={f(M.tDeleteRemote, { name: tag.name })} onClick={() => open('deleteRemote')}>
        {f(M.deleteRemote)}
      </button>
      <div className={MENU_SEPARATOR} />
      <button
        type="button"
        role="menuitem"
        className={MENU_ITEM}
        title={shift ? f(M.tCopyRef, { ref: tag.fullRef }) : f(M.tCopyName, { name: tag.name })}
        onClick={() => (shift ? copy(tag.fullRef, M.refCopied) : copy(tag.name, M.nameCopied))}
      >
        {f(shift ? M.copyRef : M.copyName)}
      </button>
    </MenuSurface>
  );
}
