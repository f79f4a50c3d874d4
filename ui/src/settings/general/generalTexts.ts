// The repo tab dashboard's legend: each badge the tab strip can show, and what it means.
import type { MessageDescriptor } from 'react-intl';

export const DASHBOARD_LEGEND: ReadonlyArray<readonly [string, MessageDescriptor, MessageDescriptor]> = [
  [
    '3 chg',
    { id: 'settings.general.repoTabs.localActivity', defaultMessage: 'Local activity:' },
    {
      id: 'settings.general.repoTabs.localActivityDescription',
      defaultMessage: 'compact badges show uncommitted changes or unseen history updates while that repo tab was inactive.',
    },
  ],
  [
    '+0/-2',
    { id: 'settings.general.repoTabs.incomingUpdates', defaultMessage: 'Incoming updates:' },
    {
      id: 'settings.general.repoTabs.incomingUpdatesDescription',
      defaultMessage: 'the upstream is ahead, so that repository likely needs a fetch, pull or review before the next push.',
    },
  ],
  [
    '+2/-0',
    { id: 'settings.general.repoTabs.outgoingCommits', defaultMessage: 'Outgoing commits:' },
    { id: 'settings.general.repoTabs.outgoingCommitsDescription', defaultMessage: 'the local branch is ahead and has work ready to publish.' },
  ],
  [
    'conflict',
    { id: 'settings.general.repoTabs.blockedByConflicts', defaultMessage: 'Blocked by conflicts:' },
    {
      id: 'settings.general.repoTabs.blockedByConflictsDescription',
      defaultMessage:
        'if an inactive repo is mid-merge, rebase, cherry-pick or revert with unresolved conflicts, the tab advertises that immediately instead of looking like ordinary dirty work.',
    },
  ],
  [
    'undo',
    { id: 'settings.general.repoTabs.recoveryReady', defaultMessage: 'Recovery ready:' },
    {
      id: 'settings.general.repoTabs.recoveryReadyDescription',
      defaultMessage:
        'the repo has a saved Quarn restore point with undo or redo available, so you can jump straight into recovery without opening the repo first.',
    },
  ],
];
