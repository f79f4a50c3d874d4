// The credentials vault: secrets kept in the operating system's credential store, how each relates
// to forge accounts and to the open repository's remotes, and the add, replace, reveal and delete
// flows. A revealed secret is on screen only in the "Secret visible" panel and is forgotten when
// the user hides it, when the repository changes and when this view goes away.
import { useCredentials } from '../../session/credentials/credentialsStore';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { CredentialDialog, kindText } from '../../security';
import { VAULT_TEXT as M } from './vaultText';
import { useVaultSection, type VaultState } from './useVaultSection';
import { VaultOverview } from './VaultOverview';
import { CredentialCard } from './CredentialCard';

function DeleteCredentialDialog({ state }: { state: VaultState }) {
  const { f, deleting } = state;
  return (
    <ActionDialog
      isOpen={deleting !== null}
      title={f(M.remove)}
      description={f(M.deleteDescription, { label: deleting?.label ?? '' })}
      confirmLabel={f(M.remove)}
      badge={f(M.badge)}
      danger
      riskLevel="high"
      details={[
        { label: f(M.credential), value: deleting?.label ?? '' },
        { label: f(M.type), value: deleting ? f(kindText(deleting.kind)) : '' },
        { label: f(M.usernameOrHost), value: deleting?.username || f(M.notSet) },
      ]}
      infoBoxes={[{ title: f(M.afterTitle), tone: 'danger', items: [f(M.deleteAfter1), f(M.deleteAfter2), f(M.deleteAfter3)] }]}
      note={f(M.deleteNote)}
      onClose={() => state.setDeleting(null)}
      onConfirm={async () => {
        if (deleting) await useCredentials.getState().remove(deleting.id);
      }}
    />
  );
}

export function VaultSection({ bridgeReady }: { bridgeReady: boolean }) {
  const state = useVaultSection(bridgeReady);
  const { f } = state;
  const { items, loading } = state.credentials;

  return (
    <div className="flex flex-col gap-4">
      <VaultOverview state={state} />
      {items.length === 0 && !loading ? <p className="text-sm text-text-muted">{f(M.empty)}</p> : null}
      <div className="flex flex-col gap-3" data-testid="credential-cards">
        {items.map((item) => (
          <CredentialCard key={item.id} state={state} item={item} />
        ))}
      </div>
      <CredentialDialog state={state.dialog} onClose={() => state.setDialog(null)} />
      <DeleteCredentialDialog state={state} />
    </div>
  );
}
