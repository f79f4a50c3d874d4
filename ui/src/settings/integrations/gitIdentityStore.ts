// The global and repository commit identity, read and written through Git's configuration by the
// application. One store per shown section; nothing of it is persisted.
import { createStore } from 'zustand/vanilla';
import { sendCommand } from '../../bridge/commands';
import { errorText } from '../../shared/recovery/handled';
import { guardBridgeFailure } from '../../shared/recovery/recoveryStore';
import type { IdentityForm, IdentityRecord } from './identityModel';

export interface IdentitySaveRequest extends Partial<IdentityForm> {
  scope: 'global' | 'repository';
  repoId?: string | null;
  userName: string;
  userEmail: string;
  resetToInherited?: boolean;
}

export interface GitIdentityState {
  globalConfig: IdentityRecord | null;
  repoConfig: IdentityRecord | null;
  loading: boolean;
  saving: boolean;
  error: string | null;
  loadGlobal(): Promise<IdentityRecord>;
  loadRepo(repoId: string | null | undefined): Promise<IdentityRecord | null>;
  save(request: IdentitySaveRequest): Promise<IdentityRecord>;
}

export function createGitIdentityStore() {
  return createStore<GitIdentityState>()((set) => {
    // Only the newest repository read may fill the repository card.
    let repoRun = 0;
    const failed = (error: unknown, label: string, busy: 'loading' | 'saving'): never => {
      set({ [busy]: false, error: errorText(error) } as Partial<GitIdentityState>);
      throw guardBridgeFailure(error, label) ?? error;
    };
    return {
      globalConfig: null,
      repoConfig: null,
      loading: false,
      saving: false,
      error: null,

      async loadGlobal() {
        set({ loading: true, error: null });
        try {
          const record = (await (sendCommand('rpc_repo_get_config') as Promise<IdentityRecord>)) ?? {};
          set({ globalConfig: record, loading: false });
          return record;
        } catch (error) {
          return failed(error, 'Load Git identity', 'loading');
        }
      },

      async loadRepo(repoId) {
        const run = ++repoRun;
        if (!repoId) {
          set({ repoConfig: null, error: null });
          return null;
        }
        set({ loading: true, error: null, repoConfig: null });
        try {
          const record = (await (sendCommand('rpc_repo_get_config', { repoId }) as Promise<IdentityRecord>)) ?? {};
          if (run === repoRun) set({ repoConfig: record, loading: false });
          return record;
        } catch (error) {
          if (run !== repoRun) throw error;
          return failed(error, 'Load repository Git identity', 'loading');
        }
      },

      async save(request) {
        set({ saving: true, error: null });
        try {
          const record =
            (await (sendCommand('rpc_repo_set_config', {
              scope: request.scope,
              repoId: request.repoId ?? null,
              userName: request.userName,
              userEmail: request.userEmail,
              commitSigningEnabled: request.commitSigningEnabled === true,
              tagSigningEnabled: request.tagSigningEnabled === true,
              signingFormat: request.signingFormat ?? '',
              signingKey: request.signingKey ?? '',
              resetToInherited: request.resetToInherited === true,
            }) as Promise<IdentityRecord>)) ?? {};
          set(request.scope === 'global' ? { globalConfig: record, saving: false } : { repoConfig: record, saving: false });
          return record;
        } catch (error) {
          return failed(error, 'Save Git identity', 'saving');
        }
      },
    };
  });
}
