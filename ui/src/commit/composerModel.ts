// The commit composer's message rules: template and AI answers split into subject and
// description, the sign-off trailer check, and when "Commit" may run.
import { logFailure } from '../shared/notices/failures';

/** The first paragraph is the subject; the other paragraphs, one blank line apart, the description. */
export function splitMessage(text: string): { subject: string; description: string } {
  const paragraphs = text
    .replace(/\r\n/g, '\n')
    .split(/\n[ \t]*\n(?:[ \t]*\n)*/)
    .map((paragraph) => paragraph.replace(/^\n+|\n+$/g, ''))
    .filter((paragraph) => paragraph.trim() !== '');
  return { subject: paragraphs[0] ?? '', description: paragraphs.slice(1).join('\n\n') };
}

/**
 * The last commit's message as the composer's two fields, for an amend: the first line is the
 * subject, everything after it (blank lines before it dropped) the description, kept as written.
 */
export function messageFields(message: string): { subject: string; description: string } {
  const text = message.replace(/\r\n/g, '\n').replace(/\s+$/, '');
  const cut = text.indexOf('\n');
  if (cut < 0) return { subject: text, description: '' };
  return { subject: text.slice(0, cut), description: text.slice(cut + 1).replace(/^(?:[ \t]*\n)+/, '') };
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
  enforcePolicy(input: {
    repoId: string;
    context: string;
    branch: string;
    message: string;
    signer: string;
    isSigned: boolean;
    hasSignoff: boolean;
  }): Promise<void>;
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
    const signer = request.userEmail ?? (await deps.readUserEmail().catch(logFailure('Reading the signer for the policy check failed'))) ?? '';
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

/** Collapsed when the user said so, or while the provider needs setup and the user has not opened it here. */
export const isAssistantCollapsed = (storedCollapsed: boolean, needsSetup: boolean, toggledHere: boolean) => storedCollapsed || (needsSetup && !toggledHere);

export interface GenerationFeedback {
  kind: 'success' | 'warning';
  title: string;
  message: string;
  meta?: string;
}

export interface GenerateInput {
  repoId: string | null;
  stagedCount: number;
  provider: string;
  providerName: string;
  /** Why the provider cannot be used yet, if it cannot. */
  setupMessage?: string;
}

export interface GenerateDependencies {
  readStagedDiff(): Promise<string>;
  generate(diff: string): Promise<string>;
  text(id: string, defaultMessage: string, values?: Record<string, unknown>): string;
}

export interface GenerateOutcome {
  feedback: GenerationFeedback;
  message?: { subject: string; description: string };
  notice: { kind: 'success' | 'error'; text: string } | null;
}

/** Writes the message from the staged diff; every way this can stop is a feedback card, never a silent no-op. */
export async function generateMessage(input: GenerateInput, deps: GenerateDependencies): Promise<GenerateOutcome> {
  const t = deps.text;
  if (!input.repoId || input.stagedCount === 0) {
    const message = t('commitComposer.generate.stageBefore', 'Stage changes before generating a commit message.');
    return {
      feedback: { kind: 'warning', title: t('commitComposer.generate.nothingTitle', 'Nothing to generate'), message },
      notice: { kind: 'error', text: message },
    };
  }
  if (input.setupMessage) {
    return {
      feedback: { kind: 'warning', title: t('commitComposer.generate.providerSetupNeeded', 'Provider setup needed'), message: input.setupMessage },
      notice: null,
    };
  }
  try {
    const diff = await deps.readStagedDiff();
    if (!diff.trim()) {
      return {
        feedback: {
          kind: 'warning',
          title: t('commitComposer.generate.noStagedDiffTitle', 'No staged diff found'),
          message: t('commitComposer.generate.noStagedDiff', 'No staged diff is available to summarize.'),
        },
        notice: null,
      };
    }
    const answer = await deps.generate(diff);
    const message = splitMessage(answer);
    const from =
      input.stagedCount === 1
        ? t('commitComposer.generate.generatedFromOne', 'Generated from 1 staged file with {provider}.', { provider: input.providerName })
        : t('commitComposer.generate.generatedFromMany', 'Generated from {count} staged files with {provider}.', {
            count: input.stagedCount,
            provider: input.providerName,
          });
    return {
      feedback: { kind: 'success', title: t('commitComposer.generate.generatedTitle', 'Commit message generated'), message: from, meta: message.subject },
      message,
      notice: {
        kind: 'success',
        text: t('commitComposer.generate.generatedToast', 'Commit message generated with {provider}.', { provider: input.providerName }),
      },
    };
  } catch (error) {
    const text = error instanceof Error ? error.message : String(error);
    return {
      feedback: { kind: 'warning', title: t('commitComposer.generate.failedTitle', 'Generation failed'), message: text },
      notice: { kind: 'error', text },
    };
  }
}

/** The provider the composer writes with: the one picked here while it is still known, else the default. */
export const composerProvider = (stored: string | null | undefined, defaultProvider: string | null | undefined, known: (id: string) => boolean): string =>
  (stored && known(stored) ? stored : defaultProvider) ?? 'openai';

/** Generate waits for a repository, something staged, a provider that is set up and no request in flight. */
export const generateBlocked = ({
  aiBusy,
  repoId,
  stagedCount,
  setupMessage,
}: {
  aiBusy: boolean;
  repoId: string | null;
  stagedCount: number;
  setupMessage?: string;
}) => aiBusy || !repoId || stagedCount === 0 || !!setupMessage;

/** The dock composer grows while a message is being written; in the studio it fills its pane. */
export const composerHeight = (variant: 'dock' | 'studio', expanded: boolean): string | undefined =>
  variant === 'studio' ? undefined : expanded ? 'clamp(22rem, 60vh, 36rem)' : 'clamp(20rem, 50vh, 30rem)';

/** A commit says who made it: both name and email, once the configuration is known. */
export const identityComplete = (config: { user_name?: string; user_email?: string } | null) =>
  !config || (!!config.user_name?.trim() && !!config.user_email?.trim());
