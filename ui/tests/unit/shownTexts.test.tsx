// Texts the views show that come from stores and pure builders: with a translated catalogue in
import { CommandError } from '../../src/bridge/bridge';
// place they read in that language, not in English.
import { render, screen } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { afterEach, describe, expect, it } from 'vitest';
import { withWipEntry, type HistoryEntry } from '../../src/session/history/historyEntries';
import { RefOverflowButton } from '../../src/history/panel/RefBadges';
import type { RefBadgeMeta } from '../../src/history/panel/historyPanelModel';
import german from '../../src/shared/locale/messages/de.json';
import englishCatalogue from '../../src/shared/locale/messages/en.json';
import { buildActionRecovery } from '../../src/shared/recovery/buildRecovery';
import { setMessageCatalogue } from '../../src/shared/messages';
import { pushRetryAction } from '../../src/remote/sync/syncRecovery';
import { useRepoTabs } from '../../src/session/tabs/repoTabs';
import { TabStrip } from '../../src/repo/tabs/TabStrip';

afterEach(() => setMessageCatalogue({}));

const commit: HistoryEntry = { id: 'c1', summary: 'base', author: 'A', refs: [], parents: [], isMerge: false, timestamp: 0, isWip: false, isAiAuthored: false };

describe('in German', () => {
  it('a recovery names its rows, the detached head and its actions in German', () => {
    setMessageCatalogue(german);
    const spec = buildActionRecovery({ action: 'push', error: 'rejected', currentRef: null, targetRef: 'refs/remotes/origin/main' });
    expect(spec.details.map((row) => row.label)).toEqual(['Aktion', 'Aktuelle Ref', 'Ziel', 'Git meldet']);
    expect(spec.details[1].value).toBe(german['commitContext.detachedHead']);
    const retry = pushRetryAction('refs/heads/main', 'origin/main', {}, async () => {});
    expect(retry.label).toBe('Push nach origin/main wiederholen');
    expect(retry.confirm?.details?.[0]).toEqual({ label: 'Aktuelle Ref', value: 'main' });
    expect(retry.confirm?.title).toBe(german['syncRecovery.retryPushTitle'].replace('{target}', 'origin/main'));
  });

  it("a recovery's title, description, boxes and note, and the action it names, are German", () => {
    setMessageCatalogue(german);
    const spec = buildActionRecovery({
      action: 'merge',
      error: new CommandError('Internal', 'CONFLICT (content): Merge conflict in a.txt', 'CONFLICT'),
      currentRef: 'refs/heads/main',
      targetRef: null,
    });
    expect(spec.title).toBe(german['repoActionRecovery.conflict.resolveMergeConflicts']);
    expect(spec.details[0].value).toBe(german['repoActionRecovery.action.merge']);
    expect(spec.infoBoxes[0].items[0]).toBe(
      german['repoActionRecovery.conflict.gitStoppedInsteadGuessing'].replace('{label}', german['repoActionRecovery.action.merge']),
    );
    const english = new Set(Object.values(englishCatalogue));
    const shown = [spec.title, spec.description, spec.dismissLabel, spec.note, ...spec.infoBoxes.flatMap((box) => [box.title, ...box.items])];
    expect(shown.filter((text) => english.has(text))).toEqual([]);
  });

  it('the uncommitted entry is by "Sie" and called what German calls it', () => {
    setMessageCatalogue(german);
    const [wip] = withWipEntry([commit], true, () => 1);
    expect([wip.summary, wip.author]).toEqual(['Nicht committete Änderungen', 'Sie']);
  });

  it('the tab strip, its signal tooltips and the reference overflow speak German', () => {
    useRepoTabs.setState({
      tabs: [
        { id: 't1', path: '/w/sub', name: 'sub', active: true, parentLink: { kind: 'submodule', parentPath: '/w', parentName: 'w', relativePath: 'sub' } },
      ],
      activeTabId: 't1',
      tabSignals: { t1: { dirty: true, changeCount: 1, ahead: 2, behind: 0, hasUpstream: true, changedSinceSeen: false } },
    });
    const hidden = [
      { fullRef: 'refs/heads/topic', shortName: 'topic', kind: 'local' },
      { fullRef: 'refs/tags/topic-1', shortName: 'topic-1', kind: 'tag' },
    ] as RefBadgeMeta[];
    render(
      <IntlProvider locale="de" messages={german}>
        <TabStrip />
        <RefOverflowButton hidden={hidden} filter="topic" open={false} onOpen={() => {}} />
      </IntlProvider>,
    );
    expect(screen.getByRole('tablist').getAttribute('aria-label')).toBe('Geöffnete Repository-Tabs');
    expect(screen.getByRole('tab').getAttribute('aria-label')).toBe('Repository-Tab sub öffnen');
    expect(screen.getByTitle('Als Submodul von w geöffnet (sub)')).toBeTruthy();
    expect(screen.getByLabelText('Repository-Tab sub schließen').getAttribute('title')).toBe('sub schließen');
    expect(screen.getByLabelText('Arbeitsbereich-Tab hinzufügen')).toBeTruthy();
    expect(screen.getByTestId('ref-overflow').textContent).toBe('+2 · 2 Treffer');
    expect(screen.getByRole('tab').getAttribute('title')).toBe('sub: aktives Repository');
    const signal = (kind: string) => document.querySelector(`[data-signal="${kind}"]`)?.getAttribute('title');
    expect(signal('local')).toBe('sub: 1 lokale Änderung');
    expect(signal('remote')).toBe('sub: +2/-0 gegenüber Upstream | pushen, wenn bereit');
    expect(signal('recovery')).toBe('sub: kein Wiederherstellungspunkt bereit');
  });
});
