// Commit policy of the open repository, its local enforcement hooks and a simulator that checks a
// made-up commit against the saved policy. Unsaved edits survive reloads of the same repository.
import { useIntl, type MessageDescriptor } from 'react-intl';
import { usePolicy } from '../policy/policyStore';
import { useRepo } from '../../session/pageSession';
import { EnforcementCard, PolicyRules, PolicySimulator } from './PolicyParts';
import { usePolicyDraft } from './usePolicyDraft';

export function PolicySection({ bridgeReady }: { bridgeReady: boolean }) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor) => intl.formatMessage(descriptor);
  const repoId = useRepo((state) => state.repoId);
  const loading = usePolicy((state) => state.loading);
  const error = usePolicy((state) => state.error);
  const { current, locked, edit, save, status } = usePolicyDraft(repoId, bridgeReady);

  return (
    <div className="flex flex-col gap-4">
      <PolicyRules
        f={f}
        current={current}
        locked={locked}
        canSave={!!repoId && bridgeReady && !loading}
        error={error}
        status={status}
        onSave={() => void save()}
        edit={edit}
      />
      <div className="grid gap-4 lg:grid-cols-2">
        <EnforcementCard f={f} repoId={repoId} bridgeReady={bridgeReady} />
        <PolicySimulator f={f} repoId={repoId} bridgeReady={bridgeReady} />
      </div>
    </div>
  );
}
