// The global diff overlay: the active diff over the whole stage, closed by its button or by
// Escape when no dialog or menu above it took the key first.
import { lazy, Suspense, useEffect } from 'react';
import { useIntl } from 'react-intl';
import { X } from 'lucide-react';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { loadChunk } from '../../shared/loadChunk';
import { LtrData } from '../../shared/DataText';
import { useActiveDiff } from '../../session/diff/activeDiffStore';

const DiffPanel = lazy(() => loadChunk(() => import('./DiffPanel').then((module) => ({ default: module.DiffPanel }))));

export function DiffOverlay() {
  const intl = useIntl();
  const activeDiff = useActiveDiff((state) => state.activeDiff);
  const closeDiff = useActiveDiff((state) => state.closeDiff);
  const studioShowsDiffs = useLayoutStore((state) => state.activeMode === 'code' && state.commitPanelMode === 'studio');
  const shown = !!activeDiff && !studioShowsDiffs;

  useEffect(() => {
    if (!shown) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !event.defaultPrevented) closeDiff();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [shown, closeDiff]);

  if (!shown || !activeDiff) return null;
  return (
    <div className="absolute inset-0 z-30 flex flex-col bg-bg text-text" data-testid="diff-overlay">
      <div className="flex items-center gap-2 border-b border-border px-3 py-2">
        <span className="rounded bg-accent/15 px-1.5 text-[10px] font-semibold text-accent">
          {intl.formatMessage({ id: 'app.diff.badge', defaultMessage: 'DIFF' })}
        </span>
        <LtrData className="min-w-0 flex-1 truncate font-mono text-sm" title={activeDiff.path}>
          {activeDiff.path}
        </LtrData>
        <button
          type="button"
          className="rounded p-1 hover:bg-surface-hover"
          title={intl.formatMessage({ id: 'app.diff.closeTitle', defaultMessage: 'Close (Esc)' })}
          aria-label={intl.formatMessage({ id: 'app.diff.closeTitle', defaultMessage: 'Close (Esc)' })}
          onClick={closeDiff}
        >
          <X size={16} />
        </button>
      </div>
      <div className="min-h-0 flex-1 overflow-auto">
        <Suspense fallback={<p className="p-4 text-sm opacity-70">{intl.formatMessage({ id: 'app.loading.diff', defaultMessage: 'Loading diff...' })}</p>}>
          <DiffPanel path={activeDiff.path} oldSha={activeDiff.oldSha} newSha={activeDiff.newSha} />
        </Suspense>
      </div>
    </div>
  );
}
