// The settings mode's stage.
export { default } from '../../settings/SettingsStageContent';
