// The policy being edited: loaded for the open repository, kept as a draft that survives reloads of
// the same repository, and saved with a toast or an error to show.
import { useEffect, useState } from 'react';
import { useIntl } from 'react-intl';
import { useToastStore } from '../../shared/notices/toastStore';
import { usePolicy } from '../policy/policyStore';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { editPolicyDraft, syncPolicyDraft, type PolicyDraft } from './securityModel';
import { M } from './policyTexts';

export function usePolicyDraft(repoId: string | null, bridgeReady: boolean) {
  const intl = useIntl();
  const config = usePolicy((state) => state.config);
  const loading = usePolicy((state) => state.loading);
  const [draft, setDraft] = useState<PolicyDraft | undefined>(undefined);
  const [status, setStatus] = useState<string | null>(null);

  useEffect(() => {
    if (!repoId) usePolicy.getState().clearValidation();
    else if (bridgeReady)
      usePolicy
        .getState()
        .load(repoId)
        // The store keeps a failed load as its error, which its view shows.
        .catch(() => {});
  }, [repoId, bridgeReady]);
  useEffect(() => {
    setDraft((old) => syncPolicyDraft(old, repoId, config));
  }, [repoId, config]);

  const current = draft && draft.repoId === repoId ? draft : syncPolicyDraft(undefined, repoId, config);
  const locked = !repoId || loading;
  const edit = (change: Parameters<typeof editPolicyDraft>[1]) => setDraft(editPolicyDraft(current, change));

  async function save() {
    setStatus(null);
    try {
      await usePolicy.getState().save(current.policy);
      setDraft({ ...current, dirty: false });
      useToastStore.getState().success(intl.formatMessage(M.saved));
    } catch (failure) {
      if (!isActionHandled(failure)) setStatus(errorText(failure));
    }
  }

  return { current, locked, edit, save, status };
}
