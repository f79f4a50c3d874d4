// One palette row and the shared look of its groups.
import { Command } from 'cmdk';
import { useIntl } from 'react-intl';
import type { Descriptor } from './paletteModel';

export type PaletteText = (descriptor: Descriptor, values?: Record<string, string>) => string;

export function usePaletteText(): PaletteText {
  const intl = useIntl();
  return (descriptor, values) => intl.formatMessage(descriptor, values);
}

export function Item({ value, onSelect, title, hint, keywords = [] }: { value: string; onSelect(): void; title: string; hint?: string; keywords?: string[] }) {
  return (
    <Command.Item
      value={value}
      keywords={[title, hint ?? '', ...keywords]}
      onSelect={onSelect}
      className="flex cursor-pointer flex-col rounded-lg px-3 py-2 text-sm text-text data-[selected=true]:bg-accent/10 data-[selected=true]:text-accent"
    >
      <span className="truncate">{title}</span>
      {hint ? <span className="truncate text-xs text-text-muted">{hint}</span> : null}
    </Command.Item>
  );
}

export const GROUP =
  'px-1 py-1 text-text [&_[cmdk-group-heading]]:px-3 [&_[cmdk-group-heading]]:py-1.5 [&_[cmdk-group-heading]]:text-[11px] [&_[cmdk-group-heading]]:font-semibold [&_[cmdk-group-heading]]:uppercase [&_[cmdk-group-heading]]:tracking-wide [&_[cmdk-group-heading]]:text-text-muted';

/** Wraps an action so choosing it also closes the palette. */
export type PaletteRun = (action: () => void) => () => void;
