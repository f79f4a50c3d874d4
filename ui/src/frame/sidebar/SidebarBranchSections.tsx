// The sidebar's local and remote branch sections, each split into focused and other rows.
import type { ReactNode } from 'react';
import { MoreHorizontal, Plus } from 'lucide-react';
import { openAddRemote, openRemotesAndAccounts } from '../../remote';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { M, type Format } from './gitSidebarMessages';
import { EmptyNote, ICON_BUTTON, ReferenceRows, SidebarSection } from './sidebarParts';
import { SidebarRemoteGroup } from './SidebarRemoteGroup';
import { groupLabel } from './SidebarRefRows';
import type { SidebarBranches } from './useSidebarBranches';

export const BRANCH_ROW_HEIGHT = 46;

type BranchRowOf = (detail: BranchDetail, label: string) => ReactNode;

interface SectionProps {
  f: Format;
  branches: SidebarBranches;
  open: boolean;
  onToggle(): void;
  branchRow: BranchRowOf;
}

export function SidebarLocalSection({ f, branches, open, onToggle, branchRow }: SectionProps) {
  const { items, others, layout, listing, more } = branches.local;
  return (
    <SidebarSection id="local" title={f(M.local)} open={open} onToggle={onToggle}>
      {branches.pending ? (
        <p data-testid="branches-loading" role="status" className="px-3 py-1 text-xs text-text-muted">
          {f(M.loadingBranches)}
        </p>
      ) : items.length === 0 && listing.complete ? (
        <EmptyNote title={f(M.noBranches)} />
      ) : null}
      {items.length ? (
        <>
          {layout.secondaryLabel || layout.primaryLabel !== f(M.localLabel) ? groupLabel(layout.primaryLabel) : null}
          <ReferenceRows
            items={layout.primary}
            rowHeight={BRANCH_ROW_HEIGHT}
            render={(detail) => branchRow(detail, detail.shortName)}
            more={layout.primary === items ? more : undefined}
          />
          {groupLabel(layout.secondaryLabel)}
          <ReferenceRows
            items={layout.secondary}
            rowHeight={BRANCH_ROW_HEIGHT}
            render={(detail) => branchRow(detail, detail.shortName)}
            more={layout.secondary === others ? more : undefined}
          />
        </>
      ) : null}
    </SidebarSection>
  );
}

export function SidebarRemoteSection({
  f,
  branches,
  open,
  onToggle,
  branchRow,
  repoId,
  bindings,
}: SectionProps & { repoId: string | null; bindings: Parameters<typeof SidebarRemoteGroup>[0]['bindings'] }) {
  const { groups, layout } = branches.remote;
  return (
    <SidebarSection
      id="remote"
      title={f(M.remote)}
      open={open}
      onToggle={onToggle}
      actions={
        <span className="flex opacity-0 group-hover/section:opacity-100 focus-within:opacity-100">
          <button type="button" className={ICON_BUTTON} title={f(M.manageRemotes)} aria-label={f(M.manageRemotes)} onClick={openRemotesAndAccounts}>
            <MoreHorizontal aria-hidden className="h-3.5 w-3.5" />
          </button>
          <button type="button" className={ICON_BUTTON} title={f(M.addRemote)} aria-label={f(M.addRemote)} onClick={openAddRemote}>
            <Plus aria-hidden className="h-3.5 w-3.5" />
          </button>
        </span>
      }
    >
      {groups.length === 0 ? (
        <EmptyNote title={f(M.noRemotes)} hint={f(M.noRemotesHint)}>
          <button type="button" className="w-fit rounded-md border border-border px-2 py-0.5 text-xs text-text hover:bg-surface-hover" onClick={openAddRemote}>
            {f(M.addRemoteCta)}
          </button>
        </EmptyNote>
      ) : null}
      {[
        { label: layout.secondaryLabel ? layout.primaryLabel : undefined, list: layout.primary },
        { label: layout.secondaryLabel, list: layout.secondary },
      ].map(({ label, list }, part) => (
        <div key={part} className="flex flex-col gap-0.5">
          {list.length ? groupLabel(label) : null}
          {list.map((group) => (
            <SidebarRemoteGroup
              key={group.name}
              repoId={repoId}
              group={group}
              filter={branches.shownFilter}
              enabled={branches.branchesShown && open}
              focusMode={branches.focusMode}
              focusedRefs={branches.partition.focusedRefs}
              bindings={bindings}
              rowHeight={BRANCH_ROW_HEIGHT}
              loadingLabel={branches.loadingMore}
              f={f}
              branchRow={branchRow}
            />
          ))}
        </div>
      ))}
    </SidebarSection>
  );
}
