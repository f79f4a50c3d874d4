// The sidebar's workspace guide, or in guided presentation the button that shows it again.
import { X } from 'lucide-react';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { M, type Format } from './gitSidebarMessages';
import { ICON_BUTTON } from './sidebarParts';

export function SidebarGuide({ f }: { f: Format }) {
  const showHelp = useLayoutStore((state) => state.gitSidebarShowHelp);
  const presentation = useLayoutStore((state) => state.workspacePresentationMode);
  const layout = useLayoutStore((state) => state.actions);
  if (showHelp) {
    return (
      <div className="m-2 flex flex-col gap-1.5 rounded-lg border border-border bg-surface p-2.5 text-xs">
        <div className="flex items-start gap-2">
          <div className="flex-1">
            <p className="font-semibold text-text">{f(M.guideTitle)}</p>
            <p className="text-text-muted">{f(M.guideLead)}</p>
          </div>
          <button type="button" className={ICON_BUTTON} title={f(M.guideHide)} aria-label={f(M.guideHide)} onClick={() => layout.setGitSidebarShowHelp(false)}>
            <X aria-hidden className="h-3.5 w-3.5" />
          </button>
        </div>
        <ul className="list-disc ps-4 text-text-muted">
          <li>{f(M.guideRefs)}</li>
          <li>{f(M.guideRemotes)}</li>
          <li>{f(M.guideSummary)}</li>
        </ul>
      </div>
    );
  }
  if (presentation === 'clean') return null;
  return (
    <button
      type="button"
      className="m-2 w-fit rounded-full border border-border px-2 py-0.5 text-xs text-text-muted hover:text-text"
      onClick={() => layout.setGitSidebarShowHelp(true)}
    >
      {f(M.guideShow)}
    </button>
  );
}
