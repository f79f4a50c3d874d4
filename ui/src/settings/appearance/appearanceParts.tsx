// The Appearance section's building blocks: a card of choices, a row of choices from a table, and the
// small previews drawn inside theme and graph-style choices.
import type { ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { ChoiceCard, SettingsCard } from '../../shared/SettingsParts';
import type { Choice } from './appearanceTexts';

export function ThemePreview({ colors: [background, text, border, accent] }: { colors: [string, string, string, string] }) {
  return (
    <span className="flex h-14 flex-col gap-1 rounded-md border p-2" style={{ background, borderColor: border }} aria-hidden>
      <span className="h-1.5 w-3/4 rounded" style={{ background: text, opacity: 0.2 }} />
      <span className="h-1.5 w-1/2 rounded" style={{ background: text, opacity: 0.1 }} />
      <span className="mt-auto h-1.5 w-1/3 rounded" style={{ background: accent, opacity: 0.25 }} />
    </span>
  );
}

export function GraphSketch({ accented }: { accented: boolean }) {
  return (
    <svg viewBox="0 0 60 20" className={`h-5 w-16 ${accented ? 'text-accent' : 'text-text-muted'}`} aria-hidden>
      <polyline points="0,16 15,6 30,12 45,4 60,10" fill="none" stroke="currentColor" strokeWidth={accented ? 2.5 : 1.2} />
    </svg>
  );
}

export function Block({
  icon,
  title,
  description,
  children,
  note,
  columns = 2,
}: {
  icon: ReactNode;
  title: string;
  description: string;
  children: ReactNode;
  note?: string;
  columns?: 2 | 3 | 5;
}) {
  const grid = columns === 5 ? 'sm:grid-cols-5' : columns === 3 ? 'sm:grid-cols-3' : 'sm:grid-cols-2';
  return (
    <SettingsCard icon={icon} title={title} description={description}>
      <div className={`grid grid-cols-1 gap-2 ${grid}`}>{children}</div>
      {note ? (
        <p className="text-xs text-warning" data-testid="appearance-custom-note">
          {note}
        </p>
      ) : null}
    </SettingsCard>
  );
}

/** One choice card per table row; the row whose value is the current one is active. */
export function Choices<Value extends string>({
  choices,
  current,
  onSelect,
  preview,
}: {
  choices: ReadonlyArray<Choice<Value>>;
  current: string;
  onSelect(value: Value): void;
  preview?(value: Value): ReactNode;
}) {
  const intl = useIntl();
  return (
    <>
      {choices.map((choice) => (
        <ChoiceCard
          key={choice.value}
          testId={choice.testId}
          active={current === choice.value}
          onSelect={() => onSelect(choice.value)}
          title={intl.formatMessage(choice.title)}
          description={intl.formatMessage(choice.description)}
        >
          {preview?.(choice.value)}
        </ChoiceCard>
      ))}
    </>
  );
}
