// Replaces the whole page when drawing below it throws or a lazily loaded module fails. There is
// no way back other than reloading the page.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { formatMessage } from '../../shared/messages';

interface State {
  error: unknown;
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message || String(error);
  return String(error);
}

export class AppErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: undefined };

  static getDerivedStateFromError(error: unknown): State {
    return { error: error ?? new Error('Unknown error') };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('Application error', error, info.componentStack);
  }

  render() {
    if (this.state.error === undefined) return this.props.children;
    // Plain colours on purpose: the themed tokens may be what failed to load.
    return (
      <div role="alert" style={{ height: '100%', padding: '2rem', background: '#ffffff', color: '#dc2626', overflow: 'auto' }}>
        <h1 style={{ fontSize: '1.5rem', fontWeight: 700, marginBottom: '1rem' }}>
          {formatMessage({ id: 'main.error.application', defaultMessage: 'Application Error' })}
        </h1>
        <pre
          style={{
            fontFamily: 'ui-monospace, SFMono-Regular, Menlo, Monaco, Consolas, "Liberation Mono", "Courier New", monospace',
            whiteSpace: 'pre-wrap',
            overflowWrap: 'anywhere',
          }}
        >
          {errorText(this.state.error)}
        </pre>
      </div>
    );
  }
}
