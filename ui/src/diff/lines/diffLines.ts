// The application's diff hunks turned into display lines with word-level emphasis, and back into
// unified patch text. Pure functions: file text is data and is never interpreted.

export type LineKind = 'header' | 'context' | 'added' | 'removed';
export type Emphasis = 'added' | 'removed';

export interface DiffToken {
  text: string;
  emphasis?: Emphasis;
}

export interface DisplayLine {
  kind: LineKind;
  text: string;
  oldLine?: number;
  newLine?: number;
  tokens: DiffToken[];
  leftContent?: string;
  leftTokens?: DiffToken[];
}

export interface TextOperation {
  /** 1 context, 2 added, 3 removed. */
  kind?: number;
  value?: string;
}

export interface TextHunk {
  old_start?: number;
  old_lines?: number;
  new_start?: number;
  new_lines?: number;
  ops?: TextOperation[];
}

export interface SemanticToken {
  content?: string;
  is_highlighted?: boolean;
  token_type?: string;
}

export interface SemanticLine {
  /** 1 added, 2 removed, 3 changed, anything else context. */
  change_type?: number;
  content?: string;
  old_content?: string;
  old_line_no?: number;
  new_line_no?: number;
  tokens?: SemanticToken[];
  old_tokens?: SemanticToken[];
}

export interface SemanticHunk {
  header?: string;
  lines?: SemanticLine[];
}

const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** Expands a run-length value ("RLE:3|ab;1|c" gives "ababab" + "c"); other values pass unchanged. */
export function expandRunLength(value: string): string {
  if (!/^rle:/i.test(value)) return value;
  let expanded = '';
  for (const part of value.slice(4).split(';')) {
    if (!part) continue;
    const bar = part.indexOf('|');
    const countText = bar >= 0 ? part.slice(0, bar) : part;
    const text = (bar >= 0 ? part.slice(bar + 1) : '').replace(/\\n/g, '\n').replace(/\\r/g, '\r');
    const count = Number(countText);
    expanded += text.repeat(Number.isInteger(count) && count > 0 ? count : 1);
  }
  return expanded || value;
}

export function operationLines(value: string | undefined): string[] {
  if (!value) return [''];
  const text = expandRunLength(value).replace(/\r\n/g, '\n');
  return text.includes('\0') ? text.split('\0') : text.split('\n');
}

export const hunkHeader = (hunk: TextHunk) => `@@ -${num(hunk.old_start)},${num(hunk.old_lines)} +${num(hunk.new_start)},${num(hunk.new_lines)} @@`;

/** The changed middle of two lines emphasised, their common prefix and suffix plain. */
export function emphasisePair(removed: string, added: string): [DiffToken[], DiffToken[]] {
  if (removed === added) return [[{ text: removed }], [{ text: added }]];
  let prefix = 0;
  while (prefix < removed.length && prefix < added.length && removed[prefix] === added[prefix]) prefix++;
  let suffix = 0;
  while (suffix < removed.length - prefix && suffix < added.length - prefix && removed[removed.length - 1 - suffix] === added[added.length - 1 - suffix]) {
    suffix++;
  }
  const side = (text: string, emphasis: Emphasis): DiffToken[] => {
    const tokens: DiffToken[] = [];
    if (prefix > 0) tokens.push({ text: text.slice(0, prefix) });
    const middle = text.slice(prefix, text.length - suffix);
    if (middle) tokens.push({ text: middle, emphasis });
    if (suffix > 0) tokens.push({ text: text.slice(text.length - suffix) });
    return tokens;
  };
  return [side(removed, 'removed'), side(added, 'added')];
}

export function textHunksToLines(hunks: TextHunk[] | null | undefined): DisplayLine[] {
  const lines: DisplayLine[] = [];
  for (const hunk of hunks ?? []) {
    lines.push({ kind: 'header', text: hunkHeader(hunk), tokens: [{ text: hunkHeader(hunk) }] });
    let oldLine = num(hunk.old_start);
    let newLine = num(hunk.new_start);
    const queued: DisplayLine[] = [];
    const flush = () => {
      for (const line of queued.splice(0)) lines.push(line);
    };
    for (const operation of hunk.ops ?? []) {
      for (const text of operationLines(operation.value)) {
        if (operation.kind === 3) {
          queued.push({ kind: 'removed', text, oldLine: oldLine++, tokens: [{ text }] });
        } else if (operation.kind === 2) {
          const added: DisplayLine = { kind: 'added', text, newLine: newLine++, tokens: [{ text }] };
          const removed = queued.shift();
          if (removed) {
            [removed.tokens, added.tokens] = emphasisePair(removed.text, text);
            lines.push(removed);
          }
          lines.push(added);
        } else {
          flush();
          lines.push({ kind: 'context', text, oldLine: oldLine++, newLine: newLine++, tokens: [{ text }] });
        }
      }
    }
    flush();
  }
  return lines;
}

const semanticTokens = (tokens: SemanticToken[] | undefined, emphasis: Emphasis): DiffToken[] =>
  (tokens ?? []).map((token) => (token.is_highlighted ? { text: token.content ?? '', emphasis } : { text: token.content ?? '' }));

export function semanticHunksToLines(hunks: SemanticHunk[] | null | undefined): DisplayLine[] {
  const lines: DisplayLine[] = [];
  for (const hunk of hunks ?? []) {
    const header = hunk.header ?? '';
    lines.push({ kind: 'header', text: header, tokens: [{ text: header }] });
    for (const line of hunk.lines ?? []) {
      const kind: LineKind = line.change_type === 1 ? 'added' : line.change_type === 2 ? 'removed' : 'context';
      const display: DisplayLine = {
        kind,
        text: line.content ?? '',
        tokens: semanticTokens(line.tokens, kind === 'added' || line.change_type === 3 ? 'added' : 'removed'),
      };
      if (num(line.old_line_no) > 0) display.oldLine = num(line.old_line_no);
      if (num(line.new_line_no) > 0) display.newLine = num(line.new_line_no);
      if (line.old_tokens) display.leftTokens = semanticTokens(line.old_tokens, 'removed');
      if (line.old_content !== undefined) display.leftContent = line.old_content;
      lines.push(display);
    }
  }
  return lines;
}

export function textHunksToPatch(diff: { hunks?: TextHunk[] } | null | undefined): string {
  const out: string[] = [];
  for (const hunk of diff?.hunks ?? []) {
    out.push(hunkHeader(hunk));
    for (const operation of hunk.ops ?? []) {
      const sign = operation.kind === 2 ? '+' : operation.kind === 3 ? '-' : ' ';
      for (const line of operationLines(operation.value)) out.push(`${sign}${line}`);
    }
  }
  return out.length ? `${out.join('\n')}\n` : '';
}

export function semanticHunksToPatch(hunks: SemanticHunk[] | null | undefined): string {
  const out: string[] = [];
  for (const hunk of hunks ?? []) {
    out.push(hunk.header ?? '');
    for (const line of hunk.lines ?? []) {
      const content = line.content ?? '';
      if (line.change_type === 1) out.push(`+${content}`);
      else if (line.change_type === 2) out.push(`-${content}`);
      else if (line.change_type === 3) {
        if (line.old_content !== undefined) out.push(`-${line.old_content}`);
        out.push(`+${content}`);
      } else out.push(` ${content}`);
    }
  }
  return out.length ? `${out.join('\n')}\n` : '';
}
