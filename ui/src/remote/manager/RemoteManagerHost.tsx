// The page's one remote manager, opened from anywhere through `useRemoteManager`.
import { RepoRemoteManagerDialog } from './RepoRemoteManagerDialog';
import { useRemoteManager } from '../../shared/surfaces/remoteManagerStore';

export default function RemoteManagerHost() {
  const view = useRemoteManager((state) => state.view);
  const close = useRemoteManager((state) => state.close);
  return <RepoRemoteManagerDialog isOpen={view !== 'closed'} startWithAdd={view === 'add'} onClose={close} />;
}
