// The placeholder names and plural selectors of a parsed message, to compare a translation with
// the English text it stands for.

interface ParsedElement {
  type: number;
  value?: unknown;
  options?: Record<string, { value: ParsedElement[] }>;
  children?: ParsedElement[];
}

// Element kinds of the parsed message tree.
const ARGUMENT_KINDS = new Set([1, 2, 3, 4, 5, 6]); // argument, number, date, time, select, plural
const PLURAL = 6;
const TAG = 8;

export interface MessageShape {
  placeholders: Set<string>;
  plurals: { name: string; selectors: string[] }[];
}

export function shapeOf(elements: readonly unknown[], into: MessageShape = { placeholders: new Set(), plurals: [] }): MessageShape {
  for (const element of elements as ParsedElement[]) {
    if (ARGUMENT_KINDS.has(element.type) && typeof element.value === 'string') into.placeholders.add(element.value);
    if (element.type === PLURAL && element.options) into.plurals.push({ name: String(element.value), selectors: Object.keys(element.options) });
    if (element.options) for (const option of Object.values(element.options)) shapeOf(option.value, into);
    if (element.type === TAG && element.children) shapeOf(element.children, into);
  }
  return into;
}
