// The Automation Hub's wiring: loads the open repository's hooks and audit log, exports the log,
// and gives the views one place to read the store and format texts.
import { useEffect, useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { useHooks } from '../hooksStore';
import { useRepo } from '../../session/pageSession';
import { STORE_MESSAGES } from './hooksTexts';

// The outcome of the last export, for the repository it was made in.
export interface ExportNotice {
  repoId: string;
  path?: string;
  error?: string;
}

export const dropHandled = (failure: unknown) => {
  if (!isActionHandled(failure)) throw failure;
};

/** What every part of the hub reads: the store, the repository, whether actions are possible, and the text helpers. */
export function useHooksView() {
  const intl = useIntl();
  const f = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => intl.formatMessage(descriptor, values);
  const storeText = (value: string | null) => (value ? (STORE_MESSAGES[value] ? f(STORE_MESSAGES[value]) : value) : null);
  const repoId = useRepo((state) => state.repoId);
  const hooks = useHooks();
  return { intl, f, storeText, repoId, hooks };
}

export type HooksView = ReturnType<typeof useHooksView>;

/** Reloads hooks and the audit log when the bridge or the repository changes. */
export function useHooksLoad(bridgeReady: boolean, repoId: string | null | undefined): void {
  useEffect(() => {
    if (!bridgeReady) return;
    if (repoId) {
      void useHooks.getState().load(repoId);
      void useHooks.getState().loadAudit(repoId);
    } else useHooks.getState().clear();
    useHooks.getState().clearDiff();
  }, [bridgeReady, repoId]);
}

/** Exporting the audit log: the busy flag and the outcome, shown only for the repository it belongs to. */
export function useAuditExport(repoId: string | null | undefined) {
  const [exporting, setExporting] = useState(false);
  const [exportNotice, setExportNotice] = useState<ExportNotice | null>(null);
  const exportLog = async () => {
    if (!repoId) return;
    setExporting(true);
    setExportNotice(null);
    try {
      const path = await useHooks.getState().exportAudit(repoId);
      setExportNotice({ repoId, path: path ?? '' });
    } catch (error) {
      setExportNotice({ repoId, error: errorText(error) });
    } finally {
      setExporting(false);
    }
  };
  const notice = exportNotice && exportNotice.repoId === repoId ? exportNotice : null;
  return { exporting, notice, exportLog, clearNotice: () => setExportNotice(null) };
}
