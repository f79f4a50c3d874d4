// The confirmations of the remote manager: rename, fetch and push URL, prune and remove, each
// acting on the remote it was opened for.
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useRepo } from '../../session/pageSession';
import { pruneRemoteFlow, removeRemoteFlow, renameRemoteFlow, setRemoteUrlFlow } from './remoteFlows';
import { pushUrlChange, shownUrl } from './remoteManagerModel';
import { MANAGER_TEXT as M } from './remoteManagerText';
import type { RemoteManagerState } from './useRemoteManager';

function RemoteUrlDialogs({ state }: { state: RemoteManagerState }) {
  const { f, repoId, pending, toast } = state;
  const pendingName = pending?.remote.name ?? f(M.remoteFallback);
  const session = useRepo.getState();
  return (
    <>
      <ActionDialog
        isOpen={pending?.kind === 'fetchUrl'}
        title={f(M.urlTitle, { remote: pendingName })}
        description={f(M.urlDescription)}
        confirmLabel={f(M.urlConfirm)}
        input={{
          label: f(M.fetchUrl),
          placeholder: 'https://git.example.com/team/project.git',
          initialValue: pending?.remote.urls[0] ?? '',
          required: true,
          emptyMessage: f(M.urlRequired),
        }}
        onClose={() => state.setPending(null)}
        onConfirm={async (value) => {
          if (!pending || !repoId || !value) return;
          await setRemoteUrlFlow({ repoId, remoteName: pending.remote.name, nextUrl: value, updateRemoteUrl: session.updateRemoteUrl });
          toast.success(f(M.updatedUrl, { remote: pending.remote.name }));
        }}
      />
      <ActionDialog
        isOpen={pending?.kind === 'pushUrl'}
        title={f(M.pushTitle, { remote: pendingName })}
        description={f(M.pushDescription)}
        confirmLabel={f(M.pushConfirm)}
        note={f(M.pushNote)}
        input={{ label: f(M.pushUrl), placeholder: 'git@git.example.com:team/project.git', initialValue: pending?.remote.urls[1] ?? '', required: false }}
        onClose={() => state.setPending(null)}
        onConfirm={async (value) => {
          if (!pending || !repoId) return;
          const change = pushUrlChange(value);
          if (change.clear) {
            await setRemoteUrlFlow({
              repoId,
              remoteName: pending.remote.name,
              nextUrl: '',
              target: 'push',
              clearPushUrl: true,
              updateRemoteUrl: session.updateRemoteUrl,
            });
            toast.success(f(M.pushFollows, { remote: pending.remote.name }));
          } else {
            await setRemoteUrlFlow({ repoId, remoteName: pending.remote.name, nextUrl: change.url, target: 'push', updateRemoteUrl: session.updateRemoteUrl });
            toast.success(f(M.updatedPush, { remote: pending.remote.name }));
          }
        }}
      />
    </>
  );
}

export function RemoteManagerDialogs({ state }: { state: RemoteManagerState }) {
  const { f, repoId, pending, toast } = state;
  const closePending = () => state.setPending(null);
  const pendingName = pending?.remote.name ?? f(M.remoteFallback);
  const session = useRepo.getState();
  return (
    <>
      <ActionDialog
        isOpen={pending?.kind === 'rename'}
        title={f(M.renameTitle, { remote: pendingName })}
        description={f(M.renameDescription)}
        confirmLabel={f(M.renameConfirm)}
        input={{
          label: f(M.remoteName),
          placeholder: 'upstream',
          initialValue: pending?.remote.name ?? '',
          required: true,
          emptyMessage: f(M.remoteNameRequired),
        }}
        onClose={closePending}
        onConfirm={async (value) => {
          if (!pending || !repoId || !value) return;
          await renameRemoteFlow({
            repoId,
            remoteName: pending.remote.name,
            nextName: value,
            currentUrl: shownUrl(pending.remote) ?? pending.remote.name,
            renameRemote: session.renameRemote,
          });
          toast.success(f(M.renamed, { remote: pending.remote.name, next: value }));
        }}
      />
      <RemoteUrlDialogs state={state} />
      <ActionDialog
        isOpen={pending?.kind === 'prune'}
        title={f(M.pruneTitle, { remote: pendingName })}
        description={f(M.pruneDescription)}
        confirmLabel={f(M.pruneConfirm)}
        riskLevel="medium"
        onClose={closePending}
        onConfirm={async () => {
          if (!pending || !repoId) return;
          await pruneRemoteFlow({ repoId, remoteName: pending.remote.name, currentUrl: shownUrl(pending.remote) });
          toast.success(f(M.pruned, { remote: pending.remote.name }));
        }}
      />
      <ActionDialog
        isOpen={pending?.kind === 'remove'}
        title={f(M.removeTitle, { remote: pendingName })}
        description={f(M.removeDescription)}
        confirmLabel={f(M.removeConfirm)}
        danger
        riskLevel="high"
        onClose={closePending}
        onConfirm={async () => {
          if (!pending || !repoId) return;
          await removeRemoteFlow({ repoId, remoteName: pending.remote.name, currentUrl: shownUrl(pending.remote), removeRemote: session.removeRemote });
          toast.success(f(M.removed, { remote: pending.remote.name }));
        }}
      />
    </>
  );
}
