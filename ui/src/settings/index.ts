// What the settings feature offers the rest of the page; everything else in the folder is its own.
export { default as SettingsStageContent } from './SettingsStageContent';
export { APP_INFO } from './about/appInfo';
