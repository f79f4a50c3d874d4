// The tag menu's dialogs that act on this repository: merge the tag, rebase onto it, delete it.
import type { MessageDescriptor } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { useTags } from '../../session/refs/referenceStores';
import { useRepo } from '../../session/pageSession';
import { MergePreflightCard } from '../../rewrite';
import { mergeFromMenu } from './refOperations';
import { tagKindLabel, tagKindValue } from './tagText';
import { TAG_MENU_TEXT as M } from './tagMenuText';
import { failLoudly, toast } from './menuFeedback';
import type { TagMenu } from './useTagMenu';

export function TagLocalDialogs({ menu }: { menu: TagMenu }) {
  const { f, repoId, head, headShown, dialog: d, close } = menu;
  const n = d?.tag.name ?? '';
  const sourceType = d?.tag.kind ? f(tagKindLabel(d.tag.kind)) : f(M.tagType);
  const mergeDetails = (label: MessageDescriptor) => [
    { label: f(M.currentRef), value: headShown },
    { label: f(label), value: n },
    { label: f(M.sourceType), value: sourceType },
  ];
  return (
    <>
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
        onClose={close}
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
        onClose={close}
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
        onClose={close}
        onConfirm={async () => {
          if (!repoId || !d) return;
          await useTags.getState().remove(repoId, n).catch(failLoudly);
          toast().success(f(M.deleted, { name: n }));
        }}
      />
    </>
  );
}
