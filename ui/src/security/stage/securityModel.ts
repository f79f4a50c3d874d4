// The trust score and its findings, and the policy draft that survives background reloads of the
// same repository but not a switch to another one.
import type { Policy } from '../policy/policyModel';
import type { SigningKeys } from '../securityStore';
import type { TrustSettings } from '../trustSettings';

export type FindingTone = 'danger' | 'warning' | 'good';

export interface TrustFinding {
  id: 'tlsDisabled' | 'noKeys' | 'noCa' | 'clean';
  tone: FindingTone;
}

export interface TrustScore {
  score: number;
  tone: 'success' | 'warning' | 'danger';
  findings: TrustFinding[];
}

export function trustScore(trust: TrustSettings, keys: SigningKeys): TrustScore {
  let score = 100;
  const findings: TrustFinding[] = [];
  if (trust.disableCertValidation) {
    score -= 50;
    findings.push({ id: 'tlsDisabled', tone: 'danger' });
  }
  if (keys.gpg.length === 0 && keys.ssh.length === 0) {
    score -= 20;
    findings.push({ id: 'noKeys', tone: 'warning' });
  }
  if (!trust.useSystemCa && !trust.caBundlePath?.trim()) {
    score -= 10;
    findings.push({ id: 'noCa', tone: 'warning' });
  }
  if (findings.length === 0) findings.push({ id: 'clean', tone: 'good' });
  score = Math.max(0, score);
  return { score, tone: score > 80 ? 'success' : score > 50 ? 'warning' : 'danger', findings };
}

export interface PolicyDraft {
  repoId: string | null;
  dirty: boolean;
  policy: Policy;
  signersText: string;
  branchesText: string;
}

const fromStore = (repoId: string | null, policy: Policy): PolicyDraft => ({
  repoId,
  dirty: false,
  policy: { ...policy, allowedSigners: [...policy.allowedSigners], protectedBranches: [...policy.protectedBranches] },
  signersText: policy.allowedSigners.join('\n'),
  branchesText: policy.protectedBranches.join('\n'),
});

/** The draft after the store shows `policy` for `repoId`: kept while dirty on the same repository. */
export function syncPolicyDraft(draft: PolicyDraft | undefined, repoId: string | null, policy: Policy): PolicyDraft {
  if (!draft || draft.repoId !== repoId || !draft.dirty) return fromStore(repoId, policy);
  return draft;
}

export const linesOf = (text: string) =>
  text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');

export function editPolicyDraft(draft: PolicyDraft, change: Partial<Policy> & { signersText?: string; branchesText?: string }): PolicyDraft {
  const { signersText, branchesText, ...rules } = change;
  const next: PolicyDraft = { ...draft, dirty: true, policy: { ...draft.policy, ...rules } };
  if (signersText !== undefined) {
    next.signersText = signersText;
    next.policy.allowedSigners = linesOf(signersText);
  }
  if (branchesText !== undefined) {
    next.branchesText = branchesText;
    next.policy.protectedBranches = linesOf(branchesText);
  }
  return next;
}

export type HookDiffLineKind = 'added' | 'removed' | 'hunk' | 'context';

export interface HookDiffLine {
  kind: HookDiffLineKind;
  text: string;
}

// The body of the hook-against-sample diff, without its two file header lines; empty when the hook
// matches its sample.
export function hookDiffLines(diff: string): HookDiffLine[] {
  const lines = diff.split('\n');
  if (lines.at(-1) === '') lines.pop();
  let start = 0;
  if (lines[0]?.startsWith('--- ')) start = 1;
  if (lines[start]?.startsWith('+++ ')) start += 1;
  return lines.slice(start).map((text) => ({
    kind: text.startsWith('@@') ? 'hunk' : text.startsWith('+') ? 'added' : text.startsWith('-') ? 'removed' : 'context',
    text,
  }));
}
