// The settings mode's stage.
export { SettingsStageContent as default } from '../../settings';
