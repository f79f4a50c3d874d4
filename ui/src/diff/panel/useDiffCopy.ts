// Copying the shown diff: the semantic view as its own text, the standard view as git's patch.
import { useIntl } from 'react-intl';
import { loadTextPatch } from '../../session/diff/diffRequests';
import { useToastStore } from '../../shared/notices/toastStore';
import { semanticHunksToPatch } from '../lines/diffLines';
import { failureText } from './diffPanelModel';
import type { SemanticReply } from './diffPanelModel';

export function useDiffCopy({
  repoId,
  path,
  oldSha,
  newSha,
  semanticDisplay,
  semanticDiff,
}: {
  repoId: string | null;
  path: string;
  oldSha?: string | null;
  newSha?: string | null;
  semanticDisplay: boolean;
  semanticDiff: SemanticReply | null;
}) {
  const intl = useIntl();
  return async () => {
    const toasts = useToastStore.getState();
    try {
      // The standard copy is git's own patch of the file: the display hunks lose modes,
      // carriage returns, the missing final newline and binary data.
      const text = semanticDisplay ? semanticHunksToPatch(semanticDiff?.hunks) : repoId && path ? await loadTextPatch({ repoId, path, oldSha, newSha }) : '';
      if (!text.trim()) {
        toasts.error(intl.formatMessage({ id: 'diffPanel.toast.noContentToCopy', defaultMessage: 'No diff content to copy.' }));
        return;
      }
      await navigator.clipboard.writeText(text);
      toasts.success(
        semanticDisplay
          ? intl.formatMessage({ id: 'diffPanel.toast.semanticCopied', defaultMessage: 'Semantic diff copied.' })
          : intl.formatMessage({ id: 'diffPanel.toast.diffCopied', defaultMessage: 'Diff copied.' }),
      );
    } catch (failure) {
      toasts.error(intl.formatMessage({ id: 'diffPanel.toast.copyFailed', defaultMessage: 'Failed to copy diff: {error}' }, { error: failureText(failure) }));
    }
  };
}
