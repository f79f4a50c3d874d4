// The add-remote dialog's texts, and why it refuses to add what was typed.
import type { MessageDescriptor } from 'react-intl';

export const ADD_REMOTE_TEXT = {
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

export type AddRemoteRefusal = { text: MessageDescriptor; values?: Record<string, string> } | null;

/** Why the typed remote cannot be added (no repository, a field left blank, a taken name), or null. */
export function addRemoteRefusal(repoId: string | null, name: string, url: string, existing: readonly string[]): AddRemoteRefusal {
  const M = ADD_REMOTE_TEXT;
  if (!repoId) return { text: M.noRepo };
  if (!name || !url) return { text: M.missing };
  if (existing.includes(name)) return { text: M.duplicate, values: { name } };
  return null;
}
