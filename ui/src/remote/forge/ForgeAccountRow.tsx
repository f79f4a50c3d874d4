// One saved forge account: its label, login and host, whether it is the host's default, and the
// actions on it.
import { isBoundAccount, type ForgeAccount } from '../../session/credentials/forgeAccounts';
import { BUTTON_DANGER, BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { errorText } from '../../shared/recovery/handled';
import { LtrData, WrittenText } from '../../shared/DataText';
import type { ForgeAccountProvider } from './forgeAccountsModel';
import { FORGE_TEXT as M } from './forgeAccountsText';
import type { ForgeAccountsState } from './useForgeAccounts';

interface Props {
  state: ForgeAccountsState;
  provider: ForgeAccountProvider;
  account: ForgeAccount;
  vaultBlockedReason: string | undefined;
}

export function ForgeAccountRow({ state, provider, account, vaultBlockedReason }: Props) {
  const { f, actions, toast } = state;
  const actionsEnabled = vaultBlockedReason === undefined;
  const isDefault = isBoundAccount(state.preferences, account.providerId, account.host, account.credential.id);
  return (
    <div data-account={account.credential.id} className="flex flex-wrap items-center justify-between gap-2 rounded border border-border p-2">
      <div className="min-w-0">
        <p className="font-medium [overflow-wrap:anywhere]">
          <WrittenText>{account.accountLabel}</WrittenText>
          {isDefault ? (
            <span className="ms-2 rounded-full border border-branch-border bg-branch-bg px-2 text-xs text-branch" data-badge="default">
              {f(M.defaultFor, { host: account.host })}
            </span>
          ) : null}
          {account.isLegacy ? <span className="ms-2 rounded-full border border-border px-2 text-xs">{f(M.legacy)}</span> : null}
        </p>
        <p className="text-xs text-text-muted">
          {account.username ? <LtrData>{account.username}</LtrData> : f(M.noLogin)} · <LtrData>{account.host}</LtrData>
        </p>
      </div>
      <div className="flex flex-wrap gap-2">
        {!isDefault ? (
          <button
            type="button"
            className={BUTTON_NEUTRAL}
            onClick={() => void actions.setDefault(provider, account.host, account.credential.id).catch((failure) => toast.error(errorText(failure)))}
          >
            {f(M.makeDefault)}
          </button>
        ) : null}
        <button
          type="button"
          className={BUTTON_NEUTRAL}
          disabled={!actionsEnabled}
          title={vaultBlockedReason}
          onClick={() => void actions.edit(provider, account)}
        >
          {f(M.edit)}
        </button>
        <button type="button" className={BUTTON_NEUTRAL} disabled={!actionsEnabled} title={vaultBlockedReason} onClick={() => void actions.copyToken(account)}>
          {f(M.copyToken)}
        </button>
        <button type="button" className={BUTTON_DANGER} disabled={!actionsEnabled} title={vaultBlockedReason} onClick={() => state.setDisconnecting(account)}>
          {f(M.disconnect)}
        </button>
      </div>
    </div>
  );
}
