import { configure, render, screen, waitFor } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { beforeEach, describe, expect, it } from 'vitest';
import type { TextHunk } from '../../src/diff/lines/diffLines';
import { InlineDiff } from '../../src/diff/inline/InlineDiff';
import { inlineCopyText, inlineLines, loadInlineDiff, semanticActive } from '../../src/diff/inline/inlineDiffModel';
import { installFakeBridge, type FakeBridge } from './fakeBridge';

configure({ asyncUtilTimeout: 5000 });

const hunk = (added: string): TextHunk => ({
  old_start: 1,
  old_lines: 1,
  new_start: 1,
  new_lines: 1,
  ops: [
    { kind: 3, value: 'old' },
    { kind: 2, value: added },
  ],
});
const semanticHunk = { header: '@@ -1 +1 @@', lines: [{ change_type: 1, content: 'semantic line', new_line_no: 1 }] };
const request = { repoId: 'r', path: 'a.ts', oldSha: 'a', newSha: 'b' };

describe('loading an inline diff', () => {
  it.each([
    ['semantic, its request fails', 'semantic', () => Promise.reject(new Error('engine down')), 'unavailable', false],
    ['semantic, engine falls back', 'semantic', async () => ({ fallback_to_text: true, hunks: [] }), 'fallback', false],
    ['semantic, engine answers', 'semantic', async () => ({ fallback_to_text: false, hunks: [semanticHunk] }), 'active', true],
    ['standard ignores the engine entirely', 'standard', async () => ({ fallback_to_text: false, hunks: [semanticHunk] }), 'disabled', false],
  ] as const)('%s', async (_name, kind, semantic, state, active) => {
    const load = await loadInlineDiff(kind, request, { loadTextDiff: async () => ({ hunks: [hunk('new')] }), loadSemanticDiff: semantic as never });
    expect(load.state).toBe(state);
    expect(semanticActive(kind, load)).toBe(active);
    const shown = inlineLines(kind, load)
      .map((line) => line.text)
      .join('|');
    expect(shown.includes('semantic line')).toBe(active);
    expect(inlineCopyText(kind, load)).toContain(active ? 'semantic line' : '+new');
  });

  it('a failed text diff is an error; a missing bridge says so plainly', async () => {
    const failed = await loadInlineDiff('standard', request, {
      loadTextDiff: () => Promise.reject(new Error('bad object b')),
      loadSemanticDiff: async () => ({}),
    });
    expect(failed).toMatchObject({ text: null, error: 'bad object b' });
    delete (window as { __OSTREL_BRIDGE__?: unknown }).__OSTREL_BRIDGE__;
    const { loadTextDiff, loadSemanticDiff } = await import('../../src/session/diff/diffRequests');
    const missing = await loadInlineDiff('standard', request, { loadTextDiff, loadSemanticDiff });
    expect(missing.error).toBe('Diff unavailable: bridge not ready.');
  });
});

describe('InlineDiff', () => {
  let bridge: FakeBridge;
  beforeEach(() => {
    bridge = installFakeBridge();
  });

  it('shows only the newest path when an earlier load ends late', async () => {
    let releaseFirst: (value: unknown) => void = () => {};
    bridge.reply('rpc_diff_get', (args) =>
      args.path === 'first.ts' ? new Promise((resolve) => (releaseFirst = resolve)) : { hunks: [hunk('second file line')] },
    );
    const view = (path: string) => (
      <IntlProvider locale="en" messages={{}}>
        <InlineDiff repoId="r" path={path} oldSha="a" newSha="b" mode="unified" />
      </IntlProvider>
    );
    const { rerender } = render(view('first.ts'));
    rerender(view('second.ts'));
    await screen.findByText('second file line');
    releaseFirst({ hunks: [hunk('first file line')] });
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.queryByText('first file line')).toBeNull();
    await waitFor(() => expect(screen.getByText('Inline diff - unified')).toBeTruthy());
    expect(screen.queryByTestId('inline-diff-notice')).toBeNull();
  });
});
