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
