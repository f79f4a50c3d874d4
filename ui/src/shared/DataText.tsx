// The one way screens show data inside translated text. In a right-to-left page, left-to-right
// data would have its punctuation and numbers moved ("foo(a, b);" shown as ";foo(a, b)"), and a
// control character in a name could reverse the text after it. Code, paths, ids, refs and counts
// are isolated left to right; text people wrote keeps its own direction, isolated from ours.
import type { HTMLAttributes, ReactNode } from 'react';

type SpanProps = Omit<HTMLAttributes<HTMLSpanElement>, 'dir' | 'children'> & { children: ReactNode };

/** Code, diff lines, paths, ids, refs and counts. */
export function LtrData({ style, ...props }: SpanProps) {
  return <span dir="ltr" style={{ unicodeBidi: 'isolate', ...style }} {...props} />;
}

/** Text people wrote: commit and stash messages, annotations. */
export function WrittenText(props: Omit<HTMLAttributes<HTMLElement>, 'children'> & { children: ReactNode }) {
  return <bdi {...props} />;
}

/** A translated text whose `code spans` (options, commands) stay left to right inside it. */
export function TextWithCode({ text }: { text: string }) {
  return <>{text.split(/(`[^`\n]*`)/).map((part, index) => (index % 2 === 1 ? <LtrData key={index}>{part}</LtrData> : part))}</>;
}
