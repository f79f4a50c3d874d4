// The frame around the active stage: the top bar, the activity bar, the side panel and the stage,
// with the palette, the agent proposal cards and the repository dialogs mounted once above them.
import { lazy, Suspense, useEffect, type ReactNode } from 'react';
import { ActivityBar } from '../ActivityBar';
import { allowsNativeContextMenu } from '../frameModel';
import { SidePanel } from '../SidePanel';
import { TopBar } from '../TopBar';
import { loadChunk } from '../../shared/loadChunk';
import { usePaletteShortcut } from '../palette/shortcut';
import { useWorkspaceTabs } from '../../repo';

const GlobalSurfaces = lazy(() => loadChunk(() => import('../GlobalSurfaces')));

export default function MainLayout({ children }: { children: ReactNode }) {
  useWorkspaceTabs();
  usePaletteShortcut();
  useEffect(() => {
    const onContextMenu = (event: MouseEvent) => {
      // Views that draw their own menu prevent the default themselves; elsewhere only text fields keep the webview's.
      if (!allowsNativeContextMenu(event.target as Element | null)) event.preventDefault();
    };
    window.addEventListener('contextmenu', onContextMenu);
    return () => window.removeEventListener('contextmenu', onContextMenu);
  }, []);
  return (
    <div className="layout-root bg-bg">
      <TopBar />
      <div className="layout-body">
        <ActivityBar />
        <SidePanel />
        <main className="layout-stage relative min-w-0 overflow-hidden">{children}</main>
      </div>
      <Suspense fallback={null}>
        <GlobalSurfaces />
      </Suspense>
    </div>
  );
}
