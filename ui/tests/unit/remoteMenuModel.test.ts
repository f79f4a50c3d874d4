import { describe, expect, it } from 'vitest';
import { remoteUrlInput } from '../../src/remote/menus/remoteMenuModel';

describe('a typed remote URL', () => {
  it.each([
    ['  https://host/team/app.git ', true, { url: 'https://host/team/app.git' }],
    ['', true, { error: 'empty' }],
    ['   ', true, { error: 'empty' }],
    [undefined, true, { error: 'empty' }],
    // An emptied push URL is allowed: it means "use the fetch URL".
    ['', false, { url: '' }],
    // Git would read a leading dash as an option, for either URL.
    ['--upload-pack=evil', true, { error: 'dash' }],
    [' -c core.sshCommand=x', false, { error: 'dash' }],
  ] as const)('%j (required %s) gives %j', (value, required, result) => {
    expect(remoteUrlInput(value, required)).toEqual(result);
  });
});
