// One remote in the sidebar: its header (name, branch count, account, address, actions) and its
// branches, read a page at a time as the list scrolls; the focused ones (from the stored set) first.
import { useMemo, type ReactNode } from 'react';
import { MoreHorizontal } from 'lucide-react';
import { displayRemoteUrl } from '../../remote';
import { findRemoteBinding, remoteBindingLabel, type RemoteBinding } from '../../security';
import { useRemoteContextMenu } from '../../session/refs/objectMenuStores';
import { isRemoteHead, remotePrefix, SCOPE_REMOTE } from '../../session/refs/branchPages';
import { useBranchListing } from '../../session/refs/branchListing';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { nameWithinRemote, type RemoteGroup } from '../../session/refs/sidebarModel';
import { LtrData } from '../../shared/DataText';
import { M, type Format } from './gitSidebarMessages';
import { EmptyNote, ICON_BUTTON, Pill, ReferenceRows } from './sidebarParts';

/** What a remote's count pill says: the core's count, or the rows found so far ("12+") while a filtered list is still read. */
export function remoteCountText(count: number, exact: boolean): string {
  return exact ? String(count) : `${count}+`;
}

export function SidebarRemoteGroup({
  repoId,
  group,
  filter,
  enabled,
  focusMode,
  focusedRefs,
  bindings,
  rowHeight,
  loadingLabel,
  f,
  branchRow,
}: {
  repoId: string | null;
  group: RemoteGroup;
  filter: string;
  enabled: boolean;
  focusMode: string;
  focusedRefs: ReadonlySet<string>;
  bindings: readonly RemoteBinding[];
  rowHeight: number;
  loadingLabel: string;
  f: Format;
  branchRow(detail: BranchDetail, label: string): ReactNode;
}) {
  const prefix = remotePrefix(group.name);
  // Unfiltered, the core lists this remote's branches alone; filtered, it lists every remote's
  // matches and this group keeps its own.
  const listing = useBranchListing(repoId, {
    scope: SCOPE_REMOTE,
    query: filter.trim() || prefix,
    keep: (detail) => detail.fullRef.startsWith(prefix) && !isRemoteHead(detail),
    enabled,
  });
  const filtered = listing.query !== prefix;
  const focused = group.branches.filter((detail) => focusedRefs.has(detail.fullRef));
  const others = useMemo(() => listing.items.filter((detail) => !focusedRefs.has(detail.fullRef)), [listing.items, focusedRefs]);
  const onlyFocused = focusMode === 'focused-only' && focused.length > 0;
  const rows = onlyFocused ? focused : [...focused, ...others];
  const count = filtered ? listing.items.length : Math.max(0, listing.total - listing.dropped);
  const exact = !filtered || listing.complete;
  const binding = findRemoteBinding([...bindings], group.name);
  const firstUrl = group.urls[0] ? displayRemoteUrl(group.urls[0]) : undefined;
  const openRemoteMenu = (x: number, y: number) => useRemoteContextMenu.getState().open(x, y, { name: group.name, url: group.urls[0] });
  return (
    <div data-remote={group.name} className="flex flex-col">
      <div
        className="flex items-center gap-1.5 px-2 py-1 text-sm font-medium"
        title={`${f(M.remoteGroupTitle, { remoteName: group.name })}\n${group.urls.map(displayRemoteUrl).join('\n')}`}
        onContextMenu={(event) => {
          event.preventDefault();
          const button = event.currentTarget.querySelector('[data-remote-actions]')?.getBoundingClientRect();
          openRemoteMenu(button ? button.right : event.clientX, button ? button.bottom : event.clientY);
        }}
      >
        <LtrData className="min-w-0 truncate">{group.name}</LtrData>
        <Pill title={f(M.remoteCount, { remoteName: group.name, count })}>{remoteCountText(count, exact)}</Pill>
        {binding ? (
          <Pill tone="accent" title={remoteBindingLabel(binding)}>
            {binding.providerId}
          </Pill>
        ) : null}
        {firstUrl ? (
          <LtrData className="min-w-0 flex-1 truncate text-[11px] font-normal text-text-muted" title={firstUrl}>
            {firstUrl}
          </LtrData>
        ) : (
          <span className="flex-1" />
        )}
        <button
          type="button"
          data-remote-actions
          className={ICON_BUTTON}
          title={f(M.remoteActions, { remoteName: group.name })}
          aria-label={f(M.remoteActions, { remoteName: group.name })}
          onClick={(event) => {
            const box = event.currentTarget.getBoundingClientRect();
            openRemoteMenu(box.right, box.bottom);
          }}
        >
          <MoreHorizontal aria-hidden className="h-3.5 w-3.5" />
        </button>
      </div>
      {rows.length === 0 && listing.complete ? <EmptyNote title={f(M.remoteNoBranches)} hint={f(M.remoteNoBranchesHint)} /> : null}
      <ReferenceRows
        items={rows}
        rowHeight={rowHeight}
        more={onlyFocused || (listing.complete && !listing.loading) || !enabled ? undefined : { label: loadingLabel, ask: listing.more }}
        render={(detail) => (
          <div key={detail.fullRef} className="ps-2">
            {branchRow(detail, nameWithinRemote(detail))}
          </div>
        )}
      />
    </div>
  );
}
