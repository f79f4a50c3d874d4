// The current locale and its merged catalogue. A build overtaken by another locale change is
// dropped. A catalogue that cannot load keeps the previous one (the locale and direction already
// follow the choice); at start that means English, keeping the stored choice. The direction turns
// when the build settles, in the same render as the texts, so a page never shows right-to-left
// English or left-to-right Arabic in between.
import { useCallback, useEffect, useRef, useState } from 'react';
import { setMessageCatalogue, type MessageCatalogue } from '../messages';
import { buildCatalogue, ENGLISH_CATALOGUE } from './catalogues';
import { detectInitialLocale, persistLocale } from './locales';

export interface LocaleCatalogue {
  locale: string;
  /** The locale whose texts the catalogue holds; English when the chosen one failed at start. */
  catalogueLocale: string;
  catalogue: MessageCatalogue | undefined;
  /** The locale whose direction the document takes: the chosen one once its build has settled. */
  directionLocale: string;
  setLocale(code: string): void;
}

export function useLocaleCatalogue(build: (code: string) => Promise<MessageCatalogue> = buildCatalogue): LocaleCatalogue {
  const [locale, setCurrentLocale] = useState(() => detectInitialLocale());
  const [loaded, setLoaded] = useState<{ locale: string; catalogue: MessageCatalogue } | undefined>(undefined);
  const [settled, setSettled] = useState<string | undefined>(undefined);
  const latest = useRef(locale);
  latest.current = locale;

  useEffect(() => {
    let overtaken = false;
    build(locale).then(
      (catalogue) => {
        if (overtaken || latest.current !== locale) return;
        setMessageCatalogue(catalogue);
        setLoaded({ locale, catalogue });
        setSettled(locale);
      },
      (error: unknown) => {
        if (overtaken || latest.current !== locale) return;
        console.error(`Could not load the message catalogue of "${locale}"`, error);
        setSettled(locale);
        setLoaded((previous) => {
          if (previous) return previous;
          const fallback = { ...ENGLISH_CATALOGUE };
          setMessageCatalogue(fallback);
          return { locale: 'en', catalogue: fallback };
        });
      },
    );
    return () => {
      overtaken = true;
    };
  }, [locale, build]);

  const setLocale = useCallback((code: string) => setCurrentLocale(persistLocale(code)), []);
  return { locale, catalogueLocale: loaded?.locale ?? locale, catalogue: loaded?.catalogue, directionLocale: settled ?? locale, setLocale };
}
