// Initials and a colour that depend only on the name, so one author always looks the same.

export const AVATAR_COLOURS = [
  'red',
  'orange',
  'amber',
  'yellow',
  'lime',
  'green',
  'emerald',
  'teal',
  'cyan',
  'sky',
  'blue',
  'indigo',
  'violet',
  'purple',
  'fuchsia',
  'pink',
  'rose',
] as const;
export type AvatarColour = (typeof AVATAR_COLOURS)[number];

/** One word gives its first two characters, several the first of the first and last word. */
export function avatarInitials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return '';
  // Whole code points, so an emoji is never cut in half.
  const initials = words.length === 1 ? Array.from(words[0]).slice(0, 2).join('') : Array.from(words[0])[0] + Array.from(words[words.length - 1])[0];
  return initials.toUpperCase();
}

/** The hash over UTF-16 code units: shift of the 32-bit wrapped value, minus the exact value. */
export function avatarHash(name: string): number {
  let hash = 0;
  for (let index = 0; index < name.length; index += 1) {
    hash = ((hash | 0) << 5) - hash + name.charCodeAt(index);
  }
  return hash;
}

export function avatarColour(name: string): AvatarColour {
  return AVATAR_COLOURS[Math.abs(avatarHash(name)) % AVATAR_COLOURS.length];
}
