// Forge accounts: one card per provider with its saved accounts and a form to add or edit one.
// Tokens live only in the masked field of the open form; a token revealed to edit an account goes
// straight into that field and is wiped when the form closes or this section goes away.
import { useCredentials } from '../../session/credentials/credentialsStore';
import type { AccountPreference } from '../../session/credentials/forgeAccounts';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { BUTTON_NEUTRAL, BUTTON_OUTLINE_ACCENT } from '../../shared/dialogs/DialogSections';
import { LtrData } from '../../shared/DataText';
import { accountsOfProvider, disconnectAccount, FORGE_ACCOUNT_PROVIDERS, freshForm, planDisconnect, type ForgeAccountProvider } from './forgeAccountsModel';
import { FORGE_TEXT as M, PROVIDER_DESCRIPTIONS } from './forgeAccountsText';
import { useForgeAccounts, type ForgeAccountsState } from './useForgeAccounts';
import { ForgeAccountRow } from './ForgeAccountRow';
import { ForgeAccountForm } from './ForgeAccountForm';

function ForgeProviderCard({
  state,
  provider,
  vaultBlockedReason,
}: {
  state: ForgeAccountsState;
  provider: ForgeAccountProvider;
  vaultBlockedReason: string | undefined;
}) {
  const { f, actions } = state;
  const accounts = accountsOfProvider(state.credentials, provider.id, state.preferences);
  const open = state.openProvider === provider.id;
  return (
    <section data-provider={provider.id} className="flex flex-col gap-3 rounded-lg border border-border p-3 text-sm">
      <div className="flex flex-wrap items-center gap-2">
        <span className={`font-semibold ${accounts.length === 0 ? 'text-text-muted' : ''}`}>{provider.name}</span>
        <LtrData className="rounded-full border border-border px-2 py-0.5 text-xs">{provider.defaultHost}</LtrData>
        <span className="rounded-full border border-border px-2 py-0.5 text-xs">
          {accounts.length === 1 ? f(M.accountOne) : f(M.accountMany, { count: accounts.length })}
        </span>
        {provider.features.map((feature) => (
          <span key={feature} className="rounded bg-surface-muted px-1.5 text-xs">
            {feature}
          </span>
        ))}
        <span className="grow" />
        <button
          type="button"
          className={open ? BUTTON_NEUTRAL : BUTTON_OUTLINE_ACCENT}
          onClick={() => (open ? actions.closeForm(provider) : actions.openForm(provider, freshForm(provider)))}
        >
          {open ? f(M.cancel) : f(M.addAccount)}
        </button>
      </div>
      <p className="text-text-muted">{f(PROVIDER_DESCRIPTIONS[provider.id])}</p>
      <p className="text-xs text-text-muted">
        {f(M.scopes)} {provider.scopes.join(', ')}
      </p>
      {accounts.map((account) => (
        <ForgeAccountRow key={account.credential.id} state={state} provider={provider} account={account} vaultBlockedReason={vaultBlockedReason} />
      ))}
      {open ? <ForgeAccountForm state={state} provider={provider} vaultBlockedReason={vaultBlockedReason} /> : null}
    </section>
  );
}

export function ForgeAccountsSection({
  preferences,
  onPreferences,
  vaultBlockedReason,
}: {
  preferences: AccountPreference[];
  onPreferences(list: AccountPreference[]): void;
  vaultBlockedReason: string | undefined;
}) {
  const state = useForgeAccounts(preferences, onPreferences);
  const { f, disconnecting, credentials } = state;

  return (
    <div className="flex flex-col gap-4" data-testid="forge-accounts">
      <header>
        <p className="text-xs font-semibold tracking-wide text-accent uppercase">{f(M.eyebrow)}</p>
        <h3 className="text-base font-semibold">{f(M.title)}</h3>
        <p className="text-sm text-text-muted">{f(M.description)}</p>
      </header>
      {FORGE_ACCOUNT_PROVIDERS.map((provider) => (
        <ForgeProviderCard key={provider.id} state={state} provider={provider} vaultBlockedReason={vaultBlockedReason} />
      ))}
      <ActionDialog
        isOpen={disconnecting !== null}
        title={f(M.disconnectTitle)}
        description={f(M.disconnectDescription, { account: disconnecting?.accountLabel ?? '', host: disconnecting?.host ?? '' })}
        confirmLabel={f(M.disconnect)}
        danger
        onClose={() => state.setDisconnecting(null)}
        onConfirm={async () => {
          if (!disconnecting) return;
          const provider = FORGE_ACCOUNT_PROVIDERS.find((entry) => entry.id === disconnecting.providerId)!;
          const plan = planDisconnect(disconnecting, accountsOfProvider(credentials, provider.id, preferences), preferences);
          await disconnectAccount(disconnecting, plan, {
            setDefault: (host, credentialId) => state.actions.setDefault(provider, host, credentialId),
            remove: (id) => useCredentials.getState().remove(id),
          });
          state.toast.success(f(M.removed, { provider: provider.name }));
        }}
      />
    </div>
  );
}
