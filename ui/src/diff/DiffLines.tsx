// The line grid of a diff, split (old | new) or unified. Line text is rendered as text only.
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
        <span key={index} className={token.emphasis ? STRONG[token.emphasis] : undefined}>
          {token.text}
        </span>
      ))}
    </>
  );
}

const numberCell = 'select-none px-2 text-right opacity-60 tabular-nums';
const textCell = 'whitespace-pre px-2';

export function DiffLines({ lines, mode = 'split' }: { lines: DisplayLine[]; mode?: 'split' | 'unified' }) {
  const intl = useIntl();
  if (lines.length === 0) {
    return <div className="p-4 text-sm opacity-70">{intl.formatMessage({ id: 'diffViewer.noContent', defaultMessage: 'No content to display.' })}</div>;
  }
  const columns = mode === 'split' ? 'grid-cols-[auto_1fr_auto_1fr]' : 'grid-cols-[auto_auto_1fr]';
  return (
    <div className={`grid ${columns} font-mono text-xs`} data-diff-mode={mode}>
      {lines.map((line, index) => {
        if (line.kind === 'header') {
          return (
            <div key={index} className="sticky top-0 col-span-full bg-[var(--color-surface)] px-2 opacity-80">
              {line.text}
            </div>
          );
        }
        if (mode === 'unified') {
          const border = line.kind === 'added' ? 'border-l-2 border-[var(--color-success)]' : line.kind === 'removed' ? 'border-l-2 border-[var(--color-danger)]' : '';
          const tint = TINT[line.kind] ?? '';
          return (
            <div key={index} className={`contents`} data-kind={line.kind}>
              <span className={`${numberCell} ${tint} ${border}`}>{line.oldLine ?? ''}</span>
              <span className={`${numberCell} ${tint}`}>{line.newLine ?? ''}</span>
              <span className={`${textCell} ${tint}`}>
                <Tokens tokens={line.tokens} />
              </span>
            </div>
          );
        }
        const showsLeft = line.kind === 'removed' || line.kind === 'context' || line.leftContent !== undefined;
        const showsRight = line.kind === 'added' || line.kind === 'context';
        const leftTokens = line.leftTokens ?? (line.leftContent !== undefined ? [{ text: line.leftContent }] : line.tokens);
        const leftTint = line.kind === 'removed' || line.leftContent !== undefined ? TINT.removed : '';
        const rightTint = line.kind === 'added' || (line.kind === 'context' && line.leftContent !== undefined) ? TINT.added : '';
        return (
          <div key={index} className="contents" data-kind={line.kind}>
            <span className={`${numberCell} ${showsLeft ? leftTint : STRIPED}`}>{showsLeft ? (line.oldLine ?? '') : ''}</span>
            <span className={`${textCell} ${showsLeft ? leftTint : STRIPED}`}>{showsLeft ? <Tokens tokens={leftTokens} /> : null}</span>
            <span className={`${numberCell} ${showsRight ? rightTint : STRIPED}`}>{showsRight ? (line.newLine ?? '') : ''}</span>
            <span className={`${textCell} ${showsRight ? rightTint : STRIPED}`}>{showsRight ? <Tokens tokens={line.tokens} /> : null}</span>
          </div>
        );
      })}
    </div>
  );
}
