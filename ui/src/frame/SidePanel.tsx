// The resizable side panel: its content follows the mode; the handle on its edge sets the width.
import { lazy, Suspense, useRef, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { X } from 'lucide-react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { loadChunk } from '../shared/loadChunk';
import { useBridgeAvailable } from '../shared/contexts';
import { MODE_LABELS } from './ActivityBar';
import { resizedSidePanelWidth, SETTINGS_SECTIONS, type FrameModeId } from './frameModel';

const CodeSidePanel = lazy(() => loadChunk(() => import('./sidebar/CodeSidePanelContent')));
const OpsSidePanel = lazy(() => loadChunk(() => import('./sidePanel/SidePanelContents').then((module) => ({ default: module.OpsSidePanelContent }))));
const SecuritySidePanel = lazy(() => loadChunk(() => import('./sidePanel/SidePanelContents').then((module) => ({ default: module.SecuritySidePanelContent }))));

export const SETTINGS_SECTION_LABELS: Record<(typeof SETTINGS_SECTIONS)[number], MessageDescriptor> = {
  general: { id: 'settings.nav.general', defaultMessage: 'General' },
  appearance: { id: 'settings.nav.appearance', defaultMessage: 'Appearance' },
  integrations: { id: 'settings.nav.integrations', defaultMessage: 'Integrations' },
  ai: { id: 'settings.nav.ai', defaultMessage: 'AI / Vantry' },
  agents: { id: 'settings.nav.agents', defaultMessage: 'Agents / MCP' },
  about: { id: 'settings.nav.about', defaultMessage: 'About' },
};

function Loading() {
  const intl = useIntl();
  return <p className="p-3 text-xs text-text-muted">{intl.formatMessage({ id: 'sidePanel.loading', defaultMessage: 'Loading panel...' })}</p>;
}

function GuideCard({ title, lines, children }: { title: string; lines: string[]; children?: ReactNode }) {
  return (
    <section className="m-3 rounded-xl border border-border bg-surface-muted/60 p-3 text-sm">
      <h3 className="font-semibold text-text">{title}</h3>
      {lines.map((line) => (
        <p key={line} className="mt-1.5 text-xs text-text-muted">
          {line}
        </p>
      ))}
      {children}
    </section>
  );
}

function FleetGuide() {
  const intl = useIntl();
  const notes = [
    [
      intl.formatMessage({ id: 'fleet.side.attention.title', defaultMessage: 'Attention Stack' }),
      intl.formatMessage({
        id: 'fleet.side.attention.body',
        defaultMessage: 'Prioritizes conflicts, diverged branches, local work, remote drift and recovery checkpoints.',
      }),
    ],
    [
      intl.formatMessage({ id: 'fleet.side.refresh.title', defaultMessage: 'Explicit refresh' }),
      intl.formatMessage({
        id: 'fleet.side.refresh.body',
        defaultMessage: 'Refresh scans open repository tabs with a concurrency budget. It does not fetch every repo automatically.',
      }),
    ],
    [
      intl.formatMessage({ id: 'fleet.side.agent.title', defaultMessage: 'Agent readable' }),
      intl.formatMessage({
        id: 'fleet.side.agent.body',
        defaultMessage: 'MCP exposes the same read-only radar so agents can explain what needs attention without mutating repos.',
      }),
    ],
  ];
  return (
    <>
      <GuideCard
        title={intl.formatMessage({ id: 'fleet.side.title', defaultMessage: 'Multi-repo cockpit' })}
        lines={[
          intl.formatMessage({ id: 'fleet.side.body', defaultMessage: 'Use Fleet Radar when you need to know which repository deserves attention first.' }),
          intl.formatMessage({
            id: 'fleet.side.hint',
            defaultMessage: 'Open tabs are live. Recent repositories are launch points until you open or refresh them explicitly.',
          }),
        ]}
      />
      {notes.map(([title, body]) => (
        <div key={title} className="mx-3 mb-2 rounded-lg border border-border p-2.5 text-xs">
          <p className="font-semibold text-text">{title}</p>
          <p className="mt-1 text-text-muted">{body}</p>
        </div>
      ))}
    </>
  );
}

function SettingsGuide() {
  const intl = useIntl();
  const current = useLayoutStore((state) => state.activeSettingsTab);
  const setSection = useLayoutStore((state) => state.actions.setActiveSettingsTab);
  return (
    <>
      <GuideCard
        title={intl.formatMessage({ id: 'settings.guide.title', defaultMessage: 'Settings guide' })}
        lines={[
          intl.formatMessage({
            id: 'settings.guide.body',
            defaultMessage: 'Use the left panel to switch sections. The main stage stays focused on one settings area at a time.',
          }),
          intl.formatMessage({
            id: 'settings.guide.hint',
            defaultMessage:
              'Preferences save immediately. Integrations and AI keep their own setup cards so you can test each provider without jumping between duplicate tabs.',
          }),
        ]}
      />
      <p className="px-4 pt-1 text-[11px] font-semibold uppercase tracking-wide text-text-muted">
        {intl.formatMessage({ id: 'settings.guide.sections', defaultMessage: 'Sections' })}
      </p>
      <nav className="flex flex-col gap-0.5 p-2">
        {SETTINGS_SECTIONS.map((section) => (
          <button
            key={section}
            type="button"
            aria-current={current === section ? 'page' : undefined}
            onClick={() => setSection(section)}
            className={`rounded-md px-2 py-1.5 text-start text-sm ${current === section ? 'bg-accent/10 font-semibold text-accent' : 'text-text hover:bg-surface-hover'}`}
          >
            {intl.formatMessage(SETTINGS_SECTION_LABELS[section])}
          </button>
        ))}
      </nav>
    </>
  );
}

function PanelContent({ mode }: { mode: string }) {
  const intl = useIntl();
  const bridge = useBridgeAvailable();
  switch (mode) {
    case 'code':
      return (
        <Suspense fallback={<Loading />}>
          <CodeSidePanel bridgeReady={bridge} />
        </Suspense>
      );
    case 'review':
      return (
        <p className="p-3 text-sm text-text-muted">
          {intl.formatMessage({ id: 'app.sidepanel.review.placeholder', defaultMessage: 'Pull Requests list will appear here.' })}
        </p>
      );
    case 'ops':
      return (
        <Suspense fallback={<Loading />}>
          <OpsSidePanel />
        </Suspense>
      );
    case 'security':
      return (
        <Suspense fallback={<Loading />}>
          <SecuritySidePanel />
        </Suspense>
      );
    case 'fleet':
      return <FleetGuide />;
    case 'settings':
      return <SettingsGuide />;
    default:
      return <p className="p-3 text-sm text-text-muted">{intl.formatMessage({ id: 'app.sidepanel.selectMode', defaultMessage: 'Select a mode.' })}</p>;
  }
}

export function SidePanel() {
  const intl = useIntl();
  const mode = useLayoutStore((state) => state.activeMode);
  const visible = useLayoutStore((state) => state.sidePanelVisible);
  const width = useLayoutStore((state) => state.sidePanelWidth);
  const actions = useLayoutStore((state) => state.actions);
  const drag = useRef<{ startX: number; startWidth: number } | null>(null);
  const label = Object.hasOwn(MODE_LABELS, mode) ? intl.formatMessage(MODE_LABELS[mode as FrameModeId]) : 'Ostrel';

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    drag.current = { startX: event.clientX, startWidth: useLayoutStore.getState().sidePanelWidth };
    event.currentTarget.setPointerCapture?.(event.pointerId);
    event.preventDefault();
  };
  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (!drag.current) return;
    const rtl = document.documentElement.dir === 'rtl';
    const x = rtl ? 2 * drag.current.startX - event.clientX : event.clientX;
    const next = resizedSidePanelWidth(drag.current.startWidth, drag.current.startX, x);
    if (next !== useLayoutStore.getState().sidePanelWidth) actions.setSidePanelWidth(next);
  };
  const endDrag = () => {
    drag.current = null;
  };

  return (
    <aside
      data-testid="side-panel"
      className={`side-panel relative flex shrink-0 flex-col overflow-hidden bg-surface transition-[width,opacity] duration-150 ${visible ? 'border-e border-border' : '!border-e-0'}`}
      style={{ width: visible ? width : 0, opacity: visible ? 1 : 0 }}
      aria-hidden={!visible}
    >
      {visible ? (
        <>
          <header className="flex h-10 shrink-0 items-center justify-between border-b border-border px-3">
            <h2 className="truncate text-sm font-semibold text-text">{label}</h2>
            <button
              type="button"
              onClick={actions.toggleSidePanel}
              className="rounded-md p-1 text-text-muted hover:bg-surface-hover hover:text-text"
              aria-label={intl.formatMessage({ id: 'app.sidepanel.close', defaultMessage: 'Close side panel' })}
              title={intl.formatMessage({ id: 'app.sidepanel.close', defaultMessage: 'Close side panel' })}
            >
              <X size={14} aria-hidden="true" />
            </button>
          </header>
          <div className="side-panel-content min-h-0 flex-1 overflow-y-auto" key={mode}>
            <PanelContent mode={mode} />
          </div>
          <div
            data-testid="side-panel-resize"
            role="separator"
            aria-orientation="vertical"
            className="absolute inset-y-0 end-0 w-1 cursor-col-resize hover:bg-accent/40"
            onPointerDown={onPointerDown}
            onPointerMove={onPointerMove}
            onPointerUp={endDrag}
            onPointerCancel={endDrag}
          />
        </>
      ) : null}
    </aside>
  );
}
