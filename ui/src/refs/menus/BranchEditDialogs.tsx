// The branch menu's dialogs that change the local branch itself: rename, delete, and its
// upstream. Each shows the branch and upstream it was opened for.
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useBranches } from '../../session/refs/referenceStores';
import { openRemotesAndAccounts, useSync } from '../../remote';
import { BranchUpstreamDialog } from './BranchUpstreamDialog';
import { shownRef } from './refOperations';
import { BRANCH_TEXT as M } from './branchMenuText';
import { aheadBehindText, upstreamChoices } from './branchMenuModel';
import { failLoudly, toast } from './menuFeedback';
import type { BranchMenu } from './useBranchMenu';

function BranchDeleteDialogs({ menu, upstreamDetails }: { menu: BranchMenu; upstreamDetails: { label: string; value: string }[] }) {
  const { f, repoId, dialog: d, close } = menu;
  const n = d?.target.name ?? '';
  return (['delete', 'forceDelete'] as const).map((kind) => (
    <ActionDialog
      key={kind}
      isOpen={d?.kind === kind}
      title={f(kind === 'delete' ? M.delete : M.forceDelete)}
      confirmLabel={f(kind === 'delete' ? M.delete : M.forceDeleteConfirm)}
      description={f(kind === 'delete' ? M.deleteDescription : M.forceDeleteDescription, { name: n })}
      badge={f(M.badge)}
      danger
      riskLevel={kind === 'delete' ? 'medium' : 'high'}
      details={[...upstreamDetails, { label: f(M.aheadBehind), value: aheadBehindText(d) }]}
      infoBoxes={[{ title: f(M.after), tone: kind === 'delete' ? 'warning' : 'danger', items: [f(kind === 'delete' ? M.infoDelete : M.infoForceDelete)] }]}
      note={kind === 'delete' ? undefined : f(M.noteForceDelete)}
      loadingMessage={f(M.loadingDelete)}
      loadingLabel={f(kind === 'delete' ? M.deleting : M.forceDeleting)}
      onClose={close}
      onConfirm={async () => {
        if (!repoId || !d) return;
        await useBranches
          .getState()
          .remove(repoId, d.target.name, kind === 'forceDelete')
          .catch(failLoudly);
        toast().success(f(kind === 'delete' ? M.deleted : M.forceDeleted, { name: d.target.name }));
      }}
    />
  ));
}

export function BranchEditDialogs({ menu }: { menu: BranchMenu }) {
  const { f, repoId, remotes, remoteRefs, dialog: d, close } = menu;
  const n = d?.target.name ?? '';
  const upstreamDetails =
    d && 'ahead' in d
      ? [
          { label: f(M.detailBranch), value: n },
          { label: f(M.currentUpstream), value: shownRef(d.upstream) },
        ]
      : [];

  return (
    <>
      <ActionDialog
        isOpen={d?.kind === 'rename'}
        title={f(M.renameTitle)}
        confirmLabel={f(M.renameConfirm)}
        description={f(M.renameDescription, { name: n })}
        badge={f(M.badge)}
        riskLevel="low"
        input={{ label: f(M.newName), initialValue: n, emptyMessage: f(M.branchNameRequired) }}
        details={upstreamDetails}
        onClose={close}
        onConfirm={async (value) => {
          const name = (value ?? '').trim();
          if (!name) throw new Error(f(M.branchNameRequired));
          if (!repoId || !d) return;
          await useBranches.getState().rename(repoId, d.target.name, name).catch(failLoudly);
          toast().success(f(M.renamed, { name }));
        }}
      />
      <BranchDeleteDialogs menu={menu} upstreamDetails={upstreamDetails} />
      <ActionDialog
        isOpen={d?.kind === 'unset'}
        title={f(M.unsetTitle)}
        confirmLabel={f(M.unsetConfirm)}
        description={f(M.unsetDescription, { name: n })}
        badge={f(M.badgeTracking)}
        riskLevel="low"
        details={upstreamDetails}
        onClose={close}
        onConfirm={async () => {
          if (!repoId || !d) return;
          await useBranches.getState().setUpstream(repoId, d.target.name, undefined, true).catch(failLoudly);
          await useSync.getState().load(repoId);
          toast().success(f(M.unsetDone, { branch: d.target.name }));
        }}
      />
      <BranchUpstreamDialog
        isOpen={d?.kind === 'upstream'}
        branchName={n}
        remoteBranches={upstreamChoices(d?.kind === 'upstream' ? d.initialUpstream : undefined, remoteRefs)}
        initialUpstream={d?.kind === 'upstream' ? d.initialUpstream : undefined}
        currentUpstream={d?.kind === 'upstream' ? d.upstream : undefined}
        hasRemotes={remotes.length > 0}
        onClose={close}
        onOpenRemoteManager={() => {
          openRemotesAndAccounts();
          close();
        }}
        onFetchRemotes={async () => {
          await useSync.getState().fetch(repoId);
          toast().success(f(M.fetchedRemotes));
        }}
        onConfirm={async (upstreamRef) => {
          if (!repoId || !d) return;
          await useBranches.getState().setUpstream(repoId, d.target.name, upstreamRef);
          await useSync.getState().load(repoId);
          toast().success(f(M.upstreamSet, { branch: d.target.name, upstream: shownRef(upstreamRef) }));
        }}
      />
    </>
  );
}
