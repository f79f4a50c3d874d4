// Line drawings for the side panel entries: a 24 by 24 grid, stroked in the text colour.
import type { ReactNode } from 'react';

export const NAV_ICON_KINDS = ['broom', 'cloud', 'credentials', 'document', 'list', 'radar', 'hooks', 'scissors', 'shield', 'tree'] as const;
export type NavIconKind = (typeof NAV_ICON_KINDS)[number];

const DRAWINGS: Record<NavIconKind, ReactNode> = {
  broom: (
    <>
      <path d="M19 3l-7.5 7.5" />
      <path d="M10 9.5l4.5 4.5-2 2c-1.5 1.5-4 2.5-6.5 3.5L4 21l1.5-2c1-2.5 2-5 3.5-6.5z" />
      <path d="M7 17l2-2M9.5 18.5l1.5-1.5" />
    </>
  ),
  cloud: <path d="M7 18.5h10a4 4 0 0 0 .6-7.95A5.5 5.5 0 0 0 7.1 9.1 4.7 4.7 0 0 0 7 18.5z" />,
  credentials: (
    <>
      <circle cx="8" cy="12" r="3.5" />
      <path d="M11.5 12H21M18 12v3M15 12v2" />
    </>
  ),
  document: (
    <>
      <path d="M6 3h8l4 4v14H6z" />
      <path d="M14 3v4h4M9 12h6M9 16h6" />
    </>
  ),
  list: <path d="M9 6h11M9 12h11M9 18h11M4.5 6h.01M4.5 12h.01M4.5 18h.01" />,
  radar: (
    <>
      <circle cx="12" cy="12" r="8.5" />
      <circle cx="12" cy="12" r="4.5" />
      <path d="M12 12l6-6" />
    </>
  ),
  hooks: (
    <>
      <path d="M12 3v9a4 4 0 0 1-8 0v-1.5" />
      <path d="M2.5 12.5L4 10.5l1.5 2" />
      <circle cx="12" cy="3.8" r=".8" />
      <path d="M16 8h5M18.5 5.5v5" />
    </>
  ),
  scissors: (
    <>
      <circle cx="6" cy="6.5" r="2.5" />
      <circle cx="6" cy="17.5" r="2.5" />
      <path d="M8 8l12 10M8 16L20 6" />
    </>
  ),
  shield: (
    <>
      <path d="M12 3l7.5 3v5.5c0 4.5-3.2 8-7.5 9.5-4.3-1.5-7.5-5-7.5-9.5V6z" />
      <path d="M9 12l2 2 4-4" />
    </>
  ),
  tree: (
    <>
      <circle cx="6" cy="5" r="2" />
      <circle cx="6" cy="19" r="2" />
      <circle cx="18" cy="8" r="2" />
      <path d="M6 7v10M18 10c0 4-6 3-11.2 7.6" />
    </>
  ),
};

export function NavIconDrawing({ kind, className }: { kind: NavIconKind; className?: string }) {
  return (
    <svg
      viewBox="0 0 24 24"
      width={16}
      height={16}
      fill="none"
      stroke="currentColor"
      strokeWidth={1.8}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      data-icon={kind}
      className={className}
    >
      {DRAWINGS[kind]}
    </svg>
  );
}

/** The icon in a 28-pixel rounded square tinted with the accent colour. */
export function SidePanelNavIcon({ kind }: { kind: NavIconKind }) {
  return (
    <span className="inline-flex h-7 w-7 shrink-0 items-center justify-center rounded-md bg-accent/10 text-accent">
      <NavIconDrawing kind={kind} />
    </span>
  );
}
