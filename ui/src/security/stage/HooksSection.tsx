// "Automation Hub": the open repository's Git hooks with run and enable controls and a comparison
// with git's sample, the pre-commit integration, the hook activity log with export and clear, and
// the installable samples. Hook names, output, diffs and audit events are repository content and
// are shown as text.
import { useEffect, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { BUTTON_DANGER, BUTTON_NEUTRAL, BUTTON_OUTLINE_ACCENT, ErrorBox } from '../../shared/dialogs/DialogSections';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { useHooks, type PreCommitAction } from '../hooksStore';
import { useRepo } from '../../session/pageSession';
import { LtrData, WrittenText } from '../../shared/DataText';
import { hookDiffLines, type HookDiffLineKind } from './securityModel';
import { CARD, SectionHeader, Switch } from './stageParts';

const M = {
  title: { id: 'hooks.title', defaultMessage: 'Automation Hub' },
  description: { id: 'hooks.description', defaultMessage: 'Manage Git hooks and automate your workflow.' },
  help: { id: 'hooks.help.toggle', defaultMessage: 'Help' },
  helpTitle: { id: 'app.hooks.help.title', defaultMessage: 'How hooks work here' },
  helpDescription: {
    id: 'app.hooks.help.description',
    defaultMessage: "Git runs the scripts in this repository's hooks folder at fixed points, such as before a commit or before a push.",
  },
  helpHowTo: { id: 'app.hooks.help.howTo', defaultMessage: 'To automate a check:' },
  helpStep1: { id: 'app.hooks.help.step1', defaultMessage: 'Install a sample from the Marketplace tab or add your own script.' },
  helpStep2: { id: 'app.hooks.help.step2', defaultMessage: 'Enable it with its switch on the Hooks tab.' },
  helpStep3: { id: 'app.hooks.help.step3', defaultMessage: 'Run it once here and read its output in the console below.' },
  tabHooks: { id: 'hooks.tab.hooks', defaultMessage: 'Hooks' },
  tabAudit: { id: 'hooks.tab.audit', defaultMessage: 'Activity Log' },
  tabMarketplace: { id: 'hooks.tab.marketplace', defaultMessage: 'Marketplace' },
  preCommitNotice: {
    id: 'hooks.preCommit.notice',
    defaultMessage:
      'This repository has a pre-commit configuration at {path}. It is repository content: it names hook code that pre-commit fetches and runs. Once installed, each commit fetches and runs the hook code it lists.',
  },
  install: { id: 'hooks.preCommit.install', defaultMessage: 'Install hooks' },
  installing: { id: 'hooks.preCommit.installing', defaultMessage: 'Installing...' },
  update: { id: 'hooks.preCommit.update', defaultMessage: 'Update hooks' },
  updating: { id: 'hooks.preCommit.updating', defaultMessage: 'Updating...' },
  installSuccess: { id: 'hooks.preCommit.installSuccess', defaultMessage: 'Pre-commit hooks installed.' },
  updateSuccess: { id: 'hooks.preCommit.updateSuccess', defaultMessage: 'Pre-commit hooks updated.' },
  sampleSuccess: { id: 'hooks.samples.installSuccess', defaultMessage: 'Sample hook installed.' },
  repoRequired: { id: 'hooks.error.repoRequired', defaultMessage: 'Open a repository to manage its hooks.' },
  noDescription: { id: 'hooks.noDescription', defaultMessage: 'No description provided.' },
  run: { id: 'hooks.run', defaultMessage: 'Run hook' },
  enabled: { id: 'hooks.enabled', defaultMessage: 'Enabled' },
  noHooks: { id: 'hooks.empty', defaultMessage: 'No hooks detected.' },
  noActivity: { id: 'hooks.audit.empty', defaultMessage: 'No activity recorded.' },
  installSample: { id: 'hooks.samples.install', defaultMessage: 'Install' },
  console: { id: 'hooks.console.title', defaultMessage: 'Console Output' },
  running: { id: 'hooks.console.running', defaultMessage: 'Running...' },
  runSuccess: { id: 'hooks.run.success', defaultMessage: 'Hook finished with exit code {exit} in {duration} ms.' },
  waiting: { id: 'hooks.console.waiting', defaultMessage: 'Waiting for output...' },
  compare: { id: 'hooks.diff.show', defaultMessage: 'Compare with sample' },
  diffTitle: { id: 'hooks.diff.title', defaultMessage: 'Differences from the sample' },
  diffLoading: { id: 'hooks.diff.loading', defaultMessage: 'Comparing...' },
  diffHook: { id: 'hooks.diff.hookPath', defaultMessage: 'Hook: {path}' },
  diffSample: { id: 'hooks.diff.samplePath', defaultMessage: 'Sample: {path}' },
  diffNoHook: { id: 'hooks.diff.noHook', defaultMessage: 'The hook file does not exist yet.' },
  diffNoSample: { id: 'hooks.diff.noSample', defaultMessage: 'No sample exists for this hook.' },
  diffSame: { id: 'hooks.diff.same', defaultMessage: 'The hook matches its sample.' },
  close: { id: 'common.close', defaultMessage: 'Close' },
  auditMissing: { id: 'hooks.audit.missing', defaultMessage: 'No hook audit log exists for this repository yet.' },
  exportAudit: { id: 'hooks.audit.export', defaultMessage: 'Export log' },
  exported: { id: 'hooks.audit.exported', defaultMessage: 'Activity log exported to {path}.' },
  clearAudit: { id: 'hooks.audit.clear', defaultMessage: 'Clear log' },
  clearTitle: { id: 'hooks.audit.clearTitle', defaultMessage: 'Clear activity log' },
  clearDescription: { id: 'hooks.audit.clearDescription', defaultMessage: "Remove this repository's entries from the hook activity log?" },
  clearNote: { id: 'hooks.audit.clearNote', defaultMessage: 'Entries of other repositories stay. Export the log first to keep a copy.' },
} satisfies Record<string, MessageDescriptor>;

const STORE_MESSAGES: Record<string, MessageDescriptor> = {
  [M.installSuccess.id]: M.installSuccess,
  [M.updateSuccess.id]: M.updateSuccess,
  [M.sampleSuccess.id]: M.sampleSuccess,
  [M.repoRequired.id]: M.repoRequired,
  [M.auditMissing.id]: M.auditMissing,
  [M.noActivity.id]: M.noActivity,
};

const DIFF_LINE: Record<HookDiffLineKind, string> = {
  added: 'text-branch',
  removed: 'text-danger',
  hunk: 'text-text-muted',
  context: '',
};

// The outcome of the last export, for the repository it was made in.
interface ExportNotice {
  repoId: string;
  path?: string;
  error?: string;
}

const TABS = [
  ['hooks', M.tabHooks],
  ['audit', M.tabAudit],
  ['marketplace', M.tabMarketplace],
] as const;

const dropHandled = (failure: unknown) => {
  if (!isActionHandled(failure)) throw failure;
};

export function HooksSection({ bridgeReady }: { bridgeReady: boolean }) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const repoId = useRepo((state) => state.repoId);
  const hooks = useHooks();
  const showHelp = useLayoutStore((state) => state.hooksPanelShowHelp);
  const tab = useLayoutStore((state) => state.hooksPanelActiveTab);
  const layout = useLayoutStore((state) => state.actions);
  const [exporting, setExporting] = useState(false);
  const [exportNotice, setExportNotice] = useState<ExportNotice | null>(null);
  const [confirmClear, setConfirmClear] = useState(false);

  useEffect(() => {
    if (!bridgeReady) return;
    if (repoId) {
      void useHooks.getState().load(repoId);
      void useHooks.getState().loadAudit(repoId);
    } else useHooks.getState().clear();
    useHooks.getState().clearDiff();
  }, [bridgeReady, repoId]);

  const exportLog = async () => {
    if (!repoId) return;
    setExporting(true);
    setExportNotice(null);
    try {
      const path = await useHooks.getState().exportAudit(repoId);
      setExportNotice({ repoId, path: path ?? '' });
    } catch (error) {
      setExportNotice({ repoId, error: errorText(error) });
    } finally {
      setExporting(false);
    }
  };

  const storeText = (value: string | null) => (value ? (STORE_MESSAGES[value] ? f(STORE_MESSAGES[value]) : value) : null);
  const blocked = !repoId || !bridgeReady;
  const manage = (action: PreCommitAction) => void useHooks.getState().managePreCommit(repoId, action).catch(dropHandled);
  const execution = hooks.execution;
  const output = execution?.result ? execution.result.stdout || execution.result.stderr : '';
  const notice = exportNotice && exportNotice.repoId === repoId ? exportNotice : null;
  const diffLines = hooks.diff ? hookDiffLines(hooks.diff.diff) : [];

  return (
    <section className={CARD}>
      <SectionHeader
        title={f(M.title)}
        description={f(M.description)}
        action={
          <button type="button" className={BUTTON_NEUTRAL} aria-pressed={showHelp} onClick={() => layout.setHooksPanelShowHelp(!showHelp)}>
            {f(M.help)}
          </button>
        }
      />
      {showHelp ? (
        <div className="rounded-lg border border-info-box-border bg-info-box-bg p-3 text-sm" data-testid="hooks-help">
          <p className="font-medium">{f(M.helpTitle)}</p>
          <p>{f(M.helpDescription)}</p>
          <p className="mt-1">{f(M.helpHowTo)}</p>
          <ol className="list-decimal ps-5">
            <li>{f(M.helpStep1)}</li>
            <li>{f(M.helpStep2)}</li>
            <li>{f(M.helpStep3)}</li>
          </ol>
        </div>
      ) : null}
      {hooks.error ? <ErrorBox>{storeText(hooks.error)}</ErrorBox> : null}
      {hooks.hasPreCommitConfig ? (
        <div className="flex flex-col gap-2 rounded-lg border border-risk-medium-border bg-risk-medium-bg p-3 text-sm" data-testid="pre-commit">
          <p>{f(M.preCommitNotice, { path: hooks.preCommitPath })}</p>
          {hooks.preCommitMessage ? <p className="text-branch">{storeText(hooks.preCommitMessage)}</p> : null}
          <div className="flex gap-2">
            <button type="button" className={BUTTON_NEUTRAL} disabled={blocked || hooks.preCommitAction === 'install'} onClick={() => manage('install')}>
              {hooks.preCommitAction === 'install' ? f(M.installing) : f(M.install)}
            </button>
            <button type="button" className={BUTTON_NEUTRAL} disabled={blocked || hooks.preCommitAction === 'update'} onClick={() => manage('update')}>
              {hooks.preCommitAction === 'update' ? f(M.updating) : f(M.update)}
            </button>
          </div>
        </div>
      ) : null}
      <div role="tablist" className="flex gap-1 border-b border-border">
        {TABS.map(([value, label]) => (
          <button
            key={value}
            type="button"
            role="tab"
            aria-selected={tab === value}
            className={`px-3 py-1.5 text-sm ${tab === value ? 'border-b-2 border-accent font-semibold' : 'text-text-muted'}`}
            onClick={() => layout.setHooksPanelActiveTab(value)}
          >
            {f(label)}
          </button>
        ))}
      </div>
      {tab === 'audit' ? (
        <>
          <div className="flex flex-wrap gap-2">
            <button type="button" className={BUTTON_NEUTRAL} disabled={blocked || exporting || hooks.audit.length === 0} onClick={() => void exportLog()}>
              {f(M.exportAudit)}
            </button>
            <button type="button" className={BUTTON_DANGER} disabled={blocked || hooks.audit.length === 0} onClick={() => setConfirmClear(true)}>
              {f(M.clearAudit)}
            </button>
          </div>
          {notice?.path !== undefined ? (
            <p className="text-sm text-branch" data-testid="hooks-audit-exported">
              {intl.formatMessage(M.exported, { path: <LtrData key="path">{notice.path}</LtrData> })}
            </p>
          ) : null}
          {notice?.error ? <ErrorBox>{storeText(notice.error)}</ErrorBox> : null}
          {hooks.auditError ? <ErrorBox>{storeText(hooks.auditError)}</ErrorBox> : null}
          {hooks.audit.length === 0 ? (
            <p className="text-sm text-text-muted">{f(M.noActivity)}</p>
          ) : (
            <ul className="flex flex-col gap-1 text-sm" data-testid="hooks-audit">
              {hooks.audit.map((entry, index) => (
                <li key={index} className="flex justify-between gap-3 rounded border border-border px-2 py-1">
                  <WrittenText className="[overflow-wrap:anywhere]">{entry.event}</WrittenText>
                  <span className="shrink-0 text-text-muted">{new Date(entry.timestamp * 1000).toLocaleString(intl.locale)}</span>
                </li>
              ))}
            </ul>
          )}
        </>
      ) : tab === 'marketplace' ? (
        <ul className="flex flex-col gap-2 text-sm" data-testid="hooks-samples">
          {hooks.samples.map((sample) => (
            <li key={sample.id} className="flex items-center justify-between gap-3 rounded-lg border border-border p-3">
              <span className="min-w-0">
                <span className="block font-medium">{sample.name}</span>
                <span className="block text-text-muted">{sample.description}</span>
              </span>
              <button
                type="button"
                className={BUTTON_OUTLINE_ACCENT}
                disabled={blocked || hooks.installingSampleId === sample.id}
                onClick={() => void useHooks.getState().installSample(repoId, sample.id).catch(dropHandled)}
              >
                {f(M.installSample)}
              </button>
            </li>
          ))}
          {hooks.sampleMessage ? <li className="text-branch">{storeText(hooks.sampleMessage)}</li> : null}
        </ul>
      ) : hooks.items.length === 0 && !hooks.loading ? (
        <p className="text-sm text-text-muted">{f(M.noHooks)}</p>
      ) : (
        <ul className="flex flex-col gap-2 text-sm" data-testid="hooks-list">
          {hooks.items.map((hook) => (
            <li key={`${hook.kind}:${hook.path}`} data-hook={hook.name} className="flex items-center justify-between gap-3 rounded-lg border border-border p-3">
              <span className="min-w-0">
                <LtrData className="block font-medium">{hook.name}</LtrData>
                <span className="block text-text-muted [overflow-wrap:anywhere]">
                  {hook.description ? <WrittenText>{hook.description}</WrittenText> : f(M.noDescription)}
                </span>
              </span>
              <span className="flex items-center gap-3">
                {hook.sampleAvailable ? (
                  <button
                    type="button"
                    className={BUTTON_NEUTRAL}
                    disabled={blocked || hooks.diffLoading}
                    onClick={() => void useHooks.getState().showDiff(repoId, hook.name)}
                  >
                    {f(M.compare)}
                  </button>
                ) : null}
                <button
                  type="button"
                  className={BUTTON_NEUTRAL}
                  disabled={!hook.enabled || blocked}
                  onClick={() => void useHooks.getState().run(repoId, hook.kind).catch(dropHandled)}
                >
                  {f(M.run)}
                </button>
                <Switch
                  label={f(M.enabled)}
                  checked={hook.enabled}
                  disabled={blocked || hooks.actionKind === hook.kind}
                  onChange={() => void useHooks.getState().toggle(repoId, hook.kind, !hook.enabled).catch(dropHandled)}
                />
              </span>
            </li>
          ))}
        </ul>
      )}
      {tab === 'hooks' && (hooks.diff || hooks.diffError || hooks.diffLoading) ? (
        <div className="flex flex-col gap-1 rounded-lg border border-border p-3 text-sm" data-testid="hooks-diff">
          <div className="flex items-center justify-between gap-2">
            <p className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.diffTitle)}</p>
            <button type="button" className={BUTTON_NEUTRAL} onClick={() => useHooks.getState().clearDiff()}>
              {f(M.close)}
            </button>
          </div>
          {hooks.diffLoading ? <p className="text-text-muted">{f(M.diffLoading)}</p> : null}
          {hooks.diffError ? <ErrorBox>{storeText(hooks.diffError)}</ErrorBox> : null}
          {hooks.diff && !hooks.diffLoading ? (
            <>
              {hooks.diff.path ? (
                <p className="[overflow-wrap:anywhere]">{intl.formatMessage(M.diffHook, { path: <LtrData key="p">{hooks.diff.path}</LtrData> })}</p>
              ) : null}
              {hooks.diff.samplePath ? (
                <p className="[overflow-wrap:anywhere]">{intl.formatMessage(M.diffSample, { path: <LtrData key="s">{hooks.diff.samplePath}</LtrData> })}</p>
              ) : null}
              {!hooks.diff.hookExists ? <p className="text-text-muted">{f(M.diffNoHook)}</p> : null}
              {!hooks.diff.sampleExists ? <p className="text-text-muted">{f(M.diffNoSample)}</p> : null}
              {hooks.diff.hookExists && hooks.diff.sampleExists && diffLines.length === 0 ? <p className="text-text-muted">{f(M.diffSame)}</p> : null}
              {diffLines.length > 0 ? (
                <pre dir="ltr" className="max-h-80 overflow-auto font-mono text-xs whitespace-pre-wrap" data-testid="hooks-diff-text">
                  {diffLines.map((line, index) => (
                    <span key={index} className={`block ${DIFF_LINE[line.kind]}`}>
                      {line.text || ' '}
                    </span>
                  ))}
                </pre>
              ) : null}
            </>
          ) : null}
        </div>
      ) : null}
      {execution ? (
        <div className="flex flex-col gap-1 rounded-lg border border-border bg-surface-muted/40 p-3 text-sm" data-testid="hooks-console">
          <p className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.console)}</p>
          <p>
            {execution.running || !execution.result
              ? f(M.running)
              : f(M.runSuccess, { exit: execution.result.exitCode, duration: execution.result.durationMs })}
          </p>
          <pre dir="ltr" className="max-h-64 overflow-auto font-mono text-xs whitespace-pre-wrap" data-testid="hooks-output">
            {output || f(M.waiting)}
          </pre>
        </div>
      ) : null}
      <ActionDialog
        isOpen={confirmClear}
        title={f(M.clearTitle)}
        description={f(M.clearDescription)}
        confirmLabel={f(M.clearAudit)}
        badge={f(M.title)}
        danger
        riskLevel="medium"
        note={f(M.clearNote)}
        onClose={() => setConfirmClear(false)}
        onConfirm={async () => {
          setExportNotice(null);
          await useHooks.getState().clearAudit(repoId);
        }}
      />
    </section>
  );
}
