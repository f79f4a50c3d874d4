// Pieces every review view shares: card styles, short hashes, check times, forge links and the
// hint shown while no pull request is selected.
import type { MouseEvent, ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { sendCommand } from '../bridge/commands';
import { LtrData } from '../shared/DataText';
import { showFailure } from '../shared/notices/failures';
import type { ReviewMenuTarget } from './reviewMenus';
import { openableLink } from './reviewModel';

export const CARD = 'rounded-xl border border-border bg-surface p-3';
export const SMALL = 'rounded border border-border px-2 py-0.5 text-xs hover:bg-surface-hover disabled:opacity-50';

export type OpenMenuAt = (target: ReviewMenuTarget) => (event: MouseEvent) => void;

export function useCheckTime() {
  const intl = useIntl();
  return (seconds: unknown) =>
    typeof seconds === 'number' && seconds > 0 ? intl.formatDate(seconds * 1000, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' }) : null;
}

/** A forge link: opened through the desktop's opener when it is http or https, else plain text. */
export function ForgeLink({ url, children }: { url: unknown; children: ReactNode }) {
  const href = openableLink(url);
  if (!href)
    return typeof url === 'string' && url ? (
      <LtrData className="text-xs text-text-muted [overflow-wrap:anywhere]" data-testid="forge-link-text">
        {url}
      </LtrData>
    ) : null;
  return (
    <a
      href={href}
      target="_blank"
      rel="noreferrer noopener"
      data-testid="forge-link"
      className="text-xs text-accent underline"
      onClick={(event) => {
        event.preventDefault();
        void sendCommand('shell:open_url', { url: href }).catch(showFailure('Could not open the link'));
      }}
    >
      {children}
    </a>
  );
}

export function DetailHint() {
  const intl = useIntl();
  return (
    <section className={`${CARD} text-sm text-text-muted`}>
      <h3 className="font-semibold text-text">{intl.formatMessage({ id: 'review.detail.hintTitle', defaultMessage: 'Review detail' })}</h3>
      <p>{intl.formatMessage({ id: 'review.detail.hint', defaultMessage: 'Select a pull request on the left to review its checks, threads and files.' })}</p>
    </section>
  );
}
