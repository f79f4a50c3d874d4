// Adds one remote to the open repository, previews where it points, and optionally fetches it at
// once. The form starts fresh on every open.
import { useLayoutEffect, useState, type FormEvent } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, ErrorBox } from '../../shared/dialogs/DialogSections';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { useToastStore } from '../../shared/notices/toastStore';
import { errorText, isActionHandled, markActionHandled } from '../../shared/recovery/handled';
import { guardBridgeFailure, useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { useRepo } from '../../session/pageSession';
import { LtrData } from '../../shared/DataText';
import { useSync } from '../sync/syncStore';
import { describeRemoteUrl, suggestRemoteName } from '../../security';

const M = {
  title: { id: 'remote.add.title', defaultMessage: 'Add Remote' },
  description: {
    id: 'remote.add.description',
    defaultMessage: 'Register another remote for this repository and make the next fetch, pull, and push flows explicit.',
  },
  badge: { id: 'remote.add.badge', defaultMessage: 'Remote' },
  identity: { id: 'remote.add.identity', defaultMessage: 'Remote identity' },
  name: { id: 'remote.add.remote.name', defaultMessage: 'Name' },
  url: { id: 'remote.add.remote.url', defaultMessage: 'URL' },
  recommended: { id: 'remote.add.recommendedName', defaultMessage: 'Recommended name: {name}' },
  urlHint: { id: 'remote.add.urlHint', defaultMessage: 'Use HTTPS or SSH. Ostrel will keep your existing branches untouched.' },
  preview: { id: 'remote.add.preview', defaultMessage: 'Preview' },
  previewName: { id: 'remote.add.preview.remoteName', defaultMessage: 'Remote name' },
  previewTransport: { id: 'remote.add.preview.transport', defaultMessage: 'Transport' },
  previewHost: { id: 'remote.add.preview.host', defaultMessage: 'Host' },
  urlEmpty: { id: 'remote.add.preview.urlEmpty', defaultMessage: 'Enter the remote URL to preview the connection target.' },
  afterTitle: { id: 'remote.add.after.title', defaultMessage: 'After this action' },
  afterConfig: { id: 'remote.add.after.config', defaultMessage: 'The remote is written to local Git config immediately.' },
  afterUpstream: { id: 'remote.add.after.upstream', defaultMessage: 'Your current branch and upstream settings do not change automatically.' },
  afterUse: { id: 'remote.add.after.use', defaultMessage: 'Use fetch, pull, or push afterwards to start working against the new remote.' },
  fetchLabel: { id: 'remote.add.fetchAfter.label', defaultMessage: 'Fetch refs after adding' },
  fetchHint: {
    id: 'remote.add.fetchAfter.hint',
    defaultMessage: 'Populate remote branches and tags immediately so the workspace reflects the new remote without another manual step.',
  },
  existing: { id: 'remote.add.existingRemotes', defaultMessage: 'Existing remotes: {remotes}.' },
  noneYet: { id: 'remote.add.noRemotesYet', defaultMessage: 'none yet' },
  chooseDifferent: { id: 'remote.add.chooseDifferentName', defaultMessage: ' Choose a different name before continuing.' },
  missing: { id: 'remote.add.error.missingFields', defaultMessage: 'Provide both a remote name and a remote URL.' },
  noRepo: { id: 'remote.add.error.noRepo', defaultMessage: 'Open a repository before adding a remote.' },
  duplicate: { id: 'remote.add.error.duplicateName', defaultMessage: 'A remote named "{name}" already exists in this repository.' },
  adding: { id: 'remote.add.adding', defaultMessage: 'Adding...' },
  added: { id: 'remote.add.toast.added', defaultMessage: 'Added remote {name}.' },
  addedFetched: { id: 'remote.add.toast.addedFetched', defaultMessage: 'Added remote {name} and fetched its refs.' },
  fetchAttention: { id: 'remote.add.toast.fetchNeedsAttention', defaultMessage: 'Added remote {name}. Fetch needs attention before refs are available.' },
  cancel: { id: 'remote.add.common.cancel', defaultMessage: 'Cancel' },
  add: { id: 'remote.add.common.add', defaultMessage: 'Add' },
} satisfies Record<string, MessageDescriptor>;

export interface AddRemoteDialogProps {
  isOpen: boolean;
  onClose(): void;
  onSuccess?(remote: { name: string; url: string }): void;
}

export function AddRemoteDialog({ isOpen, onClose, onSuccess }: AddRemoteDialogProps) {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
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
  const preview = describeRemoteUrl(url);

  const close = () => {
    setSubmitting(false);
    setError(null);
    onClose();
  };

  async function submit(event?: FormEvent) {
    event?.preventDefault();
    if (submitting) return;
    if (!repoId) {
      setError(f(M.noRepo));
      return;
    }
    if (!trimmedName || !trimmedUrl) {
      setError(f(M.missing));
      return;
    }
    if (useRepo.getState().remotes.some((remote) => remote.name === trimmedName)) {
      setError(f(M.duplicate, { name: trimmedName }));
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
    const toast = useToastStore.getState();
    if (fetchAfter) {
      try {
        await useSync.getState().fetchRemote(repoId, trimmedName);
        toast.success(f(M.addedFetched, { name: trimmedName }));
      } catch (failure) {
        if (isActionHandled(failure)) {
          toast.show(f(M.fetchAttention, { name: trimmedName }));
        } else {
          setSubmitting(false);
          setError(errorText(failure));
          return;
        }
      }
    } else {
      toast.success(f(M.added, { name: trimmedName }));
    }
    close();
  }

  const disabled = submitting || !trimmedName || !trimmedUrl || clash;
  return (
    <ModalShell
      isOpen={isOpen}
      onClose={() => !submitting && close()}
      title={f(M.title)}
      description={f(M.description)}
      badge={f(M.badge)}
      size="2xl"
      closeDisabled={submitting}
      footer={
        <>
          <button type="button" className={BUTTON_NEUTRAL} disabled={submitting} onClick={close}>
            {f(M.cancel)}
          </button>
          <button type="submit" form="add-remote-form" className={BUTTON_ACCENT} disabled={disabled} data-testid="add-remote-submit">
            {submitting ? f(M.adding) : f(M.add)}
          </button>
        </>
      }
    >
      <form id="add-remote-form" onSubmit={submit} noValidate className="grid gap-4 text-sm md:grid-cols-2" data-testid="add-remote-dialog">
        <section className="flex flex-col gap-3">
          <h3 className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.identity)}</h3>
          <label className="flex flex-col gap-1">
            <span className="font-medium">{f(M.name)}</span>
            <input
              name="remote-name"
              dir="ltr"
              value={name}
              placeholder={suggestion}
              onChange={(event) => {
                setName(event.target.value);
                setError(null);
              }}
              className="px-2 py-1.5"
            />
          </label>
          <p className="text-text-muted">{f(M.recommended, { name: suggestion })}</p>
          <label className="flex flex-col gap-1">
            <span className="font-medium">{f(M.url)}</span>
            <input
              name="remote-url"
              dir="ltr"
              value={url}
              placeholder="https://git.example.com/team/project.git"
              onChange={(event) => {
                setUrl(event.target.value);
                setError(null);
              }}
              className="px-2 py-1.5"
            />
          </label>
          <p className="text-text-muted">{f(M.urlHint)}</p>
          {error ? <ErrorBox>{error}</ErrorBox> : null}
        </section>
        <section className="flex flex-col gap-3">
          <h3 className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.preview)}</h3>
          <dl
            className="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-1.5 rounded-xl border border-border bg-surface-muted/40 px-3 py-2.5"
            data-testid="add-remote-preview"
          >
            <dt className="text-text-muted">{f(M.previewName)}</dt>
            <dd>
              <LtrData>{trimmedName || suggestion}</LtrData>
            </dd>
            <dt className="text-text-muted">{f(M.previewTransport)}</dt>
            <dd data-field="transport">{preview.transport}</dd>
            <dt className="text-text-muted">{f(M.previewHost)}</dt>
            <dd data-field="host">
              <LtrData>{preview.host}</LtrData>
            </dd>
          </dl>
          <p className="[overflow-wrap:anywhere] text-text-muted">{trimmedUrl ? <LtrData>{trimmedUrl}</LtrData> : f(M.urlEmpty)}</p>
          <div className="rounded-xl border border-info-box-border bg-info-box-bg px-3 py-2.5">
            <h4 className="mb-1 text-xs font-semibold tracking-wide uppercase">{f(M.afterTitle)}</h4>
            <ul className="list-disc space-y-1 ps-4">
              <li>{f(M.afterConfig)}</li>
              <li>{f(M.afterUpstream)}</li>
              <li>{f(M.afterUse)}</li>
            </ul>
          </div>
          <label className="flex items-start gap-2">
            <input type="checkbox" checked={fetchAfter} onChange={(event) => setFetchAfter(event.target.checked)} />
            <span>
              <span className="font-medium">{f(M.fetchLabel)}</span>
              <span className="block text-text-muted">{f(M.fetchHint)}</span>
            </span>
          </label>
          <p data-testid="add-remote-existing" className="text-text-muted">
            {f(M.existing, { remotes: names.length ? names.join(', ') : f(M.noneYet) })}
            {clash ? f(M.chooseDifferent) : null}
          </p>
        </section>
      </form>
    </ModalShell>
  );
}
