// What the composer warns of before a commit: an incomplete git identity, and submodules with
// work of their own that is not committed yet.
import { LtrData } from '../shared/DataText';
import type { submodulesOf } from '../repo';
import { useComposerText } from './composerText';

export const SMALL_BUTTON = 'rounded border border-border px-2 py-0.5 text-xs hover:bg-surface-hover disabled:opacity-50';

export function IdentityNotice({ onReview }: { onReview(): void }) {
  const t = useComposerText();
  return (
    <div role="alert" className="rounded border border-warning/60 bg-warning/10 p-2 text-xs">
      <p className="font-semibold">
        {t('commitComposer.identity.needed', 'Git identity needed')} · {t('commitComposer.identity.commitBlocked', 'Commit blocked')}
      </p>
      <p className="text-text-muted">{t('commitComposer.identity.hint', 'Set user.name and user.email so commits say who made them.')}</p>
      <button type="button" className={`${SMALL_BUTTON} mt-1`} onClick={onReview}>
        {t('commitComposer.identity.review', 'Review identity')}
      </button>
    </div>
  );
}

export function DirtySubmodules({ dirty, onOpen }: { dirty: ReturnType<typeof submodulesOf>; onOpen(path: string): void }) {
  const t = useComposerText();
  return (
    <div data-testid="dirty-submodules" className="rounded border border-warning/60 bg-warning/10 p-2 text-xs">
      <p className="font-semibold">
        {dirty.length === 1
          ? t('commitComposer.submodules.dirtyOne', 'Dirty submodule detected')
          : t('commitComposer.submodules.dirtyMany', 'Dirty submodules detected')}{' '}
        <span className="rounded bg-warning/20 px-1">{t('commitComposer.submodules.reviewFirst', 'Review first')}</span>
      </p>
      <p className="text-text-muted">
        {dirty.length === 1
          ? t('commitComposer.submodules.pendingRepoOne', '1 pending repository')
          : t('commitComposer.submodules.pendingRepoMany', '{count} pending repositories', { count: dirty.length })}
        {' · '}
        {t('commitComposer.submodules.hint', 'Commit inside each submodule first, then stage its new pointer here.')}
      </p>
      <ul className="mt-1 space-y-1">
        {dirty.map((item) => (
          <li key={item.path} className="flex items-center gap-2">
            <LtrData className="font-semibold">{item.name}</LtrData>
            <LtrData className="flex-1 truncate text-text-muted">{item.path}</LtrData>
            <button type="button" className={SMALL_BUTTON} onClick={() => onOpen(item.path)}>
              {t('commitComposer.submodules.open', 'Open submodule')}
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
