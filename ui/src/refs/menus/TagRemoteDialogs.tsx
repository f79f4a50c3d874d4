// The tag menu's dialogs that reach the remote: push all tags, publish this tag, delete it there.
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { TAG_MENU_TEXT as M } from './tagMenuText';
import { toast } from './menuFeedback';
import type { TagMenu } from './useTagMenu';

export function TagRemoteDialogs({ menu }: { menu: TagMenu }) {
  const { f, dialog: d, close, push } = menu;
  const n = d?.tag.name ?? '';
  return (
    <>
      <ActionDialog
        isOpen={d?.kind === 'pushAll'}
        title={f(M.pushAllTitle)}
        confirmLabel={f(M.pushAllTitle)}
        description={f(M.pushAllDescription)}
        badge={f(M.badgePublishing)}
        riskLevel="medium"
        details={[
          { label: f(M.requestedFrom), value: n },
          { label: f(M.publishedScope), value: f(M.allLocalTags) },
          { label: f(M.remoteEffect), value: f(M.createsMissing) },
          { label: f(M.deletesRemote), value: f(M.no) },
        ]}
        infoBoxes={[
          { title: f(M.beforePublishing), tone: 'warning', items: [f(M.pushAllVisible), f(M.pushAllUseSingle), f(M.pushAllNoRewrite), f(M.pushAllRecovery)] },
        ]}
        note={f(M.publishNote)}
        loadingMessage={f(M.loadingPushAll)}
        loadingLabel={f(M.pushingTags)}
        onClose={close}
        onConfirm={async () => {
          await push({ pushTags: true });
          toast().success(f(M.pushedAll));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'publish'}
        title={f(M.publishTitle)}
        confirmLabel={f(M.publishTitle)}
        cancelLabel={f(M.cancel)}
        description={f(M.publishDescription, { name: n })}
        badge={f(M.badgePublishing)}
        riskLevel="medium"
        details={[
          { label: f(M.detailTag), value: n },
          { label: f(M.detailFullRef), value: d?.tag.fullRef ?? '' },
          { label: f(M.remoteEffect), value: f(M.onlyThis) },
        ]}
        infoBoxes={[{ title: f(M.beforePublishing), tone: 'warning', items: [f(M.publishSingle), f(M.publishNoLocalRewrite), f(M.publishRecovery)] }]}
        note={f(M.publishNote)}
        loadingMessage={f(M.loadingPublish)}
        loadingLabel={f(M.publishing)}
        onClose={close}
        onConfirm={async () => {
          await push({ tag: n, deleteRemoteTag: false });
          toast().success(f(M.published, { name: n }));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'deleteRemote'}
        title={f(M.deleteRemoteTitle)}
        confirmLabel={f(M.deleteRemoteTitle)}
        cancelLabel={f(M.cancel)}
        description={f(M.deleteRemoteDescription, { name: n })}
        badge={f(M.badgeRemoteDelete)}
        danger
        riskLevel="high"
        details={[
          { label: f(M.detailTag), value: n },
          { label: f(M.detailFullRef), value: d?.tag.fullRef ?? '' },
          { label: f(M.localTag), value: f(M.kept) },
        ]}
        infoBoxes={[{ title: f(M.beforeDeletingRemote), tone: 'danger', items: [f(M.drLocalKept), f(M.drCollaborators), f(M.drLocalSeparate)] }]}
        note={f(M.deleteRemoteNote)}
        loadingMessage={f(M.loadingDeleteRemote)}
        loadingLabel={f(M.deletingRemote)}
        onClose={close}
        onConfirm={async () => {
          await push({ tag: n, deleteRemoteTag: true });
          toast().success(f(M.deletedRemote, { name: n }));
        }}
      />
    </>
  );
}
