// Minimise, maximise or restore, and close: the window has no system title bar.
import { Minus, Square, X } from 'lucide-react';
import { useIntl } from 'react-intl';
import { runWindowOperation, SHELL_CLOSE, SHELL_MINIMIZE, SHELL_TOGGLE_MAXIMIZE } from './shellWindow';

const BUTTON = 'flex h-8 w-9 items-center justify-center rounded-md text-text-muted hover:bg-surface-hover hover:text-text';

export function WindowControls() {
  const intl = useIntl();
  return (
    <div className="flex items-center" data-no-drag="true">
      <button
        type="button"
        className={BUTTON}
        onClick={() => void runWindowOperation(SHELL_MINIMIZE)}
        title={intl.formatMessage({ id: 'topChrome.window.minimizeTitle', defaultMessage: 'Minimize' })}
        aria-label={intl.formatMessage({ id: 'topChrome.window.minimizeAria', defaultMessage: 'Minimize window' })}
      >
        <Minus size={14} aria-hidden="true" />
      </button>
      <button
        type="button"
        className={BUTTON}
        onClick={() => void runWindowOperation(SHELL_TOGGLE_MAXIMIZE)}
        title={intl.formatMessage({ id: 'topChrome.window.maximizeTitle', defaultMessage: 'Maximize / restore' })}
        aria-label={intl.formatMessage({ id: 'topChrome.window.maximizeAria', defaultMessage: 'Maximize or restore window' })}
      >
        <Square size={12} aria-hidden="true" />
      </button>
      <button
        type="button"
        className={`${BUTTON} hover:!bg-danger hover:!text-white`}
        onClick={() => void runWindowOperation(SHELL_CLOSE)}
        title={intl.formatMessage({ id: 'topChrome.window.closeTitle', defaultMessage: 'Close' })}
        aria-label={intl.formatMessage({ id: 'topChrome.window.closeAria', defaultMessage: 'Close window' })}
      >
        <X size={15} aria-hidden="true" />
      </button>
    </div>
  );
}
