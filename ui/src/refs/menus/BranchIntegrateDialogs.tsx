// The branch menu's dialogs that move commits between the branch and elsewhere: push, merge
// into the current branch, and rebase the current branch onto it.
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useSync } from '../../remote';
import { pushRemoteFor, shownRef } from './refOperations';
import { integrateText, RefIntegrateDialog } from './RefIntegrateDialog';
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
  const source = d ? { fullRef: d.target.fullRef, name: d.target.name } : undefined;
  const integrate = { f, repoId, head, headShown, source, sourceType, onClose: close };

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
      <RefIntegrateDialog {...integrate} operation="merge" isOpen={d?.kind === 'merge'} text={integrateText(M, 'merge', { confirm: M.mergeTitle })} />
      <RefIntegrateDialog
        {...integrate}
        operation="rebase"
        isOpen={d?.kind === 'rebase'}
        text={integrateText(M, 'rebase', { badge: M.badge, sourceLabel: M.rebaseOnto })}
      />
    </>
  );
}
