// The Automation Hub's texts, the store's message ids it translates, and how diff lines are coloured.
import type { MessageDescriptor } from 'react-intl';
import type { HookDiffLineKind } from './securityModel';

export const M = {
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

export const STORE_MESSAGES: Record<string, MessageDescriptor> = {
  [M.installSuccess.id]: M.installSuccess,
  [M.updateSuccess.id]: M.updateSuccess,
  [M.sampleSuccess.id]: M.sampleSuccess,
  [M.repoRequired.id]: M.repoRequired,
  [M.auditMissing.id]: M.auditMissing,
  [M.noActivity.id]: M.noActivity,
};

export const DIFF_LINE: Record<HookDiffLineKind, string> = {
  added: 'text-branch',
  removed: 'text-danger',
  hunk: 'text-text-muted',
  context: '',
};

export const TABS = [
  ['hooks', M.tabHooks],
  ['audit', M.tabAudit],
  ['marketplace', M.tabMarketplace],
] as const;
