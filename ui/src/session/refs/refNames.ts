// Reference-name helpers shared by the views that act on branches and tags.

export const isBranchRef = (ref: string | null | undefined) => !!ref && (ref.startsWith('refs/heads/') || ref.startsWith('refs/remotes/'));
export const isTagRef = (ref: string | null | undefined) => !!ref && ref.startsWith('refs/tags/');

export function shortRefName(ref: string | null | undefined): string {
  if (!ref) return '';
  let name = ref;
  for (const prefix of ['refs/heads/', 'refs/remotes/', 'refs/tags/']) if (name.startsWith(prefix)) name = name.slice(prefix.length);
  return name;
}
