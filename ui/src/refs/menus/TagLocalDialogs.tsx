// The tag menu's dialogs that act on this repository: merge the tag, rebase onto it, delete it.
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { useTags } from '../../session/refs/referenceStores';
import { integrateText, RefIntegrateDialog } from './RefIntegrateDialog';
import { tagKindLabel, tagKindValue } from './tagText';
import { TAG_MENU_TEXT as M } from './tagMenuText';
import { failLoudly, toast } from './menuFeedback';
import type { TagMenu } from './useTagMenu';

export function TagLocalDialogs({ menu }: { menu: TagMenu }) {
  const { f, repoId, head, headShown, dialog: d, close } = menu;
  const n = d?.tag.name ?? '';
  const sourceType = d?.tag.kind ? f(tagKindLabel(d.tag.kind)) : f(M.tagType);
  const source = d ? { fullRef: d.tag.fullRef, name: n } : undefined;
  const integrate = { f, repoId, head, headShown, source, sourceType, onClose: close };
  return (
    <>
      <RefIntegrateDialog
        {...integrate}
        operation="merge"
        isOpen={d?.kind === 'merge'}
        text={integrateText(M, 'merge', { confirm: M.mergeConfirm })}
        infoBoxes={[{ title: f(M.after), tone: 'info', items: [f(M.mergeIntegrate), f(M.mergeGitMay), f(M.mergeRecovery)] }]}
        note={f(M.mergeNote)}
      />
      <RefIntegrateDialog
        {...integrate}
        operation="rebase"
        isOpen={d?.kind === 'rebase'}
        text={integrateText(M, 'rebase', { badge: M.badgeAction, sourceLabel: M.rebaseOntoLabel })}
        infoBoxes={[{ title: f(M.after), tone: 'warning', items: [f(M.rebaseReplay), f(M.rebaseRewrite), f(M.rebaseSafe)] }]}
        note={f(M.rebaseNote)}
      />
      <ActionDialog
        isOpen={d?.kind === 'delete'}
        title={f(M.deleteTitle)}
        confirmLabel={f(M.deleteTitle)}
        description={f(M.deleteDescription, { name: n })}
        badge={f(M.badgeAction)}
        danger
        riskLevel="medium"
        details={[
          { label: f(M.detailTag), value: n },
          { label: f(M.detailKind), value: f(tagKindValue(d?.tag.kind)) },
          { label: f(M.detailTarget), value: d?.tag.fullRef || f(M.unknown) },
        ]}
        infoBoxes={[{ title: f(M.after), tone: 'warning', items: [f(M.delLocalOnly), f(M.delCommitsIntact), f(M.delRemoteUntouched)] }]}
        note={f(M.deleteNote)}
        loadingMessage={f(M.loadingDelete)}
        loadingLabel={f(M.deleting)}
        onClose={close}
        onConfirm={async () => {
          if (!repoId || !d) return;
          await useTags.getState().remove(repoId, n).catch(failLoudly);
          toast().success(f(M.deleted, { name: n }));
        }}
      />
    </>
  );
}
