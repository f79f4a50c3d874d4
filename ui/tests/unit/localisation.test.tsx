import { act, render, screen } from '@testing-library/react';
import { createIntl, FormattedMessage, IntlProvider } from 'react-intl';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildCatalogue, ENGLISH_CATALOGUE, getUiPlugins, loadLocaleMessages, loadPluginMessages, type UiPlugin } from '../../src/shared/locale/catalogues';
import { relativeTimeParts } from '../../src/shared/locale/dateFormats';
import { SUPPORTED_LOCALES } from '../../src/shared/locale/locales';
import { pseudoLocalize } from '../../src/shared/locale/pseudoLocale';
import { RelativeTime } from '../../src/shared/locale/RelativeTime';
import { formatMessage, setMessageCatalogue } from '../../src/shared/messages';

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  delete window.__OSTREL_PLUGINS__;
  setMessageCatalogue({});
});

describe('pseudo-locale', () => {
  it.each([
    ['Action', '[!! áctíón••• !!]'],
    ['Close dialog', '[!! Clósé  díálóg•••• !!]'],
    ['Manifest: {path}', '[!! Mánífést:  •••{path} !!]'],
    ['{count} repository overrides', '[!! {count}  répósítóry  óvérrídés•••••• !!]'],
    [' (previous config backed up next to it)', '[!! ' + '  (prévíóús  cónfíg  báckéd  úp  néxt  tó  ít)' + '•'.repeat(Math.ceil(1.35 * 40) - 47) + ' !!]'],
    ['', '[!!  !!]'],
  ])('%j', (english, expected) => {
    expect(pseudoLocalize(english)).toBe(expected);
  });

  it('keeps a plural group whole and it still formats', () => {
    const english = 'Blocked by {count, plural, one {# conflict} other {# conflicts}} in {repo}';
    const pseudo = pseudoLocalize(english);
    expect(pseudo).toContain('{count, plural, one {# conflict} other {# conflicts}}');
    const intl = createIntl({ locale: 'en', messages: { m: pseudo } });
    expect(intl.formatMessage({ id: 'm' }, { count: 2, repo: 'app' })).toBe('[!! Blóckéd  by  ••2 conflicts  ín  app !!]');
  });

  it('adds the double-precision ceiling of 1.35 times the length for segments of 1 to 1000 characters', () => {
    for (let length = 1; length <= 1000; length += 1) {
      const bullets = pseudoLocalize('x'.repeat(length)).length - '[!!  !!]'.length - length;
      expect(bullets).toBe(Math.ceil(1.35 * length) - length);
    }
    expect(Math.ceil(1.35 * 180) - 180).toBe(64);
  });
});

describe('plurals and numbers in every locale', () => {
  // Every category any locale has; each locale's rules pick one and "#" uses its number format.
  const message = '{count, plural, zero {zero:#} one {one:#} two {two:#} few {few:#} many {many:#} other {other:#}}';
  const counts = [0, 1, 2, 3, 5, 11, 21, 101, 1.5, 1000000];
  it.each(SUPPORTED_LOCALES.map((entry) => entry.code))('%s', (code) => {
    const intl = createIntl({ locale: code, messages: { m: message }, onError: () => {} });
    const rules = new Intl.PluralRules(intl.locale);
    const numbers = new Intl.NumberFormat(intl.locale);
    for (const count of counts) {
      expect(intl.formatMessage({ id: 'm' }, { count })).toBe(`${rules.select(count)}:${numbers.format(count)}`);
    }
  });

  it('a plain placeholder takes a number without grouping and none as empty', () => {
    const intl = createIntl({ locale: 'de', messages: { m: '[{n}|{x}]' } });
    expect(intl.formatMessage({ id: 'm' }, { n: String(1000000), x: '' })).toBe('[1000000|]');
    setMessageCatalogue({ m: '[{n}]' });
    expect(formatMessage({ id: 'm' }, { n: 1000000 })).toBe('[1000000]');
  });
});

describe('catalogue values from anyone', () => {
  it('drops values that are not text, do not parse or use unknown placeholders, logging each id once; English shows instead', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const translation = {
      'modal.close': 42,
      'modal.closeDialog': '{broken',
      'common.cancel': 'Abbrechen',
      'toast.tone.info': null,
      'status.policy.protectedBranches': 'Geschützt: {zweige}',
      'toast.tone.error': 'Fehler',
    };
    for (let round = 0; round < 2; round += 1) {
      const merged = await loadLocaleMessages('de', async () => translation as never);
      expect(merged['modal.close']).toBe(ENGLISH_CATALOGUE['modal.close']);
      expect(merged['modal.closeDialog']).toBe(ENGLISH_CATALOGUE['modal.closeDialog']);
      expect(merged['toast.tone.info']).toBe(ENGLISH_CATALOGUE['toast.tone.info']);
      expect(merged['status.policy.protectedBranches']).toBe('Protected branches: {branches}');
      expect(merged['common.cancel']).toBe('Abbrechen');
      expect(merged['toast.tone.error']).toBe('Fehler');
    }
    const logged = error.mock.calls.map((call) => String(call[0]));
    expect(logged).toHaveLength(4);
    for (const id of ['modal.close', 'modal.closeDialog', 'toast.tone.info', 'status.policy.protectedBranches']) {
      expect(logged.filter((line) => line.includes(`"${id}"`))).toHaveLength(1);
    }
  });

  it('markup in a value renders as text', () => {
    render(
      <IntlProvider locale="en" messages={{ 'plugin.x.title': '<img src=x onerror=alert(1)>' }}>
        <FormattedMessage id="plugin.x.title" />
      </IntlProvider>,
    );
    expect(document.querySelector('img')).toBeNull();
    expect(document.body.textContent).toContain('<img src=x onerror=alert(1)>');
  });
});

describe('plug-in catalogues', () => {
  function stubFetch(answers: Record<string, () => Response>) {
    const seen: { address: string; cache: RequestCache | undefined }[] = [];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (address: string, init?: RequestInit) => {
        seen.push({ address, cache: init?.cache });
        const answer = answers[address];
        return answer ? answer() : new Response('not found', { status: 404 });
      }),
    );
    return seen;
  }
  const json = (value: unknown) => () => new Response(JSON.stringify(value), { status: 200, headers: { 'content-type': 'application/json' } });

  it.each<[string, Record<string, unknown>, string, string | undefined]>([
    ['the code as given', { 'pt-BR': { title: 'A' }, 'pt-br': { title: 'B' }, en: { title: 'C' } }, 'pt-BR', 'A'],
    ['then lower case', { 'pt-br': { title: 'B' }, en: { title: 'C' } }, 'pt-BR', 'B'],
    ['then "_" as "-"', { 'pt-BR': { title: 'D' }, en: { title: 'C' } }, 'pt_BR', 'D'],
    ['then English', { de: { title: 'E' }, en: { title: 'C' } }, 'fr', 'C'],
    ['a null entry is passed over', { fr: null, en: { title: 'C' } }, 'fr', 'C'],
  ])('inline messages: %s', async (_name, messages, code, expected) => {
    stubFetch({});
    const catalogue = await loadPluginMessages({ id: 'lens', messages: messages as UiPlugin['messages'] }, code);
    expect(catalogue?.['plugin.lens.title']).toBe(expected);
  });

  it('tries the addresses in order without caching and skips 404, 500, the HTML fallback, non-JSON and arrays', async () => {
    const seen = stubFetch({
      'https://cdn.example/lens/locales/de.json': () => new Response('boom', { status: 500 }),
      'https://cdn.example/lens/locales/en.json': () => new Response('<!doctype html><html></html>', { status: 200, headers: { 'content-type': 'text/html' } }),
      '/plugins/lens/locales/de.json': json(['title', 'X']),
      '/plugins/lens/locales/en.json': json({ title: 'Lens', 'modal.close': 'Shut', count: 3 }),
    });
    const catalogue = await loadPluginMessages({ id: 'lens', assetsBaseUrl: 'https://cdn.example/lens' }, 'de');
    expect(seen).toEqual([
      { address: 'https://cdn.example/lens/locales/de.json', cache: 'no-store' },
      { address: 'https://cdn.example/lens/locales/en.json', cache: 'no-store' },
      { address: '/plugins/lens/locales/de.json', cache: 'no-store' },
      { address: '/plugins/lens/locales/en.json', cache: 'no-store' },
    ]);
    expect(catalogue).toEqual({ 'plugin.lens.title': 'Lens', 'modal.close': 'Shut' });
  });

  it('bad descriptors and failed answers contribute nothing, with no error', async () => {
    const seen = stubFetch({ '/plugins/broken/locales/de.json': () => new Response('not json {', { status: 200 }) });
    for (const bad of ['lens', { id: 'x' }, 7]) {
      window.__OSTREL_PLUGINS__ = bad;
      expect(getUiPlugins()).toEqual([]);
    }
    expect(await loadPluginMessages({ messages: { en: { title: 'X' } } } as never, 'de')).toBeUndefined();
    expect(await loadPluginMessages(null as never, 'de')).toBeUndefined();
    expect(await loadPluginMessages({ id: 'broken', messages: null } as never, 'de')).toBeUndefined();
    expect(seen.map((entry) => entry.address)).toEqual(['/plugins/broken/locales/de.json', '/plugins/broken/locales/en.json']);
  });

  it('merges base, then each plug-in in order; a later one wins and may replace a base text', async () => {
    stubFetch({ '/plugins/second/locales/fr.json': json({ title: 'Deux', 'modal.close': 'Fermer (deux)' }) });
    const catalogue = await buildCatalogue(
      'fr',
      [
        { id: 'first', messages: { en: { title: 'One', 'modal.close': 'Fermer (un)', 'shared.label': 'un' } } },
        { id: 'second' },
        { id: 'third', messages: { fr: { 'shared.label': 'trois' } } },
      ],
      async () => ({ 'modal.close': 'Fermer' }),
    );
    expect(catalogue).toMatchObject({ 'plugin.first.title': 'One', 'plugin.second.title': 'Deux', 'modal.close': 'Fermer (deux)', 'shared.label': 'trois' });
    expect(Object.keys(catalogue)).toEqual(expect.arrayContaining(Object.keys(ENGLISH_CATALOGUE)));
  });
});

describe('lookup', () => {
  const catalogue = { 'files.count': '{count, plural, one {# file} other {# files}} in <b>{repo}</b>', present: 'From catalogue' };

  it.each<[string, { id: string; defaultMessage?: string }, string]>([
    ['the entry', { id: 'present', defaultMessage: 'Default' }, 'From catalogue'],
    ['then the default', { id: 'absent', defaultMessage: 'Default' }, 'Default'],
    ['then the id', { id: 'absent' }, 'absent'],
  ])('%s, inside and outside components', (_name, descriptor, expected) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { unmount } = render(
      <IntlProvider locale="en" messages={catalogue} onError={() => {}}>
        <span data-testid="in">
          <FormattedMessage {...descriptor} />
        </span>
      </IntlProvider>,
    );
    expect(screen.getByTestId('in').textContent).toBe(expected);
    unmount();
    setMessageCatalogue(catalogue);
    expect(formatMessage(descriptor)).toBe(expected);
  });

  it('components understand plurals and inline elements', () => {
    render(
      <IntlProvider locale="en" messages={catalogue}>
        <span data-testid="in">
          <FormattedMessage id="files.count" values={{ count: 1, repo: 'app', b: (chunks) => <b>{chunks}</b> }} />
        </span>
      </IntlProvider>,
    );
    expect(screen.getByTestId('in').innerHTML).toBe('1 file in <b>app</b>');
  });
});

describe('relative times', () => {
  it.each<[number, number, string]>([
    [-30_000, -30, 'second'],
    [-59_000, -59, 'second'],
    [-61_000, -1, 'minute'],
    [-3 * 3_600_000 - 5, -3, 'hour'],
    [2 * 86_400_000, 2, 'day'],
    [-400 * 86_400_000, -1, 'year'],
  ])('%d ms gives %d %s', (offset, value, unit) => {
    expect(relativeTimeParts(1_000_000_000_000 + offset, 1_000_000_000_000)).toEqual({ value, unit });
  });

  it('is brought up to date every 60 s, in the interface locale', () => {
    vi.useFakeTimers({ now: 1_000_000_000_000 });
    render(
      <IntlProvider locale="de" messages={{}}>
        <span data-testid="when">
          <RelativeTime timestamp={1_000_000_000_000 - 59_000} />
        </span>
      </IntlProvider>,
    );
    expect(screen.getByTestId('when').textContent).toBe('vor 59 Sekunden');
    act(() => vi.advanceTimersByTime(60_000));
    expect(screen.getByTestId('when').textContent).toBe('vor 1 Minute');
  });
});
