// The upstream dialog's texts.
import type { MessageDescriptor } from 'react-intl';

export const UPSTREAM_TEXT = {
  title: { id: 'branchUpstream.title', defaultMessage: 'Set branch upstream' },
  badge: { id: 'branchUpstream.badge', defaultMessage: 'Tracking' },
  description: { id: 'branchUpstream.description', defaultMessage: 'Choose which remote branch "{branch}" should track.' },
  descriptionGeneric: { id: 'branchUpstream.descriptionGeneric', defaultMessage: 'Choose which remote branch this local branch should track.' },
  branch: { id: 'branchUpstream.branch', defaultMessage: 'Branch' },
  currentBranch: { id: 'branchUpstream.currentBranch', defaultMessage: 'Current branch' },
  current: { id: 'branchUpstream.currentUpstream', defaultMessage: 'Current upstream' },
  selected: { id: 'branchUpstream.selectedUpstream', defaultMessage: 'Selected upstream' },
  none: { id: 'branchUpstream.none', defaultMessage: 'None' },
  risk: { id: 'branchUpstream.risk', defaultMessage: 'Risk level' },
  remoteBranch: { id: 'branchUpstream.remoteBranch', defaultMessage: 'Remote branch' },
  noBranches: { id: 'branchUpstream.noBranches', defaultMessage: 'No remote branches are available yet.' },
  fetchFirst: { id: 'branchUpstream.fetchFirst', defaultMessage: 'Fetch remotes first so Ostrel can discover tracking targets for this branch.' },
  fetch: { id: 'branchUpstream.fetch', defaultMessage: 'Fetch remotes' },
  fetching: { id: 'branchUpstream.fetching', defaultMessage: 'Fetching...' },
  noRemotes: { id: 'branchUpstream.noRemotes', defaultMessage: 'No remotes are configured for this repository yet.' },
  addRemoteFirst: { id: 'branchUpstream.addRemoteFirst', defaultMessage: 'Add a remote first, then fetch its branches before choosing an upstream.' },
  openRemotes: { id: 'branchUpstream.openRemotes', defaultMessage: 'Open Remotes & Accounts' },
  after: { id: 'branchUpstream.after', defaultMessage: 'After this action' },
  after1: { id: 'branchUpstream.after1', defaultMessage: 'The local branch keeps all its commits and checkout state.' },
  after2: { id: 'branchUpstream.after2', defaultMessage: 'Future pull and push defaults use the selected remote branch as tracking target.' },
  after3: { id: 'branchUpstream.after3', defaultMessage: 'Changing upstream does not rewrite history; it only updates branch metadata.' },
  submit: { id: 'branchUpstream.submit', defaultMessage: 'Set upstream' },
  submitting: { id: 'branchUpstream.submitting', defaultMessage: 'Setting upstream...' },
  cancel: { id: 'branchUpstream.cancel', defaultMessage: 'Cancel' },
  selectRequired: { id: 'branchUpstream.selectRequired', defaultMessage: 'Select a remote branch to track.' },
  accountTitle: { id: 'branchUpstream.account.title', defaultMessage: 'Saved account readiness' },
  accountRemote: { id: 'branchUpstream.account.selectedRemote', defaultMessage: 'Selected remote: {remote}' },
  accountExplain: {
    id: 'branchUpstream.account.explanation',
    defaultMessage:
      'This only checks whether Ostrel can reuse a saved account for the selected remote. Changing upstream itself does not require authentication.',
  },
  recheckVault: { id: 'settings.integrations.recheckVault', defaultMessage: 'Re-check vault' },
  trackingTarget: { id: 'branchUpstream.account.trackingTarget', defaultMessage: 'Selected tracking target' },
  savedAccount: { id: 'pushDialog.tile.account.title', defaultMessage: 'Saved account' },
  noAccount: { id: 'pushDialog.binding.none', defaultMessage: 'No saved Ostrel account linked' },
} satisfies Record<string, MessageDescriptor>;
export const UPSTREAM_FILTER: MessageDescriptor = { id: 'repoToolbar.branchDropdown.filterPlaceholder', defaultMessage: 'Filter branches...' };
