// The file menu's surface: the path's heading, the quick actions and the items.
import { MENU_ITEM, MENU_ITEM_DANGER, MENU_QUICK, MENU_SEPARATOR } from '../../shared/menus/usePlacedMenu';
import { FileIcon } from '../../shared/fileIcons/FileIcon';
import { MenuSurface } from '../../shared/menus/MenuSurface';
import { LtrData } from '../../shared/DataText';
import { FILE_MENU_TEXT as M } from './fileMenuText';
import type { FileMenu } from './useFileMenu';

function FileMenuQuickActions({ menu }: { menu: FileMenu }) {
  const { f, isDir, workingTree, stageFlags } = menu;
  return (
    <div className="flex gap-1 px-1 pb-1">
      {workingTree && stageFlags.hasUnstaged ? (
        <button type="button" className={MENU_QUICK} onClick={() => void menu.stage(true)}>
          {f(M.stage)}
        </button>
      ) : null}
      {workingTree && stageFlags.hasStaged ? (
        <button type="button" className={MENU_QUICK} onClick={() => void menu.stage(false)}>
          {f(M.unstage)}
        </button>
      ) : null}
      <button type="button" className={MENU_QUICK} title={f(isDir ? M.openFolder : M.openFile)} onClick={() => void menu.openWithSystem(false)}>
        {f(isDir ? M.folder : M.open)}
      </button>
      <button type="button" className={MENU_QUICK} title={f(M.copyPath)} onClick={menu.copy}>
        {f(M.copy)}
      </button>
    </div>
  );
}

export function FileMenuItems({ menu }: { menu: FileMenu }) {
  const { f, path, isDir, name, parent, workingTree, flags } = menu;
  return (
    <MenuSurface
      ref={menu.placed.ref}
      style={menu.placed.style}
      onDismiss={menu.onClose}
      aria-label={f(M.label, { path })}
      className="w-[16rem] p-1"
      data-menu="file"
    >
      <div className="flex items-center gap-2 px-2.5 py-1.5">
        <FileIcon name={name} />
        <div className="min-w-0">
          <LtrData className="block truncate text-sm font-semibold">{name}</LtrData>
          <LtrData className="block truncate text-[11px] text-text-muted">{path}</LtrData>
        </div>
      </div>
      <FileMenuQuickActions menu={menu} />
      {workingTree && !isDir && flags.hasUnstaged ? (
        <button type="button" role="menuitem" className={MENU_ITEM_DANGER} onClick={() => menu.openDialog('discard')}>
          {f(M.discard)}
        </button>
      ) : null}
      <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => void menu.ignore({ path, isDir })}>
        {f(M.ignore)}
      </button>
      {parent ? (
        <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => void menu.ignore({ path: parent, isDir: true })}>
          {f(M.ignoreFolder)}
        </button>
      ) : null}
      <div className={MENU_SEPARATOR} />
      <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => void menu.ignore(null)}>
        {f(M.hygiene)}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => void menu.openWithSystem(true)}>
        {f(isDir ? M.revealFolder : M.reveal)}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM} onClick={menu.copy}>
        {f(M.copyRelative)}
      </button>
      {workingTree ? (
        <>
          <div className={MENU_SEPARATOR} />
          <button type="button" role="menuitem" className={MENU_ITEM_DANGER} disabled={flags.deleted} onClick={() => menu.openDialog('delete')}>
            {f(M.delete)}
          </button>
        </>
      ) : null}
    </MenuSurface>
  );
}
