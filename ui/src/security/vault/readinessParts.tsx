// The readiness banner and the one-line check result shared by the remote manager, the vault and
// the integrations section.
import { useIntl } from 'react-intl';
import { BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import type { ReadinessTone, VaultSummary } from './readiness';

export interface RowStatus {
  tone: 'loading' | 'success' | 'error';
  message: string;
}

export const BANNER_TONE: Record<ReadinessTone, string> = {
  success: 'border-branch-border bg-branch-bg',
  info: 'border-info-box-border bg-info-box-bg',
  warning: 'border-risk-medium-border bg-risk-medium-bg',
};

export function ReadinessBanner({
  vault,
  tone = vault.tone,
  chips,
  reasons,
  onRecheck,
  children,
}: {
  vault: VaultSummary;
  tone?: ReadinessTone;
  chips: string[];
  reasons: string[];
  onRecheck?: () => void;
  children?: React.ReactNode;
}) {
  const intl = useIntl();
  return (
    <section
      data-testid="readiness-banner"
      data-tone={tone}
      className={`flex flex-col gap-2 rounded-xl border px-3 py-2.5 text-sm text-text ${BANNER_TONE[tone]}`}
    >
      <div className="flex flex-wrap items-center gap-2">
        {chips.map((chip, index) => (
          <span key={index} className="rounded-full border border-border bg-surface px-2 py-0.5 text-xs font-medium">
            {chip}
          </span>
        ))}
        <span className="grow" />
        {onRecheck ? (
          <button type="button" className={BUTTON_NEUTRAL} onClick={onRecheck}>
            {intl.formatMessage({ id: 'settings.integrations.recheckVault', defaultMessage: 'Re-check vault' })}
          </button>
        ) : null}
      </div>
      {reasons.filter(Boolean).map((reason, index) => (
        <p key={index} className="[overflow-wrap:anywhere]">
          {reason}
        </p>
      ))}
      {children}
    </section>
  );
}

const STATUS_CLASS: Record<RowStatus['tone'], string> = {
  loading: 'text-upstream',
  success: 'text-branch',
  error: 'text-danger',
};

export function StatusLine({ status }: { status: RowStatus }) {
  return (
    <p role="status" data-status={status.tone} className={`text-sm [overflow-wrap:anywhere] ${STATUS_CLASS[status.tone]}`}>
      {status.message}
    </p>
  );
}
