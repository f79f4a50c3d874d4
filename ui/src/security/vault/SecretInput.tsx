// A masked secret field that keeps its value only in the input's live value, never in an
// attribute of the page: a controlled input would mirror every keystroke into the DOM's value
// attribute. Callers read, fill and wipe it through the handle.
import { forwardRef, useEffect, useImperativeHandle, useRef, type InputHTMLAttributes } from 'react';

export interface SecretInputHandle {
  read(): string;
  fill(value: string): void;
  wipe(): void;
}

type Props = Omit<InputHTMLAttributes<HTMLInputElement>, 'type' | 'value' | 'defaultValue' | 'onChange'> & {
  /** Told whether the trimmed value is empty whenever that may have changed. */
  onEmptyChange?(empty: boolean): void;
};

export const SecretInput = forwardRef<SecretInputHandle, Props>(function SecretInput({ onEmptyChange, ...props }, ref) {
  const input = useRef<HTMLInputElement>(null);
  const report = () => onEmptyChange?.((input.current?.value ?? '').trim() === '');
  useImperativeHandle(ref, () => ({
    read: () => input.current?.value ?? '',
    fill(value) {
      if (input.current) input.current.value = value;
      report();
    },
    wipe() {
      if (input.current) input.current.value = '';
      report();
    },
  }));
  // Wipe on unmount so no detached node keeps the secret alive longer than the form.
  useEffect(() => {
    const node = input.current;
    return () => {
      if (node) node.value = '';
    };
  }, []);
  return <input {...props} ref={input} type="password" dir="ltr" autoComplete="new-password" spellCheck={false} onInput={report} />;
});
