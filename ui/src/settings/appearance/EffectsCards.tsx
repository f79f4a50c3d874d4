// Opt-in extras: remote author avatars and visual effects.
import { Eye, Wand2 } from 'lucide-react';
import { useIntl } from 'react-intl';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { SettingsCard, Toggle } from '../../shared/SettingsParts';
import { REMOTE_AVATAR_NOTICE } from './appearanceTexts';

export function PrivacyCard() {
  const intl = useIntl();
  const t = (id: string, defaultMessage: string) => intl.formatMessage({ id, defaultMessage });
  const state = useLayoutStore();
  const { actions } = state;
  return (
    <SettingsCard
      icon={<Eye size={16} />}
      title={t('appearance.privacy.title', 'Privacy')}
      description={t(
        'appearance.privacy.description',
        'Keep external visual services explicit. Ostrel uses local initials by default and only contacts avatar providers if you opt in.',
      )}
    >
      <div>
        <p className="text-sm font-semibold text-text">{t('appearance.remoteAvatars.title', 'Remote author avatars')}</p>
        <p className="mb-2 text-xs text-text-muted">{REMOTE_AVATAR_NOTICE}</p>
        <Toggle
          testId="remote-avatars"
          label={t('appearance.remoteAvatars.enable', 'Enable remote author avatars')}
          checked={state.remoteAvatarsEnabled}
          onChange={actions.setRemoteAvatarsEnabled}
        />
      </div>
    </SettingsCard>
  );
}

export function VisualEffectsCard() {
  const intl = useIntl();
  const t = (id: string, defaultMessage: string) => intl.formatMessage({ id, defaultMessage });
  const state = useLayoutStore();
  const { actions } = state;
  return (
    <SettingsCard
      icon={<Wand2 size={16} />}
      title={t('appearance.visualEffects.title', 'Visual Effects')}
      description={t('appearance.visualEffects.description', 'Toggle visual enhancements and physics effects.')}
    >
      <div>
        <p className="text-sm font-semibold text-text">{t('appearance.gravityScroll.title', 'Gravity Scroll')}</p>
        <p className="mb-2 text-xs text-text-muted">{t('appearance.gravityScroll.description', 'Applies physics-based stretching to lists and graphs.')}</p>
        <Toggle
          testId="gravity-scroll"
          label={t('appearance.gravityScroll.title', 'Gravity Scroll')}
          checked={state.enableGravity}
          onChange={actions.setEnableGravity}
        />
      </div>
    </SettingsCard>
  );
}
