import { beforeEach, describe, expect, it } from 'vitest';
import { useRepoHygiene } from '../../src/repo/hygiene/hygieneStore';
import { BUILTIN_TEMPLATES, CUSTOM_TEMPLATES_KEY, addLine, sortHygieneTemplates } from '../../src/repo/hygiene/templates';
import { useToastStore } from '../../src/shared/notices/toastStore';
import { installFakeBridge } from './fakeBridge';

const python = BUILTIN_TEMPLATES.find((template) => template.id === 'python')!;

describe('repository hygiene', () => {
  beforeEach(() => {
    useRepoHygiene.getState().close();
    const empty = { exists: false, path: '', content: '', suggestedLines: [] };
    useRepoHygiene.setState({ repoId: null, gitignore: empty, gitattributes: empty, customTemplates: [] });
    useToastStore.setState({ toasts: [] });
  });

  it('adds a line once, whatever the line endings and surrounding blanks', () => {
    const cases: Array<[string, string, string]> = [
      ['', 'dist/', 'dist/\n'],
      ['node_modules/\r\n\r\n', ' dist/ ', 'node_modules/\ndist/\n'],
      ['dist/\n', '  dist/', 'dist/\n'],
      ['a', '   ', 'a'],
    ];
    for (const [content, line, result] of cases) expect(addLine(content, line)).toBe(result);
    useRepoHygiene.getState().applyTemplate(python);
    useRepoHygiene.getState().applyTemplate(python);
    const { gitignore, gitattributes } = useRepoHygiene.getState();
    expect(gitignore.content.trim().split('\n')).toEqual(python.gitignoreLines);
    expect(gitattributes.content).toBe('*.py text eol=lf\n');
  });

  it('sorts templates for a detected rust stack', () => {
    const labels = sortHygieneTemplates(['rust'], []).map((template) => template.label);
    expect(labels).toEqual([
      'Rust',
      'Portable baseline',
      '.NET',
      'C / C++',
      'Go',
      'Java / Kotlin',
      'Node / TypeScript',
      'Python',
      'Game / 3D assets',
      'Media / design assets',
      'ML models / datasets',
    ]);
  });

  it('imports new templates only, names what is wrong with a bad file, and changes nothing on failure', () => {
    const store = useRepoHygiene.getState();
    store.setContent('gitignore', 'target/\n');
    store.saveCurrentAsTemplate('Mine');
    const stored = window.localStorage.getItem(CUSTOM_TEMPLATES_KEY);
    const cases: Array<[string, string]> = [
      ['not json', 'Template file is not valid.'],
      ['{"other": []}', 'Template file is not valid.'],
      ['[{"label": "  "}, 3]', 'No valid templates were found in that file.'],
    ];
    for (const [text, error] of cases) {
      expect(store.importTemplatesFromJson(text)).toBe(0);
      expect(useRepoHygiene.getState().error).toBe(error);
      expect(window.localStorage.getItem(CUSTOM_TEMPLATES_KEY)).toBe(stored);
    }
    const file = JSON.stringify({
      templates: [
        { label: 'mine', gitignoreLines: ['target/', ' '] },
        { label: 'Unity', gitignoreLines: ['Library/', 'Library/'], gitattributesLines: ['*.unity filter=lfs'], kind: 'lfs' },
      ],
    });
    expect(store.importTemplatesFromJson(file)).toBe(1);
    expect(useToastStore.getState().toasts.map((toast) => toast.message)).toContain('Imported 1 repository hygiene template.');
    expect(useRepoHygiene.getState().customTemplates.map((template) => [template.label, template.gitignoreLines])).toEqual([
      ['Unity', ['Library/']],
      ['Mine', ['target/']],
    ]);
    store.saveCurrentAsTemplate(' ');
    expect(useRepoHygiene.getState().error).toBe('Template name is required.');
  });

  it('saves both files and takes the fresh reply', async () => {
    const bridge = installFakeBridge();
    const files = { gitignore: '', gitattributes: '' };
    bridge.reply('rpc_repo_hygiene_get', () => ({
      gitignore: { exists: files.gitignore !== '', path: '.gitignore', content: files.gitignore, suggested_lines: ['target/'] },
      gitattributes: { exists: false, path: '.gitattributes', content: files.gitattributes },
      detected_stacks: ['rust'],
    }));
    bridge.reply('rpc_repo_hygiene_save', (args) => {
      files.gitignore = String(args.gitignoreContent);
      files.gitattributes = String(args.gitattributesContent);
      return null;
    });
    await useRepoHygiene.getState().save();
    expect(useRepoHygiene.getState().error).toBe('No repository selected.');
    await useRepoHygiene.getState().open('r');
    useRepoHygiene.getState().applyAllSuggestedLines('gitignore');
    await useRepoHygiene.getState().save();
    expect(files.gitignore).toBe('target/\n');
    expect(useRepoHygiene.getState()).toMatchObject({ saving: false, gitignore: { exists: true }, detectedStacks: ['rust'] });
  });
});
