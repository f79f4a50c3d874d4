// Renders a settings view as the page does: English messages, the bridge flag and the locale.
import { configure, render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { IntlProvider } from 'react-intl';
import { defaultLayoutFields, useLayoutStore } from '../../src/shared/layout/layoutStore';
import { ENGLISH_CATALOGUE } from '../../src/shared/locale/catalogues';
import { BridgeContext, LocaleContext } from '../../src/shared/contexts';

// Sections load lazily and answers arrive asynchronously; a busy machine needs more than a second.
configure({ asyncUtilTimeout: 10000 });

export function renderSettings(
  view: ReactNode,
  { bridge = true, locale = 'en', setLocale = () => {} }: { bridge?: boolean; locale?: string; setLocale?(code: string): void } = {},
) {
  return render(
    <IntlProvider locale="en" messages={ENGLISH_CATALOGUE} defaultLocale="en">
      <BridgeContext.Provider value={bridge}>
        <LocaleContext.Provider value={{ locale, setLocale }}>{view}</LocaleContext.Provider>
      </BridgeContext.Provider>
    </IntlProvider>,
  );
}

export function resetLayout(): void {
  useLayoutStore.setState({ ...defaultLayoutFields(window.localStorage) });
}

/** A promise with its settle functions, to hold a bridge answer back. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}
