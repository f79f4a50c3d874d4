// The remote menu's confirmations: rename, URL, push URL, prune and remove, each saying what
// will follow and acting on the remote it was opened for.
import type { MessageDescriptor } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { displayRemoteUrl, remoteUrlInput } from './remoteMenuModel';
import { pruneRemoteFlow, removeRemoteFlow, renameRemoteFlow, setRemoteUrlFlow } from './remoteFlows';
import { REMOTE_MENU_TEXT as M } from './remoteMenuText';
import { toast, type RemoteMenu } from './useRemoteMenu';

export function RemoteMenuDialogs({ menu }: { menu: RemoteMenu }) {
  const { f, name, urls, pending, shownUrl, closeDialog, flowContext } = menu;
  const details = [
    { label: f(M.detailRemote), value: name },
    { label: f(M.detailUrl), value: shownUrl },
    { label: f(M.detailTracking), value: menu.tracking },
  ];
  const after = (tone: 'info' | 'warning' | 'danger', items: MessageDescriptor[]) => [{ title: f(M.after), tone, items: items.map((item) => f(item)) }];
  const typedUrl = (value: string | undefined, required: boolean) => {
    const input = remoteUrlInput(value, required);
    if ('error' in input) throw new Error(f(input.error === 'empty' ? M.urlEmpty : M.urlDash));
    return input.url;
  };
  const shared = { details, maxWidthClass: 'max-w-2xl', onClose: closeDialog };

  return (
    <>
      <ActionDialog
        isOpen={pending?.kind === 'rename'}
        title={f(M.renameTitle)}
        confirmLabel={f(M.renameTitle)}
        description={f(M.renameDescription, { name })}
        badge={f(M.badgeAction)}
        input={{ label: f(M.renameInput), initialValue: name, emptyMessage: f(M.renameEmpty) }}
        riskLevel="low"
        infoBoxes={after('info', [M.rename1, M.rename2, M.rename3])}
        note={f(M.renameNote)}
        {...shared}
        onConfirm={async (value) => {
          const newName = (value ?? '').trim();
          if (!newName) throw new Error(f(M.renameEmpty));
          await renameRemoteFlow(flowContext(), newName);
          toast().success(f(M.toastRenamed, { oldName: name, newName }));
        }}
      />
      <ActionDialog
        isOpen={pending?.kind === 'url'}
        title={f(M.urlTitle)}
        confirmLabel={f(M.urlConfirm)}
        description={f(M.urlDescription, { name })}
        badge={f(M.badgeNetwork)}
        input={{ label: f(M.urlInput), initialValue: urls.current, emptyMessage: f(M.urlEmpty) }}
        riskLevel="medium"
        infoBoxes={after('warning', [M.url1, M.url2, M.url3])}
        note={f(M.urlNote)}
        {...shared}
        onConfirm={async (value) => {
          await setRemoteUrlFlow(flowContext(), typedUrl(value, true));
          toast().success(f(M.toastUrlUpdated, { name }));
        }}
      />
      <ActionDialog
        isOpen={pending?.kind === 'push'}
        title={f(M.pushTitle)}
        confirmLabel={f(M.pushConfirm)}
        description={f(M.pushDescription, { name })}
        badge={f(M.badgeNetwork)}
        input={{ label: f(M.pushInput), initialValue: urls.push, required: false }}
        riskLevel="medium"
        infoBoxes={after('warning', [M.push1, M.push2, M.push3])}
        note={f(M.pushNote)}
        {...shared}
        details={[
          { label: f(M.detailRemote), value: name },
          { label: f(M.detailFetchUrl), value: shownUrl },
          { label: f(M.detailPushUrl), value: urls.push ? displayRemoteUrl(urls.push) : f(M.usesFetchUrl) },
        ]}
        onConfirm={async (value) => {
          const url = typedUrl(value, false);
          if (url) await setRemoteUrlFlow(flowContext(), url, { pushUrl: true });
          else await setRemoteUrlFlow(flowContext(), '', { clearPushUrl: true });
          toast().success(f(url ? M.toastPushUpdated : M.toastPushFollows, { name }));
        }}
      />
      <ActionDialog
        isOpen={pending?.kind === 'prune'}
        title={f(M.pruneTitle)}
        confirmLabel={f(M.pruneTitle)}
        description={f(M.pruneDescription, { name })}
        badge={f(M.badgeMaintenance)}
        riskLevel="medium"
        infoBoxes={after('warning', [M.prune1, M.prune2, M.prune3])}
        note={f(M.pruneNote)}
        {...shared}
        onConfirm={async () => {
          await pruneRemoteFlow(flowContext());
          toast().success(f(M.toastPruned, { name }));
        }}
      />
      <ActionDialog
        isOpen={pending?.kind === 'remove'}
        title={f(M.removeTitle)}
        confirmLabel={f(M.removeTitle)}
        description={f(M.removeDescription, { name })}
        badge={f(M.badgeAction)}
        danger
        riskLevel="high"
        infoBoxes={after('danger', [M.remove1, M.remove2, M.remove3])}
        note={f(M.removeNote)}
        {...shared}
        onConfirm={async () => {
          await removeRemoteFlow(flowContext());
          toast().success(f(M.toastRemoved, { name }));
        }}
      />
    </>
  );
}
