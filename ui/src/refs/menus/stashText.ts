// Texts derived from a stash: its title, the suggested branch name for restoring it, and the
// notice for a failed stash action.

const LEADING_REF = /^stash@\{\d+\}:\s*/i;

export function stashTitle(message: string | undefined, detailsMessage: string | undefined, ref: string): string {
  const source = message || detailsMessage || ref;
  return source.replace(LEADING_REF, '').trim();
}

export function suggestStashBranchName(index: number | null, message: string): string {
  if (index === null) return 'stash/restore';
  const slug = message
    .replace(LEADING_REF, '')
    .replace(/^on\s+[^:]*:\s*/i, '')
    .trim()
    .toLowerCase()
    .replace(/[^a-z0-9/_-]+/g, '-')
    .replace(/-+/g, '-')
    .replace(/^[-/]+|[-/]+$/g, '');
  return slug ? `stash/${slug}` : `stash/restore-${index}`;
}

export const UNCOMMITTED_STASH_MESSAGE = 'Cannot apply stash: You have uncommitted changes. Please commit or stash them first.';

export function stripStashCode(text: string): string {
  return text.replace(/^GIT\.STASH\.(?:POP|BRANCH)_FAILED: /, '');
}

/** The notice for a failed apply, pop or drop started from the menu. */
export function stashMenuErrorText(text: string): string {
  if (text.includes('Uncommitted') || text.includes('dirty')) return UNCOMMITTED_STASH_MESSAGE;
  return stripStashCode(text);
}

/** The index of a reference of the exact form "stash@{N}", else null. */
export function stashIndexOf(ref: string): number | null {
  const match = /^stash@\{(\d+)\}$/.exec(ref);
  return match ? Number(match[1]) : null;
}

/** What the current checkout is called in stash dialogs. */
export function currentCheckoutText(head: string | null | undefined, labels: { tag: (name: string) => string; detached: string }): string {
  if (!head) return labels.detached;
  if (head.startsWith('refs/tags/')) return labels.tag(head.slice('refs/tags/'.length));
  return head.startsWith('refs/heads/') ? head.slice('refs/heads/'.length) : head;
}
