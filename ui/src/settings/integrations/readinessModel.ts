// The decisions behind the Auth Readiness banner: its tone, the line under the bindings card, and
// whether a remote's checks can run.

export type BannerTone = 'info' | 'success' | 'warning';

/** Green only when vault, identity and repository authentication are all ready; a check still running is news, not a warning. */
export function readinessTone(input: { vaultTone: BannerTone; identityReady: boolean; authReady: boolean; authChecking: boolean }): BannerTone {
  if (input.vaultTone === 'success' && input.identityReady && input.authReady) return 'success';
  if (input.vaultTone === 'info' || input.authChecking) return 'info';
  return 'warning';
}

export type BindingsLine = { kind: 'openRepo' } | { kind: 'coverage' } | { kind: 'linked'; count: number };

/** What the bindings card says: open a repository first, the coverage of its remotes, or how many accounts are linked. */
export function bindingsLine(repoId: string | null | undefined, remoteCount: number, bindingCount: number): BindingsLine {
  if (!repoId) return { kind: 'openRepo' };
  if (remoteCount > 0) return { kind: 'coverage' };
  return { kind: 'linked', count: bindingCount };
}

/**
 * Whether one remote's checks are possible. While authentication is not ready its reason is shown;
 * once it is, a vault that blocks actions gives its own reason.
 */
export function bindingCheckState(input: { checkRunning: boolean; authReady: boolean; authReason: string; vaultBlockedReason: string | undefined }): {
  disabled: boolean;
  reason: string | undefined;
} {
  const blocked = !input.authReady || input.vaultBlockedReason !== undefined;
  return {
    disabled: input.checkRunning || blocked,
    reason: blocked ? (input.authReady ? input.vaultBlockedReason : input.authReason) : undefined,
  };
}
