// Build step: serves the pseudo-locale catalogue as a module generated from the English catalogue,
// so it can never drift from English.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';
import { pseudoCatalogue } from './pseudoLocale';

export const PSEUDO_CATALOGUE_MODULE = 'virtual:zz-pseudo-catalogue';
const RESOLVED = `\0${PSEUDO_CATALOGUE_MODULE}`;
const ENGLISH = fileURLToPath(new URL('./messages/en.json', import.meta.url));

export function pseudoLocaleCatalogue(): Plugin {
  return {
    name: 'ostrel-pseudo-locale',
    resolveId(source) {
      return source === PSEUDO_CATALOGUE_MODULE ? RESOLVED : undefined;
    },
    load(id) {
      if (id !== RESOLVED) return undefined;
      this.addWatchFile(ENGLISH);
      const english = JSON.parse(readFileSync(ENGLISH, 'utf8')) as Record<string, string>;
      return `export default ${JSON.stringify(pseudoCatalogue(english))};`;
    },
  };
}
