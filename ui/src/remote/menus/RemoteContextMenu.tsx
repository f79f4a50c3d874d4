// The remote menu: fetch, rename, URL and push URL, prune, remove, copy the name, and the
// remote's forge account binding. URLs are shown without their user-info; the URL inputs keep
// the stored value, since editing it is the user's own request.
import { RemoteMenuSurface } from './RemoteMenuSurface';
import { RemoteMenuDialogs } from './RemoteMenuDialogs';
import { useRemoteMenu } from './useRemoteMenu';

export function RemoteContextMenu() {
  const menu = useRemoteMenu();
  return (
    <>
      {menu.isOpen && menu.target ? <RemoteMenuSurface menu={menu} targetName={menu.target.name} /> : null}
      <RemoteMenuDialogs menu={menu} />
    </>
  );
}
