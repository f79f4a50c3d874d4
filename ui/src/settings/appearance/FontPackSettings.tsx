// The font pack list: stored packs are applied again at every mount; a pack reads "Installed" only
// after the browser loaded its face.
import { useEffect, useState } from 'react';
import { useIntl } from 'react-intl';
import { Type } from 'lucide-react';
import { pageStorage } from '../../shared/storage';
import { errorText } from '../../shared/recovery/handled';
import { Pill, SettingsCard } from '../../shared/SettingsParts';
import {
  FONT_PACKS,
  installPack,
  loadFaceWithBrowser,
  NO_PACKS,
  restorePacks,
  uninstallPack,
  type FaceLoader,
  type FontPack,
  type FontPackMarks,
} from './fontPacks';

export function FontPackSettings({ loadFace = loadFaceWithBrowser }: { loadFace?: FaceLoader }) {
  const intl = useIntl();
  const [marks, setMarks] = useState<FontPackMarks>({ ...NO_PACKS });
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    void restorePacks({ storage: pageStorage(), loadFace }).then((restored) => live && setMarks(restored));
    return () => {
      live = false;
    };
  }, [loadFace]);

  const toggle = async (pack: FontPack) => {
    setBusy(pack.id);
    try {
      const next = marks[pack.id]
        ? uninstallPack(pack, marks, { storage: pageStorage() })
        : await installPack(pack, marks, { storage: pageStorage(), loadFace });
      setMarks(next);
      setError(null);
    } catch (failure) {
      setError(intl.formatMessage({ id: 'app.fontPacks.error', defaultMessage: 'Unable to manage font packs: {message}' }, { message: errorText(failure) }));
    } finally {
      setBusy(null);
    }
  };

  return (
    <SettingsCard
      icon={<Type size={16} />}
      title={intl.formatMessage({ id: 'app.fontPacks.title', defaultMessage: 'Font packs' })}
      description={intl.formatMessage({ id: 'app.fontPacks.description', defaultMessage: 'Download optional fonts for locales without OS coverage.' })}
      testId="settings-font-packs"
    >
      {error ? (
        <p role="alert" className="text-xs text-danger" data-testid="font-pack-error">
          {error}
        </p>
      ) : null}
      <ul className="flex flex-col gap-2">
        {FONT_PACKS.map((pack) => (
          <li key={pack.id} data-font-pack={pack.id} className="flex items-center gap-3 rounded-lg border border-border p-3">
            <div className="min-w-0 flex-1">
              <p className="text-sm font-semibold text-text">{intl.formatMessage(pack.label)}</p>
              <p className="text-xs text-text-muted">{intl.formatMessage(pack.description)}</p>
            </div>
            <Pill tone={marks[pack.id] ? 'success' : 'neutral'} testId={`font-pack-status-${pack.id}`}>
              {marks[pack.id]
                ? intl.formatMessage({ id: 'app.fontPacks.status.installed', defaultMessage: 'Installed' })
                : intl.formatMessage({ id: 'app.fontPacks.status.missing', defaultMessage: 'Not installed' })}
            </Pill>
            <button
              type="button"
              data-testid={`font-pack-action-${pack.id}`}
              disabled={busy !== null}
              onClick={() => void toggle(pack)}
              className="rounded-md border border-border px-3 py-1 text-sm hover:bg-surface-hover disabled:opacity-50"
            >
              {marks[pack.id]
                ? intl.formatMessage({ id: 'app.fontPacks.remove', defaultMessage: 'Remove' })
                : intl.formatMessage({ id: 'app.fontPacks.install', defaultMessage: 'Download' })}
            </button>
          </li>
        ))}
      </ul>
    </SettingsCard>
  );
}
