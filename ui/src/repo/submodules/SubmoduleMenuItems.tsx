// The submodule menu's surface: the submodule's heading, the quick actions and the items.
import { MenuSurface } from '../../shared/menus/MenuSurface';
import { LtrData } from '../../shared/DataText';
import { MENU_ITEM, MENU_ITEM_DANGER, MENU_QUICK, MENU_SEPARATOR } from '../../shared/menus/usePlacedMenu';
import { SUBMODULE_MENU_TEXT as M } from './submoduleMenuText';
import type { SubmoduleMenu } from './useSubmoduleMenu';

function SubmoduleQuickActions({ menu }: { menu: SubmoduleMenu }) {
  const { f, title, running, dirty } = menu;
  return (
    <div className="flex gap-1 px-1 pb-1">
      <button
        type="button"
        className={MENU_QUICK}
        title={title(dirty ? M.openDirtyTitle : M.openTitle, M.openNoBridge)}
        disabled={!!running}
        onClick={() => void menu.open()}
      >
        {running === 'open' ? f(M.opening) : f(M.open)}
      </button>
      <button type="button" className={MENU_QUICK} title={title(M.termTitle, M.termNoBridge)} disabled={!!running} onClick={() => menu.system('terminal')}>
        {f(M.term)}
      </button>
      <button type="button" className={MENU_QUICK} title={title(M.revealTitle, M.revealNoBridge)} disabled={!!running} onClick={() => menu.system('reveal')}>
        {f(M.files)}
      </button>
    </div>
  );
}

export function SubmoduleMenuItems({ menu, headOid }: { menu: SubmoduleMenu; headOid: string }) {
  const { f, title, running, dirty, name } = menu;
  return (
    <MenuSurface
      ref={menu.placed.ref}
      style={menu.placed.style}
      onDismiss={menu.onClose}
      aria-label={f(M.label, { name })}
      className="w-[16rem] p-1"
      data-menu="submodule"
    >
      <div className="flex flex-col gap-0.5 px-2.5 py-1.5">
        <p className="flex items-center gap-1.5 text-sm font-semibold">
          <LtrData className="truncate">{name}</LtrData>
          <LtrData className="font-mono text-[11px] font-normal text-text-muted">{headOid.slice(0, 7)}</LtrData>
          {dirty ? <span className="rounded-full border border-[var(--color-warning)]/50 px-1.5 text-[10px] text-[var(--color-warning)]">DIRTY</span> : null}
        </p>
        {dirty ? <p className="text-[11px] text-text-muted">{f(M.dirtyHint)}</p> : null}
      </div>
      <SubmoduleQuickActions menu={menu} />
      <button type="button" role="menuitem" className={MENU_ITEM} title={title(M.updateTitle)} disabled={!!running} onClick={() => void menu.update()}>
        {running === 'update' ? f(M.updating) : f(M.update)}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM_DANGER} title={title(M.deinitTitle)} disabled={!!running} onClick={() => menu.ask('deinit')}>
        {f(M.deinit)}
      </button>
      <div className={MENU_SEPARATOR} />
      <button type="button" role="menuitem" className={MENU_ITEM_DANGER} title={title(M.removeTitle)} disabled={!!running} onClick={() => menu.ask('remove')}>
        {f(M.remove)}
      </button>
    </MenuSurface>
  );
}
