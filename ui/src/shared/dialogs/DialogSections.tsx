// Body pieces shared by the confirmation and recovery dialogs. Texts from git or repositories are
// rendered as text, never as markup, each isolated in its own direction from the labels around it.
import { useIntl } from 'react-intl';
import type { ReactNode } from 'react';
import type { DetailRow, InfoBox, RiskLevel } from '../recovery/types';
import { WrittenText } from '../DataText';
import { RISK_PILL, TONE_BOX } from './tones';

const RISK_WORD = {
  low: { id: 'pushDialog.risk.low', defaultMessage: 'low' },
  medium: { id: 'pushDialog.risk.medium', defaultMessage: 'medium' },
  high: { id: 'pushDialog.risk.high', defaultMessage: 'high' },
} as const;

export function RiskLevelRow({ caption, level }: { caption: string; level: RiskLevel }) {
  const intl = useIntl();
  return (
    <div className="flex items-center gap-2">
      <span className="text-xs font-semibold tracking-wide text-text-muted uppercase">{caption}</span>
      <span data-risk-level={level} className={`rounded-full border px-2 py-0.5 text-xs font-semibold ${RISK_PILL[level] ?? RISK_PILL.medium}`}>
        {intl.formatMessage(RISK_WORD[level] ?? RISK_WORD.medium)}
      </span>
    </div>
  );
}

export function DetailRows({ details }: { details: readonly DetailRow[] }) {
  if (details.length === 0) return null;
  return (
    <dl className="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-1.5 rounded-xl border border-border bg-surface-muted/40 px-3 py-2.5 text-sm">
      {details.map((row, index) => (
        <div key={`${row.label}-${index}`} className="contents">
          <dt className="text-text-muted">{row.label}</dt>
          <dd className="min-w-0 font-medium whitespace-pre-wrap [overflow-wrap:anywhere]">
            <WrittenText>{row.value}</WrittenText>
          </dd>
        </div>
      ))}
    </dl>
  );
}

export function InfoBoxes({ boxes }: { boxes: readonly InfoBox[] }) {
  return (
    <>
      {boxes.map((box, index) => (
        <section key={`${box.title}-${index}`} data-tone={box.tone} className={`rounded-xl border px-3 py-2.5 ${TONE_BOX[box.tone] ?? TONE_BOX.info}`}>
          <h3 className="mb-1 text-xs font-semibold tracking-wide uppercase">{box.title}</h3>
          <ul className="space-y-1 text-sm text-text">
            {box.items.map((item, itemIndex) => (
              <li key={itemIndex} className="flex gap-2">
                <span aria-hidden className="text-text-muted">
                  -
                </span>
                <span className="min-w-0 [overflow-wrap:anywhere]">{item}</span>
              </li>
            ))}
          </ul>
        </section>
      ))}
    </>
  );
}

export function Note({ children }: { children: ReactNode }) {
  return <p className="rounded-xl border border-risk-medium-border bg-risk-medium-bg px-3 py-2 text-sm text-risk-medium">{children}</p>;
}

export function StatusBox({ caption, children, tone }: { caption: string; children: ReactNode; tone: 'info' | 'warning' }) {
  return (
    <div role="status" className={`rounded-xl border px-3 py-2.5 text-sm ${TONE_BOX[tone]}`}>
      <div className="mb-0.5 text-xs font-semibold tracking-wide uppercase">{caption}</div>
      <div className="text-text">{children}</div>
    </div>
  );
}

export function ErrorBox({ children }: { children: ReactNode }) {
  return (
    <div role="alert" className="rounded-xl border border-danger/30 bg-danger/10 px-3 py-2 text-sm text-danger [overflow-wrap:anywhere] whitespace-pre-wrap">
      {children}
    </div>
  );
}

export const BUTTON_BASE = 'inline-flex items-center justify-center gap-1.5 rounded-lg px-3.5 py-1.5 text-sm font-medium transition-colors';
export const BUTTON_ACCENT = `${BUTTON_BASE} bg-accent text-accent-contrast hover:bg-accent/90`;
export const BUTTON_DANGER = `${BUTTON_BASE} bg-danger text-white hover:bg-danger/90`;
export const BUTTON_OUTLINE_ACCENT = `${BUTTON_BASE} border border-accent/50 text-accent hover:bg-accent/10`;
export const BUTTON_NEUTRAL = `${BUTTON_BASE} border border-border text-text hover:bg-surface-hover`;
