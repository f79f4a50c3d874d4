// A test page built from the interface's own modules: the root providers, the dialogs, the
// recovery dialog and the notices, plus a stand-in for an overlay that closes on Escape. The
// browser tests drive it through window.harness.
import { lazy, StrictMode, Suspense, useEffect, useState } from 'react';
import { createRoot } from 'react-dom/client';
import '../../../src/frame/theme/styles.css';
import { ActionDialog, type ActionDialogProps } from '../../../src/shared/dialogs/ActionDialog';
import { useToastStore } from '../../../src/shared/notices/toastStore';
import { RecoveryDialog } from '../../../src/shared/recovery/RecoveryDialog';
import { openConflictRecovery } from '../../../src/shared/recovery/conflictWorkspace';
import { useRecoveryDialog } from '../../../src/shared/recovery/recoveryStore';
import type { FailureInput } from '../../../src/shared/recovery/types';
import { useBridgeAvailable } from '../../../src/shared/contexts';
import RootProviders from '../../../src/frame/root/RootProviders';
import { useLayoutStore } from '../../../src/shared/layout/layoutStore';
import { useLocale } from '../../../src/shared/contexts';
import type { ThemeId } from '../../../src/shared/theme';
import { DataSheet, IconSheet } from './sheets';
import { DiffSheet, installDiffSheetBridge } from './diffSheet';
import { HistorySheet, installHistorySheetBridge } from './historySheet';
import { RefsSheet, installRefsSheetBridge } from './refsSheet';
import { InspectorSheet, installInspectorSheetBridge } from './inspectorSheet';
import { SettingsFeedbackSheet } from './settingsSheet';
import { StoresSheet, installStoresSheet } from './storesSheet';
import { OpsSheet, installOpsSheetBridge } from './opsSheet';
import { PluralSheet } from './pluralSheet';
import { SecuritySheet, installSecuritySheetBridge } from './securitySheet';

// The commit and workspace sheets pull in large parts of the page; they load only when asked for.
const CommitSheet = lazy(() => import('./commitSheet'));
const WorkspaceSheet = lazy(() => import('./workspaceSheet'));

type DialogProps = Omit<ActionDialogProps, 'isOpen' | 'onClose' | 'onConfirm'> & { confirmOutcome?: 'hang' | 'fail' };

interface Harness {
  openOverlay(): void;
  openActionDialog(props: DialogProps): void;
  openRecovery(input: FailureInput & { conflict?: boolean; repoId?: string }): void;
  toast(message: string, type: string, duration?: number): void;
  setLocale(code: string): void;
  setTheme(theme: ThemeId): void;
}

declare global {
  interface Window {
    harness: Harness;
  }
}

function OverlayStandIn({ onClose }: { onClose(): void }) {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !event.defaultPrevented) onClose();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [onClose]);
  return (
    <div data-testid="overlay" className="absolute inset-0 z-10 flex items-center justify-center bg-surface text-text">
      Overlay stand-in
    </div>
  );
}

function HarnessPage() {
  const bridge = useBridgeAvailable();
  const { setLocale } = useLocale();
  const sheet = new URLSearchParams(window.location.search).get('sheet');
  const [overlay, setOverlay] = useState(false);
  const [dialog, setDialog] = useState<DialogProps | undefined>(undefined);
  useEffect(() => {
    window.harness = {
      openOverlay: () => setOverlay(true),
      openActionDialog: (props) => setDialog(props),
      openRecovery: ({ conflict, ...input }) => {
        if (conflict) openConflictRecovery(input);
        else useRecoveryDialog.getState().openFromFailure(input);
      },
      toast: (message, type, duration) => useToastStore.getState().show(message, type, duration),
      setLocale,
      setTheme: (theme) => useLayoutStore.getState().actions.setThemeMode(theme),
    };
    document.body.dataset.harnessReady = 'true';
  }, [setLocale]);
  if (sheet === 'icons') return <IconSheet />;
  if (sheet === 'data') return <DataSheet />;
  if (sheet === 'diff') return <DiffSheet />;
  if (sheet === 'history') return <HistorySheet />;
  if (sheet === 'refs') return <RefsSheet />;
  if (sheet === 'inspector') return <InspectorSheet />;
  if (sheet === 'settings-feedback') return <SettingsFeedbackSheet />;
  if (sheet === 'stores') return <StoresSheet />;
  if (sheet === 'ops') return <OpsSheet />;
  if (sheet === 'security') return <SecuritySheet />;
  if (sheet === 'plurals') return <PluralSheet />;
  if (sheet === 'commit' || sheet === 'workspace') {
    return <Suspense fallback={null}>{sheet === 'commit' ? <CommitSheet /> : <WorkspaceSheet />}</Suspense>;
  }
  return (
    <div className="relative flex h-full flex-col gap-3 bg-bg p-6 text-text">
      <p data-testid="bridge">{bridge ? 'bridge available' : 'no bridge'}</p>
      <button
        type="button"
        data-testid="trigger"
        className="w-fit rounded-lg border border-border px-3 py-1.5"
        onClick={() => setDialog({ title: 'Delete branch "topic"', confirmLabel: 'Delete branch', danger: true, riskLevel: 'high' })}
      >
        Open dialog
      </button>
      <input data-testid="field" placeholder="A text field" className="w-64 px-2 py-1" />
      {overlay ? <OverlayStandIn onClose={() => setOverlay(false)} /> : null}
      {dialog ? (
        <ActionDialog
          isOpen
          {...dialog}
          onClose={() => setDialog(undefined)}
          onConfirm={() => (dialog.confirmOutcome === 'fail' ? Promise.reject('<img src=x onerror=alert(1)>') : new Promise(() => {}))}
        />
      ) : null}
      <RecoveryDialog />
    </div>
  );
}

if (new URLSearchParams(window.location.search).get('sheet') === 'diff') installDiffSheetBridge();
if (new URLSearchParams(window.location.search).get('sheet') === 'history') installHistorySheetBridge();
if (new URLSearchParams(window.location.search).get('sheet') === 'refs') installRefsSheetBridge();
if (new URLSearchParams(window.location.search).get('sheet') === 'inspector') installInspectorSheetBridge();
if (new URLSearchParams(window.location.search).get('sheet') === 'stores') installStoresSheet();
if (new URLSearchParams(window.location.search).get('sheet') === 'ops') installOpsSheetBridge();
if (new URLSearchParams(window.location.search).get('sheet') === 'security') installSecuritySheetBridge();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <RootProviders>
      <HarnessPage />
    </RootProviders>
  </StrictMode>,
);
