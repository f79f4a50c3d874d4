// The options of one push or publish: remote, refspec, upstream, tags and force with lease, with
// the risk, what will happen, the saved account for the remote and a real transport test. The push
// itself is the caller's.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useIntl } from 'react-intl';
import { isBridgeAvailable } from '../../bridge/bridge';
import { testRemoteTransport } from '../menus/remoteFlows';
import { findRemoteBinding, remoteBindingLabel, useRemoteAccounts } from '../../security';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { BUTTON_ACCENT, BUTTON_DANGER, BUTTON_NEUTRAL, ErrorBox } from '../../shared/dialogs/DialogSections';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { useRepo } from '../../session/pageSession';
import { LtrData, TextWithCode } from '../../shared/DataText';
import { displayRemoteUrl } from '../../shared/remoteUrl';
import { bindingState, pushEffects, pushRequest, pushRisk, type EffectKey, type PushRequest } from './pushModel';

export const TRANSPORT_TEST_SESSION_REQUIRED = 'Git transport test requires the active repository session and path to be available.';
const WATCHDOG_MS = 8000;

export interface PushDialogProps {
  isOpen: boolean;
  branchName?: string | null;
  upstreamRef?: string | null;
  remotes: string[];
  initialRemote?: string | null;
  initialBranch?: string | null;
  initialSetUpstream?: boolean;
  onClose(): void;
  onConfirm(request: PushRequest): Promise<unknown>;
  onOpenRemoteManager?: () => void;
}

const EFFECTS: Record<EffectKey, { id: string; defaultMessage: string }> = {
  'force.rewrite': { id: 'pushDialog.effects.force.rewrite', defaultMessage: 'The remote branch may be rewritten using force-with-lease.' },
  'force.safest': { id: 'pushDialog.effects.force.safest', defaultMessage: 'This is safest when you know the remote has not moved unexpectedly.' },
  'upstream.tracking': {
    id: 'pushDialog.effects.upstream.tracking',
    defaultMessage: 'The current branch will start tracking the selected remote branch after push.',
  },
  'upstream.future': {
    id: 'pushDialog.effects.upstream.future',
    defaultMessage: 'Future pull and push actions can use this tracking relationship automatically.',
  },
  'push.selected': { id: 'pushDialog.effects.push.selected', defaultMessage: 'The current branch is pushed to the selected remote/refspec.' },
  'push.trackingUnchanged': {
    id: 'pushDialog.effects.push.trackingUnchanged',
    defaultMessage: 'Tracking configuration stays unchanged unless you enable upstream.',
  },
  'tags.all': { id: 'pushDialog.effects.tags.all', defaultMessage: 'All local tags will be pushed together with the branch.' },
  'tags.branchOnly': { id: 'pushDialog.effects.tags.branchOnly', defaultMessage: 'Only the selected branch is pushed by default.' },
  'tags.notPushed': { id: 'pushDialog.effects.tags.notPushed', defaultMessage: 'Tags are not pushed unless selected separately.' },
};

const stripRemotes = (ref: string) => ref.replace(/^refs\/remotes\//, '');

export function PushDialog({ isOpen, ...props }: PushDialogProps) {
  if (!isOpen) return null;
  return <OpenPushDialog {...props} />;
}

function OpenPushDialog({
  branchName,
  upstreamRef,
  remotes,
  initialRemote,
  initialBranch,
  initialSetUpstream = false,
  onClose,
  onConfirm,
  onOpenRemoteManager,
}: Omit<PushDialogProps, 'isOpen'>) {
  const intl = useIntl();
  const repoId = useRepo((state) => state.repoId);
  const repoPath = useRepo((state) => state.path);
  const repoRemotes = useRepo((state) => state.remotes);
  const accounts = useRemoteAccounts();
  const [remote, setRemote] = useState(initialRemote || remotes[0] || '');
  const [branch, setBranch] = useState(initialBranch || branchName || '');
  const [setUpstream, setSetUpstream] = useState(initialSetUpstream);
  const [pushTags, setPushTags] = useState(false);
  const [force, setForce] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [transport, setTransport] = useState<{ tone: 'loading' | 'success' | 'error'; message: string } | null>(null);
  const [pending, setPending] = useState(false);
  const [watchdog, setWatchdog] = useState(false);
  const remoteSelect = useRef<HTMLSelectElement>(null);

  useEffect(() => {
    if (isBridgeAvailable() && repoId)
      void useRemoteAccounts
        .getState()
        .load(repoId)
        // The store keeps a failed load as its error, which its view shows.
        .catch(() => {});
    requestAnimationFrame(() => remoteSelect.current?.focus());
  }, [repoId]);

  useEffect(() => {
    if (!pending) return;
    const timer = setTimeout(() => setWatchdog(true), WATCHDOG_MS);
    return () => clearTimeout(timer);
  }, [pending]);

  const t = (descriptor: { id: string; defaultMessage: string }, values?: Record<string, string>) => intl.formatMessage(descriptor, values);
  const choice = { remote, branch, setUpstream, pushTags, force };
  const risk = pushRisk(choice);
  const mode = setUpstream
    ? intl.formatMessage({ id: 'pushDialog.mode.publish', defaultMessage: 'Publish branch' })
    : intl.formatMessage({ id: 'pushDialog.mode.push', defaultMessage: 'Push changes' });
  const canClose = !pending || watchdog;
  const state = bindingState(repoId, accounts);
  const binding = state === 'ready' ? findRemoteBinding(accounts.bindings, remote.trim()) : undefined;
  const url = repoRemotes.find((entry) => entry.name === remote.trim())?.urls?.[0];

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const outcome = pushRequest(choice);
    if ('error' in outcome) {
      setError(intl.formatMessage({ id: 'pushDialog.error.selectRemote', defaultMessage: 'Select a remote to push to.' }));
      return;
    }
    setError(null);
    setPending(true);
    try {
      await onConfirm(outcome.request);
      onClose();
    } catch (failure) {
      if (!isActionHandled(failure)) setError(errorText(failure));
    } finally {
      setPending(false);
    }
  };

  const runTransportTest = async () => {
    if (!repoId || !repoPath || !remote.trim()) {
      setTransport({ tone: 'error', message: TRANSPORT_TEST_SESSION_REQUIRED });
      return;
    }
    setTransport({
      tone: 'loading',
      message: t({ id: 'pushDialog.transport.testingRemote', defaultMessage: 'Testing Git transport for {remote}...' }, { remote: remote.trim() }),
    });
    try {
      const reply = await testRemoteTransport(repoId, repoPath, remote.trim());
      setTransport({ tone: 'success', message: reply?.message ?? '' });
    } catch (failure) {
      setTransport({ tone: 'error', message: errorText(failure) });
    }
  };

  const riskClass = {
    high: 'bg-danger/15 text-danger',
    medium: 'bg-[var(--color-risk-medium-bg)] text-[var(--color-risk-medium)]',
    low: 'bg-[var(--color-risk-low-bg)] text-[var(--color-risk-low)]',
  }[risk];
  const stateLabel = {
    idle: intl.formatMessage({ id: 'pushDialog.account.noRepository', defaultMessage: 'No repository' }),
    loading: intl.formatMessage({ id: 'pushDialog.account.checking', defaultMessage: 'Checking saved account' }),
    error: intl.formatMessage({ id: 'pushDialog.account.lookupFailed', defaultMessage: 'Account lookup failed' }),
    ready: binding
      ? intl.formatMessage({ id: 'pushDialog.account.linked', defaultMessage: 'Saved account linked' })
      : intl.formatMessage({ id: 'pushDialog.account.none', defaultMessage: 'No saved account' }),
  }[state];
  const checkbox = (checked: boolean, set: (value: boolean) => void, label: string, hint: string, testId: string) => (
    <label className="flex items-start gap-2 text-sm">
      <input type="checkbox" data-testid={testId} checked={checked} disabled={pending} onChange={(event) => set(event.target.checked)} className="mt-1" />
      <span>
        <span className="block font-medium text-text">{label}</span>
        <span className="block text-xs text-text-muted">
          <TextWithCode text={hint} />
        </span>
      </span>
    </label>
  );

  return (
    <ModalShell
      isOpen
      size="2xl"
      onClose={() => canClose && onClose()}
      closeDisabled={!canClose}
      title={t({ id: 'pushDialog.title', defaultMessage: 'Push options' })}
      description={
        branchName
          ? t(
              {
                id: 'pushDialog.description.namedBranch',
                defaultMessage: 'Push branch "{branch}" to a remote. Enable upstream to publish or repoint tracking explicitly.',
              },
              { branch: branchName },
            )
          : t({ id: 'pushDialog.description.currentBranch', defaultMessage: 'Push the current branch to a remote and optionally update upstream tracking.' })
      }
      badge={mode}
      footer={
        <div className="flex justify-end gap-2">
          <button type="button" className={BUTTON_NEUTRAL} disabled={!canClose} onClick={onClose}>
            {watchdog
              ? t({ id: 'pushDialog.action.closeDialog', defaultMessage: 'Close dialog' })
              : t({ id: 'pushDialog.action.cancel', defaultMessage: 'Cancel' })}
          </button>
          <button
            type="submit"
            form="push-dialog-form"
            data-testid="push-confirm"
            className={force ? BUTTON_DANGER : BUTTON_ACCENT}
            disabled={pending || remotes.length === 0}
          >
            {pending ? t({ id: 'pushDialog.action.pushingChanges', defaultMessage: 'Pushing changes...' }) : mode}
          </button>
        </div>
      }
    >
      <form id="push-dialog-form" onSubmit={(event) => void submit(event)} className="space-y-4 text-sm text-text">
        {upstreamRef ? (
          <p className="text-xs text-text-muted">
            {t({ id: 'pushDialog.upstream.current', defaultMessage: 'Current upstream: {upstream}' }, { upstream: stripRemotes(upstreamRef) })}
          </p>
        ) : null}
        {pending && !watchdog ? (
          <div className="rounded-lg border border-[var(--color-info-box-border)] bg-[var(--color-info-box-bg)] p-3 text-[var(--color-info-box)]">
            <p className="font-semibold">{t({ id: 'pushDialog.loading.title', defaultMessage: 'In progress' })}</p>
            <p>
              {t(
                { id: 'pushDialog.loading.message', defaultMessage: 'Ostrel is pushing to {remote} and waiting for Git to finish the remote update.' },
                { remote: remote.trim() || 'the selected remote' },
              )}
            </p>
          </div>
        ) : null}
        {watchdog ? (
          <div className="rounded-lg border border-[var(--color-risk-medium-border)] bg-[var(--color-risk-medium-bg)] p-3 text-[var(--color-risk-medium)]">
            <p className="font-semibold">{t({ id: 'pushDialog.watchdog.title', defaultMessage: 'Still working' })}</p>
            <p>
              {t({
                id: 'pushDialog.watchdog.message',
                defaultMessage:
                  'Git push is taking longer than expected. You can close this dialog and inspect sync state while the command continues in the background.',
              })}
            </p>
          </div>
        ) : null}
        <div className="flex items-center gap-2">
          <span className="text-xs font-semibold text-text-muted">{t({ id: 'pushDialog.risk.label', defaultMessage: 'Risk level' })}</span>
          <span data-testid="push-risk" className={`rounded-full px-2 py-0.5 text-xs font-semibold ${riskClass}`}>
            {risk === 'high'
              ? t({ id: 'pushDialog.risk.high', defaultMessage: 'high' })
              : risk === 'medium'
                ? t({ id: 'pushDialog.risk.medium', defaultMessage: 'medium' })
                : t({ id: 'pushDialog.risk.low', defaultMessage: 'low' })}
          </span>
        </div>
        <section className="rounded-xl border border-border p-3">
          <div className="flex flex-wrap items-start justify-between gap-2">
            <div>
              <p className="font-semibold">{t({ id: 'pushDialog.readiness.title', defaultMessage: 'Vault-backed publish readiness' })}</p>
              <p className="text-xs text-text-muted">
                {t({ id: 'pushDialog.readiness.subtitle', defaultMessage: 'Selected remote, saved account and secure storage' })}
              </p>
            </div>
            <div className="flex items-center gap-2">
              <span className="rounded-full border border-border px-2 py-0.5 text-[11px]">{stateLabel}</span>
              {onOpenRemoteManager ? (
                <button type="button" className={BUTTON_NEUTRAL} onClick={onOpenRemoteManager}>
                  {t({ id: 'pushDialog.readiness.openRemotes', defaultMessage: 'Open Remotes & Accounts' })}
                </button>
              ) : null}
            </div>
          </div>
          <p className="mt-2 text-xs text-text-muted">
            {t({
              id: 'pushDialog.readiness.body',
              defaultMessage:
                'This summary tells you whether Ostrel can reuse a saved remote account for the selected destination. Git push can still succeed through SSH or an external Git credential helper even when Ostrel has no saved account for this remote.',
            })}
          </p>
          <div className="mt-3 grid gap-2 sm:grid-cols-3">
            <div className="rounded-lg bg-surface-muted p-2 text-xs">
              <p className="font-semibold">{t({ id: 'pushDialog.tile.remote.title', defaultMessage: 'Selected remote' })}</p>
              <p className="break-all font-mono">{remote.trim() || t({ id: 'pushDialog.tile.remote.none', defaultMessage: 'Select a remote' })}</p>
              <p className="mt-1 text-text-muted">
                {t({
                  id: 'pushDialog.tile.remote.hint',
                  defaultMessage: 'Choose the destination before reviewing whether Ostrel can reuse a saved account for it.',
                })}
              </p>
            </div>
            <div className="rounded-lg bg-surface-muted p-2 text-xs">
              <p className="font-semibold">{t({ id: 'pushDialog.tile.account.title', defaultMessage: 'Saved account' })}</p>
              <p className="break-all">
                {binding ? remoteBindingLabel(binding) : t({ id: 'pushDialog.binding.none', defaultMessage: 'No saved Ostrel account linked' })}
              </p>
              <p className="mt-1 text-text-muted">
                {t({
                  id: 'pushDialog.tile.account.hint',
                  defaultMessage:
                    'Link a remote account in Remotes & Accounts if you want the app to validate forge access and reuse saved credentials for this destination.',
                })}
              </p>
            </div>
            <div className="rounded-lg bg-surface-muted p-2 text-xs">
              <p className="font-semibold">{t({ id: 'pushDialog.tile.url.title', defaultMessage: 'Remote URL' })}</p>
              <p className="break-all font-mono" data-testid="push-remote-url">
                {url ? (
                  <LtrData>{displayRemoteUrl(url)}</LtrData>
                ) : (
                  t({ id: 'pushDialog.tile.url.none', defaultMessage: 'Open Remotes & Accounts to inspect the remote URL' })
                )}
              </p>
              <p className="mt-1 text-text-muted">
                {t({ id: 'pushDialog.tile.url.hint', defaultMessage: 'This is the current repository URL Ostrel will push to for the selected remote.' })}
              </p>
            </div>
          </div>
          <div className="mt-3 flex flex-wrap items-center gap-2">
            <button
              type="button"
              className={BUTTON_NEUTRAL}
              data-testid="push-transport-test"
              disabled={!repoId || !repoPath || !remote.trim() || transport?.tone === 'loading'}
              onClick={() => void runTransportTest()}
            >
              {transport?.tone === 'loading'
                ? t({ id: 'pushDialog.transport.testing', defaultMessage: 'Testing Git transport...' })
                : t({ id: 'pushDialog.transport.test', defaultMessage: 'Test Git transport' })}
            </button>
            <span className="text-xs text-text-muted">
              {t({ id: 'pushDialog.transport.hint', defaultMessage: 'Runs a real Git authentication round-trip against the selected remote path.' })}
            </span>
          </div>
          {transport ? (
            <p
              data-testid="push-transport-status"
              className={`mt-2 whitespace-pre-wrap break-words text-xs ${transport.tone === 'error' ? 'text-danger' : transport.tone === 'success' ? 'text-success' : 'text-text-muted'}`}
            >
              {transport.message}
            </p>
          ) : null}
        </section>
        <div className="grid gap-3 sm:grid-cols-2">
          <label className="block">
            <span className="mb-1 block text-xs font-semibold text-text-muted">{t({ id: 'pushDialog.form.remote', defaultMessage: 'Remote' })}</span>
            <select
              ref={remoteSelect}
              data-testid="push-remote"
              value={remote}
              disabled={pending}
              onChange={(event) => setRemote(event.target.value)}
              className="w-full px-2 py-1.5"
            >
              {remotes.length === 0 ? <option value="" /> : null}
              {remotes.map((name) => (
                <option key={name} value={name}>
                  {name}
                </option>
              ))}
            </select>
          </label>
          <label className="block">
            <span className="mb-1 block text-xs font-semibold text-text-muted">
              {t({ id: 'pushDialog.form.branchRefspec', defaultMessage: 'Branch refspec' })}
            </span>
            <input
              data-testid="push-branch"
              value={branch}
              disabled={pending}
              onChange={(event) => setBranch(event.target.value)}
              placeholder={branchName || t({ id: 'pushDialog.branch.current', defaultMessage: 'current branch' })}
              className="w-full px-2 py-1.5 font-mono"
            />
          </label>
        </div>
        {remotes.length === 0 ? (
          <div className="rounded-lg border border-[var(--color-risk-medium-border)] bg-[var(--color-risk-medium-bg)] p-3 text-[var(--color-risk-medium)]">
            <p className="font-semibold">{t({ id: 'pushDialog.noRemotes.title', defaultMessage: 'No remotes are configured for this repository yet.' })}</p>
            <p>
              {t({
                id: 'pushDialog.noRemotes.body',
                defaultMessage: 'Add a remote first, then publish this branch or push changes to it. The canonical place to do that is Remotes & Accounts.',
              })}
            </p>
            {onOpenRemoteManager ? (
              <button type="button" className={`${BUTTON_NEUTRAL} mt-2`} onClick={onOpenRemoteManager}>
                {t({ id: 'pushDialog.readiness.openRemotes', defaultMessage: 'Open Remotes & Accounts' })}
              </button>
            ) : null}
          </div>
        ) : null}
        <div className="grid gap-3 sm:grid-cols-2">
          <div className="space-y-2">
            {checkbox(
              setUpstream,
              setSetUpstream,
              t({ id: 'pushDialog.option.setUpstream', defaultMessage: 'Set upstream tracking' }),
              t({
                id: 'pushDialog.option.setUpstream.hint',
                defaultMessage: 'Use `--set-upstream` so this branch tracks the selected remote branch after push.',
              }),
              'push-set-upstream',
            )}
            {checkbox(
              pushTags,
              setPushTags,
              t({ id: 'pushDialog.option.pushTags', defaultMessage: 'Push all tags' }),
              t({ id: 'pushDialog.option.pushTags.hint', defaultMessage: 'Include `--tags` so all local tags are pushed together with the branch.' }),
              'push-tags',
            )}
            {checkbox(
              force,
              setForce,
              t({ id: 'pushDialog.option.force', defaultMessage: 'Force with lease' }),
              t({ id: 'pushDialog.option.force.hint', defaultMessage: 'Use `--force-with-lease` when you intentionally need to rewrite the remote branch.' }),
              'push-force',
            )}
          </div>
          <div className="rounded-lg border border-border p-3 text-xs">
            <p className="font-semibold">{t({ id: 'pushDialog.outcome.title', defaultMessage: 'Outcome' })}</p>
            <p className="mt-1">
              <span className="text-text-muted">{t({ id: 'pushDialog.outcome.remote', defaultMessage: 'Remote' })}: </span>
              <span className="font-mono">{remote.trim() || t({ id: 'pushDialog.outcome.pending', defaultMessage: 'Pending' })}</span>
            </p>
            <p>
              <span className="text-text-muted">{t({ id: 'pushDialog.outcome.refspec', defaultMessage: 'Refspec' })}: </span>
              <span className="font-mono">{branch.trim() || branchName || t({ id: 'pushDialog.branch.current', defaultMessage: 'current branch' })}</span>
            </p>
            <p className="mt-1 text-text-muted">
              {setUpstream
                ? t({ id: 'pushDialog.outcome.upstream', defaultMessage: 'This push will also update the tracking relationship for the current branch.' })
                : t({ id: 'pushDialog.outcome.noUpstream', defaultMessage: 'Use upstream only when publishing or repointing tracking intentionally.' })}
            </p>
          </div>
        </div>
        <section
          data-testid="push-effects"
          className={`rounded-lg border p-3 text-xs ${force ? 'border-danger/30 bg-danger/10 text-danger' : 'border-[var(--color-info-box-border)] bg-[var(--color-info-box-bg)] text-[var(--color-info-box)]'}`}
        >
          <p className="font-semibold">{t({ id: 'pushDialog.after.title', defaultMessage: 'After this action' })}</p>
          <ul className="mt-1 list-disc ps-4">
            {pushEffects(choice).map((key) => (
              <li key={key}>{intl.formatMessage(EFFECTS[key])}</li>
            ))}
          </ul>
          {force ? (
            <p className="mt-2 font-semibold">
              {t({
                id: 'pushDialog.forceWarning',
                defaultMessage:
                  'Force with lease rewrites the remote branch if the lease is still valid. Use it only when you expect the remote to move and you are intentionally overriding that history.',
              })}
            </p>
          ) : null}
        </section>
        {error ? <ErrorBox>{error}</ErrorBox> : null}
      </form>
    </ModalShell>
  );
}

export default PushDialog;
