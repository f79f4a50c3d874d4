// The clone form: source, destination and clone shape, the saved-account readiness for the
// remote's host, an optional size check with the forge, then the clone itself. Failures keep every
// field so the user can retry.
import { useIntl } from 'react-intl';
import { BUTTON_ACCENT, BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { largeModeActive } from './cloneModel';
import { BeforeCloneCard, ClonePlanCard, ClonePreflightCard, CloneReadinessCard } from './CloneSideCards';
import { CloneSourceCard } from './CloneSourceCard';
import { CloneWeightCard } from './CloneWeightCard';
import { useCloneForm } from './useCloneForm';

export { chosenFolder } from './useCloneForm';

export interface CloneFormProps {
  onCloned(path: string): unknown;
  onCancel?(): void;
  onBusyChange?(busy: boolean): void;
  submitLabel?: string;
  showCancelButton?: boolean;
}

function CloneBusyOverlay() {
  const intl = useIntl();
  return (
    <div data-testid="clone-overlay" className="absolute inset-0 flex items-center justify-center rounded-xl bg-bg/70">
      <div className="max-w-sm rounded-xl border border-border bg-surface px-4 py-3 text-center shadow-lg">
        <p className="font-semibold">{intl.formatMessage({ id: 'cloneForm.busy.title', defaultMessage: 'Clone in progress' })}</p>
        <p className="text-sm text-text-muted">
          {intl.formatMessage({
            id: 'cloneForm.busy.description',
            defaultMessage:
              'Ostrel is waiting for Git. The clone options are locked so hover states and background panels cannot imply another action is available.',
          })}
        </p>
      </div>
    </div>
  );
}

export function CloneForm({ onCloned, onCancel, onBusyChange, submitLabel, showCancelButton = false }: CloneFormProps) {
  const intl = useIntl();
  const form = useCloneForm(onCloned, onBusyChange);
  const { fields, busy, error, accounts } = form;
  const blank = !fields.url.trim() || !fields.parentFolder.trim() || !fields.folderName.trim();

  return (
    <form
      data-testid="clone-form"
      aria-busy={busy}
      className="relative grid gap-3 lg:grid-cols-[3fr_2fr]"
      onSubmit={(event) => {
        event.preventDefault();
        void form.submit();
      }}
    >
      <div className="space-y-3">
        <CloneSourceCard form={form} />
        <CloneWeightCard form={form} />
      </div>

      <div className="space-y-3">
        <ClonePlanCard fields={fields} />

        <CloneReadinessCard
          readiness={form.readiness}
          source={form.source}
          accounts={accounts}
          bridge={form.bridge}
          onRecheckVault={form.recheckVault}
          onCancel={onCancel}
        />

        {accounts.length > 0 ? (
          <ClonePreflightCard
            preflight={form.preflight}
            availability={form.availability}
            large={largeModeActive(fields)}
            onAnalyze={() => void form.analyze()}
            onUseLarge={() => form.choosePreset('large')}
          />
        ) : null}

        <BeforeCloneCard />
      </div>

      <div className="flex flex-wrap items-center justify-end gap-2 lg:col-span-2">
        {error ? (
          <p role="alert" data-testid="clone-error" className="me-auto min-w-0 text-sm text-danger [overflow-wrap:anywhere]">
            {error}
          </p>
        ) : null}
        {showCancelButton && onCancel ? (
          <button type="button" className={BUTTON_NEUTRAL} onClick={onCancel} disabled={busy}>
            {intl.formatMessage({ id: 'cloneForm.cancel', defaultMessage: 'Cancel' })}
          </button>
        ) : null}
        <button type="submit" className={BUTTON_ACCENT} disabled={busy || blank} data-testid="clone-submit">
          {busy
            ? intl.formatMessage({ id: 'cloneForm.submit.busy', defaultMessage: 'Cloning...' })
            : (submitLabel ?? intl.formatMessage({ id: 'cloneForm.submit.default', defaultMessage: 'Clone Repository' }))}
        </button>
      </div>

      {busy ? <CloneBusyOverlay /> : null}
    </form>
  );
}
