// The one tag menu of the page: checkout, merge, rebase, publish, push all, delete local or
// remote, and copy. A tag on a tree or blob cannot be checked out, merged or rebased onto.
import { useCallback, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useHistory } from '../../session/history/historyStore';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { checkoutRefByName } from '../../session/refs/checkoutRefByName';
import { useTags } from '../../session/refs/referenceStores';
import { MenuSurface } from '../../shared/menus/MenuSurface';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useSync } from '../../remote';
import { useTagContextMenu, type TagMenuTarget } from '../../shared/menus/contextMenuStores';
import { MergePreflightCard } from '../../rewrite';
import { checkoutTagRef, mergeFromMenu, isNonCommitTag, tagTargetObjectType } from './refOperations';
import { MENU_ITEM, MENU_ITEM_DANGER, MENU_SEPARATOR, usePlacedMenu } from '../../shared/menus/usePlacedMenu';
import { tagKindLabel, tagKindValue } from './tagText';
import { useShiftHeld } from '../../shared/menus/useShiftHeld';

const M = {
  label: { id: 'tagContext.label', defaultMessage: '{kind} actions for {name}' },
  header: { id: 'tagContext.header', defaultMessage: '{kind}: {name}' },
  nonCommit: {
    id: 'tagContext.nonCommitWarning',
    defaultMessage: 'This tag points to a {type} object, not a commit. Checkout, merge and rebase need a commit tag.',
  },
  current: { id: 'tagContext.current', defaultMessage: 'Current tag' },
  checkout: { id: 'tagContext.checkout', defaultMessage: 'Checkout tag' },
  merge: { id: 'tagContext.merge', defaultMessage: 'Merge into current branch...' },
  rebase: { id: 'tagContext.rebase', defaultMessage: 'Rebase current branch onto this tag...' },
  publish: { id: 'tagContext.publish', defaultMessage: 'Publish this tag...' },
  pushAll: { id: 'tagContext.pushAll', defaultMessage: 'Push all tags...' },
  deleteLocal: { id: 'tagContext.deleteLocal', defaultMessage: 'Delete local tag' },
  deleteRemote: { id: 'tagContext.deleteRemote', defaultMessage: 'Delete remote tag...' },
  copyName: { id: 'tagContext.copyName', defaultMessage: 'Copy tag name' },
  copyRef: { id: 'tagContext.copyRef', defaultMessage: 'Copy full ref' },
  tCurrent: { id: 'tagContext.title.current', defaultMessage: 'Tag {name} is already the current checkout.' },
  tCheckout: { id: 'tagContext.title.checkout', defaultMessage: 'Checkout tag {name}.' },
  tMerge: { id: 'tagContext.title.merge', defaultMessage: 'Merge tag {name} into the currently checked-out branch.' },
  tRebase: { id: 'tagContext.title.rebase', defaultMessage: 'Rebase the current branch onto tag {name}.' },
  tPublish: { id: 'tagContext.title.publish', defaultMessage: 'Publish only tag {name} to the configured remote.' },
  tPushAll: { id: 'tagContext.title.pushAll', defaultMessage: 'Push all local tags to the configured remote.' },
  tDelete: { id: 'tagContext.title.delete', defaultMessage: 'Delete local tag {name}.' },
  tDeleteRemote: { id: 'tagContext.title.deleteRemote', defaultMessage: 'Delete remote tag {name} while keeping the local tag.' },
  tCopyRef: { id: 'tagContext.title.copyRef', defaultMessage: 'Copy {ref}.' },
  tCopyName: { id: 'tagContext.title.copyName', defaultMessage: 'Copy tag name for {name}.' },
  noCommit: { id: 'tagContext.toast.noCommit', defaultMessage: 'Tag {name} does not point to a commit.' },
  nameCopied: { id: 'tagContext.toast.nameCopied', defaultMessage: 'Tag name copied to clipboard.' },
  refCopied: { id: 'tagContext.toast.refCopied', defaultMessage: 'Tag ref copied to clipboard.' },
  cancel: { id: 'tagContext.cancel', defaultMessage: 'Cancel' },
  badgePublishing: { id: 'tagContext.badge.publishing', defaultMessage: 'Publishing' },
  badgeRemoteDelete: { id: 'tagContext.badge.remoteDelete', defaultMessage: 'Remote ref delete' },
  badgeMerge: { id: 'tagContext.badge.merge', defaultMessage: 'Quarn guarded merge' },
  badgeAction: { id: 'tagContext.badge.action', defaultMessage: 'Repository Action' },
  beforePublishing: { id: 'tagContext.info.beforePublishing', defaultMessage: 'Before publishing' },
  beforeDeletingRemote: { id: 'tagContext.info.beforeDeletingRemote', defaultMessage: 'Before deleting the remote tag' },
  after: { id: 'tagContext.info.after', defaultMessage: 'After this action' },
  pushAllTitle: { id: 'tagContext.pushAll.title', defaultMessage: 'Push all tags' },
  pushAllDescription: {
    id: 'tagContext.pushAll.description',
    defaultMessage: 'Push every local tag to the configured remote. Use this when every local release marker is ready to be visible to collaborators.',
  },
  requestedFrom: { id: 'tagContext.detail.requestedFrom', defaultMessage: 'Requested from' },
  publishedScope: { id: 'tagContext.detail.publishedScope', defaultMessage: 'Published scope' },
  allLocalTags: { id: 'tagContext.detail.allLocalTags', defaultMessage: 'All local tags' },
  remoteEffect: { id: 'tagContext.detail.remoteEffect', defaultMessage: 'Remote effect' },
  createsMissing: { id: 'tagContext.detail.createsMissing', defaultMessage: 'Creates missing remote tags' },
  deletesRemote: { id: 'tagContext.detail.deletesRemote', defaultMessage: 'Deletes remote tags' },
  no: { id: 'tagContext.detail.no', defaultMessage: 'No' },
  pushedAll: { id: 'tagContext.toast.pushedAll', defaultMessage: 'Pushed all local tags.' },
  pushAllVisible: { id: 'tagContext.info.pushAll.visible', defaultMessage: 'Every local tag becomes visible to collaborators on the remote.' },
  pushAllUseSingle: { id: 'tagContext.info.pushAll.useSingle', defaultMessage: 'Use "Publish this tag" when only one release marker is ready.' },
  pushAllNoRewrite: { id: 'tagContext.info.pushAll.noRewrite', defaultMessage: 'Existing remote tags are not rewritten by this push.' },
  pushAllRecovery: { id: 'tagContext.info.pushAll.recovery', defaultMessage: 'If the remote rejects a tag, Ostrel opens the recovery flow.' },
  publishTitle: { id: 'tagContext.publish.title', defaultMessage: 'Publish this tag' },
  publishDescription: { id: 'tagContext.publish.description', defaultMessage: 'Publish only "{name}" to the configured remote.' },
  detailTag: { id: 'tagContext.detail.tag', defaultMessage: 'Tag' },
  detailFullRef: { id: 'tagContext.detail.fullRef', defaultMessage: 'Full ref' },
  onlyThis: { id: 'tagContext.detail.onlyThis', defaultMessage: 'Creates or updates only this remote tag' },
  published: { id: 'tagContext.toast.published', defaultMessage: 'Published tag {name}.' },
  publishSingle: { id: 'tagContext.info.publish.single', defaultMessage: 'Only this tag is sent to the remote.' },
  publishNoLocalRewrite: { id: 'tagContext.info.publish.noLocalRewrite', defaultMessage: 'Local tags and branches are not changed.' },
  publishRecovery: { id: 'tagContext.info.publish.recovery', defaultMessage: 'If the remote rejects the tag, Ostrel opens the recovery flow.' },
  publishNote: { id: 'tagContext.note.publish', defaultMessage: 'Tags are commonly used for releases. Verify the target before publishing.' },
  deleteRemoteTitle: { id: 'tagContext.deleteRemote.title', defaultMessage: 'Delete remote tag' },
  deleteRemoteDescription: {
    id: 'tagContext.deleteRemote.description',
    defaultMessage: 'Delete remote tag "{name}" while keeping the local tag available in this repository.',
  },
  localTag: { id: 'tagContext.detail.localTag', defaultMessage: 'Local tag' },
  kept: { id: 'tagContext.detail.kept', defaultMessage: 'Kept' },
  deletedRemote: { id: 'tagContext.toast.deletedRemote', defaultMessage: 'Deleted remote tag {name}.' },
  drLocalKept: { id: 'tagContext.info.deleteRemote.localKept', defaultMessage: 'The local tag stays in this repository.' },
  drCollaborators: { id: 'tagContext.info.deleteRemote.collaborators', defaultMessage: 'Collaborators who already fetched the tag keep their copy.' },
  drLocalSeparate: { id: 'tagContext.info.deleteRemote.localSeparate', defaultMessage: 'Delete the local tag separately if it should disappear here too.' },
  deleteRemoteNote: {
    id: 'tagContext.note.deleteRemote',
    defaultMessage: 'Remote tag deletion is visible to collaborators. Verify release ownership before continuing.',
  },
  mergeTitle: { id: 'tagContext.merge.title', defaultMessage: 'Merge tag into current branch' },
  mergeConfirm: { id: 'tagContext.merge.confirm', defaultMessage: 'Merge into current branch' },
  mergeDescription: { id: 'tagContext.merge.description', defaultMessage: 'Merge tag {name} into {head}.' },
  currentRef: { id: 'tagContext.detail.currentRef', defaultMessage: 'Current ref' },
  mergeFrom: { id: 'tagContext.detail.mergeFrom', defaultMessage: 'Merge from' },
  rebaseOntoLabel: { id: 'tagContext.detail.rebaseOnto', defaultMessage: 'Rebase onto' },
  sourceType: { id: 'tagContext.detail.sourceType', defaultMessage: 'Source type' },
  tagType: { id: 'tagContext.detail.tagType', defaultMessage: 'Tag' },
  merged: { id: 'tagContext.toast.merged', defaultMessage: 'Merged tag {name} into the current branch.' },
  mergeIntegrate: { id: 'tagContext.info.merge.integrate', defaultMessage: 'The tagged commit is merged into the checked-out branch.' },
  mergeGitMay: { id: 'tagContext.info.merge.gitMay', defaultMessage: 'Git may fast-forward or create a merge commit.' },
  mergeRecovery: { id: 'tagContext.info.merge.recovery', defaultMessage: 'Conflicts open the recovery flow instead of being hidden.' },
  mergeNote: { id: 'tagContext.note.merge', defaultMessage: 'Check the preflight before merging a release tag into your branch.' },
  rebaseTitle: { id: 'tagContext.rebase.title', defaultMessage: 'Rebase current branch onto tag' },
  rebaseConfirm: { id: 'tagContext.rebase.confirm', defaultMessage: 'Rebase branch' },
  rebaseDescription: { id: 'tagContext.rebase.description', defaultMessage: 'Replay {head} on top of tag {name}.' },
  rebased: { id: 'tagContext.toast.rebased', defaultMessage: 'Rebased current branch onto tag {name}.' },
  rebaseReplay: { id: 'tagContext.info.rebase.replay', defaultMessage: 'Commits of the current branch are replayed on top of the tag.' },
  rebaseRewrite: { id: 'tagContext.info.rebase.rewrite', defaultMessage: 'Rebased commits get new ids; pushed history will need a force push.' },
  rebaseSafe: { id: 'tagContext.info.rebase.safe', defaultMessage: 'Use a restore point or a backup branch if you may need the old history.' },
  rebaseNote: { id: 'tagContext.note.rebase', defaultMessage: 'Rebase only branches that nobody else builds on.' },
  detachedHead: { id: 'tagContext.detachedHead', defaultMessage: 'Detached HEAD' },
  deleteTitle: { id: 'tagContext.delete.title', defaultMessage: 'Delete tag' },
  deleteDescription: { id: 'tagContext.delete.description', defaultMessage: 'Delete tag "{name}" from this repository?' },
  detailKind: { id: 'tagContext.detail.kind', defaultMessage: 'Kind' },
  detailTarget: { id: 'tagContext.detail.target', defaultMessage: 'Target' },
  unknown: { id: 'tagContext.detail.unknown', defaultMessage: 'Unknown' },
  deleted: { id: 'tagContext.toast.deleted', defaultMessage: 'Tag {name} deleted.' },
  delLocalOnly: { id: 'tagContext.info.delete.localOnly', defaultMessage: 'Only the local tag reference is removed.' },
  delCommitsIntact: { id: 'tagContext.info.delete.commitsIntact', defaultMessage: 'The tagged commits stay in the repository.' },
  delRemoteUntouched: {
    id: 'tagContext.info.delete.remoteUntouched',
    defaultMessage: 'Remote tags are not deleted by this action unless you push a matching delete later.',
  },
  deleteNote: {
    id: 'tagContext.note.delete',
    defaultMessage: 'Delete the local tag only when you are sure this reference should disappear from the repository.',
  },
  loadingPushAll: { id: 'tagContext.loading.pushAll', defaultMessage: 'Ostrel is pushing all local tags to the configured remote.' },
  loadingPublish: { id: 'tagContext.loading.publish', defaultMessage: 'Ostrel is publishing this tag to the configured remote.' },
  loadingDeleteRemote: { id: 'tagContext.loading.deleteRemote', defaultMessage: 'Ostrel is deleting the remote tag.' },
  loadingMerge: { id: 'tagContext.loading.merge', defaultMessage: 'Ostrel is merging the tag and will stop for recovery if Git reports conflicts.' },
  loadingRebase: { id: 'tagContext.loading.rebase', defaultMessage: 'Ostrel is rebasing the current branch onto the tag.' },
  loadingDelete: { id: 'tagContext.loading.delete', defaultMessage: 'Ostrel is deleting the local tag.' },
  pushingTags: { id: 'tagContext.loading.pushingTags', defaultMessage: 'Pushing tags...' },
  publishing: { id: 'tagContext.loading.publishing', defaultMessage: 'Publishing tag...' },
  deletingRemote: { id: 'tagContext.loading.deletingRemote', defaultMessage: 'Deleting remote tag...' },
  merging: { id: 'tagContext.loading.merging', defaultMessage: 'Merging...' },
  rebasing: { id: 'tagContext.loading.rebasing', defaultMessage: 'Rebasing...' },
  deleting: { id: 'tagContext.loading.deleting', defaultMessage: 'Deleting...' },
} satisfies Record<string, MessageDescriptor>;

type Dialog = { kind: 'delete' | 'pushAll' | 'publish' | 'deleteRemote' | 'merge' | 'rebase'; tag: TagMenuTarget };

const toast = () => useToastStore.getState();

export function TagContextMenu() {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const menu = useTagContextMenu();
  const repoId = useRepo((state) => state.repoId);
  const head = useRepo((state) => state.head);
  const shift = useShiftHeld(menu.isOpen);
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const onClose = useCallback(() => menu.close(), [menu]);
  const { ref, style } = usePlacedMenu(menu.isOpen, menu.position.x, menu.position.y, onClose);
  const tag = menu.target;

  const kindOf = (t: TagMenuTarget | undefined) => f(tagKindLabel(t?.kind));
  const nonCommit = isNonCommitTag(tag);
  const warning = tag && nonCommit ? f(M.nonCommit, { type: tagTargetObjectType(tag) }) : undefined;
  const blocked = !!tag?.isActive || nonCommit;
  const headShown = head ? head.replace(/^refs\/heads\//, '') : f(M.detachedHead);
  const failLoudly = (error: unknown): never => {
    if (!isActionHandled(error)) toast().error(errorText(error));
    throw error;
  };
  const open = (kind: Dialog['kind']) => {
    if (!tag) return;
    if ((kind === 'merge' || kind === 'rebase') && nonCommit) {
      toast().error(warning ?? f(M.noCommit, { name: tag.name }));
      menu.close();
      return;
    }
    setDialog({ kind, tag });
    menu.close();
  };

  async function checkout() {
    if (!tag || !repoId) return;
    menu.close();
    if (nonCommit) {
      toast().error(warning ?? f(M.noCommit, { name: tag.name }));
      return;
    }
    const ok = await checkoutRefByName({
      refName: tag.fullRef,
      headRef: head,
      checkout: (refName) => checkoutTagRef(repoId, refName, useLayoutStore.getState().hooksEnabled),
      onSuccess: (message) => toast().success(message),
      onError: (message) => toast().error(message),
      onInfo: (message) => toast().success(message),
    });
    if (ok) useHistory.getState().requestRevealRef(tag.fullRef, { commitId: tag.target, allowScopeExpand: true });
  }

  function copy(text: string, notice: MessageDescriptor) {
    menu.close();
    void navigator.clipboard?.writeText(text).then(
      () => toast().success(f(notice)),
      (error) => toast().error(errorText(error)),
    );
  }

  const d = dialog;
  const n = d?.tag.name ?? '';
  const sourceType = d?.tag.kind ? f(tagKindLabel(d.tag.kind)) : f(M.tagType);
  const push = (options: { pushTags?: boolean; tag?: string; deleteRemoteTag?: boolean }) => useSync.getState().push(repoId, options).catch(failLoudly);
  const mergeDetails = (label: MessageDescriptor) => [
    { label: f(M.currentRef), value: headShown },
    { label: f(label), value: n },
    { label: f(M.sourceType), value: sourceType },
  ];

  return (
    <>
      {menu.isOpen && tag && repoId ? (
        <MenuSurface
          ref={ref}
          style={style}
          onDismiss={onClose}
          aria-label={f(M.label, { kind: kindOf(tag), name: tag.name })}
          className="w-[17rem] p-1"
          data-menu="tag"
          data-shift={shift ? 'true' : 'false'}
        >
          <div className="flex flex-col gap-0.5 px-2.5 py-1.5">
            <LtrData className="text-xs font-semibold text-text-muted">{f(M.header, { kind: kindOf(tag), name: tag.name })}</LtrData>
            {tag.annotation ? <p className="text-[11px] text-text-muted">{tag.annotation}</p> : null}
            {warning ? <p className="text-[11px] text-[var(--color-warning)]">{warning}</p> : null}
          </div>
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM}
            disabled={blocked}
            title={tag.isActive ? f(M.tCurrent, { name: tag.name }) : (warning ?? f(M.tCheckout, { name: tag.name }))}
            onClick={() => void checkout()}
          >
            {f(tag.isActive ? M.current : M.checkout)}
          </button>
          <button type="button" role="menuitem" className={MENU_ITEM} disabled={blocked} title={f(M.tMerge, { name: tag.name })} onClick={() => open('merge')}>
            {f(M.merge)}
          </button>
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM}
            disabled={blocked}
            title={f(M.tRebase, { name: tag.name })}
            onClick={() => open('rebase')}
          >
            {f(M.rebase)}
          </button>
          <div className={MENU_SEPARATOR} />
          <button type="button" role="menuitem" className={MENU_ITEM} title={f(M.tPublish, { name: tag.name })} onClick={() => open('publish')}>
            {f(M.publish)}
          </button>
          <button type="button" role="menuitem" className={MENU_ITEM} title={f(M.tPushAll)} onClick={() => open('pushAll')}>
            {f(M.pushAll)}
          </button>
          <div className={MENU_SEPARATOR} />
          <button type="button" role="menuitem" className={MENU_ITEM_DANGER} title={f(M.tDelete, { name: tag.name })} onClick={() => open('delete')}>
            {f(M.deleteLocal)}
          </button>
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM_DANGER}
            title={f(M.tDeleteRemote, { name: tag.name })}
            onClick={() => open('deleteRemote')}
          >
            {f(M.deleteRemote)}
          </button>
          <div className={MENU_SEPARATOR} />
          <button
            type="button"
            role="menuitem"
            className={MENU_ITEM}
            title={shift ? f(M.tCopyRef, { ref: tag.fullRef }) : f(M.tCopyName, { name: tag.name })}
            onClick={() => (shift ? copy(tag.fullRef, M.refCopied) : copy(tag.name, M.nameCopied))}
          >
            {f(shift ? M.copyRef : M.copyName)}
          </button>
        </MenuSurface>
      ) : null}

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
        onClose={() => setDialog(null)}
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
        onClose={() => setDialog(null)}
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
        onClose={() => setDialog(null)}
        onConfirm={async () => {
          await push({ tag: n, deleteRemoteTag: true });
          toast().success(f(M.deletedRemote, { name: n }));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'merge'}
        title={f(M.mergeTitle)}
        confirmLabel={f(M.mergeConfirm)}
        description={f(M.mergeDescription, { name: n, head: headShown })}
        badge={f(M.badgeMerge)}
        riskLevel="medium"
        details={mergeDetails(M.mergeFrom)}
        extraContent={d?.kind === 'merge' ? <MergePreflightCard repoId={repoId} currentRef="HEAD" targetRef={d.tag.fullRef} operation="merge" /> : null}
        infoBoxes={[{ title: f(M.after), tone: 'info', items: [f(M.mergeIntegrate), f(M.mergeGitMay), f(M.mergeRecovery)] }]}
        note={f(M.mergeNote)}
        loadingMessage={f(M.loadingMerge)}
        loadingLabel={f(M.merging)}
        onClose={() => setDialog(null)}
        onConfirm={async () => {
          if (!repoId || !d) return;
          const merged = await mergeFromMenu({
            repoId,
            sourceRef: d.tag.fullRef,
            enableHooks: useLayoutStore.getState().hooksEnabled,
            currentRef: head,
            sourceSummary: n,
            openRecovery: (input) => useRecoveryDialog.getState().openFromFailure(input),
          }).catch(failLoudly);
          if (merged) toast().success(f(M.merged, { name: n }));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'rebase'}
        title={f(M.rebaseTitle)}
        confirmLabel={f(M.rebaseConfirm)}
        description={f(M.rebaseDescription, { name: n, head: headShown })}
        badge={f(M.badgeAction)}
        riskLevel="high"
        details={mergeDetails(M.rebaseOntoLabel)}
        extraContent={d?.kind === 'rebase' ? <MergePreflightCard repoId={repoId} currentRef="HEAD" targetRef={d.tag.fullRef} operation="rebase" /> : null}
        infoBoxes={[{ title: f(M.after), tone: 'warning', items: [f(M.rebaseReplay), f(M.rebaseRewrite), f(M.rebaseSafe)] }]}
        note={f(M.rebaseNote)}
        loadingMessage={f(M.loadingRebase)}
        loadingLabel={f(M.rebasing)}
        onClose={() => setDialog(null)}
        onConfirm={async () => {
          if (!repoId || !d) return;
          await useRepo.getState().rebaseOnto(d.tag.fullRef).catch(failLoudly);
          toast().success(f(M.rebased, { name: n }));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'delete'}
        title={f(M.deleteTitle)}
        confirmLabel={f(M.deleteTitle)}
        description={f(M.deleteDescription, { name: n })}
        badge={f(M.badgeAction)}
        danger
        riskLevel="medium"
        details={[
          { label: f(M.detailTag), value: n },
          { label: f(M.detailKind), value: f(tagKindValue(d?.tag.kind)) },
          { label: f(M.detailTarget), value: d?.tag.fullRef || f(M.unknown) },
        ]}
        infoBoxes={[{ title: f(M.after), tone: 'warning', items: [f(M.delLocalOnly), f(M.delCommitsIntact), f(M.delRemoteUntouched)] }]}
        note={f(M.deleteNote)}
        loadingMessage={f(M.loadingDelete)}
        loadingLabel={f(M.deleting)}
        onClose={() => setDialog(null)}
        onConfirm={async () => {
          if (!repoId || !d) return;
          await useTags.getState().remove(repoId, n).catch(failLoudly);
          toast().success(f(M.deleted, { name: n }));
        }}
      />
    </>
  );
}
