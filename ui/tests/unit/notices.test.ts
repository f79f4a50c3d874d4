import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useToastStore } from '../../src/shared/notices/toastStore';

describe('notices', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    useToastStore.setState({ toasts: [] });
  });
  afterEach(() => vi.useRealTimers());

  it('removes success after 3 s and error after 5 s, and keeps duration 0 until dismissed', () => {
    const { success, error, show, dismiss } = useToastStore.getState();
    success('saved');
    error('failed');
    const kept = show('kept', 'info', 0);
    vi.advanceTimersByTime(3000);
    expect(useToastStore.getState().toasts.map((toast) => toast.message)).toEqual(['failed', 'kept']);
    vi.advanceTimersByTime(2000);
    expect(useToastStore.getState().toasts.map((toast) => toast.message)).toEqual(['kept']);
    vi.advanceTimersByTime(60_000);
    dismiss(kept);
    expect(useToastStore.getState().toasts).toEqual([]);
  });

  it('gives two notices of the same millisecond different ids that disappear independently', () => {
    const { show, dismiss } = useToastStore.getState();
    const a = show('a', 'info', 1000);
    const b = show('b', 'info', 2000);
    expect(a).not.toBe(b);
    dismiss(a);
    vi.advanceTimersByTime(1000);
    expect(useToastStore.getState().toasts.map((toast) => toast.id)).toEqual([b]);
  });
});
