import { beforeEach, describe, expect, it, vi } from 'vitest';
import { ACTION_LABELS, type RepoActionId } from '../../src/shared/recovery/actions';
import { buildActionRecovery, withInitRepositoryAction } from '../../src/shared/recovery/buildRecovery';
import { classifyFailure, FAILURE_REASONS, type RecoveryScenario } from '../../src/shared/recovery/classify';
import { createConflictWorkspaceRegistry, openConflictRecovery, type ConflictWorkspace } from '../../src/shared/recovery/conflictWorkspace';
import { isActionHandled } from '../../src/shared/recovery/handled';
import { guardBridgeFailure } from '../../src/shared/recovery/recoveryStore';
import { useRecoveryDialog } from '../../src/shared/recovery/recoveryStore';
import { scenarioTexts } from '../../src/shared/recovery/texts';
import { useLayoutStore } from '../../src/shared/layout/layoutStore';
import { useToastStore } from '../../src/shared/notices/toastStore';
import { BRIDGE_UNAVAILABLE_MESSAGE } from '../../src/bridge/bridge';
import { installFakeBridge } from './fakeBridge';

// A failure as the application rejects with it.
const failure = (message: string, reason: string) => ({ code: 'Internal', message, reason });

const boxTitles = (scenario: RecoveryScenario, action: RepoActionId) =>
  scenarioTexts(scenario, action, 'main').infoBoxes.map((box) => `${box.title} (${box.tone})`);

describe('every scenario the classifier returns has its texts', () => {
  const actions = Object.keys(ACTION_LABELS) as RepoActionId[];
  const cases = new Map<string, [RecoveryScenario, RepoActionId]>();
  for (const action of actions) {
    // Every reason the core names, the bridge's own message, and a failure with no reason.
    const failures = [
      ...FAILURE_REASONS.map((reason) => failure('git said no', reason)),
      { message: BRIDGE_UNAVAILABLE_MESSAGE },
      { code: 'Internal', message: 'git said no' },
    ];
    for (const facts of failures) {
      const scenario = classifyFailure(action, facts);
      cases.set(`${scenario}/${action}`, [scenario, action]);
    }
    // The credential store names its own scenario for a locked secure store.
    cases.set(`secure-store/${action}`, ['secure-store', action]);
  }

  it('reaches every scenario', () => {
    expect(new Set([...cases.values()].map(([scenario]) => scenario)).size).toBe(21);
  });

  it.each([...cases.values()])('%s during %s', (scenario, action) => {
    const texts = scenarioTexts(scenario, action, 'feature/x');
    const shown = [texts.title, texts.description, texts.dismissLabel, texts.note, ...texts.infoBoxes.flatMap((box) => [box.title, ...box.items])];
    expect(['low', 'medium', 'high']).toContain(texts.riskLevel);
    expect(texts.infoBoxes.length).toBeGreaterThan(0);
    for (const box of texts.infoBoxes) expect(box.items.length).toBeGreaterThan(0);
    for (const text of shown) {
      expect(text.trim()).not.toBe('');
      // A bare message id means the text has no default; a brace left over, a value not filled in.
      expect(text).not.toMatch(/^[A-Za-z0-9]+(?:\.[A-Za-z0-9]+)+$/);
      expect(text).not.toMatch(/[{}]/);
    }
    for (const recoveryAction of texts.actions ?? []) expect(recoveryAction.label.trim()).not.toBe('');
  });
});

describe('titles, closing labels and boxes by scenario and action', () => {
  it.each<[RecoveryScenario, RepoActionId, string, string, string, string[]]>([
    ['bridge', 'push', 'Desktop bridge is not available', 'Review environment', 'low', ['What to verify (info)']],
    ['conflict', 'pr-merge', 'Pull request cannot merge automatically', 'Review pull request', 'medium', ['What to verify (warning)']],
    ['conflict', 'pr-comment', 'Pull request action needs manual follow-up', 'Review pull request', 'medium', ['What to verify (warning)']],
    ['conflict', 'rebase', 'Resolve rebase conflicts', 'Open conflict panel', 'high', ['What happened (warning)', 'Next best step (info)']],
    ['conflict', 'discard', 'Resolve conflicts before discarding changes', 'Open conflict panel', 'high', ['What happened (warning)', 'Next best step (info)']],
    ['conflict', 'pull', 'Resolve repository conflicts', 'Open conflict panel', 'high', ['What happened (warning)', 'Next best step (info)']],
    ['stale-patch', 'stage', 'Diff selection is out of date', 'Refresh diff', 'medium', ['What happened (warning)', 'Best next step (info)']],
    ['policy', 'pr-merge', 'Repository policy blocked the merge', 'Review policy', 'medium', ['What to verify (warning)']],
    ['policy', 'commit', 'Repository policy blocked the commit', 'Review policy', 'medium', ['What to verify (warning)']],
    ['policy', 'push', 'Repository policy blocked this action', 'Review policy', 'medium', ['What to verify (warning)']],
    ['invalid-repo', 'repo-clone', 'Clone target is not usable', 'Review clone target', 'medium', ['What to verify (warning)']],
    ['invalid-repo', 'repo-open', 'Folder is not a Git repository', 'Review folder', 'medium', ['What to verify (warning)']],
    ['overwritten', 'checkout', 'Local changes would be overwritten', 'Review local changes', 'high', ['Why Git stopped (danger)', 'Safest next steps (info)']],
    ['missing-identity', 'commit', 'Commit identity is not configured', 'Review identity', 'medium', ['What to verify (warning)']],
    ['signing', 'commit', 'Commit signing failed', 'Review signing', 'medium', ['Typical next steps (warning)']],
    ['nothing-to-commit', 'commit', 'Nothing to commit', 'Review staged changes', 'low', ['What to do next (info)']],
    ['hook-failed', 'commit', 'A commit hook blocked this commit', 'Review hook output', 'medium', ['Typical next steps (warning)']],
    ['missing-target', 'checkout', 'Target is not available locally', 'Review target', 'medium', ['What to verify (warning)']],
    ['missing-upstream', 'push', 'No upstream is configured', 'Review upstream', 'medium', ['Typical next steps (info)']],
    ['auth', 'fetch', 'Authentication is required', 'Review credentials', 'medium', ['What to verify (warning)']],
    ['network', 'fetch', 'Remote is not reachable', 'Review connection', 'low', ['What to verify (info)']],
    ['diverged', 'pull', 'Branches have diverged', 'Review options', 'medium', ['Typical next steps (info)']],
    ['already-exists', 'branch-rename', 'Branch already exists', 'Review target', 'medium', ['What to verify (warning)']],
    ['already-exists', 'tag-create', 'Target already exists', 'Review target', 'medium', ['What to verify (warning)']],
    ['already-exists', 'stash-branch', 'Recovery branch already exists', 'Review target', 'medium', ['What to verify (warning)']],
    ['already-exists', 'remote-add', 'Remote already exists', 'Review target', 'medium', ['What to verify (warning)']],
    ['already-exists', 'remote-rename', 'Remote name already exists', 'Review target', 'medium', ['What to verify (warning)']],
    ['already-exists', 'repo-clone', 'Clone destination already exists', 'Review target', 'medium', ['What to verify (warning)']],
    ['already-exists', 'worktree-create', 'Target already exists', 'Review target', 'medium', ['What to verify (warning)']],
    ['current-branch', 'branch-delete', 'Current branch is still in use', 'Review checkout', 'medium', ['What to do next (info)']],
    ['not-merged', 'branch-delete', 'Branch is not fully merged', 'Review branch history', 'high', ['Safest next steps (warning)']],
    ['worktree-busy', 'worktree-delete', 'Worktree cannot be removed yet', 'Review worktree state', 'high', ['What to verify (warning)']],
    ['worktree-busy', 'worktree-create', 'Worktree target is not available', 'Review worktree state', 'high', ['What to verify (warning)']],
    ['generic', 'revert', 'Repository action needs attention', 'Close', 'medium', ['What to do next (info)']],
  ])('%s during %s', (scenario, action, title, dismissLabel, risk, boxes) => {
    const texts = scenarioTexts(scenario, action, 'main');
    expect([texts.title, texts.dismissLabel, texts.riskLevel]).toEqual([title, dismissLabel, risk]);
    expect(boxTitles(scenario, action)).toEqual(boxes);
    expect(texts.note.length).toBeGreaterThan(0);
  });

  it('puts the action label into the texts that name it', () => {
    expect(scenarioTexts('overwritten', 'stash-pop', 'main').description).toBe(
      'Git blocked the pop stash because local modifications in the working tree would be replaced on disk.',
    );
    expect(scenarioTexts('generic', 'cherry-pick', 'main').description).toContain('Ostrel stopped the cherry-pick before');
  });

  it('tells a tag that exists by the tag description, items and note', () => {
    const texts = scenarioTexts('already-exists', 'tag-create', 'main');
    expect(texts.description).toBe('Git refused to create the tag because another local reference already uses that name.');
    expect(texts.infoBoxes[0].items[0]).toBe('Choose a different tag name before retrying.');
    expect(texts.note).toBe('Ostrel keeps the existing tag untouched and will not replace it automatically.');
  });

  it('calls a hard reset "reset" in the conflict texts and "hard reset" in its detail row', () => {
    const spec = buildActionRecovery({
      action: 'reset',
      resetMode: 'hard',
      error: failure('CONFLICT (content): Merge conflict in a', 'CONFLICT'),
      currentRef: 'refs/heads/main',
    });
    expect(spec.infoBoxes[0].items[0]).toBe('Git stopped the reset instead of guessing a result.');
    expect(spec.details[0]).toEqual({ label: 'Action', value: 'hard reset' });
  });

  it('ends the merge step with "Detached HEAD" on a detached HEAD', () => {
    const spec = buildActionRecovery({ action: 'merge', error: failure('Automatic merge failed; fix conflicts', 'CONFLICT') });
    expect(spec.infoBoxes[1].items[2]).toBe('Continue only after every conflicted file is resolved; the final merge will land on Detached HEAD.');
  });

  it.each<[string, Partial<Parameters<typeof buildActionRecovery>[0]>, string[]]>([
    ['no target', { targetSummary: 'ignored' }, ['Action', 'Current ref', 'Git says']],
    ['a 40-digit target and summary', { targetRef: 'f'.repeat(40), targetSummary: 'Fix it' }, ['Action', 'Current ref', 'Target', 'Git says']],
    // A clone or an open acts on a folder: the open repository's branch (or none) is not its ref.
    ['a clone with nothing open', { action: 'repo-clone', targetRef: '/tmp/new', targetSummary: 'https://host/r.git' }, ['Action', 'Target', 'Git says']],
    ['an open while main is open', { action: 'repo-open', currentRef: 'refs/heads/main', targetRef: '/tmp/other' }, ['Action', 'Target', 'Git says']],
  ])('detail rows with %s', (_name, extra, labels) => {
    const spec = buildActionRecovery({ action: 'checkout', error: 'boom', ...extra });
    expect(spec.details.map((row) => row.label)).toEqual(labels);
    if (extra.targetRef?.startsWith('f')) expect(spec.details[2].value).toBe('fffffff Fix it');
    if (extra.action?.startsWith('repo-')) expect(JSON.stringify(spec.details)).not.toMatch(/Detached HEAD|main/);
  });

  // The branch and tag menus merge a reference and pass its name as the summary.
  it.each([
    ['a branch merged by its name', 'refs/heads/feature', 'feature', 'feature'],
    ['a tag merged by its name', 'refs/tags/v1.0', 'v1.0', 'v1.0'],
    ['a summary that is the full name', 'refs/heads/feature', 'refs/heads/feature', 'feature'],
    ['a summary that says more', 'refs/heads/feature', 'Add the widget', 'feature Add the widget'],
  ])('names the target once: %s', (_name, targetRef, targetSummary, shown) => {
    const spec = buildActionRecovery({
      action: 'merge',
      error: failure('CONFLICT (content): Merge conflict in a.txt', 'CONFLICT'),
      currentRef: 'refs/heads/main',
      targetRef,
      targetSummary,
    });
    expect(spec.details.find((row) => row.label === 'Target')?.value).toBe(shown);
  });
});

describe('scenario actions', () => {
  beforeEach(() => useLayoutStore.getState().actions.setActiveMode('code'));

  it('opens the identity settings from a missing identity', async () => {
    const spec = buildActionRecovery({ action: 'commit', error: failure('Author identity unknown', 'MISSING_IDENTITY') });
    expect(spec.actions?.map((action) => action.id)).toEqual(['open-identity-settings']);
    await spec.actions![0].run();
    expect(useLayoutStore.getState()).toMatchObject({ activeMode: 'settings', activeSettingsTab: 'integrations' });
  });

  it('offers signing settings and key management after a signing failure', async () => {
    const spec = buildActionRecovery({ action: 'commit', error: failure('error: gpg failed to sign the data', 'SIGNING_FAILED') });
    expect(spec.actions?.map((action) => [action.id, action.tone])).toEqual([
      ['open-signing-settings', 'primary'],
      ['open-key-management', 'secondary'],
    ]);
    await spec.actions![1].run();
    expect(useLayoutStore.getState().activeMode).toBe('security');
  });

  it('adds the initialise offer as the only action', async () => {
    const init = vi.fn(async () => undefined);
    const spec = withInitRepositoryAction(buildActionRecovery({ action: 'repo-open', error: failure('not a git repository', 'NOT_A_REPOSITORY') }), init);
    expect(spec.actions?.map((action) => action.label)).toEqual(['Initialize repository here']);
    expect(spec.infoBoxes.map((box) => box.title)).toEqual(['What to verify', 'What Ostrel will do']);
    expect(spec.note).toBe(
      'Ostrel will not invent a repository root, but it can initialize one in place if that is the intended folder. Initialize only when this folder should become the repository root.',
    );
    await spec.actions![0].run();
    expect(init).toHaveBeenCalledOnce();
  });
});

describe('conflict recovery', () => {
  function fakeWorkspace() {
    const registry = createConflictWorkspaceRegistry();
    const workspace: ConflictWorkspace = { syncConflicts: vi.fn(), focus: vi.fn(), reset: vi.fn() };
    registry.register(workspace);
    return { registry, workspace };
  }

  it('without a repository offers only the two workspace actions', () => {
    const { registry } = fakeWorkspace();
    const handled = openConflictRecovery({ action: 'merge', error: 'CONFLICT (content)' }, registry);
    expect(isActionHandled(handled)).toBe(true);
    expect(useRecoveryDialog.getState().spec?.actions?.map((action) => action.id)).toEqual(['show-conflicts', 'open-tressel']);
  });

  it('with a repository adds the abort, which calls the application and resets the workspace', async () => {
    const { registry, workspace } = fakeWorkspace();
    const bridge = installFakeBridge();
    bridge.reply('rpc_git_abort_conflict_operation', () => null);
    const onAbortSuccess = vi.fn();
    openConflictRecovery({ action: 'rebase', error: 'CONFLICT', repoId: 'r1', targetPath: 'a.txt', onAbortSuccess }, registry);
    const actions = useRecoveryDialog.getState().spec!.actions!;
    expect(actions.map((action) => action.label)).toEqual(['Open conflict panel', 'Open Tressel lens', 'Abort rebase']);
    expect(actions[2].confirm).toMatchObject({ title: 'Abort rebase?', confirmLabel: 'Abort rebase', riskLevel: 'high' });

    await actions[1].run();
    expect(useLayoutStore.getState().activeMode).toBe('ops');
    expect(workspace.syncConflicts).toHaveBeenCalledWith('r1', [{ path: 'a.txt', conflicted: true }]);
    expect(workspace.focus).toHaveBeenCalledWith('a.txt', 'lens');

    await actions[2].run();
    expect(bridge.calls).toEqual([{ name: 'rpc_git_abort_conflict_operation', args: { repoId: 'r1' } }]);
    expect(workspace.reset).toHaveBeenCalledOnce();
    expect(onAbortSuccess).toHaveBeenCalledOnce();
  });

  it('syncs the placeholder path when no file is given', async () => {
    const { registry, workspace } = fakeWorkspace();
    openConflictRecovery({ action: 'merge', error: 'CONFLICT', repoId: 'r1' }, registry);
    await useRecoveryDialog.getState().spec!.actions![0].run();
    expect(workspace.syncConflicts).toHaveBeenCalledWith('r1', [{ path: '__ostrel_conflict_workspace__', conflicted: true }]);
  });
});

describe('bridge guard', () => {
  it('shows one error notice for a missing bridge and returns the error marked handled', () => {
    const before = useToastStore.getState().toasts.length;
    const handled = guardBridgeFailure(new Error(BRIDGE_UNAVAILABLE_MESSAGE), 'Push');
    expect(isActionHandled(handled)).toBe(true);
    const toasts = useToastStore.getState().toasts;
    expect(toasts).toHaveLength(before + 1);
    expect(toasts.at(-1)).toMatchObject({ type: 'error', duration: 5000 });
    expect(toasts.at(-1)!.message.startsWith('Push requires the Ostrel desktop backend.')).toBe(true);
    expect(guardBridgeFailure('fatal: not a git repository', 'Push')).toBeUndefined();
  });
});
