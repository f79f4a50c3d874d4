import { afterEach, describe, expect, it, vi } from 'vitest';
import { writeClipboard } from '../../src/shared/clipboard';

afterEach(() => vi.unstubAllGlobals());

describe('writing to the clipboard', () => {
  it('a page without clipboard access fails with the reason', async () => {
    vi.stubGlobal('navigator', { ...navigator, clipboard: undefined });
    await expect(writeClipboard('x')).rejects.toThrow('Clipboard is unavailable.');
  });

  it('writes the text, and a refusal reaches the caller', async () => {
    const writeText = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error('Write permission denied.'));
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    await writeClipboard('token');
    await expect(writeClipboard('again')).rejects.toThrow('Write permission denied.');
    expect(writeText.mock.calls).toEqual([['token'], ['again']]);
  });
});
