// The toolbar's branch list: local and remote branches, filtered and split around the checked-out
// branch; a click asks the checkout flow, which decides what checking out that reference means.
import { Check } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useIntl } from 'react-intl';
import { branchRelationBadge, branchRelationSummary, branchSectionLayout, partitionBranchesByFocus } from '../../refs';
import { useCheckoutFlowStore } from '../../refs';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import type { BranchDetail } from '../../session/refs/referenceRecords';
import { isRemoteHead, SCOPE_LOCAL, SCOPE_REMOTE } from '../../session/refs/branchPages';
import { useBranchListing } from '../../session/refs/branchListing';
import { useBranches } from '../../session/refs/referenceStores';
import { PageEndRow } from '../../shared/PageEndRow';
import { LtrData } from '../../shared/DataText';
import { WindowedRows } from '../../shared/WindowedRows';
import { useCommandPalette } from '../palette/paletteStore';

/** Branches whose full reference holds the filter text (any case); "…/HEAD" remote references never. */
export function filterBranches(details: readonly BranchDetail[], filter: string): BranchDetail[] {
  const needle = filter.trim().toLowerCase();
  return details.filter((detail) => !(detail.isRemote && detail.fullRef.endsWith('/HEAD')) && detail.fullRef.toLowerCase().includes(needle));
}

/** A row of the list: a section's label, one branch, or the end of a section still read in pages. */
export type BranchListRow = { kind: 'label'; label: string } | { kind: 'branch'; detail: BranchDetail } | { kind: 'more'; section: number };

/**
 * The list's rows in order: each non-empty section's label, then its branches, then (for a section
 * with pages left to read) the row that asks for them.
 */
export function branchListRows(sections: ReadonlyArray<{ label: string | undefined; items: readonly BranchDetail[]; more?: boolean }>): BranchListRow[] {
  const rows: BranchListRow[] = [];
  sections.forEach(({ label, items, more }, section) => {
    if (!label || (items.length === 0 && !more)) return;
    rows.push({ kind: 'label', label });
    for (const detail of items) rows.push({ kind: 'branch', detail });
    if (more) rows.push({ kind: 'more', section });
  });
  return rows;
}

const keepRemote = (detail: BranchDetail) => !isRemoteHead(detail);

const ROW_HEIGHT = 38;
const LABEL_HEIGHT = 22;
// Long lists draw only the rows in view: a repository can hold tens of thousands of branches.
const WINDOW_FROM = 200;

export function BranchCheckoutDropdown({ repoId, head, onDone }: { repoId: string; head: string | null; onDone(): void }) {
  const intl = useIntl();
  const t = (id: string, defaultMessage: string) => intl.formatMessage({ id, defaultMessage });
  // The stored set gives the focus split; the two sections read their own pages of the core's listing.
  const shown = useBranches((s) => s.repoId === repoId);
  const localDetails = useBranches((s) => s.localDetails);
  const remoteDetails = useBranches((s) => s.remoteDetails);
  const focusMode = useLayoutStore((s) => s.branchFocusMode);
  const checkoutBusy = useCheckoutFlowStore((s) => s.loading);
  const [filter, setFilter] = useState('');

  useEffect(() => {
    void useBranches.getState().load(repoId);
  }, [repoId]);

  // Escape closes the list unless something above it (a dialog, the palette) takes the key.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || useCommandPalette.getState().isOpen || document.querySelector('[data-modal-layer]')) return;
      event.preventDefault();
      onDone();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [onDone]);

  const localListing = useBranchListing(repoId, { scope: SCOPE_LOCAL, query: filter, enabled: shown });
  const remoteListing = useBranchListing(repoId, { scope: SCOPE_REMOTE, query: filter, keep: keepRemote, enabled: shown });
  const query = localListing.query;
  const focus = useMemo(
    () => partitionBranchesByFocus(filterBranches(shown ? localDetails : [], query), filterBranches(shown ? remoteDetails : [], query)),
    [shown, localDetails, remoteDetails, query],
  );
  const local = localListing.items;
  const remote = remoteListing.items;
  const otherLocal = useMemo(() => local.filter((detail) => !focus.focusedRefs.has(detail.fullRef)), [local, focus]);
  const otherRemote = useMemo(() => remote.filter((detail) => !focus.focusedRefs.has(detail.fullRef)), [remote, focus]);
  // Once either section holds rows, a section still being read says so in its own last row.
  const loading = !shown || (local.length === 0 && remote.length === 0 && (localListing.loading || remoteListing.loading));
  const localSections = branchSectionLayout(local, focus.focusedLocal, otherLocal, focusMode, {
    default: t('repoToolbar.branchDropdown.section.local', 'Local'),
    focus: t('repoToolbar.branchDropdown.section.focus', 'Focus'),
    secondary: t('repoToolbar.branchDropdown.section.otherBranches', 'Other branches'),
  });
  const remoteSections = branchSectionLayout(remote, focus.focusedRemote, otherRemote, focusMode, {
    default: t('repoToolbar.branchDropdown.section.remote', 'Remote'),
    focus: t('repoToolbar.branchDropdown.section.relatedRemotes', 'Related remotes'),
    secondary: t('repoToolbar.branchDropdown.section.otherRemotes', 'Other remotes'),
  });

  const row = (detail: BranchDetail) => {
    const active = detail.isActive || detail.fullRef === head;
    const badge = branchRelationBadge(detail);
    return (
      <button
        key={detail.fullRef}
        type="button"
        data-testid="branch-option"
        data-ref={detail.fullRef}
        disabled={checkoutBusy}
        className="flex w-full items-center gap-2 rounded px-2 py-1 text-start text-xs hover:bg-surface-hover disabled:opacity-50"
        onClick={() => {
          void useCheckoutFlowStore.getState().requestRefCheckout(detail.fullRef);
          onDone();
        }}
      >
        <span className="w-3">{active ? <Check size={12} className="text-success" /> : null}</span>
        <span className="min-w-0 flex-1">
          <LtrData className="block truncate font-medium">{detail.shortName}</LtrData>
          <span className="block truncate text-[10px] text-text-muted">{branchRelationSummary(detail)}</span>
        </span>
        {badge ? <LtrData className="rounded border border-border px-1 text-[9px]">{badge}</LtrData> : null}
      </button>
    );
  };
  // The section that holds a listing's pages ends with the row that reads the next one.
  const localMore = !localListing.complete;
  const remoteMore = !remoteListing.complete;
  const rows = useMemo(
    () =>
      branchListRows([
        { label: localSections.primaryLabel, items: localSections.primary, more: localMore && localSections.primary === local },
        { label: localSections.secondaryLabel, items: localSections.secondary, more: localMore && localSections.secondary === otherLocal },
        { label: remoteSections.primaryLabel, items: remoteSections.primary, more: remoteMore && remoteSections.primary === remote },
        { label: remoteSections.secondaryLabel, items: remoteSections.secondary, more: remoteMore && remoteSections.secondary === otherRemote },
      ]),
    [localSections, remoteSections, local, remote, otherLocal, otherRemote, localMore, remoteMore],
  );
  const drawRow = (index: number) => {
    const item = rows[index];
    if (item.kind === 'branch') return row(item.detail);
    if (item.kind === 'more')
      return (
        <PageEndRow
          label={t('common.loadingEllipsis', 'Loading...')}
          ask={item.section < 2 ? localListing.more : remoteListing.more}
          rows={item.section < 2 ? local.length : remote.length}
          height={ROW_HEIGHT}
        />
      );
    return <p className="px-2 pt-2 text-[10px] font-semibold uppercase text-text-muted">{item.label}</p>;
  };

  return (
    <div
      role="dialog"
      aria-label={t('repoToolbar.branchDropdown.ariaLabel', 'Checkout branch')}
      className="absolute start-3 top-full z-30 mt-1 flex max-h-[400px] w-64 flex-col rounded-lg border border-border bg-surface shadow-lg"
    >
      <input
        autoFocus
        className="m-2 rounded border border-border bg-surface px-2 py-1 text-xs"
        placeholder={t('repoToolbar.branchDropdown.filterPlaceholder', 'Filter branches...')}
        value={filter}
        onChange={(event) => setFilter(event.target.value)}
      />
      {loading ? <p className="px-3 py-2 text-xs text-text-muted">{t('common.loadingEllipsis', 'Loading...')}</p> : null}
      {!loading && local.length === 0 && remote.length === 0 && localListing.complete && remoteListing.complete ? (
        <p className="px-3 py-2 text-xs text-text-muted">{t('repoToolbar.branchDropdown.empty', 'No branches found')}</p>
      ) : null}
      <WindowedRows
        count={rows.length}
        heightOf={(index) => (rows[index].kind === 'label' ? LABEL_HEIGHT : ROW_HEIGHT)}
        keyOf={(index) => {
          const item = rows[index];
          return item.kind === 'label' ? `label:${item.label}` : item.kind === 'more' ? `more:${item.section}` : item.detail.fullRef;
        }}
        render={drawRow}
        windowFrom={WINDOW_FROM}
        measured={() => true}
        inFlow="rows"
        ownScroller={{ className: 'min-h-0 flex-1 overflow-auto pb-2', minHeight: 0 }}
      />
    </div>
  );
}
