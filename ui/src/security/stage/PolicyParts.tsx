// The commit policy's parts: the rules editor, the local enforcement hooks and the commit simulator.
import { useState } from 'react';
import { WrittenText } from '../../shared/DataText';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, ErrorBox } from '../../shared/dialogs/DialogSections';
import { usePolicy } from '../policy/policyStore';
import type { editPolicyDraft, PolicyDraft } from './securityModel';
import { M, RULES } from './policyTexts';
import { CARD, SectionHeader, Switch } from './stageParts';
import type { MessageDescriptor } from 'react-intl';

type Format = (descriptor: MessageDescriptor) => string;

export function PolicyRules({
  f,
  current,
  locked,
  canSave,
  error,
  status,
  onSave,
  edit,
}: {
  f: Format;
  current: PolicyDraft;
  locked: boolean;
  canSave: boolean;
  error: string | null;
  status: string | null;
  onSave(): void;
  edit(change: Parameters<typeof editPolicyDraft>[1]): void;
}) {
  return (
    <section className={CARD}>
      <SectionHeader
        title={f(M.title)}
        description={f(M.description)}
        action={
          <button type="button" className={BUTTON_ACCENT} disabled={!canSave} onClick={onSave} data-testid="policy-save">
            {f(M.save)}
          </button>
        }
      />
      {error || status ? <ErrorBox>{error ?? status}</ErrorBox> : null}
      <h4 className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.coreRules)}</h4>
      <div className="grid gap-3 md:grid-cols-2">
        {RULES.map(([key, label, help]) => (
          <Switch
            key={key}
            label={f(label)}
            help={f(help)}
            checked={current.policy[key] === true}
            disabled={locked}
            onChange={(value) => edit({ [key]: value })}
          />
        ))}
      </div>
      <div className="grid gap-3 md:grid-cols-2">
        <label className="flex flex-col gap-1 text-sm">
          <span className="font-medium">{f(M.signers)}</span>
          <textarea
            dir="ltr"
            rows={3}
            value={current.signersText}
            disabled={locked}
            placeholder={f(M.signersPlaceholder)}
            onChange={(event) => edit({ signersText: event.target.value })}
            className="px-2 py-1.5"
            data-testid="policy-signers"
          />
        </label>
        <label className="flex flex-col gap-1 text-sm">
          <span className="font-medium">{f(M.branches)}</span>
          <textarea
            dir="ltr"
            rows={3}
            value={current.branchesText}
            disabled={locked}
            placeholder="main"
            onChange={(event) => edit({ branchesText: event.target.value })}
            className="px-2 py-1.5"
          />
        </label>
      </div>
    </section>
  );
}

export function EnforcementCard({ f, repoId, bridgeReady }: { f: Format; repoId: string | null; bridgeReady: boolean }) {
  const enforcement = usePolicy((state) => state.enforcement);
  return (
    <section className={CARD}>
      <SectionHeader
        title={f(M.enforcement)}
        action={
          <button
            type="button"
            className={BUTTON_NEUTRAL}
            disabled={!repoId || !bridgeReady}
            onClick={() => void usePolicy.getState().refreshEnforcement(repoId)}
          >
            {f(M.refresh)}
          </button>
        }
      />
      {(
        [
          [M.commitHook, enforcement.commitHookInstalled],
          [M.prePushHook, enforcement.prePushHookInstalled],
        ] as const
      ).map(([label, installed]) => (
        <div key={label.id} className="flex items-center justify-between rounded-lg border border-border p-3 text-sm" data-installed={installed}>
          <span className="font-medium">{f(label)}</span>
          <span className={installed ? 'text-branch' : 'text-text-muted'}>{installed ? f(M.installed) : f(M.notInstalled)}</span>
        </div>
      ))}
    </section>
  );
}

export function PolicySimulator({ f, repoId, bridgeReady }: { f: Format; repoId: string | null; bridgeReady: boolean }) {
  const validation = usePolicy((state) => state.validation);
  const validating = usePolicy((state) => state.validating);
  const [simulator, setSimulator] = useState({ branch: 'main', signer: '', signed: false, dco: false });
  return (
    <section className={CARD}>
      <SectionHeader title={f(M.simulator)} />
      <div className="grid gap-2 sm:grid-cols-2">
        <input
          dir="ltr"
          value={simulator.branch}
          placeholder={f(M.branchPlaceholder)}
          aria-label={f(M.branchPlaceholder)}
          onChange={(event) => setSimulator({ ...simulator, branch: event.target.value })}
          className="px-2 py-1.5 text-sm"
        />
        <input
          dir="ltr"
          value={simulator.signer}
          placeholder={f(M.signerPlaceholder)}
          aria-label={f(M.signerPlaceholder)}
          onChange={(event) => setSimulator({ ...simulator, signer: event.target.value })}
          className="px-2 py-1.5 text-sm"
        />
      </div>
      <div className="flex gap-4">
        <Switch label={f(M.signed)} checked={simulator.signed} onChange={(value) => setSimulator({ ...simulator, signed: value })} />
        <Switch label={f(M.dcoPresent)} checked={simulator.dco} onChange={(value) => setSimulator({ ...simulator, dco: value })} />
      </div>
      <button
        type="button"
        className={`${BUTTON_NEUTRAL} w-fit`}
        disabled={!repoId || !bridgeReady || validating}
        onClick={() =>
          void usePolicy
            .getState()
            .validateCommit({ branch: simulator.branch, message: '', signer: simulator.signer, isSigned: simulator.signed, hasSignoff: simulator.dco })
            // The store keeps a failed check as its error, which the simulator shows.
            .catch(() => {})
        }
      >
        {validating ? f(M.checking) : f(M.runCheck)}
      </button>
      {validation ? (
        validation.allow ? (
          <p className="text-sm text-branch" data-testid="policy-result">
            {f(M.allowed)}
          </p>
        ) : (
          <ul className="list-disc ps-5 text-sm text-danger" data-testid="policy-result">
            {validation.violations.map((violation, index) => (
              <li key={index}>
                <WrittenText>{violation.message}</WrittenText>
              </li>
            ))}
          </ul>
        )
      ) : null}
    </section>
  );
}
