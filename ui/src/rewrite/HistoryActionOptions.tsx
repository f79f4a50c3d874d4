// The choices a commit-menu action may offer beside its texts: a safety stash before a reset that
// would touch local changes, and the mainline parent of a merge commit being picked or reverted.
import { useIntl } from 'react-intl';
import type { HistoryEntry } from '../session/history/historyEntries';

export function SafetyStashOption({ checked, onChange }: { checked: boolean; onChange(checked: boolean): void }) {
  const t = useIntl().formatMessage;
  return (
    <label className="flex items-start gap-2 rounded-xl border border-border px-3 py-2 text-sm">
      <input type="checkbox" data-testid="safety-stash" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      <span>
        <span className="font-semibold">{t({ id: 'commitContext.safetyStash.title', defaultMessage: 'Create a safety stash before reset' })}</span>
        <span className="block text-text-muted">
          {t({
            id: 'commitContext.safetyStash.description',
            defaultMessage: 'Local changes, untracked files included, are stashed first so they can be restored.',
          })}
        </span>
      </span>
    </label>
  );
}

export interface MainlineChoiceProps {
  parents: readonly string[];
  entries: readonly HistoryEntry[];
  mainline: number;
  onChange(mainline: number): void;
}

export function MainlineChoice({ parents, entries, mainline, onChange }: MainlineChoiceProps) {
  const t = useIntl().formatMessage;
  const summaryOf = (id: string) => entries.find((entry) => entry.id === id)?.summary ?? '';
  return (
    <fieldset className="rounded-xl border border-border px-3 py-2 text-sm" data-testid="mainline-choice">
      <legend className="font-semibold">{t({ id: 'commitContext.mainline.title', defaultMessage: 'Mainline parent' })}</legend>
      <p className="text-text-muted">
        {t({
          id: 'commitContext.mainline.description',
          defaultMessage: 'A merge commit has several parents; choose the one its changes are measured against.',
        })}
      </p>
      {parents.map((parent, index) => (
        <label key={parent} className="flex items-center gap-2">
          <input type="radio" name="mainline" value={index + 1} checked={mainline === index + 1} onChange={() => onChange(index + 1)} />
          <span dir="auto">
            {t({ id: 'commitContext.mainline.option', defaultMessage: 'Parent {index}' }, { index: index + 1 })}{' '}
            <code className="font-mono">{parent.slice(0, 7)}</code> {summaryOf(parent)}
          </span>
        </label>
      ))}
    </fieldset>
  );
}
