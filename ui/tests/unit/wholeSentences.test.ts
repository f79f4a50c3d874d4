// Sentences that depend on a kind, a direction or an optional clause are chosen whole, so a
// translated catalogue shows no English word picked by code. Each case is formatted in English
// (the text users saw before must stay) and in a small German catalogue, where no English word of
// the old fragments may remain.
import { createIntl, createIntlCache } from 'react-intl';
import { afterEach, describe, expect, it } from 'vitest';
import { destructiveKindsText, patchStepMessage, resetModeText } from '../../src/agents/cards/cardModel';
import { conflictOperationInSentence } from '../../src/rewrite/conflicts/conflictDecisions';
import { tagKindLabel, tagKindValue } from '../../src/refs/menus/tagText';
import { partialDiscardDescription } from '../../src/diff/panel/diffPanelModel';
import { compareDistanceMessage } from '../../src/history/panel/historyPanelModel';
import { ENGLISH_CATALOGUE } from '../../src/shared/locale/catalogues';
import { tagRowTitle } from '../../src/session/refs/sidebarModel';
import { operationInSentenceMessage, operationLabelMessage } from '../../src/restore/restorePointModel';
import { downloadedMessage } from '../../src/settings/about/signedUpdater';
import { setMessageCatalogue, type MessageDescriptor } from '../../src/shared/messages';
import type { RestorePoint } from '../../src/session/tabs/repoTabs';

const GERMAN: Record<string, string> = {
  'historyPanel.selection.newerThanBase.one': '{count} Commit neuer als die Basis',
  'historyPanel.selection.newerThanBase.many': '{count} Commits neuer als die Basis',
  'historyPanel.selection.olderThanBase.one': '{count} Commit älter als die Basis',
  'historyPanel.selection.olderThanBase.many': '{count} Commits älter als die Basis',
  'settings.about.updates.downloadedBytes': '{downloadedBytes} Bytes heruntergeladen.',
  'settings.about.updates.downloadedOf': '{downloadedBytes} von {contentLength} Bytes heruntergeladen.',
  'diffPanel.discard.partial.hunkDescription': 'Nur diesen nicht gestagten Hunk in {path} verwerfen?',
  'diffPanel.discard.partial.changeDescription': 'Nur diese nicht gestagte Änderung in {path} verwerfen?',
  'tagContext.kind.annotatedTag': 'Annotierter Tag',
  'tagContext.kind.lightweightTag': 'Einfacher Tag',
  'tagContext.kind.signedTag': 'Signierter Tag',
  'tagContext.kind.annotated': 'annotiert',
  'tagContext.kind.lightweight': 'einfach',
  'tagContext.kind.signed': 'signiert',
  'tagContext.tag': 'Tag',
  'gitSidebar.tags.annotatedTitle': 'Klicken, um den annotierten Tag {name} im Verlauf zu zeigen. {targetTypeLabel}',
  'gitSidebar.tags.lightweightTitle': 'Klicken, um den einfachen Tag {name} im Verlauf zu zeigen. {targetTypeLabel}',
  'gitSidebar.tags.signedTitle': 'Klicken, um den signierten Tag {name} im Verlauf zu zeigen. {targetTypeLabel}',
  'agentProposal.plan.destructiveKind.discard': 'Verwerfen',
  'agentProposal.plan.destructiveKind.hardReset': 'Hard-Reset',
  'agentProposal.plan.destructiveKind.pair': '{first} und {second}',
  'agentProposal.plan.step.patch': 'Einen vom Agenten erzeugten Patch anwenden',
  'agentProposal.plan.step.patchToIndex': 'Einen vom Agenten erzeugten Patch anwenden (in den Index gestagt)',
  'agentProposal.plan.step.reset': 'Reset auf {targetRef} (Modus {mode})',
  'agentProposal.resetMode.hard': 'Hart',
  'agentProposal.resetMode.mixed': 'Gemischt',
  'rebaseCheckpoint.operation.hardReset': 'Hard-Reset',
  'rebaseCheckpoint.operation.cherryPick': 'Cherry-Pick',
  'rebaseCheckpoint.operationInSentence.hardReset': 'Hard-Reset',
  'rebaseCheckpoint.operationInSentence.interactiveRebase': 'interaktiven Rebase',
  'conflictAction.operation.merge': 'Merge',
  'conflictAction.operationInSentence.merge': 'Merge',
  'conflictAction.operationInSentence.conflict': 'Konflikt',
};

// Words the views used to insert from code into translated sentences.
const ENGLISH_FRAGMENTS =
  /\b(newer|older|than|commits?|of|bytes|hunk|change|annotated|lightweight|signed|discard|hard|mixed|hard reset|staged|tag|Hard reset|Cherry-pick|interactive rebase)\b/;

const intlFor = (locale: string, messages: Record<string, string>) => createIntl({ locale, messages, onError: () => {} }, createIntlCache());

type Case = [name: string, compose: (format: (descriptor: MessageDescriptor, values?: Record<string, string | number>) => string) => string, english: string];

const point = (operation: string, reset_mode?: string) => ({ operation, reset_mode }) as RestorePoint;

const CASES: Case[] = [
  ['one commit newer than base', (f) => f(compareDistanceMessage({ count: 1, direction: 'newer' }), { count: 1 }), '1 commit newer than base'],
  ['commits newer than base', (f) => f(compareDistanceMessage({ count: 12, direction: 'newer' }), { count: 12 }), '12 commits newer than base'],
  ['commits older than base', (f) => f(compareDistanceMessage({ count: 3, direction: 'older' }), { count: 3 }), '3 commits older than base'],
  ['one commit older than base', (f) => f(compareDistanceMessage({ count: 1, direction: 'older' }), { count: 1 }), '1 commit older than base'],
  [
    'download of unknown length',
    (f) => ((m) => f(m.descriptor, m.values))(downloadedMessage({ downloadedBytes: 150, contentLength: null })),
    'Downloaded 150 bytes.',
  ],
  [
    'download of known length',
    (f) => ((m) => f(m.descriptor, m.values))(downloadedMessage({ downloadedBytes: 150, contentLength: 100 })),
    'Downloaded 150 bytes of 100.',
  ],
  ['partial discard of a hunk', (f) => f(partialDiscardDescription('hunk'), { path: 'src/a.ts' }), 'Discard only this unstaged hunk in src/a.ts?'],
  ['partial discard of a change', (f) => f(partialDiscardDescription('change'), { path: 'src/a.ts' }), 'Discard only this unstaged change in src/a.ts?'],
  ['annotated tag label', (f) => f(tagKindLabel('annotated')), 'annotated tag'],
  ['lightweight tag label', (f) => f(tagKindLabel('lightweight')), 'lightweight tag'],
  ['signed tag label', (f) => f(tagKindLabel('signed')), 'signed tag'],
  ['tag of unknown kind', (f) => f(tagKindLabel(undefined)), 'tag'],
  ['kind detail of a tag without kind', (f) => f(tagKindValue('')), 'lightweight'],
  ['kind detail of an annotated tag', (f) => f(tagKindValue('annotated')), 'annotated'],
  [
    'sidebar title of a signed tag',
    (f) => f(tagRowTitle('signed'), { name: 'v1', targetTypeLabel: '' }),
    'Click to reveal signed tag v1 in history. Right-click for tag actions. ',
  ],
  [
    'sidebar title of a lightweight tag',
    (f) => f(tagRowTitle('lightweight'), { name: 'v1', targetTypeLabel: '' }),
    'Click to reveal lightweight tag v1 in history. Right-click for tag actions. ',
  ],
  ['plan with both destructive kinds', (f) => destructiveKindsText(['discard', 'hard reset'], f), 'discard, hard reset'],
  ['plan with a hard reset only', (f) => destructiveKindsText(['hard reset'], f), 'hard reset'],
  ['patch step to the index', (f) => f(patchStepMessage(true)), 'Apply an agent-generated patch (staged to index)'],
  ['patch step to the working tree', (f) => f(patchStepMessage(false)), 'Apply an agent-generated patch'],
  [
    'plan step of a hard reset',
    (f) => f({ id: 'agentProposal.plan.step.reset' }, { targetRef: 'HEAD~1', mode: resetModeText('hard', f) }),
    'Reset to HEAD~1 (hard mode)',
  ],
  [
    'plan step of a reset without mode',
    (f) => f({ id: 'agentProposal.plan.step.reset' }, { targetRef: 'HEAD~1', mode: resetModeText(undefined, f) }),
    'Reset to HEAD~1 (mixed mode)',
  ],
  ['restore point label of a hard reset', (f) => f(operationLabelMessage(point('reset', 'hard'))), 'Hard reset'],
  ['restore point label of a cherry-pick', (f) => f(operationLabelMessage(point('cherry-pick'))), 'Cherry-pick'],
  ['restore point hard reset inside a sentence', (f) => f(operationInSentenceMessage(point('reset', 'hard'))), 'hard reset'],
  ['restore point interactive rebase inside a sentence', (f) => f(operationInSentenceMessage(point('interactive-rebase'))), 'interactive rebase'],
];

describe('sentences chosen whole', () => {
  const english = intlFor('en', ENGLISH_CATALOGUE);
  const german = intlFor('de', { ...ENGLISH_CATALOGUE, ...GERMAN });

  it.each(CASES)('%s reads as before in English', (_name, compose, expected) => {
    expect(compose((descriptor, values) => english.formatMessage(descriptor, values))).toBe(expected);
  });

  it.each(CASES)('%s has no English word in German', (_name, compose) => {
    const text = compose((descriptor, values) => german.formatMessage(descriptor, values));
    expect(text).not.toMatch(ENGLISH_FRAGMENTS);
  });

  describe('conflict operations inside a sentence', () => {
    afterEach(() => setMessageCatalogue({}));

    it.each([
      ['merge', 'merge', 'Merge'],
      [null, 'conflict', 'Konflikt'],
    ])('%s reads "%s" in English and keeps the German noun\'s case', (operation, inEnglish, inGerman) => {
      setMessageCatalogue(ENGLISH_CATALOGUE);
      expect(conflictOperationInSentence(operation)).toBe(inEnglish);
      setMessageCatalogue({ ...ENGLISH_CATALOGUE, ...GERMAN });
      expect(conflictOperationInSentence(operation)).toBe(inGerman);
    });
  });
});
