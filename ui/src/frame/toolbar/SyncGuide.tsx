// The sync guide: a band in the toolbar's own flow that says what fetch, pull, push and stash do.
import { useLayoutStore } from '../../shared/layout/layoutStore';
import type { Translate } from './toolbarTitles';

export function SyncGuide({ t }: { t: Translate }) {
  const layout = useLayoutStore((s) => s.actions);
  return (
    // A band in the toolbar's own flow: it takes its room instead of floating over the panel below.
    <div data-testid="sync-guide" className="flex flex-wrap items-center gap-x-2 gap-y-1 border-t border-border px-3 py-1 text-xs">
      <p className="font-semibold">{t('repoToolbar.syncGuide.title', 'Sync guide')}</p>
      <p className="text-text-muted">{t('repoToolbar.syncGuide.heading', 'Fetch first, then decide how to bring remote work in.')}</p>
      <ul className="contents">
        {[
          t('repoToolbar.syncGuide.fetch', 'Fetch: download remote refs; nothing local changes.'),
          t('repoToolbar.syncGuide.pull', 'Pull: bring the upstream into the current branch.'),
          t('repoToolbar.syncGuide.push', 'Push: send local commits to the upstream.'),
          t('repoToolbar.syncGuide.stash', 'Stash: park uncommitted work before switching.'),
        ].map((chip) => (
          <li key={chip} className="rounded-full border border-border px-2 py-0.5">
            {chip}
          </li>
        ))}
      </ul>
      <button type="button" data-testid="sync-guide-hide" className="ms-auto text-text-muted hover:text-text" onClick={() => layout.setToolbarShowHelp(false)}>
        {t('repoToolbar.syncGuide.hide', 'Hide')}
      </button>
    </div>
  );
}
