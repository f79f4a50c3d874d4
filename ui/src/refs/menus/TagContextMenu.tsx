// The one tag menu of the page: checkout, merge, rebase, publish, push all, delete local or
// remote, and copy. A tag on a tree or blob cannot be checked out, merged or rebased onto.
import { TagMenuSurface } from './TagMenuSurface';
import { TagRemoteDialogs } from './TagRemoteDialogs';
import { TagLocalDialogs } from './TagLocalDialogs';
import { useTagMenu } from './useTagMenu';

export function TagContextMenu() {
  const menu = useTagMenu();
  return (
    <>
      {menu.isOpen && menu.tag && menu.repoId ? <TagMenuSurface menu={menu} tag={menu.tag} /> : null}
      <TagRemoteDialogs menu={menu} />
      <TagLocalDialogs menu={menu} />
    </>
  );
}
