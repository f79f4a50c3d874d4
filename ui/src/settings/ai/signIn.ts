// The ChatGPT browser sign-in of the page. The poll outlives the AI section (its final notice
// still appears after the user left), so it lives here, once per page: a second start while one
// runs is refused, and a remounted section shows the running one.
import { create } from 'zustand';
import { useAiService } from '../../ai';
import { aiErrorMessage } from '../../ai';
import { useToastStore } from '../../shared/notices/toastStore';
import { openAddress } from '../openAddress';
import type { AuthStatus } from '../../ai';

export const POLL_ATTEMPTS = 120;
export const POLL_INTERVAL_MS = 1000;
export const TIMED_OUT_MESSAGE = 'Timed out waiting for the ChatGPT browser sign-in to finish.';

export function toAuthStatus(reply: Record<string, unknown> | null | undefined): AuthStatus {
  const text = (key: string) => (typeof reply?.[key] === 'string' ? (reply[key] as string) : '');
  return {
    provider: text('provider') || 'openai',
    auth_mode: text('auth_mode'),
    pending: reply?.pending === true || reply?.auth_state === 'pending',
    authenticated: reply?.authenticated === true,
    has_api_key: reply?.has_api_key === true,
    message: text('message'),
    account_label: text('account_label'),
    auth_state: (reply?.auth_state as AuthStatus['auth_state']) ?? 'unconfigured',
    token_persistence: (reply?.token_persistence as AuthStatus['token_persistence']) ?? 'none',
  };
}

const timedOut = (): AuthStatus => ({
  provider: 'openai',
  auth_mode: 'chatgpt_codex',
  pending: false,
  authenticated: false,
  has_api_key: false,
  message: TIMED_OUT_MESSAGE,
  account_label: '',
  auth_state: 'error',
  token_persistence: 'none',
});

export interface SignInDeps {
  wait(ms: number): Promise<void>;
  open(address: string): Promise<void>;
}

const defaultDeps: SignInDeps = {
  wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  open: openAddress,
};

interface SignInState {
  /** True while a sign-in or sign-out runs. */
  busy: boolean;
  /** The latest OpenAI sign-in status the page knows (none until read). */
  status: AuthStatus | null;
  setStatus(status: AuthStatus | null): void;
  start(deps?: SignInDeps): Promise<void>;
  signOut(): Promise<void>;
}

export const useChatGptSignIn = create<SignInState>()((set, get) => ({
  busy: false,
  status: null,
  setStatus: (status) => set({ status }),

  async start(deps = defaultDeps) {
    if (get().busy) return;
    set({ busy: true });
    const ai = useAiService.getState();
    const toasts = useToastStore.getState();
    try {
      if (!(await ai.saveConfig('openai'))) {
        toasts.error(useAiService.getState().lastError || 'Failed to save the OpenAI auth mode before starting sign-in.');
        return;
      }
      const reply = (await ai.startProviderBrowserAuth('openai', 'chatgpt_codex')) as { auth_url?: unknown; message?: unknown } | null;
      set({
        status: {
          provider: 'openai',
          auth_mode: 'chatgpt_codex',
          pending: true,
          authenticated: false,
          has_api_key: false,
          message: typeof reply?.message === 'string' ? reply.message : '',
          account_label: '',
          auth_state: 'pending',
          token_persistence: 'none',
        },
      });
      const address = typeof reply?.auth_url === 'string' ? reply.auth_url.trim() : '';
      if (address) {
        try {
          await deps.open(address);
        } catch (failure) {
          // Nothing opened: the user is told, and the status stays pending until the poll ends.
          toasts.error(aiErrorMessage(failure));
        }
      }
      let final: AuthStatus | null = null;
      for (let attempt = 0; attempt < POLL_ATTEMPTS; attempt += 1) {
        const status = toAuthStatus((await useAiService.getState().getProviderAuthStatus('openai')) as unknown as Record<string, unknown>);
        set({ status });
        if (!status.pending) {
          final = status;
          break;
        }
        if (attempt < POLL_ATTEMPTS - 1) await deps.wait(POLL_INTERVAL_MS);
      }
      if (!final) {
        final = timedOut();
        set({ status: final });
      }
      if (final.auth_state === 'ready' || final.auth_state === 'ready_session_only' || final.auth_state === 'degraded') {
        await useAiService.getState().loadConfig();
        if (final.auth_state === 'ready')
          toasts.success(final.account_label ? `Signed in with ChatGPT as ${final.account_label}.` : 'Signed in with ChatGPT successfully.');
        else toasts.success(final.message);
      } else {
        toasts.error(final.message);
      }
    } catch (failure) {
      toasts.error(aiErrorMessage(failure));
    } finally {
      set({ busy: false });
    }
  },

  async signOut() {
    if (get().busy) return;
    set({ busy: true });
    const toasts = useToastStore.getState();
    try {
      const ai = useAiService.getState();
      const reply = (await ai.logoutProviderAuth('openai')) as { success?: unknown; message?: unknown } | null;
      await ai.loadConfig();
      set({ status: toAuthStatus((await useAiService.getState().getProviderAuthStatus('openai')) as unknown as Record<string, unknown>) });
      const message = typeof reply?.message === 'string' ? reply.message : '';
      if (reply?.success === true) toasts.success(message);
      else toasts.error(message);
    } catch (failure) {
      toasts.error(aiErrorMessage(failure));
    } finally {
      set({ busy: false });
    }
  },
}));
