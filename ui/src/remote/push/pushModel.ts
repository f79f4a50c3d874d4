// The push dialog's decisions: the mode, the risk, what the push will do, and the request it sends.

export interface PushChoice {
  remote: string;
  branch: string;
  setUpstream: boolean;
  pushTags: boolean;
  force: boolean;
}

export interface PushRequest {
  remote: string;
  branch?: string;
  setUpstream: boolean;
  pushTags: boolean;
  force: boolean;
}

export const SELECT_REMOTE_MESSAGE = 'Select a remote to push to.';

export type PushRisk = 'high' | 'medium' | 'low';

export const pushRisk = (choice: Pick<PushChoice, 'force' | 'setUpstream' | 'pushTags'>): PushRisk =>
  choice.force ? 'high' : choice.setUpstream || choice.pushTags ? 'medium' : 'low';

export type EffectKey =
  | 'force.rewrite'
  | 'force.safest'
  | 'upstream.tracking'
  | 'upstream.future'
  | 'push.selected'
  | 'push.trackingUnchanged'
  | 'tags.all'
  | 'tags.branchOnly'
  | 'tags.notPushed';

/** The three lines of "After this action", by key. */
export function pushEffects(choice: Pick<PushChoice, 'force' | 'setUpstream' | 'pushTags'>): EffectKey[] {
  const first: EffectKey[] = choice.force
    ? ['force.rewrite', 'force.safest']
    : choice.setUpstream
      ? ['upstream.tracking', 'upstream.future']
      : ['push.selected', 'push.trackingUnchanged'];
  const third: EffectKey = choice.pushTags ? 'tags.all' : choice.setUpstream && !choice.force ? 'tags.branchOnly' : 'tags.notPushed';
  return [...first, third];
}

/** The request for a submitted form, or the error text that stops it. */
export function pushRequest(choice: PushChoice): { request: PushRequest } | { error: string } {
  const remote = choice.remote.trim();
  if (!remote) return { error: SELECT_REMOTE_MESSAGE };
  const branch = choice.branch.trim();
  return { request: { remote, ...(branch ? { branch } : {}), setUpstream: choice.setUpstream, pushTags: choice.pushTags, force: choice.force } };
}

export type BindingState = 'idle' | 'loading' | 'error' | 'ready';

export function bindingState(openRepoId: string | null, store: { repoId: string | null; loading: boolean; error: string | null }): BindingState {
  if (!openRepoId) return 'idle';
  if (store.repoId !== openRepoId || store.loading) return 'loading';
  if (store.error) return 'error';
  return 'ready';
}

export const RISK_CLASS: Record<PushRisk, string> = {
  high: 'bg-danger/15 text-danger',
  medium: 'bg-[var(--color-risk-medium-bg)] text-[var(--color-risk-medium)]',
  low: 'bg-[var(--color-risk-low-bg)] text-[var(--color-risk-low)]',
};

export type TransportTone = 'loading' | 'success' | 'error';

export const TRANSPORT_CLASS: Record<TransportTone, string> = {
  error: 'text-danger',
  success: 'text-success',
  loading: 'text-text-muted',
};
