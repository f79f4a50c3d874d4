import { act, render, renderHook, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { buildCatalogue, ENGLISH_CATALOGUE, loadLocaleMessages } from '../../src/shared/locale/catalogues';
import { detectInitialLocale, matchSupportedLocale, persistLocale } from '../../src/shared/locale/locales';
import { useLocaleCatalogue } from '../../src/shared/locale/useLocaleCatalogue';
import { LocaleContext } from '../../src/shared/contexts';
import RootProviders from '../../src/frame/root/RootProviders';
import { formatMessage, setMessageCatalogue, type MessageCatalogue } from '../../src/shared/messages';

describe('matching a locale', () => {
  it.each<[string | undefined, string | undefined]>([
    ['', undefined],
    [undefined, undefined],
    ['pt', undefined],
    ['zh', undefined],
    ['zh-TW', undefined],
    ['pt-PT', undefined],
    ['zh-Hans-CN', undefined],
    ['en-US', 'en'],
    ['en-GB', 'en'],
    ['pt-br', 'pt-BR'],
    ['de-AT', 'de'],
    ['zh-CN', 'zh-CN'],
    ['HE', 'he'],
    ['zz-pseudo', 'zz-pseudo'],
  ])('%s -> %s', (candidate, expected) => {
    expect(matchSupportedLocale(candidate)).toBe(expected);
  });
});

describe('initial locale', () => {
  const storageWith = (value?: string) => {
    window.localStorage.clear();
    if (value !== undefined) window.localStorage.setItem('ostrel.locale', value);
    return window.localStorage;
  };
  it.each<[string, string, string | undefined, string | undefined, string]>([
    ['the address first', '?locale=zz-pseudo', 'de', 'fr-FR', 'zz-pseudo'],
    ['an unmatched address falls to the stored choice', '?locale=pt', 'de', 'fr-FR', 'de'],
    ['then the platform language', '', 'xx', 'fr-FR', 'fr'],
    ['then English', '', undefined, 'pt-PT', 'en'],
    ['English without a platform language', '', undefined, undefined, 'en'],
  ])('%s', (_name, search, stored, platformLanguage, expected) => {
    expect(detectInitialLocale({ search, storage: storageWith(stored), platformLanguage })).toBe(expected);
  });

  it('stores a matched choice, and English for an unknown code', () => {
    expect(persistLocale('ar-EG', window.localStorage)).toBe('ar');
    expect(window.localStorage.getItem('ostrel.locale')).toBe('ar');
    expect(persistLocale('xx', window.localStorage)).toBe('en');
  });
});

describe('catalogues', () => {
  it('lays a translation over English and keeps every English id', async () => {
    const merged = await loadLocaleMessages('de', async () => ({ 'modal.close': 'Schließen' }));
    expect(merged['modal.close']).toBe('Schließen');
    expect(Object.keys(merged).sort()).toEqual(Object.keys(ENGLISH_CATALOGUE).sort());
  });

  it('namespaces plug-in keys without a dot and falls back to the plug-in English messages', async () => {
    const catalogue = await buildCatalogue(
      'fr',
      [
        { id: 'lens', messages: { en: { title: 'X', 'modal.close': 'Shut' } } },
        { id: 'later', messages: { fr: { 'modal.close': 'Fermer' } } },
      ],
      async () => ({}),
    );
    expect(catalogue['plugin.lens.title']).toBe('X');
    expect(catalogue['modal.close']).toBe('Fermer');
  });

  it('formats outside components: catalogue, default, id; missing values stay as written', () => {
    setMessageCatalogue({ greeting: 'Hello {name}, {count} new' });
    expect(formatMessage({ id: 'greeting' }, { count: 3 })).toBe('Hello {name}, 3 new');
    expect(formatMessage({ id: 'absent', defaultMessage: 'Hi {who}' }, { who: null })).toBe('Hi {who}');
    expect(formatMessage({ id: 'absent.too' })).toBe('absent.too');
    setMessageCatalogue({});
  });
});

describe('locale switching', () => {
  function controlledBuilds() {
    const pending = new Map<string, { resolve(c: MessageCatalogue): void; reject(e: unknown): void }>();
    const build = vi.fn(
      (code: string) =>
        new Promise<MessageCatalogue>((resolve, reject) => {
          pending.set(code, { resolve, reject });
        }),
    );
    return { pending, build };
  }

  it('drops a build that a later switch overtook', async () => {
    window.localStorage.setItem('ostrel.locale', 'de');
    const { pending, build } = controlledBuilds();
    const { result } = renderHook(() => useLocaleCatalogue(build));
    expect(result.current.catalogue).toBeUndefined();
    act(() => result.current.setLocale('fr'));
    await act(async () => pending.get('fr')!.resolve({ hello: 'Bonjour' }));
    await act(async () => pending.get('de')!.resolve({ hello: 'Hallo' }));
    expect(result.current).toMatchObject({ locale: 'fr', catalogue: { hello: 'Bonjour' } });
    expect(formatMessage({ id: 'hello' })).toBe('Bonjour');
  });

  it('starts in English when the chosen catalogue cannot load, and keeps the stored choice', async () => {
    window.localStorage.setItem('ostrel.locale', 'ja');
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { pending, build } = controlledBuilds();
    const { result } = renderHook(() => useLocaleCatalogue(build));
    await act(async () => pending.get('ja')!.reject(new Error('chunk failed')));
    expect(result.current.catalogue).toEqual(ENGLISH_CATALOGUE);
    expect(result.current.catalogueLocale).toBe('en');
    expect(result.current.locale).toBe('ja');
    expect(window.localStorage.getItem('ostrel.locale')).toBe('ja');

    act(() => result.current.setLocale('ko'));
    await act(async () => pending.get('ko')!.resolve({ hello: '안녕' }));
    act(() => result.current.setLocale('it'));
    await act(async () => pending.get('it')!.reject(new Error('chunk failed')));
    expect(result.current).toMatchObject({ locale: 'it', catalogue: { hello: '안녕' } });
    error.mockRestore();
  });
});

describe('the page follows the locale', () => {
  it('takes the language and the direction of each locale chosen', async () => {
    window.localStorage.setItem('ostrel.locale', 'ar');
    let switchTo: (code: string) => void = () => {};
    const Probe = () => (
      <LocaleContext.Consumer>
        {(value) => {
          switchTo = value.setLocale;
          return <p data-testid="shown-locale">{value.locale}</p>;
        }}
      </LocaleContext.Consumer>
    );
    const view = render(
      <RootProviders>
        <Probe />
      </RootProviders>,
    );
    const page = document.documentElement;
    await waitFor(() => expect(screen.getByTestId('shown-locale').textContent).toBe('ar'));
    await waitFor(() => expect([page.lang, page.dir]).toEqual(['ar', 'rtl']));
    for (const [code, dir] of [
      ['ja', 'ltr'],
      ['he', 'rtl'],
      ['pt-BR', 'ltr'],
    ]) {
      act(() => switchTo(code));
      await waitFor(() => expect([page.lang, page.dir]).toEqual([code, dir]));
    }
    view.unmount();
    window.localStorage.removeItem('ostrel.locale');
  });
});
