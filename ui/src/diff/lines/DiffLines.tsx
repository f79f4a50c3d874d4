// The line grid of a diff, split (old | new) or unified. Line text is rendered as text only.
import { memo } from 'react';
import { useIntl } from 'react-intl';
import type { DiffToken, DisplayLine } from './diffLines';

const TINT: Record<string, string> = {
  added: 'bg-[color-mix(in_srgb,var(--color-success)_14%,transparent)]',
  removed: 'bg-[color-mix(in_srgb,var(--color-danger)_14%,transparent)]',
};
const STRONG: Record<string, string> = {
  added: 'bg-[color-mix(in_srgb,var(--color-success)_35%,transparent)]',
  removed: 'bg-[color-mix(in_srgb,var(--color-danger)_35%,transparent)]',
};
const STRIPED = 'bg-[repeating-linear-gradient(135deg,transparent_0_6px,var(--color-border)_6px_7px)]';

function Tokens({ tokens }: { tokens: DiffToken[] }) {
  return (
    <>
      {tokens.map((token, index) => (
        <span key={index} className={token.emphasis ? STRONG[token.emphasis] : undefined} data-emphasis={token.emphasis}>
          {token.text}
        </span>
      ))}
    </>
  );
}

const numberCell = 'select-none px-2 text-right opacity-60 tabular-nums';
const textCell = 'whitespace-pre px-2';

/** The cells of one line: old number, old text, new number, new text (split) or both numbers and the text (unified). */
function LineCells({ line, mode }: { line: DisplayLine; mode: 'split' | 'unified' }) {
  if (mode === 'unified') {
    const border =
      line.kind === 'added' ? 'border-l-2 border-[var(--color-success)]' : line.kind === 'removed' ? 'border-l-2 border-[var(--color-danger)]' : '';
    const tint = TINT[line.kind] ?? '';
    return (
      <>
        <span className={`${numberCell} ${tint} ${border}`}>{line.oldLine ?? ''}</span>
        <span className={`${numberCell} ${tint}`}>{line.newLine ?? ''}</span>
        <span className={`${textCell} ${tint}`}>
          <Tokens tokens={line.tokens} />
        </span>
      </>
    );
  }
  const showsLeft = line.kind === 'removed' || line.kind === 'context' || line.leftContent !== undefined;
  const showsRight = line.kind === 'added' || line.kind === 'context';
  const leftTokens = line.leftTokens ?? (line.leftContent !== undefined ? [{ text: line.leftContent }] : line.tokens);
  const leftTint = line.kind === 'removed' || line.leftContent !== undefined ? TINT.removed : '';
  const rightTint = line.kind === 'added' || (line.kind === 'context' && line.leftContent !== undefined) ? TINT.added : '';
  return (
    <>
      <span className={`${numberCell} ${showsLeft ? leftTint : STRIPED}`}>{showsLeft ? (line.oldLine ?? '') : ''}</span>
      <span className={`${textCell} ${showsLeft ? leftTint : STRIPED}`}>{showsLeft ? <Tokens tokens={leftTokens} /> : null}</span>
      <span className={`${numberCell} ${showsRight ? rightTint : STRIPED}`}>{showsRight ? (line.newLine ?? '') : ''}</span>
      <span className={`${textCell} ${showsRight ? rightTint : STRIPED}`}>{showsRight ? <Tokens tokens={line.tokens} /> : null}</span>
    </>
  );
}

export function DiffLines({ lines, mode = 'split' }: { lines: DisplayLine[]; mode?: 'split' | 'unified' }) {
  const intl = useIntl();
  if (lines.length === 0) {
    return <div className="p-4 text-sm opacity-70">{intl.formatMessage({ id: 'diffViewer.noContent', defaultMessage: 'No content to display.' })}</div>;
  }
  const columns = mode === 'split' ? 'grid-cols-[auto_1fr_auto_1fr]' : 'grid-cols-[auto_auto_1fr]';
  return (
    <div className={`grid ${columns} font-mono text-xs`} data-diff-mode={mode}>
      {lines.map((line, index) =>
        line.kind === 'header' ? (
          <div key={index} className="sticky top-0 col-span-full bg-[var(--color-surface)] px-2 opacity-80">
            {line.text}
          </div>
        ) : (
          <div key={index} className="contents" data-kind={line.kind}>
            <LineCells line={line} mode={mode} />
          </div>
        ),
      )}
    </div>
  );
}

// ---- One line per row, for long diffs drawn a window at a time ----

export const LINE_ROW_HEIGHT = 18;

export interface LineColumns {
  template: string;
  /** The narrowest the rows may be so that the longest line is not cut. */
  minWidth: string;
}

/** Columns shared by every row of a diff, sized for its widest number and its longest line. */
export function lineColumns(lines: readonly DisplayLine[], mode: 'split' | 'unified'): LineColumns {
  let widest = 1;
  let longest = 1;
  for (const line of lines) {
    widest = Math.max(widest, String(line.oldLine ?? '').length, String(line.newLine ?? '').length);
    longest = Math.max(longest, displayWidth(line.kind === 'header' ? '' : line.text), line.leftContent === undefined ? 0 : displayWidth(line.leftContent));
  }
  const number = `calc(${widest}ch + 1rem)`;
  const text = `calc(${longest}ch + 1rem)`;
  return mode === 'split'
    ? { template: `${number} minmax(0,1fr) ${number} minmax(0,1fr)`, minWidth: `calc(2 * (${widest}ch + 1rem) + 2 * (${longest}ch + 1rem))` }
    : { template: `${number} ${number} minmax(0,1fr)`, minWidth: `calc(2 * (${widest}ch + 1rem) + ${text})` };
}

/** Columns a line takes in a monospaced font: tabs stop at four, wide scripts take two. */
function displayWidth(text: string): number {
  let width = 0;
  for (const char of text) {
    if (char === '\t') width += 4 - (width % 4);
    else width += (char.codePointAt(0) ?? 0) >= 0x1100 ? 2 : 1;
  }
  return width;
}

/** One diff line as a row of its own, on the shared columns. */
export const DiffLineRow = memo(function DiffLineRow({
  line,
  mode,
  columns,
  className = '',
}: {
  line: DisplayLine;
  mode: 'split' | 'unified';
  columns: LineColumns;
  className?: string;
}) {
  if (line.kind === 'header') {
    return (
      <div
        className={`truncate bg-[var(--color-surface)] px-2 font-mono text-xs opacity-80 ${className}`}
        style={{ height: LINE_ROW_HEIGHT, lineHeight: `${LINE_ROW_HEIGHT}px` }}
      >
        {line.text}
      </div>
    );
  }
  return (
    <div
      className={`grid overflow-hidden font-mono text-xs [&>span]:overflow-hidden ${className}`}
      style={{ gridTemplateColumns: columns.template, height: LINE_ROW_HEIGHT, lineHeight: `${LINE_ROW_HEIGHT}px` }}
      data-kind={line.kind}
      data-diff-mode={mode}
    >
      <LineCells line={line} mode={mode} />
    </div>
  );
});
