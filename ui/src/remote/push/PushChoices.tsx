// What the user chooses for one push: remote, refspec and the three flags, with what the
// choice will do to the remote and the tracking configuration.
import { useIntl } from 'react-intl';
import { BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { TextWithCode } from '../../shared/DataText';
import { pushEffects, type EffectKey } from './pushModel';
import type { PushDialogState } from './usePushDialog';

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

interface Shown {
  state: PushDialogState;
  remotes: string[];
  branchName?: string | null;
  onOpenRemoteManager?: () => void;
}

export function PushTargetFields({ state, remotes, branchName, onOpenRemoteManager }: Shown) {
  const intl = useIntl();
  const { choice, pending } = state;
  return (
    <>
      <div className="grid gap-3 sm:grid-cols-2">
        <label className="block">
          <span className="mb-1 block text-xs font-semibold text-text-muted">
            {intl.formatMessage({ id: 'pushDialog.form.remote', defaultMessage: 'Remote' })}
          </span>
          <select
            ref={state.remoteSelect}
            data-testid="push-remote"
            value={choice.remote}
            disabled={pending}
            onChange={(event) => state.set.remote(event.target.value)}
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
            {intl.formatMessage({ id: 'pushDialog.form.branchRefspec', defaultMessage: 'Branch refspec' })}
          </span>
          <input
            data-testid="push-branch"
            value={choice.branch}
            disabled={pending}
            onChange={(event) => state.set.branch(event.target.value)}
            placeholder={branchName || intl.formatMessage({ id: 'pushDialog.branch.current', defaultMessage: 'current branch' })}
            className="w-full px-2 py-1.5 font-mono"
          />
        </label>
      </div>
      {remotes.length === 0 ? (
        <div className="rounded-lg border border-[var(--color-risk-medium-border)] bg-[var(--color-risk-medium-bg)] p-3 text-[var(--color-risk-medium)]">
          <p className="font-semibold">
            {intl.formatMessage({ id: 'pushDialog.noRemotes.title', defaultMessage: 'No remotes are configured for this repository yet.' })}
          </p>
          <p>
            {intl.formatMessage({
              id: 'pushDialog.noRemotes.body',
              defaultMessage: 'Add a remote first, then publish this branch or push changes to it. The canonical place to do that is Remotes & Accounts.',
            })}
          </p>
          {onOpenRemoteManager ? (
            <button type="button" className={`${BUTTON_NEUTRAL} mt-2`} onClick={onOpenRemoteManager}>
              {intl.formatMessage({ id: 'pushDialog.readiness.openRemotes', defaultMessage: 'Open Remotes & Accounts' })}
            </button>
          ) : null}
        </div>
      ) : null}
    </>
  );
}

function PushFlag(props: { checked: boolean; disabled: boolean; set: (value: boolean) => void; label: string; hint: string; testId: string }) {
  return (
    <label className="flex items-start gap-2 text-sm">
      <input
        type="checkbox"
        data-testid={props.testId}
        checked={props.checked}
        disabled={props.disabled}
        onChange={(event) => props.set(event.target.checked)}
        className="mt-1"
      />
      <span>
        <span className="block font-medium text-text">{props.label}</span>
        <span className="block text-xs text-text-muted">
          <TextWithCode text={props.hint} />
        </span>
      </span>
    </label>
  );
}

export function PushFlagsAndOutcome({ state, branchName }: Shown) {
  const intl = useIntl();
  const t = (descriptor: { id: string; defaultMessage: string }) => intl.formatMessage(descriptor);
  const { choice, pending, set } = state;
  return (
    <div className="grid gap-3 sm:grid-cols-2">
      <div className="space-y-2">
        <PushFlag
          checked={choice.setUpstream}
          disabled={pending}
          set={set.setUpstream}
          label={t({ id: 'pushDialog.option.setUpstream', defaultMessage: 'Set upstream tracking' })}
          hint={t({
            id: 'pushDialog.option.setUpstream.hint',
            defaultMessage: 'Use `--set-upstream` so this branch tracks the selected remote branch after push.',
          })}
          testId="push-set-upstream"
        />
        <PushFlag
          checked={choice.pushTags}
          disabled={pending}
          set={set.pushTags}
          label={t({ id: 'pushDialog.option.pushTags', defaultMessage: 'Push all tags' })}
          hint={t({ id: 'pushDialog.option.pushTags.hint', defaultMessage: 'Include `--tags` so all local tags are pushed together with the branch.' })}
          testId="push-tags"
        />
        <PushFlag
          checked={choice.force}
          disabled={pending}
          set={set.force}
          label={t({ id: 'pushDialog.option.force', defaultMessage: 'Force with lease' })}
          hint={t({ id: 'pushDialog.option.force.hint', defaultMessage: 'Use `--force-with-lease` when you intentionally need to rewrite the remote branch.' })}
          testId="push-force"
        />
      </div>
      <div className="rounded-lg border border-border p-3 text-xs">
        <p className="font-semibold">{t({ id: 'pushDialog.outcome.title', defaultMessage: 'Outcome' })}</p>
        <p className="mt-1">
          <span className="text-text-muted">{t({ id: 'pushDialog.outcome.remote', defaultMessage: 'Remote' })}: </span>
          <span className="font-mono">{choice.remote.trim() || t({ id: 'pushDialog.outcome.pending', defaultMessage: 'Pending' })}</span>
        </p>
        <p>
          <span className="text-text-muted">{t({ id: 'pushDialog.outcome.refspec', defaultMessage: 'Refspec' })}: </span>
          <span className="font-mono">{choice.branch.trim() || branchName || t({ id: 'pushDialog.branch.current', defaultMessage: 'current branch' })}</span>
        </p>
        <p className="mt-1 text-text-muted">
          {choice.setUpstream
            ? t({ id: 'pushDialog.outcome.upstream', defaultMessage: 'This push will also update the tracking relationship for the current branch.' })
            : t({ id: 'pushDialog.outcome.noUpstream', defaultMessage: 'Use upstream only when publishing or repointing tracking intentionally.' })}
        </p>
      </div>
    </div>
  );
}

export function PushEffects({ state }: { state: PushDialogState }) {
  const intl = useIntl();
  const { force } = state.choice;
  return (
    <section
      data-testid="push-effects"
      className={`rounded-lg border p-3 text-xs ${force ? 'border-danger/30 bg-danger/10 text-danger' : 'border-[var(--color-info-box-border)] bg-[var(--color-info-box-bg)] text-[var(--color-info-box)]'}`}
    >
      <p className="font-semibold">{intl.formatMessage({ id: 'pushDialog.after.title', defaultMessage: 'After this action' })}</p>
      <ul className="mt-1 list-disc ps-4">
        {pushEffects(state.choice).map((key) => (
          <li key={key}>{intl.formatMessage(EFFECTS[key])}</li>
        ))}
      </ul>
      {force ? (
        <p className="mt-2 font-semibold">
          {intl.formatMessage({
            id: 'pushDialog.forceWarning',
            defaultMessage:
              'Force with lease rewrites the remote branch if the lease is still valid. Use it only when you expect the remote to move and you are intentionally overriding that history.',
          })}
        </p>
      ) : null}
    </section>
  );
}
