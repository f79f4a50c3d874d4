// The repository hygiene dialog: ".gitignore" and ".gitattributes" edited in place with suggested
// lines and templates, the Git LFS state, and for a young repository the next steps (first remote,
// publish the branch). The files are written only by "Save"; the remote manager and the push
// dialog open only after a save that left no error.
import { useState } from 'react';
import { useIntl, type MessageDescriptor } from 'react-intl';
import { ModalShell } from '../../shared/dialogs/ModalShell';
import { BUTTON_ACCENT, BUTTON_NEUTRAL, ErrorBox } from '../../shared/dialogs/DialogSections';
import { useToastStore } from '../../shared/notices/toastStore';
import { PushDialog } from '../../remote';
import { useBranches } from '../../session/refs/referenceStores';
import { useRemoteManager } from '../../shared/surfaces/remoteManagerStore';
import { useRepo } from '../../session/pageSession';
import { useSync } from '../../remote';
import { useRepoHygiene, type HygieneFileName } from './hygieneStore';
import { hygieneContext, type HygieneContext } from './hygieneModel';
import { BUILTIN_TEMPLATES, sortHygieneTemplates, type HygieneTemplate } from './templates';

const M = {
  title: { id: 'repoHygiene.title', defaultMessage: 'Repository hygiene' },
  badge: { id: 'repoHygiene.badge', defaultMessage: 'Repo hygiene' },
  description: {
    id: 'repoHygiene.description',
    defaultMessage:
      'Review and edit .gitignore and .gitattributes in one place, then save the real repo files. Suggested lines stay editable so you can adapt them to the repo instead of accepting a blind template.',
  },
  loading: { id: 'repoHygiene.loading', defaultMessage: 'Loading current repository hygiene files...' },
  whyTitle: { id: 'repoHygiene.why.title', defaultMessage: 'Why this matters' },
  whyText: {
    id: 'repoHygiene.why.text',
    defaultMessage:
      'Keep generated files out of status, make line endings portable and decide early which binary patterns belong in Git LFS instead of normal blobs.',
  },
  ignoreText: { id: 'repoHygiene.gitignore.text', defaultMessage: 'Focus on machine-local, generated and build outputs that should never land in commits.' },
  attributesText: {
    id: 'repoHygiene.gitattributes.text',
    defaultMessage: 'Define text/binary handling, line endings and LFS tracking rules consistently for the whole team.',
  },
  quickStart: { id: 'repoHygiene.quickStart.title', defaultMessage: 'Quick start' },
  missing: { id: 'repoHygiene.quickStart.missing', defaultMessage: '{file} missing' },
  quickText: {
    id: 'repoHygiene.quickStart.text',
    defaultMessage:
      'Start from a portable baseline, then keep refining the file contents. Ostrel only appends missing lines, so this does not wipe your current repo rules.',
  },
  createIgnore: { id: 'repoHygiene.quickStart.createGitignore', defaultMessage: 'Create .gitignore baseline' },
  createAttributes: { id: 'repoHygiene.quickStart.createGitattributes', defaultMessage: 'Create .gitattributes baseline' },
  applyBaseline: { id: 'repoHygiene.quickStart.applyAll', defaultMessage: 'Apply full portable baseline' },
  nextTitle: { id: 'repoHygiene.next.title', defaultMessage: 'Next repository steps' },
  currentStep: { id: 'repoHygiene.next.currentStep', defaultMessage: 'Current step' },
  remoteReady: { id: 'repoHygiene.next.remoteReady', defaultMessage: 'Remote ready' },
  remoteNeeded: { id: 'repoHygiene.next.remoteNeeded', defaultMessage: 'Remote needed' },
  trackingReady: { id: 'repoHygiene.next.trackingReady', defaultMessage: 'Tracking ready' },
  publishReady: { id: 'repoHygiene.next.publishReady', defaultMessage: 'Publish ready' },
  publishPending: { id: 'repoToolbar.status.publishPending', defaultMessage: 'Publish pending' },
  nextText: {
    id: 'repoHygiene.next.text',
    defaultMessage:
      'Finish the baseline once, then keep moving forward without leaving the flow: save the hygiene files, add the first remote, and publish the active branch when tracking is ready.',
  },
  stepBaseline: { id: 'repoHygiene.next.step.baseline', defaultMessage: '1. Hygiene baseline' },
  stepBaselineText: {
    id: 'repoHygiene.next.step.baselineText',
    defaultMessage: 'Save .gitignore and .gitattributes so the first commits already follow them.',
  },
  stepRemotes: { id: 'repoHygiene.next.step.remotes', defaultMessage: '2. Remotes & Accounts' },
  stepRemotesReady: {
    id: 'repoHygiene.next.step.remotesReady',
    defaultMessage: 'A remote is configured; check its account in Remotes & Accounts when needed.',
  },
  stepRemotesNeeded: { id: 'repoHygiene.next.step.remotesNeeded', defaultMessage: 'Add the first remote so the branch has somewhere to publish.' },
  stepPublish: { id: 'repoHygiene.next.step.publish', defaultMessage: '3. Publish branch' },
  tracks: { id: 'repoHygiene.next.step.tracks', defaultMessage: 'The current branch already tracks {upstream}.' },
  publishBranch: { id: 'repoHygiene.next.step.publishBranch', defaultMessage: 'Publish {branch} once the remote target is ready.' },
  publishLocked: { id: 'repoHygiene.next.step.publishLocked', defaultMessage: 'Publishing unlocks when the repository is on a local branch.' },
  saveToRemotes: { id: 'repoHygiene.next.saveToRemotes', defaultMessage: 'Save and continue to Remotes & Accounts' },
  openRemotes: { id: 'pushDialog.readiness.openRemotes', defaultMessage: 'Open Remotes & Accounts' },
  saveAndPublish: { id: 'repoHygiene.next.saveAndPublish', defaultMessage: 'Save and publish current branch' },
  templatesTitle: { id: 'repoHygiene.templates.title', defaultMessage: 'Suggested templates' },
  noStack: { id: 'repoHygiene.templates.noStack', defaultMessage: 'No stack detected yet' },
  templatesText: {
    id: 'repoHygiene.templates.text',
    defaultMessage:
      'Use curated templates as a starting point, then keep editing the files manually. Ostrel only appends missing lines, so applying a template does not wipe your current rules.',
  },
  saveAsTitle: { id: 'repoHygiene.templates.saveAs', defaultMessage: 'Save current rules as template' },
  namePlaceholder: { id: 'repoHygiene.templates.namePlaceholder', defaultMessage: 'Shared monorepo baseline' },
  notePlaceholder: { id: 'repoHygiene.templates.notePlaceholder', defaultMessage: 'Optional note about when to use this template.' },
  saveAsHint: {
    id: 'repoHygiene.templates.saveAsHint',
    defaultMessage: 'This stores a user-local template with the current `.gitignore` and `.gitattributes` lines.',
  },
  saveTemplate: { id: 'repoHygiene.templates.save', defaultMessage: 'Save template' },
  customTitle: { id: 'repoHygiene.templates.custom', defaultMessage: 'Custom templates' },
  customEmpty: {
    id: 'repoHygiene.templates.customEmpty',
    defaultMessage: 'Save your own baseline once, then reuse it across repos without rebuilding the rules from scratch.',
  },
  deleteTemplate: { id: 'fileContext.delete', defaultMessage: 'Delete' },
  recommended: { id: 'repoHygiene.templates.recommended', defaultMessage: 'Recommended' },
  ignoreCount: { id: 'repoHygiene.templates.ignoreCount', defaultMessage: '{count, plural, one {# ignore rule} other {# ignore rules}}' },
  attributeCount: { id: 'repoHygiene.templates.attributeCount', defaultMessage: '{count, plural, one {# attribute} other {# attributes}}' },
  addTemplate: { id: 'repoHygiene.templates.add', defaultMessage: 'Add template lines' },
  present: { id: 'repoHygiene.file.present', defaultMessage: 'Present' },
  willCreate: { id: 'repoHygiene.file.willCreate', defaultMessage: 'Will create' },
  applyAll: { id: 'repoHygiene.file.applyAll', defaultMessage: 'Apply all suggestions' },
  editable: { id: 'repoHygiene.file.editable', defaultMessage: 'Editable contents' },
  suggested: { id: 'repoHygiene.file.suggested', defaultMessage: 'Suggested lines' },
  addLine: { id: 'repoHygiene.file.addLine', defaultMessage: 'Add line' },
  noSuggestions: { id: 'repoHygiene.file.noSuggestions', defaultMessage: 'Ostrel does not see missing baseline lines for this file right now.' },
  howTo: { id: 'repoHygiene.file.howTo', defaultMessage: 'How to use it' },
  howToEdit: { id: 'repoHygiene.file.howToEdit', defaultMessage: 'Edit the file directly if you already know the exact patterns your repo needs.' },
  howToSuggest: { id: 'repoHygiene.file.howToSuggest', defaultMessage: 'Use the suggested lines as a baseline, then save and keep refining them over time.' },
  howToReal: {
    id: 'repoHygiene.file.howToReal',
    defaultMessage: 'This editor writes the real repo files, so the next status/clone/CI run sees the same rules.',
  },
  lfsAvailable: { id: 'repoHygiene.lfs.available', defaultMessage: 'Git LFS available' },
  lfsMissing: { id: 'repoHygiene.lfs.missing', defaultMessage: 'Git LFS missing' },
  lfsInitialized: { id: 'repoHygiene.lfs.initialized', defaultMessage: 'LFS initialized' },
  lfsNotInitialized: { id: 'repoHygiene.lfs.notInitialized', defaultMessage: 'LFS not initialized' },
  remoteLfs: { id: 'repoHygiene.lfs.remoteSupports', defaultMessage: 'Remote likely supports LFS' },
  remoteLfsUnknown: { id: 'repoHygiene.lfs.remoteUnknown', defaultMessage: 'Remote support unknown' },
  skip: { id: 'repoHygiene.skip', defaultMessage: 'Skip for now' },
  close: { id: 'common.close', defaultMessage: 'Close' },
  save: { id: 'repoHygiene.save', defaultMessage: 'Save changes' },
  saving: { id: 'vault.form.saving', defaultMessage: 'Saving...' },
  published: { id: 'repoHygiene.published', defaultMessage: 'Published {branch}.' },
  pushed: { id: 'repoHygiene.pushCompleted', defaultMessage: 'Push completed successfully.' },
} satisfies Record<string, MessageDescriptor>;

const STACK_LABELS: Record<string, string> = {
  node: 'Node / TypeScript',
  python: 'Python',
  rust: 'Rust',
  dotnet: '.NET',
  go: 'Go',
  java: 'Java / Kotlin',
  cpp: 'C / C++',
};

const CHIP = 'rounded-full border px-2 py-0.5 text-[10px] font-semibold';
const CHIP_GOOD = `${CHIP} border-[var(--color-branch-border)] bg-[var(--color-branch-bg)] text-[var(--color-branch)]`;
const CHIP_WARN = `${CHIP} border-[var(--color-risk-medium-border)] bg-[var(--color-risk-medium-bg)] text-[var(--color-risk-medium)]`;
const CARD = 'rounded-xl border border-border p-3';
const HEADING = 'text-sm font-semibold text-text';
const MUTED = 'text-xs text-text-muted';

const FILE_NAMES: Record<HygieneFileName, string> = { gitignore: '.gitignore', gitattributes: '.gitattributes' };
const baseline = BUILTIN_TEMPLATES.find((template) => template.id === 'baseline-portable')!;

function StateChip({ ok, yes, no }: { ok: boolean; yes: string; no: string }) {
  return <span className={ok ? CHIP_GOOD : CHIP_WARN}>{ok ? yes : no}</span>;
}

type Format = (descriptor: MessageDescriptor, values?: Record<string, string | number>) => string;

function templateText(f: Format, template: HygieneTemplate) {
  if (template.source !== 'builtin') return { label: template.label, description: template.description };
  return {
    label: f({ id: `repoHygiene.template.${template.id}.label`, defaultMessage: template.label }),
    description: f({ id: `repoHygiene.template.${template.id}.description`, defaultMessage: template.description }),
  };
}

export default function HygieneDialog() {
  const isOpen = useRepoHygiene((state) => state.isOpen);
  return isOpen ? <OpenHygieneDialog /> : null;
}

function OpenHygieneDialog() {
  const intl = useIntl();
  const f: Format = (descriptor, values) => intl.formatMessage(descriptor, values);
  const hygiene = useRepoHygiene();
  const sessionRepoId = useRepo((state) => state.repoId);
  const head = useRepo((state) => state.head);
  const remotes = useRepo((state) => state.remotes);
  const localDetails = useBranches((state) => state.localDetails);
  const syncUpstream = useSync((state) => state.upstream);
  const [pushOpen, setPushOpen] = useState(false);
  const remoteNames = remotes.map((remote) => remote.name);
  const context = hygieneContext({ dialogRepoId: hygiene.repoId, sessionRepoId, head, remotes: remoteNames, localDetails, syncUpstream });

  const saveThen = async (next: () => void) => {
    await useRepoHygiene.getState().save();
    if (!useRepoHygiene.getState().error) next();
  };

  const publish = async (request: { remote: string; branch?: string; setUpstream: boolean; pushTags: boolean; force: boolean }) => {
    await useSync.getState().push(hygiene.repoId, {
      remote: request.remote,
      branch: request.branch,
      setUpstream: request.setUpstream,
      pushTags: request.pushTags,
      force: request.force,
    });
    const published = request.setUpstream && !!context.currentBranch && (request.branch ?? context.currentBranch) === context.currentBranch;
    useToastStore.getState().success(published ? f(M.published, { branch: context.currentBranch! }) : f(M.pushed));
  };

  const busy = hygiene.loading || hygiene.saving;
  return (
    <>
      <ModalShell
        isOpen
        onClose={hygiene.close}
        size="5xl"
        title={f(M.title)}
        badge={f(M.badge)}
        description={f(M.description)}
        footer={
          <div className="flex w-full flex-wrap items-center justify-between gap-3">
            <div className="flex flex-wrap gap-1.5" data-testid="hygiene-lfs">
              <StateChip ok={hygiene.lfsAvailable} yes={f(M.lfsAvailable)} no={f(M.lfsMissing)} />
              <StateChip ok={hygiene.lfsInitialized} yes={f(M.lfsInitialized)} no={f(M.lfsNotInitialized)} />
              <StateChip ok={hygiene.remoteLikelySupportsLfs} yes={f(M.remoteLfs)} no={f(M.remoteLfsUnknown)} />
            </div>
            <div className="flex gap-2">
              <button type="button" className={BUTTON_NEUTRAL} onClick={hygiene.close}>
                {context.showNextSteps ? f(M.skip) : f(M.close)}
              </button>
              <button type="button" className={BUTTON_ACCENT} disabled={busy} onClick={() => void hygiene.save()}>
                {hygiene.saving ? f(M.saving) : f(M.save)}
              </button>
            </div>
          </div>
        }
      >
        {hygiene.loading ? (
          <p className={MUTED}>{f(M.loading)}</p>
        ) : (
          <HygieneBody f={f} context={context} busy={busy} onSaveThen={saveThen} onPublish={() => setPushOpen(true)} />
        )}
      </ModalShell>
      <PushDialog
        isOpen={pushOpen}
        branchName={context.currentBranch}
        upstreamRef={context.upstreamRef}
        remotes={remoteNames}
        initialRemote={context.pushRemote}
        initialBranch={context.pushBranch}
        initialSetUpstream={!context.hasUpstream}
        onClose={() => setPushOpen(false)}
        onConfirm={publish}
        onOpenRemoteManager={() => useRemoteManager.getState().openManager()}
      />
    </>
  );
}

interface BodyProps {
  f: Format;
  context: HygieneContext;
  busy: boolean;
  onSaveThen(next: () => void): Promise<void>;
  onPublish(): void;
}

function HygieneBody({ f, context, busy, onSaveThen, onPublish }: BodyProps) {
  const hygiene = useRepoHygiene();
  const missing = (['gitignore', 'gitattributes'] as const).filter((file) => !hygiene[file].exists);
  return (
    <div className="space-y-4" data-testid="hygiene-dialog">
      <div className="grid gap-3 md:grid-cols-3">
        <div className={CARD}>
          <p className={HEADING}>{f(M.whyTitle)}</p>
          <p className={MUTED}>{f(M.whyText)}</p>
        </div>
        <div className={CARD}>
          <p className={HEADING}>.gitignore</p>
          <p className={MUTED}>{f(M.ignoreText)}</p>
        </div>
        <div className={CARD}>
          <p className={HEADING}>.gitattributes</p>
          <p className={MUTED}>{f(M.attributesText)}</p>
        </div>
      </div>

      {missing.length > 0 ? (
        <section className={CARD} data-testid="hygiene-quick-start">
          <div className="flex flex-wrap items-center gap-1.5">
            <p className={HEADING}>{f(M.quickStart)}</p>
            {missing.map((file) => (
              <span key={file} className={CHIP_WARN}>
                {f(M.missing, { file: FILE_NAMES[file] })}
              </span>
            ))}
          </div>
          <p className={`${MUTED} mt-1`}>{f(M.quickText)}</p>
          <div className="mt-2 flex flex-wrap gap-2">
            {!hygiene.gitignore.exists && baseline.gitignoreLines.length > 0 ? (
              <button type="button" className={BUTTON_NEUTRAL} disabled={busy} onClick={() => hygiene.applyTemplate({ ...baseline, gitattributesLines: [] })}>
                {f(M.createIgnore)}
              </button>
            ) : null}
            {!hygiene.gitattributes.exists && baseline.gitattributesLines.length > 0 ? (
              <button type="button" className={BUTTON_NEUTRAL} disabled={busy} onClick={() => hygiene.applyTemplate({ ...baseline, gitignoreLines: [] })}>
                {f(M.createAttributes)}
              </button>
            ) : null}
            {missing.length === 2 ? (
              <button type="button" className={BUTTON_ACCENT} disabled={busy} onClick={() => hygiene.applyTemplate(baseline)}>
                {f(M.applyBaseline)}
              </button>
            ) : null}
          </div>
        </section>
      ) : null}

      {context.showNextSteps ? <NextSteps f={f} context={context} busy={busy} onSaveThen={onSaveThen} onPublish={onPublish} /> : null}

      <Templates f={f} busy={busy} />

      <div className="grid gap-3 lg:grid-cols-2">
        <FileEditor f={f} file="gitignore" busy={busy} />
        <FileEditor f={f} file="gitattributes" busy={busy} />
      </div>

      {hygiene.error ? <ErrorBox>{hygiene.error}</ErrorBox> : null}
    </div>
  );
}

function NextSteps({ f, context, busy, onSaveThen, onPublish }: BodyProps) {
  const publishText = context.upstream
    ? f(M.tracks, { upstream: context.upstream })
    : context.currentBranch
      ? f(M.publishBranch, { branch: context.currentBranch })
      : f(M.publishLocked);
  const openManager = () => useRemoteManager.getState().openManager();
  return (
    <section className={CARD} data-testid="hygiene-next-steps">
      <div className="flex flex-wrap items-center gap-1.5">
        <p className={HEADING}>{f(M.nextTitle)}</p>
        <span className={`${CHIP} border-accent/40 text-accent`}>{f(M.currentStep)}</span>
        <StateChip ok={context.hasRemote} yes={f(M.remoteReady)} no={f(M.remoteNeeded)} />
        {context.hasUpstream ? (
          <span className={CHIP_GOOD}>{f(M.trackingReady)}</span>
        ) : (
          <StateChip ok={context.publishReady} yes={f(M.publishReady)} no={f(M.publishPending)} />
        )}
      </div>
      <p className={`${MUTED} mt-1`}>{f(M.nextText)}</p>
      <div className="mt-2 grid gap-2 md:grid-cols-3">
        <div className={CARD}>
          <p className={HEADING}>{f(M.stepBaseline)}</p>
          <p className={MUTED}>{f(M.stepBaselineText)}</p>
        </div>
        <div className={CARD}>
          <p className={HEADING}>{f(M.stepRemotes)}</p>
          <p className={MUTED}>{context.hasRemote ? f(M.stepRemotesReady) : f(M.stepRemotesNeeded)}</p>
        </div>
        <div className={CARD}>
          <p className={HEADING}>{f(M.stepPublish)}</p>
          <p className={`${MUTED} break-words`}>{publishText}</p>
        </div>
      </div>
      <div className="mt-2 flex flex-wrap gap-2">
        {context.hasRemote ? (
          <button type="button" className={BUTTON_NEUTRAL} onClick={openManager}>
            {f(M.openRemotes)}
          </button>
        ) : (
          <button type="button" className={BUTTON_ACCENT} disabled={busy} onClick={() => void onSaveThen(openManager)}>
            {f(M.saveToRemotes)}
          </button>
        )}
        {context.publishReady ? (
          <button type="button" className={BUTTON_ACCENT} disabled={busy} onClick={() => void onSaveThen(onPublish)}>
            {f(M.saveAndPublish)}
          </button>
        ) : null}
      </div>
    </section>
  );
}

function Templates({ f, busy }: { f: Format; busy: boolean }) {
  const hygiene = useRepoHygiene();
  const [name, setName] = useState('');
  const [note, setNote] = useState('');
  const detected = new Set(hygiene.detectedStacks);
  const custom = hygiene.customTemplates;
  const templates = sortHygieneTemplates(hygiene.detectedStacks, custom);
  const saveTemplate = () => {
    hygiene.saveCurrentAsTemplate(name, note);
    setName('');
    setNote('');
  };
  return (
    <section className={CARD} data-testid="hygiene-templates">
      <div className="flex flex-wrap items-center gap-1.5">
        <p className={HEADING}>{f(M.templatesTitle)}</p>
        {hygiene.detectedStacks.length === 0 ? <span className={`${CHIP} border-border text-text-muted`}>{f(M.noStack)}</span> : null}
        {hygiene.detectedStacks.map((stack) => (
          <span key={stack} className={`${CHIP} border-border text-text`}>
            {STACK_LABELS[stack] ? f({ id: `repoHygiene.template.${stack}.label`, defaultMessage: STACK_LABELS[stack] }) : stack}
          </span>
        ))}
      </div>
      <p className={`${MUTED} mt-1`}>{f(M.templatesText)}</p>

      <div className={`${CARD} mt-2`}>
        <p className={HEADING}>{f(M.saveAsTitle)}</p>
        <div className="mt-1 grid gap-2 md:grid-cols-2">
          <input
            className="rounded-lg border border-border bg-surface px-2 py-1 text-sm"
            value={name}
            placeholder={f(M.namePlaceholder)}
            onChange={(event) => setName(event.target.value)}
          />
          <input
            className="rounded-lg border border-border bg-surface px-2 py-1 text-sm"
            value={note}
            placeholder={f(M.notePlaceholder)}
            onChange={(event) => setNote(event.target.value)}
          />
        </div>
        <div className="mt-1 flex items-center justify-between gap-2">
          <p className={MUTED}>{f(M.saveAsHint)}</p>
          <button type="button" className={BUTTON_NEUTRAL} disabled={busy || !name.trim()} onClick={saveTemplate}>
            {f(M.saveTemplate)}
          </button>
        </div>
      </div>

      <div className="mt-2">
        <p className={HEADING}>{f(M.customTitle)}</p>
        {custom.length === 0 ? <p className={MUTED}>{f(M.customEmpty)}</p> : null}
        <ul className="mt-1 space-y-1">
          {custom.map((template) => (
            <li key={template.id} className="flex items-center justify-between gap-2 text-sm">
              <span className="min-w-0 break-words">
                <span className="font-medium">{template.label}</span> <span className={MUTED}>{template.description}</span>
              </span>
              <button type="button" className={BUTTON_NEUTRAL} onClick={() => hygiene.removeCustomTemplate(template.id)}>
                {f(M.deleteTemplate)}
              </button>
            </li>
          ))}
        </ul>
      </div>

      <ul className="mt-2 grid gap-2 md:grid-cols-2">
        {templates.map((template) => {
          const text = templateText(f, template);
          return (
            <li key={`${template.source}:${template.id}`} className={CARD} data-testid="hygiene-template">
              <div className="flex flex-wrap items-center gap-1.5">
                <span className="break-words text-sm font-semibold">{text.label}</span>
                {template.stack && detected.has(template.stack) ? <span className={CHIP_GOOD}>{f(M.recommended)}</span> : null}
              </div>
              <p className={MUTED}>{text.description}</p>
              <div className="mt-1 flex flex-wrap items-center justify-between gap-2">
                <span className={MUTED}>
                  {f(M.ignoreCount, { count: template.gitignoreLines.length })} · {f(M.attributeCount, { count: template.gitattributesLines.length })}
                </span>
                <button type="button" className={BUTTON_NEUTRAL} disabled={busy} onClick={() => hygiene.applyTemplate(template)}>
                  {f(M.addTemplate)}
                </button>
              </div>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

function FileEditor({ f, file, busy }: { f: Format; file: HygieneFileName; busy: boolean }) {
  const hygiene = useRepoHygiene();
  const data = hygiene[file];
  const name = FILE_NAMES[file];
  return (
    <section className={CARD} data-testid={`hygiene-file-${file}`}>
      <div className="flex flex-wrap items-center gap-1.5">
        <p className={HEADING}>{name}</p>
        <span className={data.exists ? CHIP_GOOD : CHIP_WARN}>{data.exists ? f(M.present) : f(M.willCreate)}</span>
        <span className={`${MUTED} min-w-0 break-all font-mono`} dir="ltr">
          {data.path || `./${name}`}
        </span>
        <button
          type="button"
          className={`${BUTTON_NEUTRAL} ms-auto`}
          disabled={busy || data.suggestedLines.length === 0}
          onClick={() => hygiene.applyAllSuggestedLines(file)}
        >
          {f(M.applyAll)}
        </button>
      </div>
      <label className="mt-2 block">
        <span className={MUTED}>{f(M.editable)}</span>
        <textarea
          aria-label={`${name} ${f(M.editable)}`}
          className="mt-1 w-full rounded-lg border border-border bg-surface-muted p-2 font-mono text-xs"
          rows={16}
          spellCheck={false}
          dir="ltr"
          readOnly={hygiene.saving}
          value={data.content}
          onChange={(event) => hygiene.setContent(file, event.target.value)}
        />
      </label>
      <p className={`${HEADING} mt-2`}>{f(M.suggested)}</p>
      {data.suggestedLines.length === 0 ? <p className={MUTED}>{f(M.noSuggestions)}</p> : null}
      <ul className="space-y-1">
        {data.suggestedLines.map((line) => (
          <li key={line} className="flex items-center justify-between gap-2">
            <code className="min-w-0 break-all text-xs" dir="ltr">
              {line}
            </code>
            <button type="button" className={BUTTON_NEUTRAL} disabled={busy} onClick={() => hygiene.applySuggestedLine(file, line)}>
              {f(M.addLine)}
            </button>
          </li>
        ))}
      </ul>
      <p className={`${HEADING} mt-2`}>{f(M.howTo)}</p>
      <ul className={`${MUTED} list-disc ps-4`}>
        <li>{f(M.howToEdit)}</li>
        <li>{f(M.howToSuggest)}</li>
        <li>{f(M.howToReal)}</li>
      </ul>
    </section>
  );
}
