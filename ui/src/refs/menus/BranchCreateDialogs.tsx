// The branch menu's dialogs that make something new from the branch: a branch, a tag, or a
// local branch tracking a remote one.
import { useEffect, useState } from 'react';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useBranches, useTags } from '../../session/refs/referenceStores';
import { useSync } from '../../remote';
import { shownRef } from './refOperations';
import { BRANCH_TEXT as M } from './branchMenuText';
import { failLoudly, toast } from './menuFeedback';
import type { BranchMenu } from './useBranchMenu';

export function BranchCreateDialogs({ menu }: { menu: BranchMenu }) {
  const { f, repoId, dialog: d, close } = menu;
  const n = d?.target.name ?? '';
  const [checkoutAfter, setCheckoutAfter] = useState(false);
  useEffect(() => {
    if (d?.kind === 'create') setCheckoutAfter(d.checkout);
  }, [d]);

  return (
    <>
      <ActionDialog
        isOpen={d?.kind === 'create'}
        title={f(checkoutAfter ? M.createCheckoutTitle : M.createTitle)}
        confirmLabel={f(checkoutAfter ? M.createCheckoutConfirm : M.createTitle)}
        description={f(checkoutAfter ? M.createCheckoutDescription : M.createDescription, { name: n })}
        badge={f(M.badge)}
        riskLevel="low"
        input={{ label: f(M.branchName), placeholder: 'feature/my-branch', emptyMessage: f(M.branchNameRequired) }}
        details={[
          { label: f(M.startPoint), value: n },
          { label: f(M.checkoutAfter), value: f(checkoutAfter ? M.yes : M.no) },
        ]}
        extraContent={
          <label className="flex items-start gap-2 text-sm">
            <input type="checkbox" checked={checkoutAfter} onChange={(event) => setCheckoutAfter(event.target.checked)} />
            <span>
              {f(M.checkoutAfter)}
              <span className="block text-xs text-text-muted">{f(M.checkoutAfterHint)}</span>
            </span>
          </label>
        }
        onClose={close}
        onConfirm={async (value) => {
          const name = (value ?? '').trim();
          if (!name) throw new Error(f(M.branchNameRequired));
          if (!repoId || d?.kind !== 'create') return;
          await useBranches.getState().create(repoId, name, d.target.fullRef, checkoutAfter).catch(failLoudly);
          toast().success(f(checkoutAfter ? M.createdCheckout : M.created, { name }));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'tag'}
        title={f(M.tagTitle)}
        confirmLabel={f(M.tagTitle)}
        description={f(M.tagDescription, { name: n })}
        badge={f(M.badge)}
        riskLevel="low"
        input={{ label: f(M.tagName), placeholder: 'v1.2.3', emptyMessage: f(M.tagNameRequired) }}
        details={[
          { label: f(M.target), value: n },
          { label: f(M.tagType), value: f(M.lightweight) },
        ]}
        onClose={close}
        onConfirm={async (value) => {
          const name = (value ?? '').trim();
          if (!name) throw new Error(f(M.tagNameRequired));
          if (!repoId || !d) return;
          await useTags.getState().create(repoId, name, d.target.fullRef).catch(failLoudly);
          toast().success(f(M.tagCreated, { name }));
        }}
      />
      <ActionDialog
        isOpen={d?.kind === 'tracking'}
        title={f(M.trackingTitle)}
        confirmLabel={f(M.trackingTitle)}
        description={f(M.trackingDescription, { name: n, remote: shownRef(d?.target.fullRef) })}
        badge={f(M.badgeTracking)}
        riskLevel="low"
        input={{
          label: f(M.localName),
          placeholder: d?.kind === 'tracking' ? d.suggested : '',
          initialValue: d?.kind === 'tracking' ? d.suggested : '',
          emptyMessage: f(M.branchNameRequired),
        }}
        details={[
          { label: f(M.remoteBranch), value: shownRef(d?.target.fullRef) },
          { label: f(M.suggested), value: d?.kind === 'tracking' ? d.suggested : '' },
          { label: f(M.checkoutAfter), value: f(M.yes) },
        ]}
        onClose={close}
        onConfirm={async (value) => {
          const name = (value ?? '').trim();
          if (!name) throw new Error(f(M.branchNameRequired));
          if (!repoId || !d) return;
          await useBranches.getState().create(repoId, name, d.target.fullRef, true).catch(failLoudly);
          await useBranches.getState().setUpstream(repoId, name, d.target.fullRef).catch(failLoudly);
          await useSync.getState().load(repoId);
          toast().success(f(M.trackingCreated, { branch: name, remote: shownRef(d.target.fullRef) }));
        }}
      />
    </>
  );
}
