// "Automation Hub": the open repository's Git hooks with run and enable controls and a comparison
// with git's sample, the pre-commit integration, the hook activity log with export and clear, and
// the installable samples. Hook names, output, diffs and audit events are repository content and
// are shown as text.
import { useState } from 'react';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { BUTTON_NEUTRAL, ErrorBox } from '../../shared/dialogs/DialogSections';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useHooks } from '../hooksStore';
import { HookConsole, HookDiffBox } from './HookOutput';
import { AuditTab, HooksHelp, HooksTab, HooksTabs, PreCommitBox, SamplesTab } from './HooksPanels';
import { M } from './hooksTexts';
import { CARD, SectionHeader } from './stageParts';
import { useAuditExport, useHooksLoad, useHooksView } from './useHooksSection';

export function HooksSection({ bridgeReady }: { bridgeReady: boolean }) {
  const view = useHooksView();
  const { f, repoId, hooks } = view;
  const showHelp = useLayoutStore((state) => state.hooksPanelShowHelp);
  const tab = useLayoutStore((state) => state.hooksPanelActiveTab);
  const layout = useLayoutStore((state) => state.actions);
  const auditExport = useAuditExport(repoId);
  const [confirmClear, setConfirmClear] = useState(false);
  useHooksLoad(bridgeReady, repoId);
  const blocked = !repoId || !bridgeReady;

  return (
    <section className={CARD}>
      <SectionHeader
        title={f(M.title)}
        description={f(M.description)}
        action={
          <button type="button" className={BUTTON_NEUTRAL} aria-pressed={showHelp} onClick={() => layout.setHooksPanelShowHelp(!showHelp)}>
            {f(M.help)}
          </button>
        }
      />
      {showHelp ? <HooksHelp f={f} /> : null}
      {hooks.error ? <ErrorBox>{view.storeText(hooks.error)}</ErrorBox> : null}
      {hooks.hasPreCommitConfig ? <PreCommitBox view={view} blocked={blocked} /> : null}
      <HooksTabs f={f} tab={tab} onSelect={layout.setHooksPanelActiveTab} />
      {tab === 'audit' ? (
        <AuditTab
          view={view}
          blocked={blocked}
          exporting={auditExport.exporting}
          notice={auditExport.notice}
          onExport={() => void auditExport.exportLog()}
          onClear={() => setConfirmClear(true)}
        />
      ) : tab === 'marketplace' ? (
        <SamplesTab view={view} blocked={blocked} />
      ) : (
        <HooksTab view={view} blocked={blocked} />
      )}
      {tab === 'hooks' && (hooks.diff || hooks.diffError || hooks.diffLoading) ? <HookDiffBox view={view} /> : null}
      <HookConsole view={view} />
      <ActionDialog
        isOpen={confirmClear}
        title={f(M.clearTitle)}
        description={f(M.clearDescription)}
        confirmLabel={f(M.clearAudit)}
        badge={f(M.title)}
        danger
        riskLevel="medium"
        note={f(M.clearNote)}
        onClose={() => setConfirmClear(false)}
        onConfirm={async () => {
          auditExport.clearNotice();
          await useHooks.getState().clearAudit(repoId);
        }}
      />
    </section>
  );
}
