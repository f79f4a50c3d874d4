// Contexts given to the whole component tree by the root providers.
import { createContext, useContext } from 'react';

export interface LocaleContextValue {
  locale: string;
  setLocale(code: string): void;
}

export const LocaleContext = createContext<LocaleContextValue>({ locale: 'en', setLocale: () => {} });
export const BridgeContext = createContext(false);

export const useLocale = () => useContext(LocaleContext);
export const useBridgeAvailable = () => useContext(BridgeContext);
