import { describe, expect, it } from 'vitest';
import type { AuditEvent } from '../../src/agents/agentRuntime';
import {
  agentIndicator,
  allowsNativeContextMenu,
  conflictBanner,
  FRAME_MODES,
  pressStartsWindowDrag,
  recentSidecarAudit,
  resizedSidePanelWidth,
} from '../../src/frame/frameModel';

describe('frame', () => {
  it('keeps the six modes in order: four at the top, fleet and settings at the bottom', () => {
    expect(FRAME_MODES.map((mode) => `${mode.id}:${mode.position}`)).toEqual([
      'code:top',
      'review:top',
      'ops:top',
      'security:top',
      'fleet:bottom',
      'settings:bottom',
    ]);
  });

  it.each([
    [300, 0, 500, 600],
    [300, 400, -2000, 200],
    [300, 10, 60, 350],
  ])('resizing from %i by a move from %i to %i gives %i', (start, from, to, expected) => {
    expect(resizedSidePanelWidth(start, from, to)).toBe(expected);
  });

  it('drags the window only from empty bar space, and keeps the webview menu for text fields', () => {
    document.body.innerHTML = `
      <header id="bar"><span id="empty">x</span><div role="tab" id="tab"><span id="tabname">repo</span><button id="close">x</button></div>
      <button id="button"><svg id="icon"></svg></button><input id="field"><a id="link">l</a><div data-no-drag="true"><span id="marked">m</span></div>
      <div role="menu"><span id="menuitem">i</span></div><textarea id="area"></textarea><div contenteditable="true"><b id="rich">r</b></div></header>`;
    const $ = (id: string) => document.getElementById(id);
    const drags = ['empty', 'tabname', 'close', 'icon', 'field', 'link', 'marked', 'menuitem'].map((id) => [id, pressStartsWindowDrag($(id), 0)]);
    expect(Object.fromEntries(drags)).toEqual({
      empty: true,
      tabname: false,
      close: false,
      icon: false,
      field: false,
      link: false,
      marked: false,
      menuitem: false,
    });
    expect(pressStartsWindowDrag($('empty'), 2)).toBe(false);
    expect(['empty', 'field', 'area', 'rich', 'button'].map((id) => allowsNativeContextMenu($(id)))).toEqual([false, true, true, true, false]);
  });
});

describe('conflict banner', () => {
  const workspace = { isMergeActive: true, repoId: 'r1', operation: 'none', conflicts: [] as unknown[] };
  const status = { repoId: 'r1', changes: [] as Array<{ path: string; conflicted?: boolean }> };

  it('counts the larger of the workspace and the distinct conflicted status paths; 0 means still scanning', () => {
    expect(conflictBanner({ openRepoId: 'r1', workspace, status })).toEqual({ count: 0, operation: null });
    const changes = [{ path: 'a', conflicted: true }, { path: 'a', conflicted: true }, { path: 'b', conflicted: true }, { path: 'c' }];
    expect(conflictBanner({ openRepoId: 'r1', workspace: { ...workspace, operation: 'merge', conflicts: [1] }, status: { repoId: 'r1', changes } })).toEqual({
      count: 2,
      operation: 'merge',
    });
    expect(conflictBanner({ openRepoId: 'r1', workspace: { ...workspace, conflicts: [1] }, status: { repoId: 'other', changes } })?.count).toBe(1);
  });

  it('shows only for the open repository', () => {
    expect(conflictBanner({ openRepoId: 'r2', workspace, status })).toBeNull();
    expect(conflictBanner({ openRepoId: null, workspace, status })).toBeNull();
    expect(conflictBanner({ openRepoId: 'r1', workspace: { ...workspace, isMergeActive: false }, status })).toBeNull();
  });
});

describe('agent indicator', () => {
  const event = (age: number, sidecarReadOnly = true): AuditEvent =>
    ({
      id: String(age),
      tool: 'repo_status',
      summary: 's',
      timestamp: 1_000_000 - age,
      repoScope: '/r',
      risk: 'none',
      approval: 'not_required',
      result: 'success',
      eventType: 'tool_call',
      sidecarReadOnly,
    }) as AuditEvent;
  const now = 1_000_000;

  it('counts a sidecar audit as recent up to 300 s', () => {
    expect(recentSidecarAudit([event(299_000)], now)?.id).toBe('299000');
    expect(recentSidecarAudit([event(300_001)], now)).toBeUndefined();
    expect(recentSidecarAudit([event(10, false)], now)).toBeUndefined();
    expect(recentSidecarAudit([event(50_000), event(10), event(90)], now)?.id).toBe('10');
  });

  it('picks its badge and tooltip', () => {
    const running = { id: 's', agentName: 'bot', repoScope: '/r', status: 'running' as const };
    expect(agentIndicator([], 'read_only', undefined)).toBeNull();
    expect(agentIndicator([], 'read_only', event(1))).toMatchObject({ badge: 'audit', tooltip: 'audit' });
    expect(agentIndicator([], 'running', undefined)).toMatchObject({ badge: 'count', tooltip: 'runtime' });
    expect(agentIndicator([], 'running', event(1))).toMatchObject({ badge: 'count', tooltip: 'audit' });
    expect(agentIndicator([running], 'read_only', event(1))).toMatchObject({ badge: 'count', tooltip: 'sessions' });
  });
});
