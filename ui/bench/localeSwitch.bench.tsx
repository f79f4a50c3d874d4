// Locale switch cost, run by hand: `npx vitest bench --run bench/localeSwitch.bench.tsx`.
// A stage of 2,000 labelled rows switches en -> zz-pseudo -> ar (catalogue checked and merged,
// then every text re-rendered), against a fresh mount of the same stage. Target: a switch costs at
// most 1.5 times a fresh mount.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { IntlProvider, useIntl } from 'react-intl';
import { bench, describe } from 'vitest';
import { usableEntries } from '../src/locale/catalogues';
import { pseudoCatalogue } from '../src/locale/pseudoLocale';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const ROWS = 2_000;
const ids = Array.from({ length: ROWS }, (_, index) => `bench.row.r${index}`);
const english = Object.fromEntries(ids.map((id, index) => [id, `Row ${index} label in {repo}`]));
const catalogues: Record<string, Record<string, string>> = {
  en: english,
  'zz-pseudo': pseudoCatalogue(english),
  ar: Object.fromEntries(ids.map((id, index) => [id, `الصف ${index} في {repo}`])),
};

function Stage() {
  const intl = useIntl();
  return (
    <ul>
      {ids.map((id) => (
        <li key={id}>
          {intl.formatMessage({ id }, { repo: 'app' })} <span dir="ltr">src/{id}.ts</span>
        </li>
      ))}
    </ul>
  );
}

function show(root: Root, locale: string) {
  const messages = locale === 'en' ? english : { ...english, ...usableEntries(catalogues[locale], locale) };
  act(() => root.render(
    <IntlProvider locale={locale} messages={messages} onError={() => {}}>
      <Stage />
    </IntlProvider>,
  ));
}

function expectAllChanged(container: HTMLElement, marker: string) {
  const rows = container.querySelectorAll('li');
  if (rows.length !== ROWS || !Array.from(rows).every((row) => row.textContent!.includes(marker))) throw new Error(`not every row shows ${marker}`);
}

describe('locale switch on 2,000 rows', () => {
  bench('fresh mount', () => {
    const container = document.createElement('div');
    const root = createRoot(container);
    show(root, 'en');
    expectAllChanged(container, 'Row');
    act(() => root.unmount());
  });

  const container = document.createElement('div');
  const root = createRoot(container);
  show(root, 'en');
  let next = 0;
  bench('switch (en -> zz-pseudo -> ar -> en ...)', () => {
    const locale = ['zz-pseudo', 'ar', 'en'][next++ % 3];
    show(root, locale);
    expectAllChanged(container, locale === 'zz-pseudo' ? '[!!' : locale === 'ar' ? 'الصف' : 'Row');
  });
});
