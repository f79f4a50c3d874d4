// The simple resolver with no file selected: what to do next, and the three steps of a resolution.
import type { ConflictResolver } from './useConflictResolver';
import { EMPTY_STEPS, emptyTexts } from './mergeFlowModel';

export function MergeFlowEmpty({ t, someConflicts }: { t: ConflictResolver['t']; someConflicts: boolean }) {
  const texts = emptyTexts(someConflicts);
  return (
    <div data-testid="merge-flow" className="flex flex-1 flex-col items-center justify-center gap-4 p-6 text-center text-sm text-text">
      <p className="text-lg font-semibold">{t(...texts.title)}</p>
      <p className="font-medium">{t(...texts.subtitle)}</p>
      <p className="max-w-xl text-text-muted">{t(...texts.body)}</p>
      <div className="grid max-w-2xl grid-cols-3 gap-2 text-xs">
        {EMPTY_STEPS.map(([title, body]) => (
          <div key={title[0]} className="rounded border border-border p-2 text-start">
            <p className="font-semibold">{t(...title)}</p>
            <p className="text-text-muted">{t(...body)}</p>
          </div>
        ))}
      </div>
    </div>
  );
}
