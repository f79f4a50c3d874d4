// Whether a saved account serves the chosen remote, with the ways to fix it; for information only.
import { BUTTON_NEUTRAL, DetailRows } from '../../shared/dialogs/DialogSections';
import { remoteBindingLabel } from '../../security';
import { LtrData } from '../../shared/DataText';
import { shownRef } from './refOperations';
import { UPSTREAM_TEXT as M } from './branchUpstreamText';
import type { FormatText, UpstreamAccount } from './useBranchUpstream';

export interface UpstreamAccountPanelProps {
  f: FormatText;
  account: UpstreamAccount;
  selected: string;
  onOpenRemoteManager(): void;
}

export function UpstreamAccountPanel({
  f,
  account: { selectedRemote, binding, vaultSummary, account, recheckVault },
  selected,
  onOpenRemoteManager,
}: UpstreamAccountPanelProps) {
  return (
    <section data-testid="upstream-account" data-ready={account.ready ? 'true' : 'false'} className="flex flex-col gap-2 rounded-lg border border-border p-3">
      <div className="flex flex-wrap items-center gap-2">
        <p className="grow font-medium">{f(M.accountTitle)}</p>
        <button type="button" className={BUTTON_NEUTRAL} onClick={onOpenRemoteManager}>
          {f(M.openRemotes)}
        </button>
        <button type="button" className={BUTTON_NEUTRAL} onClick={() => void recheckVault()}>
          {f(M.recheckVault)}
        </button>
      </div>
      <p>
        <LtrData>{f(M.accountRemote, { remote: selectedRemote ?? f(M.none) })}</LtrData>
      </p>
      <p className="text-text-muted">{f(M.accountExplain)}</p>
      <div className="flex flex-wrap gap-2 text-xs">
        <span className="rounded-full border border-border px-2 py-0.5">{vaultSummary.label}</span>
        <span data-testid="upstream-account-status" className="rounded-full border border-border px-2 py-0.5">
          {account.statusLabel}
        </span>
      </div>
      <p className="text-xs [overflow-wrap:anywhere]">{vaultSummary.message}</p>
      <p className="text-xs [overflow-wrap:anywhere]">{account.reason}</p>
      <DetailRows
        details={[
          { label: f(M.trackingTarget), value: shownRef(selected, f(M.none)) },
          { label: f(M.savedAccount), value: binding ? remoteBindingLabel(binding) : f(M.noAccount) },
        ]}
      />
    </section>
  );
}
