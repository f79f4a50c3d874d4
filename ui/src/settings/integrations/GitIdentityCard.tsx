// One identity card: the global Git identity, or the open repository's override with where each
// value comes from.
import { useId } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { Avatar } from '../../shared/avatars/Avatar';
import { BUTTON_ACCENT, BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import type { SigningKeys } from '../../security';
import { CARD } from '../../security';
import { originCounts, readOrigin, signingKeySuggestions, type IdentityForm, type IdentityRecord, type Origin, type SigningFormat } from './identityModel';

const M = {
  globalTitle: { id: 'settings.integrations.identity.globalTitle', defaultMessage: 'Global Git Identity' },
  globalBadge: { id: 'settings.integrations.identity.globalBadge', defaultMessage: 'GLOBAL' },
  globalSubtitle: {
    id: 'settings.integrations.identity.globalSubtitle',
    defaultMessage: 'Default name, email and commit-signing preference for new repositories on this machine.',
  },
  repoTitle: { id: 'settings.integrations.identity.repoTitle', defaultMessage: 'Current Repository Override' },
  repoBadge: { id: 'settings.integrations.identity.repositoryBadge', defaultMessage: 'REPOSITORY' },
  noRepoBadge: { id: 'settings.integrations.identity.noRepositoryBadge', defaultMessage: 'NO REPOSITORY' },
  repoSubtitle: { id: 'settings.integrations.identity.repoSubtitle', defaultMessage: 'Applies only to {path}. Reset to inherit the global identity again.' },
  activeRepo: { id: 'settings.integrations.identity.activeRepository', defaultMessage: 'the active repository' },
  noRepoSubtitle: {
    id: 'settings.integrations.identity.repoNoRepoSubtitle',
    defaultMessage: 'Open a repository to override identity only for that working copy.',
  },
  loading: { id: 'settings.integrations.identity.loadingConfig', defaultMessage: 'Loading current config...' },
  userName: { id: 'settings.integrations.identity.userName', defaultMessage: 'User name' },
  email: { id: 'settings.integrations.identity.email', defaultMessage: 'Email' },
  signingFormat: { id: 'settings.integrations.identity.signingFormat', defaultMessage: 'Signing format' },
  inherited: { id: 'settings.integrations.identity.gitDefaultInherited', defaultMessage: 'Git default / inherited' },
  signingKey: { id: 'settings.integrations.identity.signingKey', defaultMessage: 'Signing key' },
  manageKeys: { id: 'settings.integrations.identity.manageKeys', defaultMessage: 'Manage keys' },
  keyPlaceholder: { id: 'settings.integrations.identity.signingKeyPlaceholder', defaultMessage: 'SHA256:... or key fingerprint' },
  keyHint: {
    id: 'settings.integrations.identity.signingKeyHint',
    defaultMessage: "Leave empty to use Git's default signer. Registered keys for the selected format are suggested here.",
  },
  commitSigning: { id: 'settings.integrations.identity.enableCommitSigning', defaultMessage: 'Enable commit signing by default for this scope.' },
  tagSigning: { id: 'settings.integrations.identity.enableTagSigning', defaultMessage: 'Sign annotated tags by default for this scope.' },
  save: { id: 'settings.integrations.identity.save', defaultMessage: 'Save identity' },
  reset: { id: 'settings.integrations.identity.resetInherited', defaultMessage: 'Reset to inherited' },
  originRepository: { id: 'settings.integrations.origin.repository', defaultMessage: 'Repository override. Stored in this repository only.' },
  originGlobal: { id: 'settings.integrations.origin.global', defaultMessage: 'Inherited from the machine-global Git config.' },
  originDefault: { id: 'settings.integrations.origin.default', defaultMessage: 'Git default. No explicit value is stored yet.' },
  overrideOne: { id: 'settings.integrations.origin.repoOverride.one', defaultMessage: '1 repository override' },
  overrideMany: { id: 'settings.integrations.origin.repoOverride.many', defaultMessage: '{count} repository overrides' },
  inheritsOne: { id: 'settings.integrations.origin.fieldInherits.one', defaultMessage: '1 field still inherits' },
  inheritsMany: { id: 'settings.integrations.origin.fieldInherits.many', defaultMessage: '{count} fields still inherit' },
  summary: {
    id: 'settings.integrations.origin.summary',
    defaultMessage: '{overrides} active. {inherited} from global or Git defaults. Use the repository card to change any field that should be local only.',
  },
} satisfies Record<string, MessageDescriptor>;

const ORIGIN_TEXT: Record<Origin, MessageDescriptor> = { repository: M.originRepository, global: M.originGlobal, default: M.originDefault };
const FORMATS: Array<[SigningFormat, string]> = [
  ['openpgp', 'OpenPGP / GPG'],
  ['ssh', 'SSH'],
  ['x509', 'X.509'],
];

export interface GitIdentityCardProps {
  scope: 'global' | 'repository';
  repoId?: string | null;
  repoPath?: string | null;
  form: IdentityForm;
  record: IdentityRecord | null;
  loading: boolean;
  saving: boolean;
  keys: SigningKeys;
  onChange(form: IdentityForm): void;
  onSave(): void;
  onReset?(): void;
}

export function GitIdentityCard({ scope, repoId, repoPath, form, record, loading, saving, keys, onChange, onSave, onReset }: GitIdentityCardProps) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const avatars = useLayoutStore((state) => state.remoteAvatarsEnabled);
  const setMode = useLayoutStore((state) => state.actions.setActiveMode);
  const listId = useId();
  const repository = scope === 'repository';
  const noRepo = repository && !repoId;
  const locked = saving || noRepo;
  const originOf = (field: keyof IdentityRecord) =>
    repository && repoId && record ? <p className="text-xs text-text-muted">{f(ORIGIN_TEXT[readOrigin(record[field])])}</p> : null;
  const counts = repository && repoId && record ? originCounts(record) : undefined;
  const set = (change: Partial<IdentityForm>) => onChange({ ...form, ...change });
  const canSave = !saving && !noRepo && form.userName.trim() !== '' && form.userEmail.trim() !== '';

  return (
    <section className={CARD} data-identity={scope}>
      <header className="flex items-start gap-3">
        {avatars ? <Avatar name={form.userName || form.userEmail || '?'} /> : null}
        <div className="min-w-0">
          <span className="rounded-full border border-border px-2 py-0.5 text-xs font-semibold">
            {repository ? (repoId ? f(M.repoBadge) : f(M.noRepoBadge)) : f(M.globalBadge)}
          </span>
          <h3 className="mt-1 text-base font-semibold">{repository ? f(M.repoTitle) : f(M.globalTitle)}</h3>
          <p className="text-sm text-text-muted [overflow-wrap:anywhere]">
            {!repository ? f(M.globalSubtitle) : repoId ? f(M.repoSubtitle, { path: repoPath || f(M.activeRepo) }) : f(M.noRepoSubtitle)}
          </p>
        </div>
      </header>
      {loading && !record && !noRepo ? <p className="text-sm text-text-muted">{f(M.loading)}</p> : null}
      {counts ? (
        <p className="text-sm" data-testid="origin-summary">
          {f(M.summary, {
            overrides: counts.overrides === 1 ? f(M.overrideOne) : f(M.overrideMany, { count: counts.overrides }),
            inherited: counts.inherited === 1 ? f(M.inheritsOne) : f(M.inheritsMany, { count: counts.inherited }),
          })}
        </p>
      ) : null}
      <label className="flex flex-col gap-1 text-sm">
        <span className="font-medium">{f(M.userName)}</span>
        <input
          name={`${scope}-user-name`}
          value={form.userName}
          disabled={locked}
          placeholder="Jane Doe"
          onChange={(event) => set({ userName: event.target.value })}
          className="px-2 py-1.5"
        />
        {originOf('user_name_origin')}
      </label>
      <label className="flex flex-col gap-1 text-sm">
        <span className="font-medium">{f(M.email)}</span>
        <input
          name={`${scope}-user-email`}
          dir="ltr"
          value={form.userEmail}
          disabled={locked}
          placeholder="jane@example.com"
          onChange={(event) => set({ userEmail: event.target.value })}
          className="px-2 py-1.5"
        />
        {originOf('user_email_origin')}
      </label>
      <label className="flex flex-col gap-1 text-sm">
        <span className="font-medium">{f(M.signingFormat)}</span>
        <select
          name={`${scope}-signing-format`}
          value={form.signingFormat}
          disabled={locked}
          onChange={(event) => set({ signingFormat: event.target.value as SigningFormat })}
          className="px-2 py-1.5"
        >
          <option value="">{f(M.inherited)}</option>
          {FORMATS.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
        {originOf('signing_format_origin')}
      </label>
      <label className="flex flex-col gap-1 text-sm">
        <span className="flex items-center justify-between">
          <span className="font-medium">{f(M.signingKey)}</span>
          <button type="button" className="text-xs text-accent underline" onClick={() => setMode('security')}>
            {f(M.manageKeys)}
          </button>
        </span>
        <input
          name={`${scope}-signing-key`}
          dir="ltr"
          list={listId}
          value={form.signingKey}
          disabled={locked}
          placeholder={f(M.keyPlaceholder)}
          onChange={(event) => set({ signingKey: event.target.value })}
          className="px-2 py-1.5"
        />
        <datalist id={listId}>
          {signingKeySuggestions(form.signingFormat, keys).map((key) => (
            <option key={key.id} value={key.id}>
              {key.label}
            </option>
          ))}
        </datalist>
        <span className="text-xs text-text-muted">{f(M.keyHint)}</span>
        {originOf('signing_key_origin')}
      </label>
      <label className="flex items-start gap-2 text-sm">
        <input
          type="checkbox"
          checked={form.commitSigningEnabled}
          disabled={locked}
          onChange={(event) => set({ commitSigningEnabled: event.target.checked })}
        />
        <span>{f(M.commitSigning)}</span>
      </label>
      {originOf('commit_signing_enabled_origin')}
      <label className="flex items-start gap-2 text-sm">
        <input type="checkbox" checked={form.tagSigningEnabled} disabled={locked} onChange={(event) => set({ tagSigningEnabled: event.target.checked })} />
        <span>{f(M.tagSigning)}</span>
      </label>
      {originOf('tag_signing_enabled_origin')}
      <div className="flex gap-2">
        <button type="button" className={BUTTON_ACCENT} disabled={!canSave} onClick={onSave} data-testid={`${scope}-identity-save`}>
          {f(M.save)}
        </button>
        {repository && repoId && onReset ? (
          <button type="button" className={BUTTON_NEUTRAL} disabled={saving} onClick={onReset}>
            {f(M.reset)}
          </button>
        ) : null}
      </div>
    </section>
  );
}
