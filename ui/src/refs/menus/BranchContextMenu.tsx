// The one branch menu of the page: checkout, tracking branch, fetch, merge, rebase, branch and
// tag creation, push, rename, upstream, delete and copy, each confirmed first. Holding Shift
// switches three items to their alternate form. Every dialog acts on the branch it was opened
// for, kept in its own slot, never on whatever the menu shows next.
import { BranchMenuSurface } from './BranchMenuSurface';
import { BranchCreateDialogs } from './BranchCreateDialogs';
import { BranchIntegrateDialogs } from './BranchIntegrateDialogs';
import { BranchEditDialogs } from './BranchEditDialogs';
import { useBranchMenu } from './useBranchMenu';

export function BranchContextMenu() {
  const menu = useBranchMenu();
  const { target } = menu;
  return (
    <>
      {menu.surface.isOpen && target && menu.repoId ? <BranchMenuSurface menu={menu} target={target} /> : null}
      <BranchCreateDialogs menu={menu} />
      <BranchIntegrateDialogs menu={menu} />
      <BranchEditDialogs menu={menu} />
    </>
  );
}
