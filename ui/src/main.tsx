// The page's entry module: applies the theme, loads the root providers, the main layout and the
// stage router in parallel, and mounts them. It also exports the interface's small shared helpers.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './frame/theme/styles.css';
import { AppErrorBoundary } from './frame/root/AppErrorBoundary';
import { loadChunk } from './shared/loadChunk';
import { pageStorage } from './shared/storage';
import { applyThemeToDocument, getSystemTheme, readStoredTheme } from './shared/theme';

export { formatMessage, setMessageCatalogue } from './shared/messages';
export { loadChunk } from './shared/loadChunk';
export { applyThemeToDocument, getSystemTheme, readStoredTheme } from './shared/theme';

function Rethrow({ error }: { error: unknown }): never {
  throw error;
}

async function start(): Promise<void> {
  applyThemeToDocument(readStoredTheme(pageStorage()) ?? getSystemTheme());
  const container = document.getElementById('root');
  if (!container) throw new Error('The page has no root element');
  const root = createRoot(container);
  try {
    const [{ default: App }, { default: MainLayout }, { default: RootProviders }] = await Promise.all([
      loadChunk(() => import('./frame/root/App')),
      loadChunk(() => import('./frame/root/MainLayout')),
      loadChunk(() => import('./frame/root/RootProviders')),
    ]);
    root.render(
      <StrictMode>
        <AppErrorBoundary>
          <RootProviders>
            <MainLayout>
              <App />
            </MainLayout>
          </RootProviders>
        </AppErrorBoundary>
      </StrictMode>,
    );
  } catch (error) {
    // A module that failed to load shows the same error page as a failure while drawing.
    root.render(
      <AppErrorBoundary>
        <Rethrow error={error} />
      </AppErrorBoundary>,
    );
  }
}

void start();
