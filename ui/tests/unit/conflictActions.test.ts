import { beforeEach, describe, expect, it, vi } from 'vitest';
import { explainConflictSide, resolveConflictWithAi, stageConflict, type ConflictAiRequest, type Insight } from '../../src/rewrite/conflicts/conflictActions';
import { useMergeWorkspace } from '../../src/session/mergeWorkspace/mergeWorkspaceStore';
import { useToastStore } from '../../src/shared/notices/toastStore';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

const revision = (content: string) => ({ author: '', date: 0, hash: '', message: '', content });
const say = (_id: string, text: string, values: Record<string, unknown> = {}) => text.replace(/\{(\w+)\}/g, (_whole, name: string) => String(values[name]));
const request = (setupProblem?: string): ConflictAiRequest => ({
  entry: { path: 'a.txt', base: revision('base\n'), ours: revision('ours\n'), theirs: revision('theirs\n') },
  operation: 'rebase',
  provider: 'openai',
  setupProblem,
  t: say,
});
const notices = () => useToastStore.getState().toasts.map((toast) => `${toast.type}: ${toast.message}`);
const staged = (bridge: FakeBridge) =>
  bridge.calls.filter((call) => call.name === 'rpc_git_resolve_conflict_file').map((call) => [call.args.side, call.args.mergedContent]);

let bridge: FakeBridge;
beforeEach(() => {
  useMergeWorkspace.getState().reset();
  useMergeWorkspace.setState({ repoId: 'r1' });
  useToastStore.setState({ toasts: [] });
  bridge = installFakeBridge();
  bridge.reply('rpc_git_resolve_conflict_file', () => null);
  bridge.reply('rpc_git_get_conflict_state', () => ({ active: true, operation: 'rebase', conflicts: [] }));
});

describe('the AI resolution of a conflict', () => {
  it.each<[string, unknown, string[][], string[]]>([
    [
      'code in the reply is staged',
      { code: 'merged\n', text: 'kept both', confidence: 0.8 },
      [['manual', 'merged\n']],
      ['success: AI resolution staged for the selected conflict.'],
    ],
    ['no code stages the fallback draft', { text: 'unsure' }, [['manual', 'fallback\n']], ['success: AI resolution staged for the selected conflict.']],
  ])('%s', async (_name, reply, expectedStaged, expectedNotices) => {
    bridge.reply('rpc_ai_generate_resolution', () => reply);
    const resolved = vi.fn<(code: string, insight: Insight) => void>();
    await resolveConflictWithAi(request(), () => 'fallback\n', resolved);
    expect(staged(bridge)).toEqual(expectedStaged);
    expect(resolved).toHaveBeenCalledWith(expectedStaged[0][1], {
      title: 'AI Resolution',
      body: (reply as { text: string }).text,
      confidence: (reply as { confidence?: number }).confidence,
    });
    expect(notices()).toEqual(expectedNotices);
    const asked = bridge.calls.find((call) => call.name === 'rpc_ai_generate_resolution')!.args;
    expect(asked).toMatchObject({ baseCode: 'base\n', oursCode: 'ours\n', theirsCode: 'theirs\n', provider: 'openai' });
    expect(asked.context).toBe('Resolve the active rebase conflict for a.txt. Preserve valid code and keep the final result compilable.');
  });

  it('a provider that is not set up is named and nothing is asked or staged', async () => {
    const resolved = vi.fn();
    await resolveConflictWithAi(request('Add an API key first.'), () => 'fallback\n', resolved);
    await explainConflictSide(request('Add an API key first.'), 'ours', 'current', resolved);
    expect(bridge.calls).toEqual([]);
    expect(resolved).not.toHaveBeenCalled();
    expect(notices()).toEqual(['error: Add an API key first.', 'error: Add an API key first.']);
  });

  it('a failed AI call says so and stages nothing', async () => {
    bridge.reply('rpc_ai_generate_resolution', () => {
      throw new Error('provider unreachable');
    });
    const resolved = vi.fn();
    await resolveConflictWithAi(request(), () => 'fallback\n', resolved);
    expect(staged(bridge)).toEqual([]);
    expect(resolved).not.toHaveBeenCalled();
    expect(notices()).toEqual([expect.stringMatching(/^error: AI resolution failed: .*provider unreachable/)]);
  });
});

describe('explaining a side and staging', () => {
  it('explains the chosen side with its own text and word', async () => {
    bridge.reply('rpc_ai_explain_code', () => ({ explanation: 'It renames the greeting.' }));
    const explained = vi.fn();
    await explainConflictSide(request(), 'theirs', 'incoming', explained);
    expect(bridge.calls.map((call) => call.args)).toEqual([
      { code: 'theirs\n', context: 'rebase conflict for a.txt. Explain the incoming side in practical terms.', provider: 'openai' },
    ]);
    expect(explained).toHaveBeenCalledWith({ title: 'Incoming Side Analysis', body: 'It renames the greeting.' });
  });

  it('a staged side or text shows its notice; a draft with markers is refused with the reason', async () => {
    await stageConflict('a.txt', 'theirs');
    await stageConflict('a.txt', 'manual', 'merged\n', 'Manual resolution staged for the selected conflict.');
    await stageConflict('a.txt', 'manual', '<<<<<<< HEAD\nours\n=======\ntheirs\n>>>>>>> topic\n', 'never shown');
    expect(staged(bridge)).toEqual([
      ['theirs', undefined],
      ['manual', 'merged\n'],
    ]);
    expect(notices()).toEqual([
      'success: Manual resolution staged for the selected conflict.',
      'error: Manual resolution still contains Git conflict markers. Remove <<<<<<<, ======= and >>>>>>> before continuing.',
    ]);
  });
});
