// The initials badge for pull request authors, comment authors and signing keys.
import { avatarColour, avatarInitials, type AvatarColour } from './avatarModel';

// Written out whole so the style sheet generator keeps every class.
const BACKGROUNDS: Record<AvatarColour, string> = {
  red: 'bg-red-500',
  orange: 'bg-orange-500',
  amber: 'bg-amber-500',
  yellow: 'bg-yellow-500',
  lime: 'bg-lime-500',
  green: 'bg-green-500',
  emerald: 'bg-emerald-500',
  teal: 'bg-teal-500',
  cyan: 'bg-cyan-500',
  sky: 'bg-sky-500',
  blue: 'bg-blue-500',
  indigo: 'bg-indigo-500',
  violet: 'bg-violet-500',
  purple: 'bg-purple-500',
  fuchsia: 'bg-fuchsia-500',
  pink: 'bg-pink-500',
  rose: 'bg-rose-500',
};

const SIZES = {
  sm: 'h-5 w-5 text-[9px]',
  md: 'h-8 w-8 text-xs',
  lg: 'h-10 w-10 text-sm',
} as const;

export type AvatarSize = keyof typeof SIZES;

export function Avatar({ name, size = 'sm', className }: { name: string; size?: AvatarSize; className?: string }) {
  const colour = avatarColour(name);
  return (
    <span
      title={name}
      data-colour={colour}
      dir="ltr"
      className={`inline-flex shrink-0 select-none items-center justify-center overflow-hidden rounded-full font-bold leading-none text-white ${BACKGROUNDS[colour]} ${SIZES[size]}${className ? ` ${className}` : ''}`}
    >
      {avatarInitials(name)}
    </span>
  );
}
