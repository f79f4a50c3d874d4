// Short names of references, as the checkout dialogs show them.
export function shortRefName(ref: string): string {
  return ref
    .replace(/^refs\/heads\//, '')
    .replace(/^refs\/remotes\//, '')
    .replace(/^refs\/tags\//, '');
}

export function remoteBranchName(ref: string): string {
  const rest = ref.replace(/^refs\/remotes\//, '');
  const slash = rest.indexOf('/');
  return slash >= 0 ? rest.slice(slash + 1) : rest;
}

export const isBranchRef = (ref: string) => ref.startsWith('refs/heads/') || ref.startsWith('refs/remotes/');
