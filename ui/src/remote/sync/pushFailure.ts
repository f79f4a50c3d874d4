// What a failed push offers besides its recovery's own actions: for a diverged branch a fetch of
// the remote, for a refused login or an unreachable remote a retry and the security settings.
import { formatMessage } from '../../shared/messages';
import { isActionHandled, markActionHandled } from '../../shared/recovery/handled';
import type { RecoveryAction, RecoverySpec } from '../../shared/recovery/types';
import type { PushOptions } from './pushOptions';
import { divergedPushAction, pushRetryAction, remoteNameOfTarget, securityShortcuts } from './syncRecovery';

/** The reference a push is reported under: the tag, the remote's branch, else the remote or upstream. */
export function pushTarget(push: PushOptions, upstream: string | null): string | undefined {
  return push.tag ? `refs/tags/${push.tag}` : push.remote && push.branch ? `${push.remote}/${push.branch}` : (push.remote ?? upstream ?? undefined);
}

/** The push target as a notice names it. */
export function shownPushTarget(target: string | undefined): string {
  return target ? target.replace(/^refs\/(?:heads|remotes|tags)\//, '') : formatMessage({ id: 'branchContext.remoteFallback', defaultMessage: 'remote' });
}

export interface PushFailureParts {
  spec: RecoverySpec;
  head: string | null;
  target: string | undefined;
  push: PushOptions;
  fetchRemote(remote: string | undefined): Promise<void>;
  openFetchRecovery(error: unknown, remote: string | undefined): void;
  pushAgain(): Promise<void>;
  success(message: string): void;
  openSection(section: string): Promise<void>;
}

export function pushFailureExtras({
  spec,
  head,
  target,
  push,
  fetchRemote,
  openFetchRecovery,
  pushAgain,
  success,
  openSection,
}: PushFailureParts): RecoveryAction[] {
  const extra: RecoveryAction[] = [];
  if (spec.scenario === 'diverged') {
    const remote = remoteNameOfTarget(target);
    const action = divergedPushAction(head, target, async () => {
      try {
        await fetchRemote(remote);
      } catch (fetchError) {
        if (isActionHandled(fetchError)) throw fetchError;
        openFetchRecovery(fetchError, remote);
        throw markActionHandled(fetchError);
      }
      success(
        formatMessage(
          { id: 'syncRecovery.toast.fetchedAndRefreshed', defaultMessage: 'Fetched {remote} and refreshed branch state.' },
          { remote: remote ?? '' },
        ),
      );
    });
    if (action) extra.push(action);
  } else if (spec.scenario === 'auth' || spec.scenario === 'network') {
    const shown = shownPushTarget(target);
    extra.push(
      pushRetryAction(head, target, push, async () => {
        await pushAgain();
        success(formatMessage({ id: 'syncRecovery.toast.pushed', defaultMessage: 'Pushed {target} successfully.' }, { target: shown }));
      }),
      ...securityShortcuts(spec.scenario, openSection),
    );
  }
  return extra;
}
