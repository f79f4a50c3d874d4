// The two checks of a bound remote, as the remote manager, the vault and the integrations section
// run them: the forge API check and a real Git transport round-trip, reported as one row status.
import { errorText } from '../../shared/recovery/handled';
import { formatMessage } from '../../shared/messages';
import { TRANSPORT_TEST_SESSION_REQUIRED } from '../../security';
import type { RowStatus } from '../../security';
import { testRemoteAccount, testRemoteTransport } from './remoteFlows';

export const CHECK_MESSAGES = {
  validate: { id: 'settings.integrations.remote.validateForgeAccess', defaultMessage: 'Validate forge access' },
  transport: { id: 'settings.integrations.remote.testGitTransport', defaultMessage: 'Test Git transport' },
  validating: { id: 'settings.integrations.remote.validating', defaultMessage: 'Validating {remote}...' },
  validationFailed: { id: 'settings.integrations.remote.validationFailed', defaultMessage: 'Validation failed: {message}' },
  testingTransport: { id: 'settings.integrations.remote.testingTransport', defaultMessage: 'Testing Git transport for {remote}...' },
  transportFailed: { id: 'settings.integrations.remote.transportFailed', defaultMessage: 'Git transport failed: {message}' },
};

export type RemoteCheck = 'validate' | 'transport';

export interface CheckOutcome {
  status: RowStatus;
  /** The failure's own text, for callers that also raise a notice. */
  failure?: string;
}

/** Runs one check, reporting the running state through `put`; never throws. */
export async function runRemoteCheck(
  kind: RemoteCheck,
  repoId: string | null,
  path: string | null,
  remote: string,
  put: (status: RowStatus) => void,
): Promise<CheckOutcome | undefined> {
  if (kind === 'transport' && (!repoId || !path)) {
    const status: RowStatus = { tone: 'error', message: TRANSPORT_TEST_SESSION_REQUIRED };
    put(status);
    return { status };
  }
  if (!repoId) return undefined;
  const validate = kind === 'validate';
  put({ tone: 'loading', message: formatMessage(validate ? CHECK_MESSAGES.validating : CHECK_MESSAGES.testingTransport, { remote }) });
  let status: RowStatus;
  let failure: string | undefined;
  try {
    const reply = validate ? await testRemoteAccount(repoId, remote) : await testRemoteTransport(repoId, path!, remote);
    status = { tone: 'success', message: reply?.message ?? '' };
  } catch (error) {
    failure = errorText(error);
    status = { tone: 'error', message: formatMessage(validate ? CHECK_MESSAGES.validationFailed : CHECK_MESSAGES.transportFailed, { message: failure }) };
  }
  put(status);
  return { status, failure };
}
