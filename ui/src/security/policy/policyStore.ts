// The shown repository's commit policy, whether its enforcing hooks are installed, and the last
// validation of a commit against it. Commit and pull request merge ask `enforceCommitPolicy`
// before they act.
import { create } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { CommandError } from '../../bridge/bridge';
import type { StoreApi } from 'zustand';
import { createKeyedLoader, type LoaderFields } from '../../shared/refresh/keyedLoader';
import { markActionHandled } from '../../shared/recovery/handled';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { buildActionRecovery } from '../../shared/recovery/buildRecovery';
import { DEFAULT_ENFORCEMENT, DEFAULT_POLICY, isPolicyEnforced, policyFromReply, policyToRequest, type Enforcement, type Policy } from './policyModel';

export interface CommitInput {
  branch?: string;
  message?: string;
  isSigned?: boolean;
  signer?: string;
  hasSignoff?: boolean;
}

export interface Violation {
  code: string;
  message: string;
  hint: string;
}

export interface Validation {
  allow: boolean;
  violations: Violation[];
}

export interface PolicyState {
  repoId: string | null;
  loading: boolean;
  error: string | null;
  config: Policy;
  validation: Validation | undefined;
  /** What `validation` answered: the repository, the context when enforcing, and the input sent. */
  validatedFor: string | undefined;
  validating: boolean;
  enforcement: Enforcement;
  load(repoId: string | null | undefined): Promise<void>;
  save(policy: Policy): Promise<void>;
  validateCommit(input: CommitInput): Promise<Validation>;
  enforceCommitPolicy(request: { repoId: string | null | undefined; context: string } & CommitInput): Promise<void>;
  clearValidation(): void;
  refreshEnforcement(repoId: string | null | undefined): Promise<void>;
  reset(): void;
}

export const POLICY_BLOCKED_FALLBACK = 'Commit blocked by repository policy.';

function wireInput(input: CommitInput) {
  return {
    branch: input.branch ?? '',
    message: input.message ?? '',
    is_signed: input.isSigned === true,
    signer: input.signer ?? '',
    has_signoff: input.hasSignoff === true,
  };
}

function validationFromReply(raw: unknown): Validation {
  const reply = (raw ?? {}) as { allow?: unknown; violations?: unknown };
  const violations = Array.isArray(reply.violations)
    ? reply.violations.map((entry) => {
        const item = (entry ?? {}) as Record<string, unknown>;
        const text = (value: unknown) => (typeof value === 'string' ? value : '');
        return { code: text(item.code), message: text(item.message), hint: text(item.hint) };
      })
    : [];
  return { allow: reply.allow === true, violations };
}

export function refusalMessage(validation: Validation): string {
  return validation.violations[0]?.message || POLICY_BLOCKED_FALLBACK;
}

// The page's own refusal, in the shape the core gives its policy refusals, so the recovery tells it
// apart the same way.
function policyRefusal(validation: Validation): CommandError {
  return new CommandError('FailedPrecondition', refusalMessage(validation), 'POLICY_BLOCKED');
}

function saveFailureRecovery(error: unknown, policy: Policy) {
  const spec = buildActionRecovery({ action: 'policy-save', error });
  return {
    ...spec,
    action: 'policy-save' as const,
    scenario: 'generic' as const,
    title: 'Policy settings could not be saved',
    description: 'Ostrel could not persist the updated governance and protection rules for this repository.',
    dismissLabel: 'Review policy',
    riskLevel: 'medium' as const,
    details: [
      { label: 'Action', value: 'save policy settings' },
      { label: 'Protected branches', value: String(policy.protectedBranches.length) },
      { label: 'Allowed signers', value: String(policy.allowedSigners.length) },
    ],
    infoBoxes: [
      {
        title: 'What to verify',
        tone: 'warning' as const,
        items: [
          'Check that the protected branch patterns and signer list are the intended ones for this repository.',
          'If local enforcement hooks are expected, refresh the enforcement status after the save succeeds.',
          'Retry only after confirming that this repository is the one you want to govern with these rules.',
        ],
      },
      {
        title: 'After this attempt',
        tone: 'info' as const,
        items: [
          'The previous policy configuration stays in place.',
          'No commits, refs or remote state were changed by this failed save.',
          'Ostrel does not partially apply policy changes when the repository rejects the update.',
        ],
      },
    ],
    note: 'Ostrel keeps the last confirmed policy in place and stops before leaving the repository in a half-updated governance state.',
    actions: undefined,
  };
}

export const usePolicy = create<PolicyState>()((set, get) => {
  return {
    repoId: null,
    loading: false,
    error: null,
    config: { ...DEFAULT_POLICY },
    validation: undefined,
    validatedFor: undefined,
    validating: false,
    enforcement: { ...DEFAULT_ENFORCEMENT },

    async load(repoId) {
      await loadPolicy(repoId);
      if (repoId && get().repoId === repoId) await get().refreshEnforcement(repoId);
    },

    async refreshEnforcement(repoId) {
      if (!repoId) {
        set({ enforcement: { ...DEFAULT_ENFORCEMENT } });
        return;
      }
      await loadEnforcement(repoId);
    },

    async save(policy) {
      const repoId = get().repoId;
      if (!repoId) throw new Error('Open a repository before editing policies.');
      try {
        await sendCommand('rpc_policy_set', { repoId, policy: policyToRequest(policy) });
      } catch (error) {
        useRecoveryDialog.getState().open(saveFailureRecovery(error, policy));
        throw markActionHandled(error);
      }
      if (get().repoId === repoId) set({ config: { ...policy }, validation: undefined, validatedFor: undefined });
      await get().refreshEnforcement(repoId);
    },

    async validateCommit(input) {
      const repoId = get().repoId;
      if (!repoId) throw new Error('Open a repository before validating policies.');
      const sent = wireInput(input);
      set({ validating: true });
      try {
        const reply = await sendCommand('rpc_policy_validate_commit', { repoId, input: sent });
        const validation = validationFromReply(reply);
        if (get().repoId === repoId) set({ validation, validatedFor: JSON.stringify([repoId, sent]), validating: false });
        return validation;
      } catch (error) {
        set({ error: error instanceof Error ? error.message : String(error), validating: false });
        throw error;
      }
    },

    async enforceCommitPolicy({ repoId, context, ...input }) {
      if (!repoId) return;
      if (get().repoId !== repoId) {
        try {
          await get().load(repoId);
        } catch {
          // The policy stays unknown; the checks below decide on what is loaded.
        }
      }
      if (get().repoId !== repoId || !isPolicyEnforced(get().config)) return;
      const checked: CommitInput = context === 'merge' && get().config.allowUnsignedMerges ? { ...input, isSigned: true } : input;
      // A stored refusal answers only the same repository, context and input: once the user has
      // fixed the input (a sign-off added), it is validated anew.
      const asked = JSON.stringify([repoId, context, wireInput(checked)]);
      const stored = get().validation;
      if (stored && !stored.allow && get().validatedFor === asked) throw policyRefusal(stored);
      const validation = await get().validateCommit(checked);
      if (get().repoId === repoId) set({ validatedFor: asked });
      if (!validation.allow) throw policyRefusal(validation);
    },

    clearValidation() {
      set({ validation: undefined, validatedFor: undefined });
    },

    reset() {
      set({
        repoId: null,
        loading: false,
        error: null,
        config: { ...DEFAULT_POLICY },
        validation: undefined,
        validatedFor: undefined,
        validating: false,
        enforcement: { ...DEFAULT_ENFORCEMENT },
      });
    },
  };
});

const loadPolicy = createKeyedLoader({
  store: usePolicy as unknown as StoreApi<LoaderFields & object>,
  empty: () => ({ config: { ...DEFAULT_POLICY }, validation: undefined as Validation | undefined, validatedFor: undefined as string | undefined }),
  keyOf: (repoId: string) => repoId,
  request: (repoId: string) => sendCommand('rpc_policy_get', { repoId }) as Promise<{ policy?: unknown }>,
  map: (reply) => ({ config: policyFromReply(reply?.policy), validation: undefined, validatedFor: undefined }),
});
// Enforcement has its own loader so its repeat requests never restart a policy load.
const enforcementFields = (reply: Record<string, unknown> | null) => ({
  enforcement: {
    commitHookInstalled: reply?.commit_hook_installed === true,
    prePushHookInstalled: reply?.pre_push_hook_installed === true,
  },
});
const loadEnforcement = createKeyedLoader({
  store: usePolicy as unknown as StoreApi<LoaderFields & object>,
  empty: () => ({ enforcement: { ...DEFAULT_ENFORCEMENT } }),
  keyOf: (repoId: string) => `enforcement:${repoId}`,
  request: (repoId: string) => sendCommand('rpc_policy_get_enforcement', { repoId }) as Promise<Record<string, unknown> | null>,
  map: (reply) => enforcementFields(reply),
});
