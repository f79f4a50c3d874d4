// The upstream dialog's choices: which remote branches the select offers, and which one it starts on.

/**
 * The known refs (the proposed and current upstreams) come first while no filter is typed, then
 * the listed page; each ref once.
 */
export function upstreamChoices(known: readonly string[], listed: readonly string[], query: string): string[] {
  return [...new Set([...(query ? [] : known), ...listed])];
}

/** The proposed upstream when it is offered, else the first choice, else none. */
export function startingUpstream(initialUpstream: string | undefined, choices: readonly string[]): string {
  return initialUpstream && choices.includes(initialUpstream) ? initialUpstream : (choices[0] ?? '');
}
