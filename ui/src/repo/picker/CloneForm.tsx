// The clone form: source, destination and clone shape, the saved-account readiness for the
// remote's host, an optional size check with the forge, then the clone itself. Failures keep every
// field so the user can retry.
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { callCommand, isBridgeUnavailableError } from '../../bridge/bridge';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, BUTTON_OUTLINE_ACCENT } from '../../shared/dialogs/DialogSections';
import { TONE_BOX } from '../../shared/dialogs/tones';
import { useCredentials } from '../../session/credentials/credentialsStore';
import { credentialToForgeAccount } from '../../session/credentials/forgeAccounts';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { bridgeRequiredMessage, guardBridgeFailure, useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { useBridgeAvailable } from '../../shared/contexts';
import { normalizeTrust } from '../../security';
import { LtrData } from '../../shared/DataText';
import { displayRemoteUrl } from '../../shared/remoteUrl';
import {
  accountName,
  applyPreset,
  CLONE_DEFAULTS,
  cloneReadiness,
  cloneSource,
  finalClonePath,
  largeModeActive,
  matchingAccounts,
  planClone,
  preflightAvailability,
  PREFLIGHT_UNAVAILABLE,
  quickStartActive,
  sparsePatternList,
  strategyParts,
  suggestFolderName,
  type CloneFields,
  type ClonePreset,
} from './cloneModel';
import { runSizePreflight, type PreflightState } from './sizePreflightRun';
import { describeVaultReadiness } from '../../security';
import { useVaultReadiness } from '../../security';

export interface CloneFormProps {
  onCloned(path: string): unknown;
  onCancel?(): void;
  onBusyChange?(busy: boolean): void;
  submitLabel?: string;
  showCancelButton?: boolean;
}

const FIELD = 'w-full rounded-lg border border-border bg-surface px-2.5 py-1.5 text-sm text-text disabled:opacity-60';
const CARD = 'rounded-xl border border-border bg-surface-muted/30 px-3 py-2.5';
const CAPTION = 'text-xs font-semibold tracking-wide text-text-muted uppercase';

/** The folder the shell's dialog chose: a path, the first of a list, or none. */
export function chosenFolder(reply: unknown): string | undefined {
  const value = Array.isArray(reply) ? reply[0] : reply;
  return typeof value === 'string' && value.length > 0 ? value : undefined;
}

function Card({ title, children, testId, tone }: { title: string; children: ReactNode; testId?: string; tone?: 'info' | 'success' | 'warning' }) {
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

export function CloneForm({ onCloned, onCancel, onBusyChange, submitLabel, showCancelButton = false }: CloneFormProps) {
  const intl = useIntl();
  const bridge = useBridgeAvailable();
  const [fields, setFields] = useState<CloneFields>(CLONE_DEFAULTS);
  const [folderEdited, setFolderEdited] = useState(false);
  const [showAdvanced, setShowAdvanced] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [preflight, setPreflight] = useState<PreflightState>({ status: 'idle' });
  const credentialItems = useCredentials((state) => state.items);
  const credentialsLoading = useCredentials((state) => state.loading);
  const { readiness: vault, refresh: recheckVault } = useVaultReadiness(bridge);
  const busyReport = useRef(onBusyChange);
  busyReport.current = onBusyChange;

  useEffect(() => {
    if (bridge)
      useCredentials
        .getState()
        .load()
        .catch(() => undefined);
  }, [bridge]);
  useEffect(() => {
    busyReport.current?.(busy);
  }, [busy]);

  const source = useMemo(() => cloneSource(fields.url), [fields.url]);
  const accounts = useMemo(
    () =>
      matchingAccounts(
        credentialItems.map((item) => credentialToForgeAccount(item)).filter((account) => account !== undefined),
        source.normalizedHost,
      ),
    [credentialItems, source.normalizedHost],
  );
  const firstAccount = accounts[0];
  const readiness = cloneReadiness({
    url: fields.url,
    source,
    bridge,
    vault,
    vaultSummary: describeVaultReadiness(bridge, vault),
    credentialsLoading,
    accounts,
  });
  const availability = preflightAvailability(fields.url, source, firstAccount);
  const finalPath = finalClonePath(fields.parentFolder, fields.folderName);
  const patterns = sparsePatternList(fields.sparsePatterns);
  const large = largeModeActive(fields);
  const quick = quickStartActive(fields);
  const blank = !fields.url.trim() || !fields.parentFolder.trim() || !fields.folderName.trim();

  // A new URL or another account makes an earlier estimate meaningless.
  const trimmedUrl = fields.url.trim();
  const accountId = firstAccount?.credential.id;
  const preflightRun = useRef(0);
  useEffect(() => {
    preflightRun.current += 1;
    setPreflight({ status: 'idle' });
  }, [trimmedUrl, accountId]);

  const edit = (patch: Partial<CloneFields>) => {
    setError(null);
    setFields((old) => {
      const next = { ...old, ...patch };
      if (patch.url !== undefined && (!folderEdited || !old.folderName)) next.folderName = suggestFolderName(patch.url);
      return next;
    });
  };
  const editFolderName = (value: string) => {
    setError(null);
    setFolderEdited(true);
    setFields((old) => ({ ...old, folderName: value }));
  };
  // With the folder field cleared, the name follows the URL again.
  useEffect(() => {
    if (folderEdited && !fields.folderName) setFolderEdited(false);
  }, [folderEdited, fields.folderName]);

  const choosePreset = (preset: ClonePreset) => {
    setError(null);
    if (preset !== 'full') setShowAdvanced(true);
    setFields((old) => applyPreset(old, preset));
  };

  async function browse() {
    try {
      const chosen = chosenFolder(
        await callCommand('shell:pick_folder', {
          title: intl.formatMessage({ id: 'cloneForm.dialog.selectDestination', defaultMessage: 'Select Destination Folder' }),
        }),
      );
      if (chosen) edit({ parentFolder: chosen });
    } catch (failure) {
      if (isBridgeUnavailableError(failure)) {
        guardBridgeFailure(failure, 'Open folder picker');
        setError(bridgeRequiredMessage('Open folder picker'));
      } else {
        setError(typeof failure === 'string' ? failure : 'Failed to open destination folder picker.');
      }
    }
  }

  async function analyze() {
    if (!availability.canAnalyze || !availability.target || !firstAccount || preflight.status === 'loading') return;
    const mine = ++preflightRun.current;
    setPreflight({ status: 'loading' });
    const credentials = useCredentials.getState();
    const state = await runSizePreflight({
      account: firstAccount,
      target: availability.target,
      readTrust: async () => normalizeTrust(await callCommand('rpc_security_get_trust')),
      reveal: (id) => credentials.reveal(id),
      clearSecret: () => useCredentials.getState().clearSecret(),
      fetcher: (input, init) => window.fetch(input, init),
    });
    if (mine === preflightRun.current) setPreflight(state);
  }

  async function submit() {
    if (busy) return;
    const plan = planClone(fields);
    if ('error' in plan) {
      setError(plan.error);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await callCommand('rpc_clone_repo', { ...plan.request });
      await onCloned(plan.request.path);
    } catch (failure) {
      if (isBridgeUnavailableError(failure)) {
        guardBridgeFailure(failure, 'Clone repository');
        setError(bridgeRequiredMessage('Clone repository'));
      } else {
        useRecoveryDialog
          .getState()
          .openFromFailure({ action: 'repo-clone', error: failure, targetRef: plan.request.path, targetSummary: displayRemoteUrl(plan.request.url) });
      }
    } finally {
      setBusy(false);
    }
  }

  const presetCard = (preset: ClonePreset, title: string, body: string, active: boolean) => (
    <button
      key={preset}
      type="button"
      data-preset={preset}
      aria-pressed={active}
      disabled={busy}
      onClick={() => choosePreset(preset)}
      className={`rounded-xl border px-3 py-2 text-start text-sm ${active ? 'border-accent bg-accent/10' : 'border-border hover:bg-surface-hover'}`}
    >
      <span className="block font-semibold">{title}</span>
      <span className="block text-xs text-text-muted">{body}</span>
    </button>
  );

  const planText = quick
    ? intl.formatMessage({
        id: 'cloneForm.weight.plan.shallow',
        defaultMessage: 'Plan: latest commit only, file contents fetched when needed. Fastest start for very large repositories.',
      })
    : fields.partial
      ? intl.formatMessage({ id: 'cloneForm.weight.plan.partial', defaultMessage: 'Plan: full history, file contents fetched when needed.' })
      : intl.formatMessage({ id: 'cloneForm.weight.plan.full', defaultMessage: 'Plan: full history and every file version, downloaded now.' });

  const check = (label: string, checked: boolean, onChange: (value: boolean) => void, testId: string) => (
    <label className="flex items-center gap-2 text-sm">
      <input
        type="checkbox"
        checked={checked}
        disabled={busy}
        data-testid={testId}
        onChange={(event) => {
          setError(null);
          onChange(event.target.checked);
        }}
      />
      {label}
    </label>
  );

  return (
    <form
      data-testid="clone-form"
      aria-busy={busy}
      className="relative grid gap-3 lg:grid-cols-[3fr_2fr]"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <div className="space-y-3">
        <Card title={intl.formatMessage({ id: 'cloneForm.source.title', defaultMessage: 'Clone source' })}>
          <label className="block">
            <span className="text-xs text-text-muted">{intl.formatMessage({ id: 'cloneForm.url.label', defaultMessage: 'Repository URL' })}</span>
            <input
              className={FIELD}
              dir="ltr"
              data-testid="clone-url"
              value={fields.url}
              disabled={busy}
              placeholder="https://github.com/owner/repository.git"
              onChange={(event) => edit({ url: event.target.value })}
            />
          </label>
          <div className="flex flex-wrap gap-x-4 text-xs text-text-muted" data-testid="clone-source">
            <span>{intl.formatMessage({ id: 'cloneForm.source.transport', defaultMessage: 'Transport: {transport}' }, { transport: source.transport })}</span>
            <span>
              {intl.formatMessage({ id: 'cloneForm.source.host', defaultMessage: 'Host: {host}' }, { host: <LtrData key="host">{source.hostLabel}</LtrData> })}
              {source.providerName ? ` (${source.providerName})` : ''}
            </span>
          </div>
          <label className="block">
            <span className="text-xs text-text-muted">{intl.formatMessage({ id: 'cloneForm.parent.label', defaultMessage: 'Parent folder' })}</span>
            <span className="flex gap-2">
              <input
                className={FIELD}
                dir="ltr"
                data-testid="clone-parent"
                value={fields.parentFolder}
                disabled={busy}
                onChange={(event) => edit({ parentFolder: event.target.value })}
              />
              <button type="button" className={BUTTON_NEUTRAL} disabled={busy} onClick={() => void browse()} data-testid="clone-browse">
                {intl.formatMessage({ id: 'cloneForm.parent.browse', defaultMessage: 'Browse...' })}
              </button>
            </span>
          </label>
          <label className="block">
            <span className="text-xs text-text-muted">{intl.formatMessage({ id: 'cloneForm.folder.label', defaultMessage: 'Repository folder name' })}</span>
            <input
              className={FIELD}
              dir="ltr"
              data-testid="clone-folder"
              value={fields.folderName}
              disabled={busy}
              onChange={(event) => editFolderName(event.target.value)}
            />
          </label>
        </Card>

        <Card title={intl.formatMessage({ id: 'cloneForm.weight.title', defaultMessage: 'Clone weight' })}>
          <div className="grid gap-2 sm:grid-cols-3">
            {presetCard(
              'full',
              intl.formatMessage({ id: 'cloneForm.weight.full', defaultMessage: 'Full clone' }),
              intl.formatMessage({
                id: 'cloneForm.weight.fullDescription',
                defaultMessage: 'Every commit and file version. Best for small and medium repositories.',
              }),
              !fields.partial,
            )}
            {presetCard(
              'large',
              intl.formatMessage({ id: 'cloneForm.weight.largeRepoMode', defaultMessage: 'Large repository mode' }),
              intl.formatMessage({ id: 'cloneForm.weight.largeModeDescription', defaultMessage: 'Use `blob:none`: full history, file contents on demand.' }),
              fields.partial,
            )}
            {presetCard(
              'quick',
              intl.formatMessage({ id: 'cloneForm.weight.quickShallow', defaultMessage: 'Quick shallow start' }),
              intl.formatMessage({
                id: 'cloneForm.weight.shallowModeDescription',
                defaultMessage: 'Use `--depth=1` plus `blob:none`. Best when you need a huge repo usable now.',
              }),
              quick,
            )}
          </div>
          <div className="flex flex-wrap items-center gap-2">
            {quick || large ? (
              <span data-testid="clone-mode-badge" className="rounded-full bg-accent/15 px-2 py-0.5 text-xs text-accent">
                {quick
                  ? intl.formatMessage({ id: 'cloneForm.weight.quickOn', defaultMessage: 'Quick start on' })
                  : intl.formatMessage({ id: 'cloneForm.weight.recommendedOn', defaultMessage: 'Recommended mode on' })}
              </span>
            ) : null}
            <span className="text-xs text-text-muted" data-testid="clone-plan-line">
              {planText}
            </span>
          </div>
          <button
            type="button"
            className="text-xs text-accent underline"
            aria-expanded={showAdvanced}
            onClick={() => setShowAdvanced((open) => !open)}
            data-testid="clone-advanced-toggle"
          >
            {intl.formatMessage({ id: 'cloneForm.advanced.toggle', defaultMessage: 'Advanced clone shape' })}
          </button>
          {showAdvanced ? (
            <div className="space-y-2 rounded-lg border border-border p-2.5" data-testid="clone-advanced">
              {check(
                intl.formatMessage({ id: 'cloneForm.partial.label', defaultMessage: 'Partial clone' }),
                fields.partial,
                (partial) => setFields((old) => ({ ...old, partial })),
                'clone-partial',
              )}
              {fields.partial ? (
                <input
                  className={FIELD}
                  dir="ltr"
                  data-testid="clone-filter"
                  value={fields.partialFilter}
                  disabled={busy}
                  onChange={(event) => edit({ partialFilter: event.target.value })}
                  aria-label={intl.formatMessage({ id: 'cloneForm.partial.filter', defaultMessage: 'Filter' })}
                />
              ) : null}
              {check(
                intl.formatMessage({ id: 'cloneForm.shallow.label', defaultMessage: 'Limit history depth' }),
                fields.shallow,
                (shallow) => setFields((old) => ({ ...old, shallow })),
                'clone-shallow',
              )}
              {fields.shallow ? (
                <input
                  className={FIELD}
                  dir="ltr"
                  inputMode="numeric"
                  data-testid="clone-depth"
                  value={fields.depth}
                  disabled={busy}
                  onChange={(event) => edit({ depth: event.target.value })}
                  aria-label={intl.formatMessage({ id: 'cloneForm.shallow.depth', defaultMessage: 'Depth' })}
                />
              ) : null}
              {check(
                intl.formatMessage({ id: 'cloneForm.submodules.label', defaultMessage: 'Initialize submodules after clone' }),
                fields.recurseSubmodules,
                (recurseSubmodules) => setFields((old) => ({ ...old, recurseSubmodules })),
                'clone-submodules',
              )}
              {check(
                intl.formatMessage({ id: 'cloneForm.sparse.label', defaultMessage: 'Start with sparse checkout' }),
                fields.sparse,
                (sparse) => setFields((old) => ({ ...old, sparse })),
                'clone-sparse',
              )}
              {fields.sparse ? (
                <>
                  <textarea
                    className={`${FIELD} font-mono`}
                    dir="ltr"
                    rows={3}
                    data-testid="clone-patterns"
                    value={fields.sparsePatterns}
                    disabled={busy}
                    onChange={(event) => edit({ sparsePatterns: event.target.value })}
                    aria-label={intl.formatMessage({ id: 'cloneForm.sparse.patterns', defaultMessage: 'Sparse patterns, one per line' })}
                  />
                  {check(
                    intl.formatMessage({ id: 'cloneForm.sparse.cone', defaultMessage: 'Cone mode' }),
                    fields.sparseCone,
                    (sparseCone) => setFields((old) => ({ ...old, sparseCone })),
                    'clone-cone',
                  )}
                </>
              ) : null}
            </div>
          ) : null}
        </Card>
      </div>

      <div className="space-y-3">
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
              <button type="button" className={BUTTON_NEUTRAL} onClick={recheckVault}>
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

        {accounts.length > 0 ? (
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
                  <button type="button" className={BUTTON_OUTLINE_ACCENT} onClick={() => choosePreset('large')} data-testid="clone-use-large">
                    Use Large repository mode for this clone
                  </button>
                ) : null}
              </div>
            ) : null}
            <button
              type="button"
              className={BUTTON_NEUTRAL}
              disabled={preflight.status === 'loading' || !availability.canAnalyze}
              onClick={() => void analyze()}
              data-testid="clone-analyze"
            >
              {preflight.status === 'loading'
                ? 'Analyzing...'
                : intl.formatMessage({ id: 'cloneForm.preflight.analyze', defaultMessage: 'Estimate remote size' })}
            </button>
          </Card>
        ) : null}

        <Card title={intl.formatMessage({ id: 'cloneForm.before.title', defaultMessage: 'Before you clone' })}>
          <ul className="list-disc space-y-0.5 ps-5 text-xs">
            <li>
              {intl.formatMessage({ id: 'cloneForm.before.emptyFolder', defaultMessage: 'The new repository folder must not exist yet or must be empty.' })}
            </li>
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

      {busy ? (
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
      ) : null}
    </form>
  );
}
