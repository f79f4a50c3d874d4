// The inspector's texts, as message descriptors: one place to read what it says.
import { useIntl } from 'react-intl';

export const INSPECTOR_MESSAGES = {
  detailsNoSelection: { id: 'details.noSelection', defaultMessage: 'Select a commit to view details' },
  noSelectionHint: { id: 'commitInspector.noSelection.hint', defaultMessage: 'Pick a commit in the history to see its files, message and safety context.' },
  unknownAuthor: { id: 'commitInspector.unknownAuthor', defaultMessage: 'Unknown' },
  copyNoDiff: { id: 'commitInspector.copy.noDiff', defaultMessage: 'No commit diff is available to copy.' },
  copyDiffFailed: { id: 'commitInspector.copy.diffFailed', defaultMessage: 'Failed to copy commit diff: {error}' },
  commonError: { id: 'common.error', defaultMessage: 'Error: {error}' },
  loadingChanges: { id: 'commitInspector.loadingChanges', defaultMessage: 'Loading changes...' },
  emptyChangesTitle: { id: 'commitInspector.emptyChanges.title', defaultMessage: 'This commit does not contain file changes.' },
  emptyChangesHint: {
    id: 'commitInspector.emptyChanges.hint',
    defaultMessage: 'Try the File Tree tab to inspect the commit snapshot, or select another commit if you expected a patch.',
  },
  loadingTree: { id: 'commitInspector.loadingTree', defaultMessage: 'Loading tree...' },
  emptyTreeTitle: { id: 'commitInspector.emptyTree.title', defaultMessage: 'No files are available for this commit snapshot.' },
  emptyTreeHint: { id: 'commitInspector.emptyTree.hint', defaultMessage: 'The snapshot may be empty, or its tree could not be read.' },
  parent: { id: 'commitInspector.parent', defaultMessage: 'Parent:' },
  goToParent: { id: 'commitInspector.goToParent', defaultMessage: 'Go to parent {sha}' },
  safety: { id: 'commitInspector.safety', defaultMessage: 'Safety' },
  safetyDescription: {
    id: 'commitInspector.safety.description',
    defaultMessage: 'This commit has recovery or risk context. Use Quarn restore points, reflog or compare flows instead of guessing terminal commands.',
  },
  safetyOpenTimeline: { id: 'commitInspector.safety.openTimeline', defaultMessage: 'Open Safety Timeline' },
  diffBase: { id: 'commitInspector.diffBase', defaultMessage: 'Diff base' },
  diffBaseRangeTitle: { id: 'commitInspector.diffBase.rangeTitle', defaultMessage: 'Clear the active comparison range to choose a merge parent base.' },
  diffBaseParentTitle: { id: 'commitInspector.diffBase.parentTitle', defaultMessage: 'Show diff against parent {number}: {sha}' },
  diffBaseParent: { id: 'commitInspector.diffBase.parent', defaultMessage: 'Parent {number}' },
  diffBaseNote: { id: 'commitInspector.diffBase.note', defaultMessage: 'Changes, inline diffs and copied patches use the selected merge parent as the base.' },
  copyNoSha: { id: 'commitInspector.copy.noSha', defaultMessage: 'No commit SHA to copy.' },
  copyShaCopied: { id: 'commitInspector.copy.shaCopied', defaultMessage: 'Commit SHA copied.' },
  copySha: { id: 'commitInspector.copy.sha', defaultMessage: 'Copy SHA' },
  copyNoMessage: { id: 'commitInspector.copy.noMessage', defaultMessage: 'No commit message to copy.' },
  copyMessageCopied: { id: 'commitInspector.copy.messageCopied', defaultMessage: 'Commit message copied.' },
  copyMessage: { id: 'commitInspector.copy.message', defaultMessage: 'Copy message' },
  rangeTitle: { id: 'commitInspector.range.title', defaultMessage: 'Comparing Range' },
  rangeClear: { id: 'commitInspector.range.clear', defaultMessage: 'Clear' },
  rangeNote: {
    id: 'commitInspector.range.note',
    defaultMessage: 'Changes show the diff from the base commit to this target commit. The tree tab still shows the target snapshot.',
  },
  tabChanges: { id: 'commitInspector.tab.changes', defaultMessage: 'CHANGES' },
  tabFileTree: { id: 'commitInspector.tab.fileTree', defaultMessage: 'FILE TREE' },
  copyNoTree: { id: 'commitInspector.copy.noTree', defaultMessage: 'No commit tree to copy.' },
  copyTreeCopied: { id: 'commitInspector.copy.treeCopied', defaultMessage: 'Commit file tree copied.' },
  commonCopy: { id: 'common.copy', defaultMessage: 'Copy' },
  diffStandardShort: { id: 'commitInspector.diff.standardShort', defaultMessage: 'Standard' },
  diffSemanticShort: { id: 'commitInspector.diff.semanticShort', defaultMessage: 'Semantic' },
  viewUnifiedShort: { id: 'commitInspector.view.unifiedShort', defaultMessage: 'Unified' },
  viewSplitShort: { id: 'commitInspector.view.splitShort', defaultMessage: 'Split' },
  viewToggle: { id: 'commitInspector.view.toggle', defaultMessage: 'List / Tree' },
  copyNoChanges: { id: 'commitInspector.copy.noChanges', defaultMessage: 'No commit changes to copy.' },
  copyChangeListCopied: { id: 'commitInspector.copy.changeListCopied', defaultMessage: 'Commit change list copied.' },
  copyList: { id: 'commitInspector.copy.list', defaultMessage: 'Copy list' },
  copySemanticTitle: { id: 'commitInspector.copy.semanticTitle', defaultMessage: 'Copy the semantic diff of this commit' },
  copyPatchTitle: { id: 'commitInspector.copy.patchTitle', defaultMessage: 'Copy the patch of this commit' },
  copyCopying: { id: 'commitInspector.copy.copying', defaultMessage: 'Copying...' },
  copySemantic: { id: 'commitInspector.copy.semantic', defaultMessage: 'Copy semantic diff' },
  copyPatch: { id: 'commitInspector.copy.patch', defaultMessage: 'Copy patch' },
} as const;

export type InspectorMessage = keyof typeof INSPECTOR_MESSAGES;

/** The inspector's text of one message, with its values, in the page's locale. */
export function useInspectorText(): (message: InspectorMessage, values?: Record<string, string | number>) => string {
  const intl = useIntl();
  return (message, values) => intl.formatMessage(INSPECTOR_MESSAGES[message], values);
}
