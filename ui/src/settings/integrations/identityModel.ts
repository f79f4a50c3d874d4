// The commit identity as Git's configuration holds it, the form values edited for one scope, and
// what the repository and global values add up to.

export interface IdentityRecord {
  user_name?: string;
  user_email?: string;
  avatar_url?: string;
  commit_signing_enabled?: boolean;
  tag_signing_enabled?: boolean;
  signing_format?: string;
  signing_key?: string;
  user_name_origin?: string;
  user_email_origin?: string;
  commit_signing_enabled_origin?: string;
  tag_signing_enabled_origin?: string;
  signing_format_origin?: string;
  signing_key_origin?: string;
}

export type SigningFormat = '' | 'openpgp' | 'ssh' | 'x509';

export interface IdentityForm {
  userName: string;
  userEmail: string;
  commitSigningEnabled: boolean;
  tagSigningEnabled: boolean;
  signingFormat: SigningFormat;
  signingKey: string;
}

export const EMPTY_IDENTITY: IdentityForm = {
  userName: '',
  userEmail: '',
  commitSigningEnabled: false,
  tagSigningEnabled: false,
  signingFormat: '',
  signingKey: '',
};

export function normalizeSigningFormat(value: unknown): SigningFormat {
  const text = typeof value === 'string' ? value.trim().toLowerCase() : '';
  return text === 'openpgp' || text === 'ssh' || text === 'x509' ? text : '';
}

export function identityFormFrom(record: IdentityRecord | null | undefined): IdentityForm {
  if (!record) return { ...EMPTY_IDENTITY };
  return {
    userName: typeof record.user_name === 'string' ? record.user_name : '',
    userEmail: typeof record.user_email === 'string' ? record.user_email : '',
    commitSigningEnabled: record.commit_signing_enabled === true,
    tagSigningEnabled: record.tag_signing_enabled === true,
    signingFormat: normalizeSigningFormat(record.signing_format),
    signingKey: typeof record.signing_key === 'string' ? record.signing_key : '',
  };
}

export function effectiveIdentity(repo: IdentityForm, global: IdentityForm): { name: string; email: string; ready: boolean } {
  const pick = (local: string, fallback: string) => (local.trim() ? local : fallback).trim();
  const name = pick(repo.userName, global.userName);
  const email = pick(repo.userEmail, global.userEmail);
  return { name, email, ready: name !== '' && email !== '' };
}

export type Origin = 'repository' | 'global' | 'default';

export const ORIGIN_FIELDS = [
  'user_name_origin',
  'user_email_origin',
  'commit_signing_enabled_origin',
  'tag_signing_enabled_origin',
  'signing_format_origin',
  'signing_key_origin',
] as const;

export const readOrigin = (value: unknown): Origin => (value === 'repository' || value === 'global' ? value : 'default');

export function originCounts(record: IdentityRecord): { overrides: number; inherited: number } {
  const overrides = ORIGIN_FIELDS.filter((field) => readOrigin(record[field]) === 'repository').length;
  return { overrides, inherited: ORIGIN_FIELDS.length - overrides };
}

export interface KeyChoice {
  id: string;
  label: string;
}

export function signingKeySuggestions(format: SigningFormat, keys: { gpg: KeyChoice[]; ssh: KeyChoice[]; x509: KeyChoice[] }): KeyChoice[] {
  if (format === 'ssh') return keys.ssh;
  if (format === 'x509') return keys.x509;
  if (format === 'openpgp') return keys.gpg;
  return [...keys.gpg, ...keys.ssh, ...keys.x509];
}
