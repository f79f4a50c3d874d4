// The commit composer's message rules: template and AI answers split into subject and
// description, the sign-off trailer check, and when "Commit" may run.

/** The first paragraph is the subject; the other paragraphs, one blank line apart, the description. */
export function splitMessage(text: string): { subject: string; description: string } {
  const paragraphs = text
    .replace(/\r\n/g, '\n')
    .split(/\n[ \t]*\n(?:[ \t]*\n)*/)
    .map((paragraph) => paragraph.replace(/^\n+|\n+$/g, ''))
    .filter((paragraph) => paragraph.trim() !== '');
  return { subject: paragraphs[0] ?? '', description: paragraphs.slice(1).join('\n\n') };
}

export function composeMessage(subject: string, description: string): string {
  return description ? `${subject}\n\n${description}` : subject;
}

export const hasSignoffLine = (message: string) => /^[ \t]*signed-off-by:/im.test(message);

export interface CommitButtonInput {
  subject: string;
  stagedCount: number;
  amend: boolean;
  identityComplete: boolean;
}

export function commitButtonState({ subject, stagedCount, amend, identityComplete }: CommitButtonInput) {
  return {
    enabled: subject.trim() !== '' && (stagedCount > 0 || amend) && identityComplete,
    messageOnlyAmend: amend && stagedCount === 0,
  };
}

export const branchOfHead = (head: string | null | undefined) => (head?.startsWith('refs/heads/') ? head.slice('refs/heads/'.length) : '');

export interface CommitRequest {
  repoId: string | null;
  head: string | null | undefined;
  subject: string;
  description: string;
  amend: boolean;
  sign: boolean;
  signoff: boolean;
  /** The configured e-mail when the configuration is loaded; read again otherwise. */
  userEmail?: string;
}

export interface CommitDependencies {
  enforcePolicy(input: { repoId: string; context: string; branch: string; message: string; signer: string; isSigned: boolean; hasSignoff: boolean }): Promise<void>;
  readUserEmail(): Promise<string | undefined>;
  call(command: string, args: Record<string, unknown>): Promise<unknown>;
  refusal(message: string): void;
  failure(error: unknown): void;
}

/**
 * The policy check, then the commit. 'committed' lets the composer clear its texts; a refusal or
 * a failure keeps what was typed.
 */
export async function runCommit(request: CommitRequest, deps: CommitDependencies): Promise<'committed' | 'refused' | 'failed' | 'skipped'> {
  if (!request.repoId || !request.subject.trim()) return 'skipped';
  const message = composeMessage(request.subject, request.description);
  try {
    const signer = request.userEmail ?? (await deps.readUserEmail().catch(() => undefined)) ?? '';
    await deps.enforcePolicy({
      repoId: request.repoId,
      context: 'commit',
      branch: branchOfHead(request.head),
      message,
      signer,
      isSigned: request.sign,
      hasSignoff: request.signoff || hasSignoffLine(message),
    });
  } catch (error) {
    deps.refusal(error instanceof Error ? error.message : String(error));
    return 'refused';
  }
  try {
    await deps.call('rpc_git_commit', {
      repoId: request.repoId,
      message: request.subject.trim(),
      description: request.description.trim(),
      amend: request.amend,
      sign: request.sign,
      signoff: request.signoff,
    });
  } catch (error) {
    deps.failure(error);
    return 'failed';
  }
  return 'committed';
}
