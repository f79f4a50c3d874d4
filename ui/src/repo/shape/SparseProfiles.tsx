// The saved sparse profiles: save the current one under a name, load or delete a saved one.
import { useState } from 'react';
import { useIntl } from 'react-intl';
import { X } from 'lucide-react';
import { BUTTON_NEUTRAL } from '../../shared/dialogs/DialogSections';
import { showFailure } from '../../shared/notices/failures';
import { useSparse } from './sparseStore';

export function SparseProfiles({ repoId, fieldClass }: { repoId: string | null; fieldClass: string }) {
  const intl = useIntl();
  const profiles = useSparse((state) => state.profiles);
  const loading = useSparse((state) => state.loading);
  const [profileName, setProfileName] = useState('');
  return (
    <div className="space-y-1.5 rounded-xl border border-border p-2.5">
      <form
        className="flex gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          const name = profileName.trim();
          if (!name) return;
          void useSparse
            .getState()
            .saveProfile(name)
            .then(
              () => setProfileName(''),
              () => undefined,
            );
        }}
      >
        <input
          className={fieldClass}
          placeholder={intl.formatMessage({ id: 'ops.sparse.profileName', defaultMessage: 'Profile Name' })}
          value={profileName}
          onChange={(event) => setProfileName(event.target.value)}
        />
        <button type="submit" className={BUTTON_NEUTRAL} disabled={!profileName.trim() || !repoId || loading}>
          {intl.formatMessage({ id: 'ops.sparse.save', defaultMessage: 'Save' })}
        </button>
      </form>
      {profiles.length === 0 ? (
        <p className="text-xs text-text-muted">{intl.formatMessage({ id: 'ops.sparse.noProfiles', defaultMessage: 'No profiles saved' })}</p>
      ) : (
        <ul className="space-y-1">
          {profiles.map((profile) => (
            <li key={profile.name} className="flex items-center gap-2 text-sm">
              <bdi className="min-w-0 flex-1 truncate">{profile.name}</bdi>
              <button type="button" className="rounded border border-border px-2 text-xs" onClick={() => useSparse.getState().applyProfile(profile.name)}>
                {intl.formatMessage({ id: 'ops.sparse.load', defaultMessage: 'Load' })}
              </button>
              <button
                type="button"
                aria-label={`Delete ${profile.name}`}
                onClick={() => void useSparse.getState().deleteProfile(profile.name).catch(showFailure('Could not delete the sparse profile'))}
              >
                <X size={13} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
