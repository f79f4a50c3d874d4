/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { pseudoLocaleCatalogue } from './src/shared/locale/pseudoLocalePlugin';

export default defineConfig({
  plugins: [react(), tailwindcss(), pseudoLocaleCatalogue()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    rollupOptions: {
      // A feature's index.ts only re-exports; marked free of side effects, an import through it
      // reaches just the modules it names, so every chunk holds what it did with direct imports.
      treeshake: { moduleSideEffects: (id) => !/\/src\/[^/]+\/index\.ts$/.test(id) },
      output: {
        // The component library gets its own module, which the page hints for preloading.
        manualChunks(id) {
          if (/node_modules\/(react|react-dom|scheduler)\//.test(id)) return 'react';
          return undefined;
        },
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['tests/unit/**/*.test.{ts,tsx}'],
    setupFiles: ['tests/unit/setup.ts'],
    // Hang guards only: a test or hook on a loaded two-core machine never comes near them.
    testTimeout: 300_000,
    hookTimeout: 300_000,
  },
});
