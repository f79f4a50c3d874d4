// The add or edit form of one provider: host, label, login and the masked token, what the save
// will write, where to get a token, and the test and save buttons.
import { useRepo } from '../../session/pageSession';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, Note } from '../../shared/dialogs/DialogSections';
import { SecretInput, StatusLine } from '../../security';
import { formBlock, formHostOf, isRepositoryScoped, resolveTokenPage, typedAccountLabel, type ForgeAccountProvider } from './forgeAccountsModel';
import { FORGE_TEXT as M } from './forgeAccountsText';
import type { ForgeAccountsState } from './useForgeAccounts';

function ForgeFormFields({ state, provider }: { state: ForgeAccountsState; provider: ForgeAccountProvider }) {
  const { f, actions } = state;
  const values = state.forms[provider.id];
  return (
    <>
      <div className="grid gap-2 md:grid-cols-3">
        <label className="flex flex-col gap-1">
          <span className="font-medium">{f(M.host)}</span>
          <input
            name="forge-host"
            dir="ltr"
            value={values.host}
            placeholder={provider.defaultHost}
            onChange={(event) => actions.setForm(provider.id, { ...values, host: event.target.value })}
            className="px-2 py-1.5"
          />
        </label>
        <label className="flex flex-col gap-1">
          <span className="font-medium">{f(M.accountLabel)}</span>
          <input
            name="forge-label"
            value={values.accountLabel}
            placeholder={provider.accountPlaceholder}
            onChange={(event) => actions.setForm(provider.id, { ...values, accountLabel: event.target.value })}
            className="px-2 py-1.5"
          />
        </label>
        <label className="flex flex-col gap-1">
          <span className="font-medium">{provider.usernameLabel}</span>
          <input
            name="forge-username"
            dir="ltr"
            value={values.username}
            placeholder={provider.usernamePlaceholder}
            onChange={(event) => actions.setForm(provider.id, { ...values, username: event.target.value })}
            className="px-2 py-1.5"
          />
        </label>
      </div>
      <label className="flex flex-col gap-1">
        <span className="font-medium">{f(M.pat)}</span>
        <SecretInput ref={state.token} name="forge-token" placeholder={f(M.tokenPlaceholder)} onEmptyChange={state.setTokenEmpty} className="px-2 py-1.5" />
      </label>
    </>
  );
}

export function ForgeAccountForm({
  state,
  provider,
  vaultBlockedReason,
}: {
  state: ForgeAccountsState;
  provider: ForgeAccountProvider;
  vaultBlockedReason: string | undefined;
}) {
  const { f, actions, testing } = state;
  const repoId = useRepo((session) => session.repoId);
  const values = state.forms[provider.id];
  const status = state.statuses[provider.id];
  const formHost = formHostOf(provider, values);
  const label = typedAccountLabel(values) ?? f(M.fallbackAccount, { provider: provider.name });
  const scoped = isRepositoryScoped(provider, values.host);
  const page = resolveTokenPage(provider, values.host);
  const block = formBlock(vaultBlockedReason !== undefined, state.tokenEmpty);
  const blocked = block === 'vault' ? vaultBlockedReason : block === 'token' ? f(M.secretBefore, { provider: provider.name }) : undefined;
  const pageTitle = page.direct ? page.url : f(M.settingsTitle, { url: page.url });
  return (
    <form
      className="flex flex-col gap-2 rounded-lg border border-border bg-surface-muted/40 p-3"
      onSubmit={(event) => void actions.save(provider, event)}
      noValidate
      autoComplete="off"
      data-testid="forge-form"
    >
      <ForgeFormFields state={state} provider={provider} />
      {state.tokenEmpty ? <p className="text-xs text-text-muted">{f(M.secretHint)}</p> : null}
      <p className="text-xs">{values.credentialId ? f(M.updatingRecord, { label, host: formHost }) : f(M.newRecord, { label, host: formHost })}</p>
      {scoped ? (
        <Note>
          {f(M.remoteHint, {
            providerNote: provider.id === 'azure' ? f(M.azureScoped) : f(M.bitbucketScoped),
            repoNote: repoId ? '' : f(M.openRepoFirst),
          })}
        </Note>
      ) : null}
      {vaultBlockedReason !== undefined ? <p className="text-risk-medium">{vaultBlockedReason}</p> : null}
      <p className="text-xs text-text-muted" title={pageTitle}>
        {page.direct
          ? f(M.directHelp, { provider: provider.name, scopes: provider.scopes.join(', ') })
          : f(M.settingsHelp, { host: formHost, scopes: provider.scopes.join(', ') })}
      </p>
      <div className="flex flex-wrap gap-2">
        <button type="button" className={BUTTON_NEUTRAL} title={pageTitle} onClick={() => void actions.openTokenPage(page.url)}>
          {page.direct ? f(M.generate) : f(M.openSettings)}
        </button>
        {!scoped ? (
          <button
            type="button"
            className={BUTTON_NEUTRAL}
            disabled={blocked !== undefined || testing}
            title={blocked}
            onClick={() => void actions.test(provider)}
          >
            {testing ? f(M.testing) : f(M.testAccount)}
          </button>
        ) : null}
        <button type="submit" className={BUTTON_ACCENT} disabled={blocked !== undefined} title={blocked}>
          {values.credentialId ? f(M.updateAccount) : f(M.saveAccount)}
        </button>
      </div>
      {status ? <StatusLine status={status} /> : null}
    </form>
  );
}
