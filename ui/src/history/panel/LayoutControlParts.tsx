// The layout popover's building blocks: a section heading, a two-way choice, and a sized slider.
import { useIntl } from 'react-intl';
import { LtrData } from '../../shared/DataText';
import { sliderBounds, type ChoiceOption } from './layoutControlsModel';

export const CHOICE = 'rounded-md border px-2 py-1.5 text-start';
export const chosen = (on: boolean) => (on ? 'border-accent bg-accent/10 text-accent' : 'border-border hover:bg-surface-hover');

export function LayoutHeading({ text }: { text: string }) {
  return <p className="mb-1 mt-3 font-semibold text-text-muted">{text}</p>;
}

export interface ChoicePairProps<T extends string> {
  value: T;
  options: ChoiceOption<T>[];
  onPick(id: T): void;
  testId: string;
}

export function ChoicePair<T extends string>({ value, options, onPick, testId }: ChoicePairProps<T>) {
  const t = useIntl().formatMessage;
  return (
    <div className="grid grid-cols-2 gap-1.5" data-testid={testId}>
      {options.map((option) => (
        <button
          key={option.id}
          type="button"
          aria-pressed={value === option.id}
          className={`${CHOICE} ${chosen(value === option.id)}`}
          onClick={() => onPick(option.id)}
        >
          <span className="block font-semibold">{t(option.label)}</span>
          <span className="block text-[11px] text-text-muted">{t(option.description)}</span>
        </button>
      ))}
    </div>
  );
}

export interface LayoutSliderProps {
  testId: string;
  label: string;
  value: number;
  min: number;
  max: number;
  onChange(value: number): void;
  disabled?: boolean;
}

export function LayoutSlider({ testId, label, value, min, max, onChange, disabled = false }: LayoutSliderProps) {
  const bounds = sliderBounds(value, min, max);
  return (
    <label className={`grid grid-cols-[6.5rem_1fr_3.5rem] items-center gap-2 ${disabled ? 'opacity-50' : ''}`}>
      <span className="truncate">{label}</span>
      <input
        type="range"
        data-testid={testId}
        min={min}
        max={bounds.max}
        value={bounds.position}
        disabled={disabled}
        onChange={(event) => onChange(Number(event.target.value))}
        className="min-w-0 accent-[var(--color-accent)]"
      />
      <LtrData className="text-end tabular-nums text-text-muted">{`${Math.round(value)} px`}</LtrData>
    </label>
  );
}
