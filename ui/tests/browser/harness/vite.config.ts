import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { fileURLToPath } from 'node:url';
import { pseudoLocaleCatalogue } from '../../../src/shared/locale/pseudoLocalePlugin';

// Builds the dialog test page into build/harness.
export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  plugins: [react(), tailwindcss(), pseudoLocaleCatalogue()],
  logLevel: 'warn',
  build: {
    outDir: fileURLToPath(new URL('../../../build/harness', import.meta.url)),
    emptyOutDir: true,
    target: 'es2022',
  },
});
