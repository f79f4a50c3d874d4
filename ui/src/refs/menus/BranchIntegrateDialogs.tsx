// The branch menu's dialogs that move commits between the branch and elsewhere: push, merge
// into the current branch, and rebase the current branch onto it.
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { useRepo } from '../../session/pageSession';
import { useSync } from '../../remote';
import { MergePreflightCard } from '../../rewrite';
import { mergeFromMenu, pushRemoteFor, shownRef } from './refOperations';
import { BRANCH_TEXT as M } from './branchMenuText';
import { pushWording } from './branchMenuModel';
import { failLoudly, toast } from './menuFeedback';
import type { BranchMenu } from './useBranchMenu';

export function BranchIntegrateDialogs({ menu }: { menu: BranchMenu }) {
  const { f, repoId, head, remotes, dialog: d, close } = menu;
  const n = d?.target.name ?? '';
  const headShown = shownRef(head, 'HEAD');
  const sourceType = f(d?.target.isRemote ? M.remoteBranchType : M.localBranchType);
  const force = d?.kind === 'push' && d.force;
  const push = pushWording(force, d?.kind === 'push' && d.hasUpstream);

  return (
    <>
      <ActionDialog
        isOpen={d?.kind === 'push'}
        title={f(push.title)}
        confirmLabel={f(push.confirm)}
        description={f(push.description, { name: n })}
        badge={f(M.badge)}
        danger={force}
        riskLevel={force ? 'high' : 'medium'}
        details={[
          { label: f(M.detailBranch), value: n },
          { label: f(M.detailUpstream), value: f(push.upstream) },
          { label: f(M.force), value: f(push.force) },
        ]}
        loadingMessage={f(push.loadingMessage)}
        loadingLabel={f(push.loadingLabel)}
        onClose={close}
        onConfirm={async () => {
          if (!repoId || d?.kind !== 'push') return;
          await useSync
            .getState()
            .push(repoId, { branch: d.target.name, force: d.force, setUpstream: !d.hasUpstream, remote: pushRemoteFor(d.hasUpstream, remotes) })
            .catch(failLoudly);
          toast().success(f(d.force ? M.forcePushed : M.pushed, { name: d.target.name }));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'merge'}
        title={f(M.mergeTitle)}
        confirmLabel={f(M.mergeTitle)}
        description={f(M.mergeDescription, { name: n, head: headShown })}
        badge={f(M.badgeMerge)}
        riskLevel="medium"
        details={[
          { label: f(M.currentRef), value: headShown },
          { label: f(M.mergeFrom), value: n },
          { label: f(M.sourceType), value: sourceType },
        ]}
        extraContent={d?.kind === 'merge' ? <MergePreflightCard repoId={repoId} currentRef="HEAD" targetRef={d.target.fullRef} operation="merge" /> : null}
        loadingMessage={f(M.loadingMerge)}
        loadingLabel={f(M.merging)}
        onClose={close}
        onConfirm={async () => {
          if (!repoId || !d) return;
          const merged = await mergeFromMenu({
            repoId,
            sourceRef: d.target.fullRef,
            enableHooks: useLayoutStore.getState().hooksEnabled,
            currentRef: head,
            sourceSummary: d.target.name,
            openRecovery: (input) => useRecoveryDialog.getState().openFromFailure(input),
          }).catch(failLoudly);
          if (merged) toast().success(f(M.merged, { name: d.target.name }));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'rebase'}
        title={f(M.rebaseTitle)}
        confirmLabel={f(M.rebaseConfirm)}
        description={f(M.rebaseDescription, { name: n, head: headShown })}
        badge={f(M.badge)}
        riskLevel="high"
        details={[
          { label: f(M.currentRef), value: headShown },
          { label: f(M.rebaseOnto), value: n },
          { label: f(M.sourceType), value: sourceType },
        ]}
        extraContent={d?.kind === 'rebase' ? <MergePreflightCard repoId={repoId} currentRef="HEAD" targetRef={d.target.fullRef} operation="rebase" /> : null}
        loadingMessage={f(M.loadingRebase)}
        loadingLabel={f(M.rebasing)}
        onClose={close}
        onConfirm={async () => {
          if (!repoId || !d) return;
          await useRepo.getState().rebaseOnto(d.target.fullRef).catch(failLoudly);
          toast().success(f(M.rebased, { name: d.target.name }));
        }}
      />
    </>
  );
}
