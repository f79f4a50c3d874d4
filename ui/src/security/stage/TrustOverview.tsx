// The trust overview: what the controls cover, and the score with the findings behind it.
import { ShieldCheck, TriangleAlert } from 'lucide-react';
import type { KeyKind, SigningKey } from '../securityStore';
import type { TrustSettings } from '../trustSettings';
import { trustScore } from './securityModel';
import { CARD, SectionHeader } from './stageParts';
import { FINDING_CLASS, FINDING_TEXT, M, SCORE_CLASS, type Format } from './trustTexts';

export function TrustOverview({ f, trust, keys }: { f: Format; trust: TrustSettings; keys: Record<KeyKind, SigningKey[]> }) {
  const score = trustScore(trust, keys);
  return (
    <section className={CARD}>
      <SectionHeader title={f(M.overviewTitle)} description={f(M.overviewDescription)} />
      <div className="grid gap-3 md:grid-cols-3">
        {[
          [M.helpControlsTitle, M.helpControls],
          [M.helpLocalTitle, M.helpLocal],
          [M.helpEnterpriseTitle, M.helpEnterprise],
        ].map(([title, body]) => (
          <div key={title.id} className="rounded-lg border border-border bg-surface-muted/40 p-3 text-sm">
            <p className="font-medium">{f(title)}</p>
            <p className="text-text-muted">{f(body)}</p>
          </div>
        ))}
      </div>
      <div className="flex flex-wrap items-start gap-6">
        <div>
          <p className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.score)}</p>
          <p data-testid="trust-score" data-tone={score.tone} className={`text-3xl font-semibold ${SCORE_CLASS[score.tone]}`}>
            {score.score > 80 ? <ShieldCheck aria-hidden className="me-1 inline h-6 w-6" /> : <TriangleAlert aria-hidden className="me-1 inline h-6 w-6" />}
            {f(M.scoreValue, { score: score.score })}
          </p>
        </div>
        <div className="min-w-0 grow">
          <p className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.factors)}</p>
          <ul className="text-sm" data-testid="trust-findings">
            {score.findings.map((finding) => (
              <li key={finding.id} data-finding={finding.id} className={FINDING_CLASS[finding.tone]}>
                {f(FINDING_TEXT[finding.id])}
              </li>
            ))}
          </ul>
        </div>
      </div>
    </section>
  );
}
