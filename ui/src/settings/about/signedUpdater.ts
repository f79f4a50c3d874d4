// The page's side of the signed desktop updater: the shell checks the update server and verifies
// the signature; this module keeps the update a check found, counts the download and turns every
// outcome into a result the About section shows.
import { sendCommand } from '../../bridge/commands';
import { listenAppEvent } from '../../bridge/appEvents';
import { errorText } from '../../shared/recovery/handled';
import type { MessageDescriptor } from '../../shared/messages';
import { UPDATE_CHANNEL } from './appInfo';

export const CHECK_TIMEOUT_MS = 30000;
export const INSTALL_TIMEOUT_MS = 120000;
export const PROGRESS_EVENT = 'updater:progress';
export const UPDATER_NEEDS_DESKTOP = 'The signed updater works only in the Ostrel desktop app; it is not available in this runtime.';

export interface UpdateCheckResult {
  status: 'available' | 'up_to_date' | 'unavailable';
  version: string | null;
  currentVersion: string | null;
  date: string | null;
  notes: string | null;
  message: string;
}

export interface InstallResult {
  status: 'installed' | 'up_to_date' | 'failed';
  version: string | null;
  downloadedBytes: number;
  contentLength: number | null;
  message: string;
}

export interface ProgressReport {
  downloadedBytes: number;
  contentLength: number | null;
  event: string;
}

/** What the shell offers: a check and the download-and-install, with progress events. */
export interface ShellUpdater {
  check(options: RequestOptions): Promise<AvailableUpdate | null>;
  downloadAndInstall(options: RequestOptions, onEvent: (event: ProgressEvent) => void): Promise<void>;
}

export interface RequestOptions {
  headers: Record<string, string>;
  timeout: number;
}

export interface AvailableUpdate {
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
}

export type ProgressEvent = { event: 'started'; contentLength?: number | null } | { event: 'progress'; chunkLength: number } | { event: 'finished' };

function isUpdate(value: unknown): value is AvailableUpdate {
  return typeof value === 'object' && value !== null && typeof (value as { version?: unknown }).version === 'string';
}

/** The shell's updater over the bridge ("shell:updater_*" and the "updater:progress" events). */
export function bridgeShellUpdater(): ShellUpdater {
  return {
    async check(options) {
      const reply = await sendCommand('shell:updater_check', { ...options });
      if (reply === null || reply === undefined) return null;
      if (!isUpdate(reply)) throw new Error('The updater answered an update without a version.');
      return {
        version: reply.version,
        currentVersion: typeof reply.currentVersion === 'string' ? reply.currentVersion : '',
        date: typeof reply.date === 'string' ? reply.date : null,
        body: typeof reply.body === 'string' ? reply.body : null,
      };
    },
    async downloadAndInstall(options, onEvent) {
      const stop = listenAppEvent(PROGRESS_EVENT, (payload) => onEvent(payload as ProgressEvent));
      try {
        await sendCommand('shell:updater_download_and_install', { ...options });
      } finally {
        stop();
      }
    },
  };
}

/** The failure text to show: a missing desktop runtime gets one fixed sentence. */
export function updaterFailureMessage(error: unknown): string {
  const text = error === undefined || error === null ? '' : errorText(error).trim();
  if (/bridge|invoke|desktop|not allowed|permission/i.test(text)) return UPDATER_NEEDS_DESKTOP;
  return text || 'Native update check failed.';
}

export interface SignedUpdater {
  checkForSignedUpdate(channel?: string): Promise<UpdateCheckResult>;
  installSignedUpdate(channel: string | undefined, onProgress: (report: ProgressReport) => void): Promise<InstallResult>;
}

export function createSignedUpdater(shell: ShellUpdater = bridgeShellUpdater()): SignedUpdater {
  let pending: AvailableUpdate | null = null;
  const optionsFor = (channel: string, timeout: number): RequestOptions => ({ headers: { 'X-Ostrel-Update-Channel': channel }, timeout });
  const none = { version: null, currentVersion: null, date: null, notes: null };

  async function checkForSignedUpdate(channel = UPDATE_CHANNEL): Promise<UpdateCheckResult> {
    try {
      pending = await shell.check(optionsFor(channel, CHECK_TIMEOUT_MS));
    } catch (error) {
      pending = null;
      return { status: 'unavailable', ...none, message: updaterFailureMessage(error) };
    }
    if (!pending) return { status: 'up_to_date', ...none, message: 'No signed desktop update is available for this channel.' };
    return {
      status: 'available',
      version: pending.version,
      currentVersion: pending.currentVersion,
      date: pending.date,
      notes: pending.body,
      message: `Signed desktop update ${pending.version} is available.`,
    };
  }

  async function installSignedUpdate(channel = UPDATE_CHANNEL, onProgress: (report: ProgressReport) => void): Promise<InstallResult> {
    if (!pending) await checkForSignedUpdate(channel);
    const update = pending;
    if (!update) {
      return { status: 'up_to_date', version: null, downloadedBytes: 0, contentLength: null, message: 'No signed desktop update is available to install.' };
    }
    let downloadedBytes = 0;
    let contentLength: number | null = null;
    try {
      await shell.downloadAndInstall(optionsFor(channel, INSTALL_TIMEOUT_MS), (event) => {
        if (event.event === 'started') contentLength = typeof event.contentLength === 'number' ? event.contentLength : null;
        else if (event.event === 'progress' && Number.isFinite(event.chunkLength)) downloadedBytes += event.chunkLength;
        onProgress({ downloadedBytes, contentLength, event: event.event });
      });
    } catch (error) {
      return { status: 'failed', version: update.version, downloadedBytes, contentLength, message: updaterFailureMessage(error) };
    }
    pending = null;
    return {
      status: 'installed',
      version: update.version,
      downloadedBytes,
      contentLength,
      message: 'Signed update installed. On Windows the app may close while the installer finishes.',
    };
  }

  return { checkForSignedUpdate, installSignedUpdate };
}

let pageUpdater: SignedUpdater | undefined;

/** The one updater of the page, made on first need, so a check's update survives the section. */
export function pageSignedUpdater(): SignedUpdater {
  pageUpdater ??= createSignedUpdater();
  return pageUpdater;
}

/** The downloading line's numbers: a percent only with a known length, never above 100. */
export function downloadPercent(report: Pick<ProgressReport, 'downloadedBytes' | 'contentLength'>): number | null {
  if (!report.contentLength || report.contentLength <= 0) return null;
  return Math.min(100, Math.round((report.downloadedBytes / report.contentLength) * 100));
}

/** The sentence after an install: with the total only when the download's length was known. */
export function downloadedMessage(result: Pick<InstallResult, 'downloadedBytes' | 'contentLength'>): {
  descriptor: MessageDescriptor;
  values: Record<string, number>;
} {
  if (result.contentLength === null) {
    return {
      descriptor: { id: 'settings.about.updates.downloadedBytes', defaultMessage: 'Downloaded {downloadedBytes} bytes.' },
      values: { downloadedBytes: result.downloadedBytes },
    };
  }
  return {
    descriptor: { id: 'settings.about.updates.downloadedOf', defaultMessage: 'Downloaded {downloadedBytes} bytes of {contentLength}.' },
    values: { downloadedBytes: result.downloadedBytes, contentLength: result.contentLength },
  };
}
