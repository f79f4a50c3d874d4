// The clone form's right column: the plan it will run, the readiness of a private clone, the size
// check with the forge and the notes before cloning.
import type { ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { BUTTON_NEUTRAL, BUTTON_OUTLINE_ACCENT } from '../../shared/dialogs/DialogSections';
import { TONE_BOX } from '../../shared/dialogs/tones';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { LtrData } from '../../shared/DataText';
import type { ForgeAccount } from '../../session/credentials/forgeAccounts';
import {
  accountName,
  finalClonePath,
  PREFLIGHT_UNAVAILABLE,
  sparsePatternList,
  strategyParts,
  type CloneFields,
  type CloneSource,
  type PreflightAvailability,
  type Readiness,
} from './cloneModel';
import type { PreflightState } from './sizePreflightRun';

const CARD = 'rounded-xl border border-border bg-surface-muted/30 px-3 py-2.5';
const CAPTION = 'text-xs font-semibold tracking-wide text-text-muted uppercase';

export function Card({ title, children, testId, tone }: { title: string; children: ReactNode; testId?: string; tone?: 'info' | 'success' | 'warning' }) {
  return (
    <section data-testid={testId} data-tone={tone} className={tone ? `rounded-xl border px-3 py-2.5 ${TONE_BOX[tone]}` : CARD}>
      <h3 className={`${CAPTION} mb-1.5`}>{title}</h3>
      <div className="space-y-1.5 text-sm text-text">{children}</div>
    </section>
  );
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex gap-2">
      <span className="w-28 shrink-0 text-text-muted">{label}</span>
      <span className="min-w-0 [overflow-wrap:anywhere]">{children}</span>
    </div>
  );
}

export function ClonePlanCard({ fields }: { fields: CloneFields }) {
  const intl = useIntl();
  const finalPath = finalClonePath(fields.parentFolder, fields.folderName);
  const patterns = sparsePatternList(fields.sparsePatterns);
  return (
    <Card title={intl.formatMessage({ id: 'cloneForm.plan.title', defaultMessage: 'Clone plan' })} testId="clone-plan">
      <p className="font-semibold" data-testid="clone-strategy">
        {strategyParts(fields).join(' + ')}
      </p>
      <Row label={intl.formatMessage({ id: 'cloneForm.plan.parent', defaultMessage: 'Parent folder' })}>
        {fields.parentFolder.trim() ? (
          <LtrData>{fields.parentFolder.trim()}</LtrData>
        ) : (
          intl.formatMessage({ id: 'cloneForm.plan.pending', defaultMessage: 'Pending' })
        )}
      </Row>
      <Row label={intl.formatMessage({ id: 'cloneForm.plan.folder', defaultMessage: 'Folder name' })}>
        {fields.folderName.trim() ? (
          <LtrData>{fields.folderName.trim()}</LtrData>
        ) : (
          intl.formatMessage({ id: 'cloneForm.plan.pending', defaultMessage: 'Pending' })
        )}
      </Row>
      <Row label={intl.formatMessage({ id: 'cloneForm.plan.finalPath', defaultMessage: 'Final path' })}>
        <span data-testid="clone-final-path">
          {finalPath && fields.parentFolder.trim() && fields.folderName.trim() ? (
            <LtrData>{finalPath}</LtrData>
          ) : (
            intl.formatMessage({
              id: 'cloneForm.plan.finalPathPending',
              defaultMessage: 'Choose a parent folder and repository name to preview the final path.',
            })
          )}
        </span>
      </Row>
      {fields.partial ? (
        <Row label={intl.formatMessage({ id: 'cloneForm.partial.filter', defaultMessage: 'Filter' })}>
          <LtrData>{fields.partialFilter.trim()}</LtrData>
        </Row>
      ) : null}
      {fields.shallow ? (
        <Row label={intl.formatMessage({ id: 'cloneForm.shallow.depth', defaultMessage: 'Depth' })}>
          <LtrData>{fields.depth.trim() || '1'}</LtrData>
        </Row>
      ) : null}
      {fields.sparse ? (
        <Row label={intl.formatMessage({ id: 'cloneForm.plan.sparse', defaultMessage: 'Sparse checkout' })}>
          {patterns.length === 0
            ? intl.formatMessage({ id: 'cloneForm.plan.sparseDefault', defaultMessage: 'Git default sparse checkout' })
            : intl.formatMessage(
                { id: 'cloneForm.plan.patternCount', defaultMessage: '{count, plural, one {# pattern} other {# patterns}}' },
                { count: patterns.length },
              )}
        </Row>
      ) : null}
      <Row label={intl.formatMessage({ id: 'cloneForm.plan.submodules', defaultMessage: 'Submodules' })}>
        {fields.recurseSubmodules
          ? intl.formatMessage({ id: 'cloneForm.plan.submodulesOn', defaultMessage: 'Initialize recursively after clone' })
          : intl.formatMessage({ id: 'cloneForm.plan.submodulesOff', defaultMessage: 'Leave uninitialized until opened later' })}
      </Row>
    </Card>
  );
}

interface ReadinessCardProps {
  readiness: Readiness;
  source: CloneSource;
  accounts: readonly ForgeAccount[];
  bridge: boolean;
  onRecheckVault(): void;
  onCancel?(): void;
}

export function CloneReadinessCard({ readiness, source, accounts, bridge, onRecheckVault, onCancel }: ReadinessCardProps) {
  const intl = useIntl();
  return (
    <Card
      title={intl.formatMessage({ id: 'cloneForm.readiness.title', defaultMessage: 'Private repository readiness' })}
      testId="clone-readiness"
      tone={readiness.tone}
    >
      <p className="font-semibold" data-testid="clone-readiness-label">
        {readiness.label}
      </p>
      <p>{readiness.reason}</p>
      <Row label={intl.formatMessage({ id: 'cloneForm.readiness.host', defaultMessage: 'Resolved host' })}>
        <LtrData>{source.hostLabel}</LtrData>
        {source.providerName ? ` (${source.providerName})` : ''}
      </Row>
      <Row label={intl.formatMessage({ id: 'cloneForm.readiness.accounts', defaultMessage: 'Saved accounts' })}>
        {accounts.length > 0 ? (
          <bdi>{accounts.map(accountName).join(', ')}</bdi>
        ) : (
          intl.formatMessage({ id: 'cloneForm.readiness.noAccounts', defaultMessage: 'No matching saved accounts yet' })
        )}
      </Row>
      <div className="flex flex-wrap gap-2 pt-1">
        {bridge ? (
          <button type="button" className={BUTTON_NEUTRAL} onClick={onRecheckVault}>
            {intl.formatMessage({ id: 'cloneForm.readiness.recheckVault', defaultMessage: 'Re-check vault' })}
          </button>
        ) : null}
        <button
          type="button"
          className={BUTTON_NEUTRAL}
          onClick={() => {
            const layout = useLayoutStore.getState().actions;
            layout.setActiveMode('settings');
            layout.setActiveSettingsTab('integrations');
            onCancel?.();
          }}
        >
          {intl.formatMessage({ id: 'cloneForm.readiness.openForgeAccounts', defaultMessage: 'Open Forge Accounts' })}
        </button>
        <button
          type="button"
          className={BUTTON_NEUTRAL}
          onClick={() => {
            useLayoutStore.getState().actions.setActiveMode('security');
            onCancel?.();
          }}
        >
          {intl.formatMessage({ id: 'cloneForm.readiness.openSecurityVault', defaultMessage: 'Open Security Vault' })}
        </button>
      </div>
    </Card>
  );
}

interface PreflightCardProps {
  preflight: PreflightState;
  availability: PreflightAvailability;
  large: boolean;
  onAnalyze(): void;
  onUseLarge(): void;
}

export function ClonePreflightCard({ preflight, availability, large, onAnalyze, onUseLarge }: PreflightCardProps) {
  const intl = useIntl();
  return (
    <Card title={intl.formatMessage({ id: 'cloneForm.preflight.title', defaultMessage: 'Remote size preflight' })} testId="clone-preflight">
      {preflight.status === 'unavailable' ? (
        <>
          <p className="font-semibold" data-testid="clone-preflight-label">
            {PREFLIGHT_UNAVAILABLE}
          </p>
          <p>{preflight.reason}</p>
        </>
      ) : preflight.status === 'success' || preflight.status === 'error' ? (
        <p className="font-semibold" data-testid="clone-preflight-label">
          {preflight.status === 'success' ? 'Size estimated' : 'Estimate unavailable'}
        </p>
      ) : (
        <>
          <p className="font-semibold" data-testid="clone-preflight-label">
            {availability.label}
          </p>
          <p>{availability.reason}</p>
        </>
      )}
      {preflight.status === 'error' ? <p data-testid="clone-preflight-message">{preflight.message}</p> : null}
      {preflight.status === 'success' ? (
        <div data-testid="clone-preflight-result" data-recommendation={preflight.result.recommendation} className="space-y-1">
          <p className="text-base font-semibold" data-testid="clone-preflight-size">
            {preflight.result.sizeLabel ?? 'Provider did not expose size'}
          </p>
          <p className="text-xs text-text-muted">
            {preflight.result.providerName} / <LtrData>{preflight.result.repoPath}</LtrData>
          </p>
          <p data-testid="clone-preflight-message">{preflight.result.message}</p>
          {(preflight.result.recommendation === 'large' || preflight.result.recommendation === 'very-large') && !large ? (
            <button type="button" className={BUTTON_OUTLINE_ACCENT} onClick={onUseLarge} data-testid="clone-use-large">
              Use Large repository mode for this clone
            </button>
          ) : null}
        </div>
      ) : null}
      <button
        type="button"
        className={BUTTON_NEUTRAL}
        disabled={preflight.status === 'loading' || !availability.canAnalyze}
        onClick={onAnalyze}
        data-testid="clone-analyze"
      >
        {preflight.status === 'loading' ? 'Analyzing...' : intl.formatMessage({ id: 'cloneForm.preflight.analyze', defaultMessage: 'Estimate remote size' })}
      </button>
    </Card>
  );
}

export function BeforeCloneCard() {
  const intl = useIntl();
  return (
    <Card title={intl.formatMessage({ id: 'cloneForm.before.title', defaultMessage: 'Before you clone' })}>
      <ul className="list-disc space-y-0.5 ps-5 text-xs">
        <li>{intl.formatMessage({ id: 'cloneForm.before.emptyFolder', defaultMessage: 'The new repository folder must not exist yet or must be empty.' })}</li>
        <li>
          {intl.formatMessage({
            id: 'cloneForm.before.largeMode',
            defaultMessage: 'Use Large repository mode for big histories; file contents arrive when they are needed.',
          })}
        </li>
        <li>
          {intl.formatMessage({
            id: 'cloneForm.before.shallow',
            defaultMessage: 'A shallow clone has only recent history; fetch more later if you need it.',
          })}
        </li>
        <li>
          {intl.formatMessage({
            id: 'cloneForm.before.sparse',
            defaultMessage: 'Sparse checkout writes only the folders you list; the rest stays in history.',
          })}
        </li>
        <li>
          {intl.formatMessage({
            id: 'cloneForm.before.credentials',
            defaultMessage: 'Private repositories need a saved account, an SSH key or a Git credential helper.',
          })}
        </li>
      </ul>
    </Card>
  );
}
