// Beta feedback: the request, the plain-text package for sending by hand, and the one POST to the
// feedback service when the build names one. Diagnostics travel only when the user opts in, and
// never with a key that could carry repository data.
import { APP_INFO, UPDATE_CHANNEL } from './appInfo';

export const FEEDBACK_CATEGORIES = [
  { id: 'bug', label: { id: 'settings.about.feedback.category.bug', defaultMessage: 'Bug or broken flow' } },
  { id: 'confusing_flow', label: { id: 'settings.about.feedback.category.confusing', defaultMessage: 'Confusing flow' } },
  { id: 'performance', label: { id: 'settings.about.feedback.category.performance', defaultMessage: 'Performance issue' } },
  { id: 'crash', label: { id: 'settings.about.feedback.category.crash', defaultMessage: 'Crash or startup problem' } },
  { id: 'idea', label: { id: 'settings.about.feedback.category.idea', defaultMessage: 'Idea or improvement' } },
] as const;

export type FeedbackCategory = (typeof FEEDBACK_CATEGORIES)[number]['id'];

export const PRIVACY_NOTE =
  'Ostrel sends only your written message, optional email, selected category and optional sanitized diagnostics summary. Automatic diagnostics exclude repository paths, remotes, branch names, commit hashes, file names, diffs and secrets.';

export interface DiagnosticsSummary {
  appName: string;
  appVersion: string;
  stage: string;
  channel: string;
  platform: string;
  uiLanguage: string;
}

export interface FeedbackRequest {
  category: string;
  message: string;
  contactEmail: string;
  includeDiagnostics: boolean;
  diagnosticsSummary: unknown;
}

export type FeedbackResult =
  { ok: true; id: string; message: string } | { ok: false; code: 'empty_message' | 'privacy_violation' | 'server_unavailable'; message: string };

/** The service address of this build, blanks and trailing slashes removed ("" when none). */
export function normalizeFeedbackAddress(address: string | undefined): string {
  return (address ?? '').trim().replace(/\/+$/, '');
}

export const FEEDBACK_ADDRESS = normalizeFeedbackAddress(import.meta.env.VITE_OSTREL_FEEDBACK_URL as string | undefined);

export function diagnosticsSummary(
  nav: Pick<Navigator, 'platform' | 'language'> | undefined = typeof navigator === 'undefined' ? undefined : navigator,
): DiagnosticsSummary {
  return {
    appName: APP_INFO.name,
    appVersion: APP_INFO.version,
    stage: APP_INFO.stage,
    channel: UPDATE_CHANNEL,
    platform: nav?.platform || 'unknown',
    uiLanguage: nav?.language || 'unknown',
  };
}

const SENSITIVE_KEY = /repo|repository|path|diff|commit|branch|remote|author|file|secret|token/i;

export function containsSensitiveKeys(value: unknown): boolean {
  if (value === null || typeof value !== 'object') return false;
  if (Array.isArray(value)) return value.some(containsSensitiveKeys);
  return Object.entries(value).some(([key, inner]) => SENSITIVE_KEY.test(key) || containsSensitiveKeys(inner));
}

export function buildFeedbackPackage(request: FeedbackRequest): string {
  return [
    'Ostrel Beta Feedback',
    '',
    `Category: ${request.category}`,
    `Contact: ${request.contactEmail.trim() || 'not provided'}`,
    '',
    'Message:',
    request.message.trim(),
    '',
    'Privacy:',
    PRIVACY_NOTE,
    '',
    'Diagnostics:',
    request.includeDiagnostics ? JSON.stringify(request.diagnosticsSummary, null, 2) : 'not included',
  ].join('\n');
}

function record(value: unknown): Record<string, unknown> | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : undefined;
}

export async function sendFeedback(
  request: FeedbackRequest,
  { address = FEEDBACK_ADDRESS, fetchImpl = typeof fetch === 'function' ? fetch : undefined }: { address?: string; fetchImpl?: typeof fetch } = {},
): Promise<FeedbackResult> {
  const message = request.message.trim();
  if (!message) return { ok: false, code: 'empty_message', message: 'Write a short description before sending feedback.' };
  if (request.includeDiagnostics && containsSensitiveKeys(request.diagnosticsSummary)) {
    return { ok: false, code: 'privacy_violation', message: 'Automatic diagnostics contain repository-sensitive keys and were blocked.' };
  }
  const base = normalizeFeedbackAddress(address);
  if (!base || !fetchImpl) {
    return { ok: false, code: 'server_unavailable', message: 'Feedback server is not configured. Copy the feedback package instead.' };
  }
  const email = request.contactEmail.trim();
  let response: Response;
  let answer: Record<string, unknown> | undefined;
  try {
    response = await fetchImpl(`${base}/v1/feedback`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({
        category: request.category,
        message,
        contact_email: email || null,
        diagnostics_summary: request.includeDiagnostics ? request.diagnosticsSummary : null,
      }),
    });
    try {
      answer = record(JSON.parse(await response.text()));
    } catch {
      answer = undefined;
    }
  } catch {
    return { ok: false, code: 'server_unavailable', message: 'Feedback server is not reachable. Copy the feedback package instead.' };
  }
  if (response.ok) {
    return {
      ok: true,
      id: typeof answer?.id === 'string' && answer.id ? answer.id : 'feedback-received',
      message: typeof answer?.message === 'string' && answer.message ? answer.message : 'Feedback received. Thank you for helping improve the beta.',
    };
  }
  const error = record(answer?.error);
  return {
    ok: false,
    code: error?.code === 'privacy_violation' ? 'privacy_violation' : 'server_unavailable',
    message: typeof error?.message === 'string' && error.message ? error.message : 'Feedback server rejected the request.',
  };
}
