// The commit policy in the page's form, its conversion from and to the application's names, and
// the badges and warnings the status views show for it.

export interface Policy {
  requireSignedCommits: boolean;
  requireSignedTags: boolean;
  enforceDco: boolean;
  allowUnsignedMerges: boolean;
  allowedSigners: string[];
  protectedBranches: string[];
}

export interface Enforcement {
  commitHookInstalled: boolean;
  prePushHookInstalled: boolean;
}

export interface PolicyNote {
  id: string;
  defaultMessage: string;
  key: string;
  values?: Record<string, string>;
}

export const DEFAULT_POLICY: Policy = {
  requireSignedCommits: false,
  requireSignedTags: false,
  enforceDco: false,
  allowUnsignedMerges: true,
  allowedSigners: [],
  protectedBranches: [],
};

export const DEFAULT_ENFORCEMENT: Enforcement = { commitHookInstalled: false, prePushHookInstalled: false };

const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((entry): entry is string => typeof entry === 'string') : []);

export function policyFromReply(raw: unknown): Policy {
  if (typeof raw !== 'object' || raw === null) return { ...DEFAULT_POLICY };
  const reply = raw as Record<string, unknown>;
  return {
    requireSignedCommits: reply.require_signed_commits === true,
    requireSignedTags: reply.require_signed_tags === true,
    enforceDco: reply.enforce_dco === true,
    allowUnsignedMerges: reply.allow_unsigned_merges !== false,
    allowedSigners: texts(reply.allowed_signers),
    protectedBranches: texts(reply.protected_branches),
  };
}

export function policyToRequest(policy: Policy): Record<string, unknown> {
  return {
    require_signed_commits: policy.requireSignedCommits,
    require_signed_tags: policy.requireSignedTags,
    enforce_dco: policy.enforceDco,
    allow_unsigned_merges: policy.allowUnsignedMerges,
    allowed_signers: policy.allowedSigners,
    protected_branches: policy.protectedBranches,
  };
}

export function isPolicyEnforced(policy: Policy): boolean {
  return policy.requireSignedCommits || policy.enforceDco || policy.protectedBranches.length > 0;
}

export function policyBadges(policy: Policy): PolicyNote[] {
  const badges: PolicyNote[] = [];
  if (policy.requireSignedCommits) badges.push({ id: 'status.policy.requireSigned', defaultMessage: 'Signed commits required', key: 'signed-commits' });
  if (policy.enforceDco) badges.push({ id: 'status.policy.enforceDco', defaultMessage: 'DCO required', key: 'dco' });
  if (policy.protectedBranches.length > 0) {
    badges.push({
      id: 'status.policy.protectedBranches',
      defaultMessage: 'Protected branches: {branches}',
      key: 'protected-branches',
      values: { branches: policy.protectedBranches.join(', ') },
    });
  }
  return badges;
}

export function policyEnforcementWarnings(policy: Policy, enforcement: Enforcement): PolicyNote[] {
  const warnings: PolicyNote[] = [];
  if (policy.requireSignedCommits && !enforcement.commitHookInstalled) {
    warnings.push({ id: 'status.policy.commitHookMissing', defaultMessage: 'Commit hook not installed.', key: 'commit-hook-missing' });
  }
  if (policy.protectedBranches.length > 0 && !enforcement.prePushHookInstalled) {
    warnings.push({ id: 'status.policy.prePushHookMissing', defaultMessage: 'Pre-push hook not installed.', key: 'pre-push-missing' });
  }
  return warnings;
}
