// The submodule menu: open as a linked tab, terminal, reveal, update, deinitialise and remove. A
// declared path comes from ".gitmodules", anyone's content: only a relative path inside the
// repository is opened, shown or revealed.
import { SubmoduleConfirmDialogs } from './SubmoduleConfirmDialogs';
import { SubmoduleMenuItems } from './SubmoduleMenuItems';
import { useSubmoduleMenu } from './useSubmoduleMenu';

export function SubmoduleContextMenu({ bridgeReady }: { bridgeReady: boolean }) {
  const menu = useSubmoduleMenu(bridgeReady);
  return (
    <>
      {menu.menu.isOpen && menu.target ? <SubmoduleMenuItems menu={menu} headOid={menu.target.head_oid} /> : null}
      <SubmoduleConfirmDialogs menu={menu} />
    </>
  );
}
