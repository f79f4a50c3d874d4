import { describe, expect, it } from 'vitest';
import { changeListText, commitDiffCopiedNotice, fileTreeText } from '../../src/history/inspector/inspectorText';

describe('inspector copies', () => {
  it('writes the change list and the file tree one line per entry', () => {
    expect(
      changeListText([
        { path: 'a b.txt', status: 'M', additions: 3, deletions: 1, binary: false },
        { path: 'logo.png', status: 'A', additions: 0, deletions: 0, binary: true },
      ]),
    ).toBe('M a b.txt (+3 -1)\nA logo.png (binary)');
    expect(
      fileTreeText([
        { id: '1', name: 'src', path: 'src', kind: 'tree' },
        { id: '2', name: '-n', path: 'src/-n', kind: 'blob' },
      ]),
    ).toBe('DIR src\nFILE src/-n');
  });

  it.each([
    ['semantic', 1, 2, 'Commit diff copied. 1 semantic file(s), 2 standard fallback file(s).'],
    ['semantic', 0, 3, 'Commit diff copied with standard fallback for 3 file(s).'],
    ['semantic', 3, 0, 'Semantic commit diff copied.'],
    ['standard', 0, 0, 'Commit diff copied.'],
  ] as const)('%s export with %i semantic and %i fallback files', (kind, semanticFiles, fallbackFiles, notice) => {
    expect(commitDiffCopiedNotice({ text: 'x', includedFiles: semanticFiles + fallbackFiles, semanticFiles, fallbackFiles }, kind)).toBe(notice);
  });
});
