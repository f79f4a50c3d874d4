// File icons: one small drawing per file-type group, in the entry's colour; the generic document
// in the text colour; a submodule in the accent colour.
import type { ReactNode } from 'react';
import { fileIconEntry, type FileIconGroup } from './fileIconTable';

const mark = (letters: string) => (
  <text
    x="12"
    y="16.5"
    textAnchor="middle"
    fontSize={letters.length > 2 ? 7 : 8.5}
    fontWeight={700}
    fill="currentColor"
    stroke="none"
    fontFamily="ui-sans-serif, system-ui, sans-serif"
  >
    {letters}
  </text>
);

// A page with a folded corner; most groups put a short mark on it.
const PAGE = <path d="M6 2.5h8l4.5 4.5v14.5H6z M14 2.5V7h4.5" />;
const BOX = <rect x="3" y="4" width="18" height="16" rx="3" />;

const GLYPHS: Record<FileIconGroup, ReactNode> = {
  rust: (
    <>
      <circle cx="12" cy="12" r="8.5" />
      <path d="M12 2v2M12 20v2M2 12h2M20 12h2M5 5l1.4 1.4M17.6 17.6 19 19M5 19l1.4-1.4M17.6 6.4 19 5" />
      {mark('R')}
    </>
  ),
  typescript: (
    <>
      {BOX}
      {mark('TS')}
    </>
  ),
  jsx: (
    <>
      <ellipse cx="12" cy="12" rx="9.5" ry="3.8" />
      <ellipse cx="12" cy="12" rx="9.5" ry="3.8" transform="rotate(60 12 12)" />
      <ellipse cx="12" cy="12" rx="9.5" ry="3.8" transform="rotate(120 12 12)" />
      <circle cx="12" cy="12" r="1.2" fill="currentColor" />
    </>
  ),
  javascript: (
    <>
      {BOX}
      {mark('JS')}
    </>
  ),
  python: (
    <>
      <path d="M12 3c-3 0-4.5 1-4.5 3v2.5H13V10H6c-2 0-3 1.5-3 4s1 4 3 4h1.5v-2.5c0-1.5 1-2.5 2.5-2.5h4.5c1.5 0 2.5-1 2.5-2.5V6c0-2-1.5-3-4.5-3z" />
      <path d="M12 21c3 0 4.5-1 4.5-3v-2.5H11V14h7c2 0 3-1.5 3-4" />
      <circle cx="10" cy="5.5" r=".6" fill="currentColor" />
    </>
  ),
  html: (
    <>
      <path d="M4 3h16l-1.5 16L12 21l-6.5-2z" />
      <path d="M15.5 7.5h-7l.4 4h6.2l-.5 4-2.6.8-2.6-.8-.2-1.8" />
    </>
  ),
  stylesheet: (
    <>
      <path d="M4 3h16l-1.5 16L12 21l-6.5-2z" />
      <path d="M8.5 7.5h7l-.5 4h-6M14.8 11.5l-.4 4-2.4.8-2.4-.8" />
    </>
  ),
  json: (
    <>
      <path d="M8.5 4C6 4 6.5 6 6.5 8S5.5 11 4 12c1.5 1 2.5 2 2.5 4s-.5 4 2 4" />
      <path d="M15.5 4c2.5 0 2 2 2 4s1 3 2.5 4c-1.5 1-2.5 2-2.5 4s.5 4-2 4" />
    </>
  ),
  markdown: (
    <>
      <rect x="2.5" y="5.5" width="19" height="13" rx="2" />
      <path d="M6 15V9l2.5 3L11 9v6M16 9v6M13.8 12.8 16 15l2.2-2.2" />
    </>
  ),
  cpp: (
    <>
      <path d="M12 2.5l8.5 4.8v9.4L12 21.5l-8.5-4.8V7.3z" />
      {mark('++')}
    </>
  ),
  c: (
    <>
      <path d="M12 2.5l8.5 4.8v9.4L12 21.5l-8.5-4.8V7.3z" />
      <path d="M15 9.5a3.5 3.5 0 1 0 0 5" />
    </>
  ),
  csharp: (
    <>
      <path d="M12 2.5l8.5 4.8v9.4L12 21.5l-8.5-4.8V7.3z" />
      {mark('C#')}
    </>
  ),
  go: (
    <>
      <path d="M2 10h5M3 13h4" />
      <path d="M17 9h-4.5a3 3 0 0 0 0 6H17v-3h-3" />
      <circle cx="19.5" cy="12" r="2.5" />
    </>
  ),
  code: (
    <>
      {PAGE}
      <path d="M10 12l-2 2 2 2M14 12l2 2-2 2" />
    </>
  ),
  kotlin: (
    <>
      <path d="M4 4h16L12 12l8 8H4z" />
    </>
  ),
  ruby: (
    <>
      <path d="M7 4h10l4 5-9 11L3 9z" />
      <path d="M3 9h18M9 4l3 5 3-5M12 20 9 9M12 20l3-11" />
    </>
  ),
  php: (
    <>
      <ellipse cx="12" cy="12" rx="10" ry="6.5" />
      {mark('php')}
    </>
  ),
  shell: (
    <>
      <rect x="2.5" y="4" width="19" height="16" rx="2" />
      <path d="M6 9l3 3-3 3M11 15h6" />
    </>
  ),
  lua: (
    <>
      <circle cx="11" cy="13" r="7.5" />
      <circle cx="13.5" cy="10.5" r="2" fill="currentColor" />
      <circle cx="20" cy="4" r="1.8" />
    </>
  ),
  swift: (
    <>
      <path d="M20 15c1.5-4-1-9-7.5-12.5 2.5 3 3.5 6 2.5 8.5C11 8.5 7 6 4 3.5c2 3 5 6 7.5 8.5-3 1.5-6.5 1-9 0 3 3.5 8 5 11 3.5 2-.8 3.5-.5 5 1 0-.7-.3-1.2-.5-1.5z" />
    </>
  ),
  dart: (
    <>
      <path d="M7 3l10 1 4 4 1 10-5 3H9l-6-6V9z" />
      <path d="M7 3l10 10v8M3 9l10 10h8" />
    </>
  ),
  r: (
    <>
      <ellipse cx="12" cy="11" rx="10" ry="6.5" />
      {mark('R')}
    </>
  ),
  julia: (
    <>
      <circle cx="12" cy="7" r="3.2" />
      <circle cx="7" cy="16" r="3.2" />
      <circle cx="17" cy="16" r="3.2" />
    </>
  ),
  yaml: (
    <>
      {PAGE}
      <path d="M9 11l1.5 2.5L12 11M10.5 13.5V16M13 16v-5l1.3 2 1.2-2v5" />
    </>
  ),
  toml: (
    <>
      {PAGE}
      <path d="M8.5 11h7M12 11v6" />
    </>
  ),
  xml: (
    <>
      {PAGE}
      <path d="M10 12l-2 2.5 2 2.5M14 12l2 2.5-2 2.5M12.8 11.5l-1.6 6" />
    </>
  ),
  text: (
    <>
      {PAGE}
      <path d="M9 11h6M9 14h6M9 17h4" />
    </>
  ),
  sql: (
    <>
      <ellipse cx="12" cy="5.5" rx="7.5" ry="2.8" />
      <path d="M4.5 5.5v13c0 1.5 3.4 2.8 7.5 2.8s7.5-1.3 7.5-2.8v-13M4.5 12c0 1.5 3.4 2.8 7.5 2.8s7.5-1.3 7.5-2.8" />
    </>
  ),
  graphql: (
    <>
      <path d="M12 2.5l8.2 4.8v9.4L12 21.5l-8.2-4.8V7.3z" />
      <path d="M12 2.5l8.2 14.2H3.8z" />
    </>
  ),
  lock: (
    <>
      <rect x="5" y="10.5" width="14" height="10" rx="2" />
      <path d="M8 10.5V7.5a4 4 0 0 1 8 0v3M12 14.5v2.5" />
    </>
  ),
  git: (
    <>
      <circle cx="7" cy="6" r="2" />
      <circle cx="7" cy="18" r="2" />
      <circle cx="17" cy="9" r="2" />
      <path d="M7 8v8M17 11c0 3-4 3-8.6 5.6" />
    </>
  ),
  docker: (
    <>
      <path d="M2.5 12.5h17c1 0 2-.8 2.2-2 .7 0 1.3.2 1.8.6-1 2.6-3 6.4-10 6.4-5.5 0-9.5-2-11-5z" />
      <path d="M5 12.5v-2.5h2.5v2.5M8 12.5v-2.5h2.5v2.5M11 12.5v-2.5h2.5v2.5M8 10V7.5h2.5V10M11 10V7.5h2.5V10M11 7.5V5h2.5v2.5" />
    </>
  ),
  npm: (
    <>
      <rect x="2.5" y="7" width="19" height="8" />
      <path d="M5 13V9.5h3V13M11 15V9.5h3V12h-3M16 13V9.5h3.5V13M17.8 9.5V13" />
    </>
  ),
  vite: (
    <>
      <path d="M2.5 4.5 12 21l9.5-16.5L12 6.5z" />
      <path d="M13 2.5 9 3.5l.6 8.5 2.4-1-.4 4.5 3.5-6-2.4.5z" fill="currentColor" />
    </>
  ),
  pdf: (
    <>
      {PAGE}
      {mark('pdf')}
    </>
  ),
  archive: (
    <>
      {PAGE}
      <path d="M11 2.5v2h2v2h-2v2h2v2h-2v2" />
      <rect x="10" y="13" width="4" height="4" rx="1" />
    </>
  ),
  media: (
    <>
      <rect x="3" y="4" width="18" height="16" rx="2" />
      <circle cx="8.5" cy="9.5" r="1.8" />
      <path d="M3 17l5-5 4 4 3-3 6 6" />
    </>
  ),
  binary: (
    <>
      {PAGE}
      <path d="M9 11v5M14 11h1.5v5M14 16h3" />
      <rect x="10.7" y="11" width="2.1" height="5" rx="1" />
    </>
  ),
};

const GENERIC = <>{PAGE}</>;
const SUBMODULE = (
  <>
    <path d="M3 6.5a2 2 0 0 1 2-2h4l2 2.5h8a2 2 0 0 1 2 2v8.5a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z" />
    <rect x="9" y="10.5" width="6" height="5.5" rx="1" />
    <path d="M12 10.5v5.5M9 13.2h6" />
  </>
);

export function FileIcon({ name, className = 'h-4 w-4', isSubmodule = false }: { name: string; className?: string; isSubmodule?: boolean }) {
  const entry = isSubmodule ? undefined : fileIconEntry(name);
  const drawing = isSubmodule ? SUBMODULE : entry ? GLYPHS[entry.group] : GENERIC;
  const colourClass = isSubmodule ? 'text-accent' : entry ? '' : 'text-current';
  return (
    <svg
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.6}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      data-icon={isSubmodule ? 'submodule' : (entry?.group ?? 'generic')}
      className={`shrink-0 ${className}${colourClass ? ` ${colourClass}` : ''}`}
      style={entry ? { color: entry.colour } : undefined}
    >
      {drawing}
    </svg>
  );
}
