// The code mode's side panel: the references sidebar in a scroll region, then the file menu. The
// branch and tag menus are drawn once by the stage, not here.
import { FileContextMenu } from '../../repo';
import { GitSidebar } from './GitSidebar';

export function CodeSidePanelContent({ bridgeReady }: { bridgeReady: boolean }) {
  return (
    <>
      <div className="h-full min-h-0 overflow-y-auto" data-testid="code-side-panel">
        <GitSidebar bridgeReady={bridgeReady} renderSharedContextMenus={false} />
      </div>
      <FileContextMenu />
    </>
  );
}

export default CodeSidePanelContent;
