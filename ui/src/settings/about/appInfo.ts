// The build identity. The version is read from the same header the desktop shell and the updater
// compile against, so the page can never show another version than the one that runs.
import versionHeader from '../../../desktop/version/version.h?raw';

function versionFrom(header: string): string {
  const match = /kAppVersion\s*=\s*"([^"]+)"/.exec(header);
  if (!match) throw new Error('The application version constant was not found');
  return match[1];
}

export const APP_INFO = {
  name: 'Ostrel',
  version: versionFrom(versionHeader),
  stage: 'BETA',
  engine: { name: 'KESTRON', version: '1.0' },
} as const;

export const UPDATE_CHANNEL = 'beta';

/** The lines of the diagnostics preview and of "Copy diagnostics". */
export function diagnosticsText(): string {
  return [
    `${APP_INFO.name} ${APP_INFO.version}`,
    `Stage: ${APP_INFO.stage}`,
    `Engine: ${APP_INFO.engine.name} ${APP_INFO.engine.version}`,
    `Channel: ${UPDATE_CHANNEL}`,
  ].join('\n');
}
