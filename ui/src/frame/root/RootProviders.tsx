// Chooses the locale and builds its catalogue, restores the layout store, watches for the desktop
// bridge and mounts the notice viewport. Until the catalogue and the layout are ready it shows only
// a loading line.
import { useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from 'react';
import { IntlProvider, useIntl } from 'react-intl';
import { hydrateLayoutStore, useLayoutStore } from '../../shared/layout/layoutStore';
import { applyLocaleToDocument } from '../../shared/locale/locales';
import { reportMessageError } from '../../shared/locale/catalogues';
import { useLocaleCatalogue } from '../../shared/locale/useLocaleCatalogue';
import { NoticeViewport } from '../../shared/notices/NoticeViewport';
import { applyThemeToDocument } from '../../shared/theme';
import { BridgeContext, LocaleContext } from '../../shared/contexts';
import { useBridgeProbe } from './useBridgeProbe';

function LoadingResources() {
  const intl = useIntl();
  return (
    <div className="flex h-full w-full items-center justify-center bg-bg text-sm text-text-muted">
      {intl.formatMessage({ id: 'app.loadingResources', defaultMessage: 'Loading Ostrel resources...' })}
    </div>
  );
}

function useLayoutHydration(): boolean {
  const [hydrated, setHydrated] = useState(() => useLayoutStore.persist.hasHydrated());
  useEffect(() => {
    if (hydrated) return;
    let active = true;
    void hydrateLayoutStore().finally(() => {
      if (active) setHydrated(true);
    });
    return () => {
      active = false;
    };
  }, [hydrated]);
  return hydrated;
}

export default function RootProviders({ children }: { children: ReactNode }) {
  const { locale, catalogueLocale, catalogue, directionLocale, setLocale } = useLocaleCatalogue();
  const themeMode = useLayoutStore((state) => state.themeMode);
  const hydrated = useLayoutHydration();
  const bridgeAvailable = useBridgeProbe();
  const localeValue = useMemo(() => ({ locale, setLocale }), [locale, setLocale]);

  // Before paint, so the language, the direction and the texts of a new locale show together.
  useLayoutEffect(() => {
    applyThemeToDocument(themeMode);
    applyLocaleToDocument(document.documentElement, catalogueLocale, directionLocale);
  }, [catalogueLocale, directionLocale, themeMode]);

  if (!catalogue || !hydrated) {
    return (
      <IntlProvider locale={locale} messages={{}} defaultLocale="en">
        <LoadingResources />
      </IntlProvider>
    );
  }
  return (
    <IntlProvider locale={catalogueLocale} messages={catalogue} defaultLocale="en" onError={reportMessageError}>
      <BridgeContext.Provider value={bridgeAvailable}>
        <LocaleContext.Provider value={localeValue}>
          {children}
          <NoticeViewport />
        </LocaleContext.Provider>
      </BridgeContext.Provider>
    </IntlProvider>
  );
}
