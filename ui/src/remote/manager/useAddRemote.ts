// The add-remote dialog's wiring: the fields (fresh on every open), the clash with an existing
// name, adding the remote and, when asked, fetching it at once.
import { useLayoutEffect, useState, type FormEvent } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled, markActionHandled } from '../../shared/recovery/handled';
import { guardBridgeFailure, useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { useRepo } from '../../session/pageSession';
import { useSync } from '../sync/syncStore';
import { describeRemoteUrl, suggestRemoteName } from '../../security';
import { ADD_REMOTE_TEXT as M, addRemoteRefusal } from './addRemoteText';

export interface AddRemoteDialogProps {
  isOpen: boolean;
  onClose(): void;
  onSuccess?(remote: { name: string; url: string }): void;
}

export type FormatText = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => string;

export function useAddRemote({ isOpen, onClose, onSuccess }: AddRemoteDialogProps) {
  const intl = useIntl();
  const f: FormatText = (descriptor, values) => intl.formatMessage(descriptor, values);
  const repoId = useRepo((state) => state.repoId);
  const remotes = useRepo((state) => state.remotes);
  const names = remotes.map((remote) => remote.name);
  const suggestion = suggestRemoteName(names);
  const [name, setName] = useState(suggestion);
  const [url, setUrl] = useState('');
  const [fetchAfter, setFetchAfter] = useState(true);
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // Before the opened dialog is painted: typing that comes first is never wiped by the reset.
  useLayoutEffect(() => {
    if (!isOpen) return;
    setName(suggestRemoteName(useRepo.getState().remotes.map((remote) => remote.name)));
    setUrl('');
    setFetchAfter(true);
    setSubmitting(false);
    setError(null);
  }, [isOpen]);

  const trimmedName = name.trim();
  const trimmedUrl = url.trim();
  const clash = trimmedName !== '' && names.includes(trimmedName);

  const close = () => {
    setSubmitting(false);
    setError(null);
    onClose();
  };

  async function fetchAdded(id: string): Promise<boolean> {
    const toast = useToastStore.getState();
    try {
      await useSync.getState().fetchRemote(id, trimmedName);
      toast.success(f(M.addedFetched, { name: trimmedName }));
    } catch (failure) {
      if (!isActionHandled(failure)) {
        setSubmitting(false);
        setError(errorText(failure));
        return false;
      }
      toast.show(f(M.fetchAttention, { name: trimmedName }));
    }
    return true;
  }

  async function submit(event?: FormEvent) {
    event?.preventDefault();
    if (submitting) return;
    const refusal = addRemoteRefusal(
      repoId,
      trimmedName,
      trimmedUrl,
      useRepo.getState().remotes.map((remote) => remote.name),
    );
    if (refusal || !repoId) {
      if (refusal) setError(f(refusal.text, refusal.values));
      return;
    }
    setSubmitting(true);
    setError(null);
    try {
      await sendCommand('rpc_repo_add_remote', { repoId, name: trimmedName, url: trimmedUrl });
      onSuccess?.({ name: trimmedName, url: trimmedUrl });
    } catch (failure) {
      setSubmitting(false);
      if (!guardBridgeFailure(failure, 'Add remote') && !isActionHandled(failure)) {
        useRecoveryDialog.getState().openFromFailure({ action: 'remote-add', error: failure, targetRef: trimmedName, targetSummary: trimmedUrl });
        markActionHandled(failure);
      }
      return;
    }
    if (fetchAfter) {
      if (!(await fetchAdded(repoId))) return;
    } else {
      useToastStore.getState().success(f(M.added, { name: trimmedName }));
    }
    close();
  }

  const edit = (set: (value: string) => void) => (value: string) => {
    set(value);
    setError(null);
  };

  return {
    f,
    names,
    suggestion,
    name,
    setName: edit(setName),
    url,
    setUrl: edit(setUrl),
    fetchAfter,
    setFetchAfter,
    submitting,
    error,
    trimmedName,
    trimmedUrl,
    clash,
    preview: describeRemoteUrl(url),
    close,
    submit,
  };
}

export type AddRemoteForm = ReturnType<typeof useAddRemote>;
