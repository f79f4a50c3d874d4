// The ref menus' confirmation that merges a ref into the current branch or rebases the current
// branch onto it: what it shows around the menu's texts, the preflight card while it is open, the
// operation, and the success notice.
import type { MessageDescriptor } from 'react-intl';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import type { InfoBox } from '../../shared/recovery/types';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useRecoveryDialog } from '../../shared/recovery/recoveryStore';
import { useRepo } from '../../session/pageSession';
import { MergePreflightCard } from '../../rewrite';
import { mergeFromMenu } from './refOperations';
import { failLoudly, toast } from './menuFeedback';
import type { Format } from './branchMenuModel';

/** One menu's texts for one operation; descriptions and notices take {name} (and {head}). */
export interface IntegrateText {
  title: MessageDescriptor;
  confirm: MessageDescriptor;
  description: MessageDescriptor;
  badge: MessageDescriptor;
  currentRef: MessageDescriptor;
  sourceLabel: MessageDescriptor;
  sourceType: MessageDescriptor;
  loadingMessage: MessageDescriptor;
  loadingLabel: MessageDescriptor;
  done: MessageDescriptor;
}

/** The keys the branch and tag menus' text tables both hold for merging and rebasing. */
type MenuIntegrateTexts = Record<
  | 'mergeTitle'
  | 'mergeDescription'
  | 'badgeMerge'
  | 'mergeFrom'
  | 'loadingMerge'
  | 'merging'
  | 'merged'
  | 'rebaseTitle'
  | 'rebaseConfirm'
  | 'rebaseDescription'
  | 'loadingRebase'
  | 'rebasing'
  | 'rebased'
  | 'currentRef'
  | 'sourceType',
  MessageDescriptor
>;

/**
 * A menu's texts for one operation, from its table. Where the two menus word it apart the caller
 * says: the merge's confirm label, the rebase's badge and the label of the ref rebased onto.
 */
export function integrateText(M: MenuIntegrateTexts, operation: 'merge', own: Pick<IntegrateText, 'confirm'>): IntegrateText;
export function integrateText(M: MenuIntegrateTexts, operation: 'rebase', own: Pick<IntegrateText, 'badge' | 'sourceLabel'>): IntegrateText;
export function integrateText(M: MenuIntegrateTexts, operation: 'merge' | 'rebase', own: Partial<IntegrateText>): IntegrateText {
  const shared = { currentRef: M.currentRef, sourceType: M.sourceType };
  if (operation === 'merge')
    return {
      ...shared,
      title: M.mergeTitle,
      confirm: M.mergeTitle,
      description: M.mergeDescription,
      badge: M.badgeMerge,
      sourceLabel: M.mergeFrom,
      loadingMessage: M.loadingMerge,
      loadingLabel: M.merging,
      done: M.merged,
      ...own,
    };
  return {
    ...shared,
    title: M.rebaseTitle,
    confirm: M.rebaseConfirm,
    description: M.rebaseDescription,
    badge: M.badgeMerge,
    sourceLabel: M.mergeFrom,
    loadingMessage: M.loadingRebase,
    loadingLabel: M.rebasing,
    done: M.rebased,
    ...own,
  };
}

export interface RefIntegrateDialogProps {
  operation: 'merge' | 'rebase';
  isOpen: boolean;
  f: Format;
  text: IntegrateText;
  repoId: string | null;
  head: string | null;
  headShown: string;
  /** The ref to merge or rebase onto and its shown name; none while no dialog is open. */
  source: { fullRef: string; name: string } | undefined;
  sourceType: string;
  infoBoxes?: InfoBox[];
  note?: string;
  onClose(): void;
}

export function RefIntegrateDialog({
  operation,
  isOpen,
  f,
  text,
  repoId,
  head,
  headShown,
  source,
  sourceType,
  infoBoxes,
  note,
  onClose,
}: RefIntegrateDialogProps) {
  const name = source?.name ?? '';
  async function confirm() {
    if (!repoId || !source) return;
    if (operation === 'rebase') {
      await useRepo.getState().rebaseOnto(source.fullRef).catch(failLoudly);
      toast().success(f(text.done, { name }));
      return;
    }
    const merged = await mergeFromMenu({
      repoId,
      sourceRef: source.fullRef,
      enableHooks: useLayoutStore.getState().hooksEnabled,
      currentRef: head,
      sourceSummary: name,
      openRecovery: (input) => useRecoveryDialog.getState().openFromFailure(input),
    }).catch(failLoudly);
    if (merged) toast().success(f(text.done, { name }));
  }
  return (
    <ActionDialog
      isOpen={isOpen}
      title={f(text.title)}
      confirmLabel={f(text.confirm)}
      description={f(text.description, { name, head: headShown })}
      badge={f(text.badge)}
      riskLevel={operation === 'merge' ? 'medium' : 'high'}
      details={[
        { label: f(text.currentRef), value: headShown },
        { label: f(text.sourceLabel), value: name },
        { label: f(text.sourceType), value: sourceType },
      ]}
      extraContent={isOpen && source ? <MergePreflightCard repoId={repoId} currentRef="HEAD" targetRef={source.fullRef} operation={operation} /> : null}
      infoBoxes={infoBoxes}
      note={note}
      loadingMessage={f(text.loadingMessage)}
      loadingLabel={f(text.loadingLabel)}
      onClose={onClose}
      onConfirm={confirm}
    />
  );
}
