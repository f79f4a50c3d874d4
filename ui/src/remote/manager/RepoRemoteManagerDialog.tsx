// "Remotes and Accounts": the open repository's remotes with their URLs and actions, and for each
// remote the saved forge account it uses, with a forge API check and a real Git transport check.
import { BUTTON_NEUTRAL, BUTTON_OUTLINE_ACCENT } from '../../shared/dialogs/DialogSections';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { useRepo } from '../../session/pageSession';
import { ReadinessBanner } from '../../security';
import { AddRemoteDialog } from './AddRemoteDialog';
import { MANAGER_TEXT as M } from './remoteManagerText';
import { useRemoteManager, type RemoteManagerState } from './useRemoteManager';
import { RemoteManagerRow } from './RemoteManagerRow';
import { RemoteManagerDialogs } from './RemoteManagerDialogs';

export { bindingStatusFor } from './remoteManagerModel';

export interface RepoRemoteManagerDialogProps {
  isOpen: boolean;
  onClose(): void;
  /** Opens the add form straight away (the sidebar's "Add Remote"). */
  startWithAdd?: boolean;
}

function ManagerToolbar({ state }: { state: RemoteManagerState }) {
  const { f, remotes, bindings } = state;
  return (
    <div className="flex flex-wrap items-center gap-2">
      <span className="rounded-full border border-border px-2 py-0.5 text-xs">
        {remotes.length === 1 ? f(M.remoteOne) : f(M.remoteMany, { count: remotes.length })}
      </span>
      <span className="rounded-full border border-border px-2 py-0.5 text-xs">
        {bindings.length === 1 ? f(M.linkedOne) : f(M.linkedMany, { count: bindings.length })}
      </span>
      <span className="rounded-full border border-border px-2 py-0.5 text-xs" data-testid="auth-status">
        {state.auth.statusLabel}
      </span>
      {state.accounts.loading ? <span className="text-xs text-text-muted">{f(M.loadingBindings)}</span> : null}
      <span className="grow" />
      <button type="button" className={BUTTON_OUTLINE_ACCENT} onClick={() => state.setAddOpen(true)}>
        {f(M.addRemote)}
      </button>
      <button type="button" className={BUTTON_NEUTRAL} onClick={state.actions.openIntegrations}>
        {f(M.openIntegrations)}
      </button>
      <button type="button" className={BUTTON_NEUTRAL} onClick={state.actions.openVault}>
        {f(M.openVault)}
      </button>
    </div>
  );
}

export function RepoRemoteManagerDialog({ isOpen, onClose, startWithAdd = false }: RepoRemoteManagerDialogProps) {
  const state = useRemoteManager(isOpen, startWithAdd, onClose);
  const { f, remotes, vault, auth } = state;

  return (
    <>
      <ModalShell isOpen={isOpen && !startWithAdd} onClose={onClose} title={f(M.title)} description={f(M.description)} badge={f(M.badge)} size="5xl">
        <div className="flex flex-col gap-4 text-sm" data-testid="remote-manager">
          <ManagerToolbar state={state} />
          <ReadinessBanner
            vault={vault}
            chips={[vault.label, auth.coverageLabel]}
            reasons={[vault.message, auth.reason]}
            onRecheck={state.bridge ? () => void state.refresh() : undefined}
          />
          {remotes.length === 0 ? (
            <div className="flex flex-col items-start gap-2 rounded-xl border border-dashed border-border p-4">
              <p className="font-medium">{f(M.emptyTitle)}</p>
              <p className="text-text-muted">{f(M.emptyDescription)}</p>
              <button type="button" className={BUTTON_OUTLINE_ACCENT} onClick={() => state.setAddOpen(true)}>
                {f(M.addFirst)}
              </button>
            </div>
          ) : (
            remotes.map((remote) => <RemoteManagerRow key={remote.name} state={state} remote={remote} />)
          )}
        </div>
      </ModalShell>
      <AddRemoteDialog
        isOpen={isOpen && state.addOpen}
        onClose={() => (startWithAdd ? onClose() : state.setAddOpen(false))}
        onSuccess={(remote) => useRepo.getState().addRemote({ name: remote.name, urls: [remote.url] })}
      />
      <RemoteManagerDialogs state={state} />
    </>
  );
}
