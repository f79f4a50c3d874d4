// Transient notices shown in the bottom right corner. Each removes itself after its duration;
// a duration of 0 or less keeps it until dismissed.
import { create } from 'zustand';

export type ToastType = 'success' | 'error' | 'info';

export interface Toast {
  id: string;
  message: string;
  type: ToastType | string;
  duration: number;
}

export const SUCCESS_DURATION_MS = 3000;
export const ERROR_DURATION_MS = 5000;

interface ToastState {
  toasts: Toast[];
  show(message: string, type?: ToastType | string, duration?: number): string;
  success(message: string): string;
  error(message: string): string;
  dismiss(id: string): void;
}

function newToastId(taken: readonly Toast[]): string {
  // Random base-36 digits; drawn again in the unlikely case of a clash with a shown notice.
  for (;;) {
    const id = Math.random().toString(36).slice(2, 11);
    if (id && !taken.some((toast) => toast.id === id)) return id;
  }
}

export const useToastStore = create<ToastState>()((set, get) => ({
  toasts: [],
  show(message, type = 'info', duration = SUCCESS_DURATION_MS) {
    const toast: Toast = { id: newToastId(get().toasts), message, type, duration };
    set((state) => ({ toasts: [...state.toasts, toast] }));
    if (duration > 0) setTimeout(() => get().dismiss(toast.id), duration);
    return toast.id;
  },
  success(message) {
    return get().show(message, 'success', SUCCESS_DURATION_MS);
  },
  error(message) {
    return get().show(message, 'error', ERROR_DURATION_MS);
  },
  dismiss(id) {
    set((state) => ({ toasts: state.toasts.filter((toast) => toast.id !== id) }));
  },
}));
