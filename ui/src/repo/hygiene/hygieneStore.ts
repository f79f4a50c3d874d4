// The repository hygiene dialog's state: ".gitignore" and ".gitattributes" as edited, the
// application's suggestions, and templates.
import { create } from 'zustand';
import { formatMessage } from '../../shared/messages';
import type { StoreApi } from 'zustand';
import { sendCommand } from '../../bridge/commands';
import { useToastStore } from '../../shared/notices/toastStore';
import { createKeyedLoader, type LoaderFields } from '../../shared/refresh/keyedLoader';
import { errorText } from '../../shared/recovery/handled';
import {
  addLine,
  normalizeTemplate,
  readCustomTemplates,
  templateFingerprint,
  writeCustomTemplates,
  BUILTIN_TEMPLATES,
  type HygieneTemplate,
} from './templates';

export type HygieneFileName = 'gitignore' | 'gitattributes';

export interface HygieneFile {
  exists: boolean;
  path: string;
  content: string;
  suggestedLines: string[];
}

export interface HygieneState {
  isOpen: boolean;
  repoId: string | null;
  loading: boolean;
  saving: boolean;
  error: string | null;
  gitignore: HygieneFile;
  gitattributes: HygieneFile;
  lfsAvailable: boolean;
  lfsInitialized: boolean;
  remoteLikelySupportsLfs: boolean;
  detectedStacks: string[];
  customTemplates: HygieneTemplate[];
  open(repoId: string | null | undefined): Promise<void>;
  close(): void;
  setContent(file: HygieneFileName, content: string): void;
  applySuggestedLine(file: HygieneFileName, line: string): void;
  applyAllSuggestedLines(file: HygieneFileName): void;
  applyTemplate(template: HygieneTemplate): void;
  saveCurrentAsTemplate(name: string, description?: string): void;
  removeCustomTemplate(id: string): void;
  importTemplatesFromJson(text: string): number;
  save(): Promise<void>;
}

const emptyFile = (): HygieneFile => ({ exists: false, path: '', content: '', suggestedLines: [] });

function readFile(raw: unknown): HygieneFile {
  const record = (raw ?? {}) as Record<string, unknown>;
  return {
    exists: record.exists === true,
    path: typeof record.path === 'string' ? record.path : '',
    content: typeof record.content === 'string' ? record.content : '',
    suggestedLines: Array.isArray(record.suggested_lines) ? record.suggested_lines.filter((line): line is string => typeof line === 'string') : [],
  };
}

function fromReply(raw: unknown) {
  const reply = (raw ?? {}) as Record<string, unknown>;
  return {
    gitignore: readFile(reply.gitignore),
    gitattributes: readFile(reply.gitattributes),
    lfsAvailable: reply.lfs_available === true,
    lfsInitialized: reply.lfs_initialized === true,
    remoteLikelySupportsLfs: reply.remote_likely_supports_lfs === true,
    detectedStacks: Array.isArray(reply.detected_stacks) ? reply.detected_stacks.filter((stack): stack is string => typeof stack === 'string') : [],
    customTemplates: readCustomTemplates(),
  };
}

const splitLines = (content: string) => content.replace(/\r\n/g, '\n').split('\n');

export const useRepoHygiene = create<HygieneState>()((set, get) => {
  const edit = (file: HygieneFileName, change: (content: string) => string) =>
    set((state) => ({ [file]: { ...state[file], content: change(state[file].content) }, error: null }) as Partial<HygieneState>);

  return {
    isOpen: false,
    repoId: null,
    loading: false,
    saving: false,
    error: null,
    gitignore: emptyFile(),
    gitattributes: emptyFile(),
    lfsAvailable: false,
    lfsInitialized: false,
    remoteLikelySupportsLfs: false,
    detectedStacks: [],
    customTemplates: readCustomTemplates(),

    open(repoId): Promise<void> {
      set({ isOpen: true });
      return loadHygiene(repoId);
    },

    close() {
      set({ isOpen: false, loading: false, saving: false, error: null, detectedStacks: [], customTemplates: readCustomTemplates() });
    },

    setContent(file, content) {
      edit(file, () => content);
    },

    applySuggestedLine(file, line) {
      edit(file, (content) => addLine(content, line));
    },

    applyAllSuggestedLines(file) {
      const lines = get()[file].suggestedLines;
      edit(file, (content) => lines.reduce(addLine, content));
    },

    applyTemplate(template) {
      edit('gitignore', (content) => template.gitignoreLines.reduce(addLine, content));
      edit('gitattributes', (content) => template.gitattributesLines.reduce(addLine, content));
    },

    saveCurrentAsTemplate(name, description = '') {
      const label = name.trim();
      if (!label) {
        set({ error: 'Template name is required.' });
        return;
      }
      const { gitignore, gitattributes } = get();
      const attributes = splitLines(gitattributes.content);
      const template = normalizeTemplate(
        {
          id: `custom-${Date.now()}`,
          label,
          description,
          kind: attributes.some((line) => line.includes('filter=lfs')) ? 'lfs' : 'general',
          gitignoreLines: splitLines(gitignore.content),
          gitattributesLines: attributes,
        },
        `custom-${Date.now()}`,
      );
      const fingerprint = templateFingerprint(template);
      const templates = [template, ...readCustomTemplates().filter((entry) => templateFingerprint(entry) !== fingerprint)];
      writeCustomTemplates(templates);
      set({ customTemplates: templates, error: null });
      useToastStore.getState().success(formatMessage({ id: 'repoHygiene.toast.templateSaved', defaultMessage: 'Saved template "{label}".' }, { label }));
    },

    removeCustomTemplate(id) {
      const templates = readCustomTemplates().filter((template) => template.id !== id);
      writeCustomTemplates(templates);
      set({ customTemplates: templates });
    },

    importTemplatesFromJson(text) {
      try {
        let parsed: unknown;
        try {
          parsed = JSON.parse(text);
        } catch {
          throw new Error('Template file is not valid.');
        }
        const list = Array.isArray(parsed) ? parsed : (parsed as { templates?: unknown } | null)?.templates;
        if (!Array.isArray(list)) throw new Error('Template file is not valid.');
        const stamp = Date.now();
        const candidates = list
          .map((entry, position) => ({ entry, position }))
          .filter(({ entry }) => typeof entry === 'object' && entry !== null && typeof entry.label === 'string' && entry.label.trim())
          .map(({ entry, position }) => normalizeTemplate(entry as Record<string, unknown>, `custom-import-${stamp}-${position}`));
        if (candidates.length === 0) throw new Error('No valid templates were found in that file.');
        const existing = readCustomTemplates();
        const seen = new Set([...BUILTIN_TEMPLATES, ...existing].map(templateFingerprint));
        const added: HygieneTemplate[] = [];
        for (const template of candidates) {
          const fingerprint = templateFingerprint(template);
          if (seen.has(fingerprint)) continue;
          seen.add(fingerprint);
          added.push(template);
        }
        const templates = [...added, ...existing];
        writeCustomTemplates(templates);
        set({ customTemplates: templates, error: null });
        const notices = useToastStore.getState();
        if (added.length === 0) notices.show(formatMessage({ id: 'repoHygiene.toast.nothingImported', defaultMessage: 'No new templates were imported.' }));
        else
          notices.success(
            added.length === 1
              ? formatMessage({ id: 'repoHygiene.toast.imported.one', defaultMessage: 'Imported 1 repository hygiene template.' })
              : formatMessage(
                  { id: 'repoHygiene.toast.imported.many', defaultMessage: 'Imported {count} repository hygiene templates.' },
                  { count: String(added.length) },
                ),
          );
        return added.length;
      } catch (error) {
        set({ error: errorText(error) });
        return 0;
      }
    },

    async save() {
      const { repoId, gitignore, gitattributes } = get();
      if (!repoId) {
        set({ error: 'No repository selected.' });
        return;
      }
      set({ saving: true, error: null });
      try {
        await sendCommand('rpc_repo_hygiene_save', { repoId, gitignoreContent: gitignore.content, gitattributesContent: gitattributes.content });
        const reply = await sendCommand('rpc_repo_hygiene_get', { repoId });
        useToastStore.getState().success(formatMessage({ id: 'repoHygiene.toast.saved', defaultMessage: 'Repository hygiene files saved.' }));
        if (get().repoId === repoId) set({ ...fromReply(reply), saving: false });
      } catch (error) {
        set({ saving: false, error: errorText(error) });
      }
    },
  };
});

const loadHygiene: (repoId: string | null | undefined) => Promise<void> = createKeyedLoader({
  store: useRepoHygiene as unknown as StoreApi<LoaderFields & object>,
  empty: () => ({ ...fromReply(null) }),
  keyOf: (repoId: string) => repoId,
  request: (repoId: string) => sendCommand('rpc_repo_hygiene_get', { repoId }),
  map: (reply) => fromReply(reply),
});
