// The stage router: the active mode's stage, loaded lazily, and above it the global overlays and
// the always-mounted checkout decision and recovery dialogs.
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { RecoveryDialog } from '../../shared/recovery/RecoveryDialog';
import { loadChunk } from '../../shared/loadChunk';
import { loadRemoteManagerHost } from '../../remote';

interface StageEntry {
  Stage: LazyExoticComponent<ComponentType>;
  loading: MessageDescriptor;
}

const STAGES: Record<string, StageEntry> = {
  code: {
    Stage: lazy(() => loadChunk(() => import('../stages/CodeStage'))),
    loading: { id: 'app.loading.workspace', defaultMessage: 'Loading workspace...' },
  },
  review: {
    Stage: lazy(() => loadChunk(() => import('../stages/ReviewStage'))),
    loading: { id: 'app.loading.review', defaultMessage: 'Loading review...' },
  },
  ops: {
    Stage: lazy(() => loadChunk(() => import('../stages/OperationsStage'))),
    loading: { id: 'app.loading.operations', defaultMessage: 'Loading operations...' },
  },
  security: {
    Stage: lazy(() => loadChunk(() => import('../stages/SecurityStage'))),
    loading: { id: 'app.loading.security', defaultMessage: 'Loading security...' },
  },
  fleet: {
    Stage: lazy(() => loadChunk(() => import('../stages/FleetStage'))),
    loading: { id: 'app.loading.fleet', defaultMessage: 'Loading Fleet Radar...' },
  },
  settings: {
    Stage: lazy(() => loadChunk(() => import('../stages/SettingsStage'))),
    loading: { id: 'app.loading.settings', defaultMessage: 'Loading settings...' },
  },
};

const GlobalOverlays = lazy(() => loadChunk(() => import('../overlays/GlobalOverlays')));
const RemoteManagerHost = lazy(() => loadChunk(() => loadRemoteManagerHost()));
const CheckoutDecisionDialog = lazy(() => loadChunk(() => import('../overlays/CheckoutDecisionDialog')));

function CentredMuted({ children }: { children: string }) {
  return <div className="flex h-full w-full items-center justify-center text-sm text-text-muted">{children}</div>;
}

export default function App() {
  const intl = useIntl();
  const activeMode = useLayoutStore((state) => state.activeMode);
  const entry = Object.hasOwn(STAGES, activeMode) ? STAGES[activeMode] : undefined;
  return (
    <>
      {entry ? (
        <Suspense fallback={<CentredMuted>{intl.formatMessage(entry.loading)}</CentredMuted>}>
          <entry.Stage />
        </Suspense>
      ) : (
        <CentredMuted>
          {intl.formatMessage({
            id: 'app.stage.selectMode',
            defaultMessage: 'Select a mode from the Activity Bar to see content.',
          })}
        </CentredMuted>
      )}
      <Suspense fallback={null}>
        <GlobalOverlays />
        <CheckoutDecisionDialog />
        <RemoteManagerHost />
      </Suspense>
      <RecoveryDialog />
    </>
  );
}
