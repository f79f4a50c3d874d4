// How the auto-stash setting reads in the recoveries of checkout and pull.
import { formatMessage } from '../shared/messages';
import type { DetailRow, InfoBox } from '../shared/recovery/types';

export function autoStashDetail(enabled: boolean): DetailRow {
  return {
    label: formatMessage({ id: 'workspaceSafety.smartWorkspaces', defaultMessage: 'Smart Workspaces' }),
    value: enabled
      ? formatMessage({ id: 'workspaceSafety.autoStash.enabled', defaultMessage: 'Auto-stash Enabled' })
      : formatMessage({ id: 'workspaceSafety.autoStash.disabled', defaultMessage: 'Auto-stash Disabled' }),
  };
}

export function autoStashPolicyBox(enabled: boolean, explicitDecision: boolean): InfoBox {
  const items = enabled
    ? [
        formatMessage({ id: 'workspaceSafety.policy.enabled.checkout', defaultMessage: 'Auto-stash is enabled for checkout and branch switches.' }),
        formatMessage({
          id: 'workspaceSafety.policy.enabled.safePath',
          defaultMessage: 'Ostrel will try to stash and restore local work automatically when Git can apply that path safely.',
        }),
        ...(explicitDecision
          ? [
              formatMessage({
                id: 'workspaceSafety.policy.enabled.explicitDecision',
                defaultMessage: 'If Git still detects overwrite risk, Ostrel will stop and ask you to choose explicitly.',
              }),
            ]
          : []),
      ]
    : [
        formatMessage({ id: 'workspaceSafety.policy.disabled.workspace', defaultMessage: 'Auto-stash is disabled for this workspace.' }),
        formatMessage({
          id: 'workspaceSafety.policy.disabled.manualPath',
          defaultMessage: 'Stash or discard local changes yourself before switching if you want the safest path.',
        }),
      ];
  return { title: formatMessage({ id: 'workspaceSafety.policy.title', defaultMessage: 'Smart Workspaces policy' }), tone: enabled ? 'info' : 'warning', items };
}
