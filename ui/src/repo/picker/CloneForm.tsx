// The clone form: source, destination and clone shape, the saved-account readiness for the
// remote's host, an optional size check with the forge, then the clone itself. Failures keep every
// field so the user can retry.
import { useEffect, useMemo, useRef, useState } from 'react';
import { useIntl } from 'react-intl';
import { isBridgeUnavailableError } from '../../bridge/bridge';
import { sendCommand } from '../../bridge/commands';
import { BUTTON_ACCENT, BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { useCredentials } from '../../session/credentials/credentialsStore';
import { credentialToForgeAccount } from '../../session/credentials/forgeAccounts';
import { bridgeRequiredMessage, guardBridgeFailure, useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { useBridgeAvailable } from '../../shared/contexts';
import { normalizeTrust } from '../../security';
import { LtrData } from '../../shared/DataText';
import { displayRemoteUrl } from '../../shared/remoteUrl';
import {
  applyPreset,
  CLONE_DEFAULTS,
  cloneReadiness,
  cloneSource,
  largeModeActive,
  matchingAccounts,
  planClone,
  preflightAvailability,
  quickStartActive,
  suggestFolderName,
  type CloneFields,
  type ClonePreset,
} from './cloneModel';
import { runSizePreflight, type PreflightState } from './sizePreflightRun';
import { BeforeCloneCard, Card, ClonePlanCard, ClonePreflightCard, CloneReadinessCard } from './CloneSideCards';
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

/** The folder the shell's dialog chose: a path, the first of a list, or none. */
export function chosenFolder(reply: unknown): string | undefined {
  const value = Array.isArray(reply) ? reply[0] : reply;
  return typeof value === 'string' && value.length > 0 ? value : undefined;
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
        // The store keeps a failed load as its error, which its view shows.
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
        await sendCommand('shell:pick_folder', {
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
      readTrust: async () => normalizeTrust(await sendCommand('rpc_security_get_trust')),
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
      await sendCommand('rpc_clone_repo', { ...plan.request });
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
        <ClonePlanCard fields={fields} />

        <CloneReadinessCard readiness={readiness} source={source} accounts={accounts} bridge={bridge} onRecheckVault={recheckVault} onCancel={onCancel} />

        {accounts.length > 0 ? (
          <ClonePreflightCard
            preflight={preflight}
            availability={availability}
            large={large}
            onAnalyze={() => void analyze()}
            onUseLarge={() => choosePreset('large')}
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
