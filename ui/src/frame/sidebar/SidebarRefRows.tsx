// One branch row and one tag row of the sidebar: a click reveals the commit, a right-click opens the menu.
import { branchRelationBadge, branchRelationSummary, branchRelationTitle } from '../../refs';
import { useBranchContextMenu, useTagContextMenu } from '../../shared/menus/contextMenuStores';
import { LtrData } from '../../shared/DataText';
import type { BranchDetail, TagRecord } from '../../session/refs/referenceRecords';
import { nonCommitTargetType, relationPill, tagMenuTarget, tagRowTitle } from '../../session/refs/sidebarModel';
import { M, toast, type Format } from './gitSidebarMessages';
import { openMenuAtPointer, Pill, SidebarRow } from './sidebarParts';

export function BranchRow({
  detail,
  label,
  head,
  worktreePath,
  f,
  reveal,
}: {
  detail: BranchDetail;
  label: string;
  head: string | null | undefined;
  /** Where another worktree has this branch checked out. */
  worktreePath: string | undefined;
  f: Format;
  reveal(ref: string): void;
}) {
  const active = detail.isActive || detail.fullRef === head;
  const branchKind = f(detail.isRemote ? M.kindRemote : M.kindBranch);
  const badge = branchRelationBadge(detail);
  const summary = branchRelationSummary(detail);
  return (
    <SidebarRow
      data-row={detail.fullRef}
      active={active}
      title={f(active ? M.branchActive : M.branchIdle, { branchKind, name: detail.shortName })}
      onClick={() => reveal(detail.fullRef)}
      onContextMenu={(event) =>
        openMenuAtPointer(event, (x, y) =>
          useBranchContextMenu
            .getState()
            .open(x, y, { fullRef: detail.fullRef, shortName: detail.shortName, isRemote: detail.isRemote, isActive: detail.isActive }),
        )
      }
    >
      <span className="flex min-w-0 flex-1 flex-col">
        <LtrData className="truncate">{label}</LtrData>
        {summary ? <span className="truncate text-[11px] text-text-muted">{summary}</span> : null}
      </span>
      {badge ? (
        <Pill tone={badge === 'UPSTREAM' ? 'upstream' : 'muted'} title={branchRelationTitle(badge, summary)}>
          <LtrData>{relationPill(badge)}</LtrData>
        </Pill>
      ) : null}
      {worktreePath ? <Pill title={f(M.otherWorktree, { path: worktreePath })}>WT</Pill> : null}
      {active ? <span aria-hidden className="h-1.5 w-1.5 shrink-0 rounded-full bg-accent" /> : null}
    </SidebarRow>
  );
}

export function TagRow({ tag, head, f, reveal }: { tag: TagRecord; head: string | null | undefined; f: Format; reveal(ref: string, target?: string): void }) {
  const fullRef = tag.fullRef || `refs/tags/${tag.name}`;
  const active = fullRef === head;
  const targetType = nonCommitTargetType(tag);
  let title = f(tagRowTitle(tag.kind), { name: tag.name, targetTypeLabel: targetType ? f(M.tagTargetType, { targetType }) : '' });
  if (tag.kind === 'annotated' && tag.annotation) title += ` ${tag.annotation}`;
  return (
    <SidebarRow
      data-row={fullRef}
      active={active}
      title={title}
      onClick={() => {
        if (targetType) toast().show(f(M.tagSnapshot, { name: tag.name, targetType }), 'info', 6000);
        else reveal(fullRef, tag.target);
      }}
      onContextMenu={(event) => openMenuAtPointer(event, (x, y) => useTagContextMenu.getState().open(x, y, tagMenuTarget(tag, active)))}
    >
      <LtrData className="min-w-0 flex-1 truncate">{tag.name}</LtrData>
      {tag.kind === 'signed' ? <Pill tone="tag">SIGNED</Pill> : tag.kind === 'annotated' ? <Pill tone="tag">ANNOT</Pill> : null}
      {targetType ? <Pill tone="warning">{targetType}</Pill> : null}
    </SidebarRow>
  );
}

export const groupLabel = (label: string | undefined) =>
  label ? <p className="px-2 pt-1 text-[10px] font-semibold tracking-wide text-text-muted uppercase">{label}</p> : null;
