// The shown repository's Git hooks, the samples that can be installed, the last hook run, the
// pre-commit integration and the hook audit log. Replies for a repository no longer shown are
// dropped.
import { create } from 'zustand';
import type { StoreApi } from 'zustand';
import { sendCommand } from '../bridge/commands';
import { createKeyedLoader, type LoaderFields } from '../shared/refresh/keyedLoader';
import { cleanErrorMessage, errorText, markActionHandled } from '../shared/recovery/handled';
import { useRecoveryDialog } from '../shared/recovery/recoveryStore';
import type { RecoverySpec } from '../shared/recovery/types';

export interface Hook {
  kind: number;
  name: string;
  path: string;
  enabled: boolean;
  description: string;
  sampleAvailable: boolean;
  managedByPreCommit: boolean;
  sha256: string;
  updatedAt: number;
  preview: string;
}

export interface HookSample {
  id: string;
  name: string;
  description: string;
  fileName: string;
  content: string;
}

export interface HookRunResult {
  success: boolean;
  exitCode: number;
  stdout: string;
  stderr: string;
  durationMs: number;
  timedOut: boolean;
  message: string;
}

export interface AuditEntry {
  timestamp: number;
  event: string;
  details?: unknown;
  raw: string;
}

export interface HookDiff {
  path: string;
  samplePath: string;
  hookExists: boolean;
  sampleExists: boolean;
  diff: string;
  hookPreview: string;
  samplePreview: string;
}

export interface HookExecution {
  kind: number;
  running: boolean;
  result?: HookRunResult;
}

export type PreCommitAction = 'install' | 'update';

export interface HooksState {
  repoId: string | null;
  items: Hook[];
  loading: boolean;
  error: string | null;
  hasPreCommitConfig: boolean;
  preCommitPath: string;
  samples: HookSample[];
  execution: HookExecution | undefined;
  actionKind: number | null;
  preCommitAction: PreCommitAction | null;
  preCommitMessage: string | null;
  installingSampleId: string | null;
  sampleMessage: string | null;
  audit: AuditEntry[];
  auditError: string | null;
  auditLoading: boolean;
  diff: HookDiff | undefined;
  diffError: string | null;
  diffLoading: boolean;
  load(repoId: string | null | undefined): Promise<void>;
  toggle(repoId: string | null | undefined, kind: number, enabled: boolean, options?: { forceRefresh?: boolean }): Promise<void>;
  restoreSample(repoId: string | null | undefined, kind: number): Promise<void>;
  run(repoId: string | null | undefined, kind: number): Promise<void>;
  managePreCommit(repoId: string | null | undefined, action: PreCommitAction): Promise<void>;
  installSample(repoId: string | null | undefined, sampleId: string): Promise<void>;
  loadAudit(repoId: string | null | undefined): Promise<void>;
  showDiff(repoId: string | null | undefined, hookName: string): Promise<void>;
  clearDiff(): void;
  exportAudit(repoId: string | null | undefined): Promise<string | undefined>;
  clearAudit(repoId: string | null | undefined): Promise<void>;
  clear(): void;
}

export const REPO_REQUIRED = 'hooks.error.repoRequired';

const text = (value: unknown) => (typeof value === 'string' ? value : '');
const number = (value: unknown, fallback: number) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

export function hookFromReply(raw: unknown): Hook | undefined {
  if (typeof raw !== 'object' || raw === null) return undefined;
  const record = raw as Record<string, unknown>;
  return {
    kind: number(record.kind, 0),
    name: text(record.name),
    path: text(record.path),
    enabled: record.enabled === true,
    description: text(record.description),
    sampleAvailable: record.sample_available === true,
    managedByPreCommit: record.managed_by_pre_commit === true,
    sha256: text(record.sha256),
    updatedAt: number(record.updated_at_unix, 0),
    preview: text(record.preview),
  };
}

export function runResultFromReply(raw: unknown): HookRunResult {
  const record = (typeof raw === 'object' && raw !== null ? raw : {}) as Record<string, unknown>;
  return {
    success: record.success === true,
    exitCode: number(record.exit_code, -1),
    stdout: text(record.stdout),
    stderr: text(record.stderr),
    durationMs: number(record.duration_ms, 0),
    timedOut: record.timed_out === true,
    message: text(record.message),
  };
}

export function auditFromReply(raw: unknown): AuditEntry[] {
  if (!Array.isArray(raw)) return [];
  return raw
    .filter((entry): entry is Record<string, unknown> => typeof entry === 'object' && entry !== null)
    .map((entry) => {
      const rawText = text(entry.details_json);
      let details: unknown;
      try {
        details = rawText ? JSON.parse(rawText) : undefined;
      } catch {
        details = undefined;
      }
      return { timestamp: number(entry.timestamp_unix, 0), event: text(entry.event), ...(details !== undefined ? { details } : {}), raw: rawText };
    });
}

type HookAction = 'toggle' | 'run' | 'manage' | 'sample';

export function hooksRecovery(action: HookAction, error: unknown, target: string): RecoverySpec {
  const run = action === 'run';
  return {
    action: { toggle: 'hooks-toggle', run: 'hooks-run', manage: 'hooks-manage', sample: 'hooks-install-sample' }[action] as RecoverySpec['action'],
    scenario: 'generic',
    title: {
      toggle: 'Hook state could not be changed',
      run: 'Hook execution could not start',
      manage: 'Pre-commit management needs attention',
      sample: 'Hook sample could not be installed',
    }[action],
    description: {
      toggle: 'Ostrel could not enable or disable the selected hook safely.',
      run: 'Ostrel could not start the selected hook through the local execution bridge.',
      manage: 'Ostrel could not install or update the repository pre-commit integration.',
      sample: 'Ostrel could not install the selected hook sample into this repository.',
    }[action],
    dismissLabel: 'Review hooks',
    riskLevel: run ? 'low' : 'medium',
    details: [
      { label: 'Action', value: { toggle: 'toggle hook', run: 'run hook', manage: 'manage pre-commit', sample: 'install hook sample' }[action] },
      { label: 'Target', value: target },
    ],
    infoBoxes: [
      {
        title: 'What to verify',
        tone: 'warning',
        items: [
          'Check that the repository is open and the selected hook/sample still exists on disk.',
          'If the hook depends on external tools, confirm those commands are available in this environment.',
          'Retry only after reviewing whether this action should mutate the hook files or just inspect them.',
        ],
      },
      {
        title: 'After this attempt',
        tone: run ? 'info' : 'warning',
        items: run
          ? [
              'The hook did not start through this recovery path, so no new local hook output was produced here.',
              'Repository history stays unchanged until a hook-backed Git operation actually completes.',
              'Ostrel avoids guessing whether to rewrite hook files, install samples or keep running background commands.',
            ]
          : [
              'The existing hook files stay as they were before this failed attempt.',
              'No sample was installed or enabled partially through this path.',
              'Ostrel stops before changing repository automation files ambiguously.',
            ],
      },
    ],
    note: 'Ostrel keeps hook automation explicit and does not rewrite repository hook files automatically after a failed operation.',
    errorMessage: cleanErrorMessage(error),
  };
}

const idleFields = () => ({
  execution: undefined,
  actionKind: null,
  preCommitAction: null,
  preCommitMessage: null,
  installingSampleId: null,
  sampleMessage: null,
  audit: [] as AuditEntry[],
  auditError: null,
  auditLoading: false,
  diff: undefined,
  diffError: null,
  diffLoading: false,
});

const EMPTY_LISTS = () => ({ items: [] as Hook[], hasPreCommitConfig: false, preCommitPath: '', samples: [] as HookSample[] });

type AuditAndDiff = Pick<HooksState, 'loadAudit' | 'showDiff' | 'clearDiff' | 'exportAudit' | 'clearAudit'>;

/** The hooks' audit log and the comparison of a hook with its sample. */
function auditAndDiffActions(set: StoreApi<HooksState>['setState'], get: () => HooksState): AuditAndDiff {
  const shows = (repoId: string) => get().repoId === repoId;
  return {
    async loadAudit(repoId) {
      if (!repoId) return;
      set({ auditLoading: true, auditError: null });
      try {
        const audit = auditFromReply(await sendCommand('rpc_hooks_list_audit', { repoId, limit: 50 }));
        if (shows(repoId)) set({ audit, auditLoading: false });
      } catch (error) {
        if (shows(repoId)) set({ auditLoading: false, auditError: errorText(error) });
      }
    },

    async showDiff(repoId, name) {
      if (!repoId) {
        set({ diffError: REPO_REQUIRED });
        return;
      }
      set({ diffLoading: true, diffError: null });
      try {
        const raw = ((await sendCommand('rpc_hooks_diff', { repoId, hookName: name })) ?? {}) as Record<string, unknown>;
        if (!shows(repoId)) return;
        set({
          diffLoading: false,
          diff: {
            path: text(raw.path),
            samplePath: text(raw.sample_path),
            hookExists: raw.hook_exists === true,
            sampleExists: raw.sample_exists === true,
            diff: text(raw.diff),
            hookPreview: text(raw.hook_preview),
            samplePreview: text(raw.sample_preview),
          },
        });
      } catch (error) {
        if (shows(repoId)) set({ diffLoading: false, diffError: errorText(error) });
      }
    },

    clearDiff() {
      set({ diff: undefined, diffError: null, diffLoading: false });
    },

    async exportAudit(repoId) {
      if (!repoId) return undefined;
      return sendCommand('rpc_hooks_export_audit', { repoId }) as Promise<string>;
    },

    async clearAudit(repoId) {
      if (!repoId) return;
      await sendCommand('rpc_hooks_clear_audit', { repoId });
      if (shows(repoId)) await get().loadAudit(repoId);
    },
  };
}

export const useHooks = create<HooksState>()((set, get) => {
  const shows = (repoId: string) => get().repoId === repoId;
  const hookName = (kind: number) => get().items.find((hook) => hook.kind === kind)?.name || `hook ${kind}`;
  const fail = (action: HookAction, error: unknown, target: string, busy: Partial<HooksState>) => {
    set({ ...busy, error: null });
    useRecoveryDialog.getState().open(hooksRecovery(action, error, target));
    return markActionHandled(error);
  };
  const needRepo = (repoId: string | null | undefined): repoId is string => {
    if (repoId) return true;
    set({ error: REPO_REQUIRED });
    return false;
  };

  return {
    repoId: null,
    ...EMPTY_LISTS(),
    loading: false,
    error: null,
    ...idleFields(),

    load(repoId) {
      if (!repoId) {
        get().clear();
        return Promise.resolve();
      }
      if (!shows(repoId)) set({ audit: [], auditError: null, diff: undefined, diffError: null });
      set({ execution: undefined, preCommitMessage: null, sampleMessage: null, actionKind: null, preCommitAction: null, installingSampleId: null });
      return loadHooks(repoId);
    },

    async toggle(repoId, kind, enabled, options = {}) {
      if (!needRepo(repoId)) return;
      set({ actionKind: kind, error: null });
      try {
        const reply = await sendCommand('rpc_hooks_set_enabled', { repoId, kind, enabled, forceRefresh: options.forceRefresh === true });
        const hook = hookFromReply(reply);
        if (!shows(repoId)) return;
        set((state) => ({
          items: hook ? state.items.map((item) => (item.kind === kind ? hook : item)) : state.items,
          actionKind: null,
          execution: state.execution && state.execution.kind === kind && !state.execution.running ? undefined : state.execution,
        }));
      } catch (error) {
        throw fail('toggle', error, `${hookName(kind)} ${enabled ? 'enable' : 'disable'}`, { actionKind: null });
      }
    },

    restoreSample(repoId, kind) {
      return get().toggle(repoId, kind, true, { forceRefresh: true });
    },

    async run(repoId, kind) {
      if (!needRepo(repoId)) return;
      set({ execution: { kind, running: true }, error: null });
      try {
        const result = runResultFromReply(await sendCommand('rpc_hooks_run', { repoId, kind }));
        if (shows(repoId)) set({ execution: { kind, running: false, result } });
      } catch (error) {
        throw fail('run', error, hookName(kind), { execution: undefined });
      }
    },

    async managePreCommit(repoId, action) {
      if (!needRepo(repoId)) return;
      set({ preCommitAction: action, preCommitMessage: null, error: null });
      try {
        await sendCommand('rpc_hooks_manage_pre_commit', { repoId, action: action === 'install' ? 1 : 2 });
      } catch (error) {
        throw fail('manage', error, `pre-commit ${action}`, { preCommitAction: null });
      }
      await loadHooks(repoId);
      if (shows(repoId))
        set({ preCommitAction: null, preCommitMessage: action === 'install' ? 'hooks.preCommit.installSuccess' : 'hooks.preCommit.updateSuccess' });
    },

    async installSample(repoId, sampleId) {
      if (!needRepo(repoId)) return;
      set({ installingSampleId: sampleId, sampleMessage: null, error: null });
      const sample = get().samples.find((entry) => entry.id === sampleId);
      try {
        const hook = hookFromReply(await sendCommand('rpc_hooks_install_sample', { repoId, sampleId }));
        if (!shows(repoId)) return;
        set((state) => {
          if (!hook) return { installingSampleId: null, sampleMessage: 'hooks.samples.installSuccess' };
          const at = state.items.findIndex((item) => item.path === hook.path);
          const items = at >= 0 ? state.items.map((item, index) => (index === at ? hook : item)) : [...state.items, hook];
          return { items, installingSampleId: null, sampleMessage: 'hooks.samples.installSuccess' };
        });
      } catch (error) {
        throw fail('sample', error, sample?.name || sampleId, { installingSampleId: null });
      }
    },

    ...auditAndDiffActions(set, get),

    clear() {
      set({ repoId: null, ...EMPTY_LISTS(), loading: false, error: null, ...idleFields() });
    },
  };
});

const loadHooks: (repoId: string | null | undefined) => Promise<void> = createKeyedLoader({
  store: useHooks as unknown as StoreApi<LoaderFields & ReturnType<typeof EMPTY_LISTS>>,
  empty: EMPTY_LISTS,
  keyOf: (repoId: string) => repoId,
  request: (repoId: string) => sendCommand('rpc_hooks_list', { repoId }),
  map: (reply) => {
    const record = (typeof reply === 'object' && reply !== null ? reply : {}) as Record<string, unknown>;
    const samples = Array.isArray(record.samples)
      ? record.samples
          .filter((entry): entry is Record<string, unknown> => typeof entry === 'object' && entry !== null)
          .map((entry) => ({
            id: text(entry.id),
            name: text(entry.name),
            description: text(entry.description),
            fileName: text(entry.file_name),
            content: text(entry.content),
          }))
      : [];
    return {
      items: Array.isArray(record.hooks) ? record.hooks.map(hookFromReply).filter((hook): hook is Hook => !!hook) : [],
      hasPreCommitConfig: record.has_pre_commit_config === true,
      preCommitPath: text(record.pre_commit_path),
      samples,
    };
  },
});
