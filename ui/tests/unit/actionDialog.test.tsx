import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { IntlProvider } from 'react-intl';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ActionDialog, type ActionDialogProps } from '../../src/shared/dialogs/ActionDialog';
import { markActionHandled } from '../../src/shared/recovery/handled';

function renderDialog(props: Partial<ActionDialogProps>) {
  const onClose = vi.fn();
  const onConfirm = vi.fn(props.onConfirm ?? (async () => undefined));
  const utils = render(
    <IntlProvider locale="en" messages={{}}>
      <ActionDialog isOpen title="Delete branch" confirmLabel="Delete" onClose={onClose} {...props} onConfirm={onConfirm} />
    </IntlProvider>,
  );
  return { ...utils, onClose, onConfirm };
}

const flush = () => act(async () => {});

describe('action dialog input', () => {
  it('refuses a required value of blanks with the empty message and does not confirm', async () => {
    const { onConfirm } = renderDialog({ input: { initialValue: '   ', emptyMessage: 'Name the branch.' } });
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('Name the branch.');
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it('uses the default empty message', async () => {
    renderDialog({ input: { label: 'Name' } });
    fireEvent.submit(screen.getByRole('textbox').closest('form')!);
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('A value is required.');
  });

  it('confirms an optional empty value with an empty string, and a value trimmed, then closes', async () => {
    const optional = renderDialog({ input: { required: false } });
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await flush();
    expect(optional.onConfirm).toHaveBeenCalledWith('');
    expect(optional.onClose).toHaveBeenCalledOnce();
    optional.unmount();

    const trimmed = renderDialog({ input: { initialValue: '  topic  ' } });
    fireEvent.submit(screen.getByRole('textbox').closest('form')!);
    await flush();
    expect(trimmed.onConfirm).toHaveBeenCalledWith('topic');
  });
});

describe('action dialog while running', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('cannot be closed for 8 s; then "Close dialog" calls onCloseWhilePending', async () => {
    const onCloseWhilePending = vi.fn();
    const { onClose } = renderDialog({ onConfirm: () => new Promise(() => {}), onCloseWhilePending, loadingMessage: 'Deleting...' });
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await flush();
    expect(screen.getByRole('button', { name: 'Running...' }).hasAttribute('disabled')).toBe(true);
    expect(screen.getByText('Deleting...')).toBeTruthy();

    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(document.querySelector('[data-modal-backdrop]')!);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await act(async () => vi.advanceTimersByTime(7999));
    expect(screen.queryByText('Still working')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();

    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByText('Still working')).toBeTruthy();
    fireEvent.click(screen.getByText('Close dialog', { selector: 'button' }));
    expect(onCloseWhilePending).toHaveBeenCalledOnce();
    expect(onClose).not.toHaveBeenCalled();
  });

  it('after the watchdog, closes through onClose when no pending handler is given', async () => {
    const { onClose } = renderDialog({ onConfirm: () => new Promise(() => {}), loadingWatchdogMs: 100 });
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await flush();
    await act(async () => vi.advanceTimersByTime(100));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe('action dialog failures', () => {
  it('closes without a word on a failure already handled', async () => {
    const { onClose } = renderDialog({ onConfirm: async () => Promise.reject(markActionHandled('shown elsewhere')) });
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await flush();
    expect(onClose).toHaveBeenCalledOnce();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows another failure as text, and reopening clears it', async () => {
    function Harness() {
      const [open, setOpen] = useState(true);
      return (
        <IntlProvider locale="en" messages={{}}>
          <button type="button" onClick={() => setOpen(true)}>
            reopen
          </button>
          <ActionDialog
            isOpen={open}
            title="Push"
            confirmLabel="Push"
            onClose={() => setOpen(false)}
            onConfirm={async () => Promise.reject('<img src=x onerror=alert(1)>')}
          />
        </IntlProvider>
      );
    }
    render(<Harness />);
    fireEvent.click(screen.getByRole('button', { name: 'Push' }));
    await flush();
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toBe('<img src=x onerror=alert(1)>');
    expect(alert.querySelector('img')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'reopen' }));
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
