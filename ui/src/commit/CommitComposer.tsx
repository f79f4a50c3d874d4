// Writes the next commit: subject and description (from the template, by hand or by the AI
// assistant), the sign, sign-off and amend options, and the checks that must pass first. A commit
// that fails keeps what was typed.
import { HelpCircle } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useIntl } from 'react-intl';
import { callCommand } from '../bridge/bridge';
import { sendCommand } from '../bridge/commands';
import { useAiService } from '../ai';
import { AI_PROVIDERS, providerInfo, providerSetupMessage, providerStatusLabel, type AiProviderId } from '../ai';
import { BUTTON_ACCENT, BUTTON_NEUTRAL } from '../shared/dialogs/DialogSections';
import { ModalShell } from '../shared/dialogs/ModalShell';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { useToastStore } from '../shared/notices/toastStore';
import { usePolicy } from '../security';
import { requestRepoRefresh } from '../shared/refresh/scheduler';
import { useRecoveryDialog } from '../shared/recovery/recoveryStore';
import { useRepo } from '../session/pageSession';
import { LtrData, WrittenText } from '../shared/DataText';
import { useStatus } from '../session/status/statusStore';
import { openSubmoduleWithParentLink } from '../repo';
import { submodulesOf, useSubmodules } from '../repo';
import { useRepoTabs } from '../session/tabs/repoTabs';
import { commitButtonState, generateMessage, isAssistantCollapsed, messageFields, runCommit, splitMessage, type GenerationFeedback } from './composerModel';

export interface RepoConfig {
  user_name?: string;
  user_email?: string;
  commit_signing_enabled?: boolean;
  commit_template?: string;
  commit_template_path?: string;
}

interface TestResult {
  ok: boolean;
  message: string;
  resolved_provider?: string;
  resolved_model?: string;
  resolved_endpoint?: string;
  latency_ms: number;
}

const CHECKBOX_ROW = 'flex items-center gap-1.5 text-xs';
const SMALL_BUTTON = 'rounded border border-border px-2 py-0.5 text-xs hover:bg-surface-hover disabled:opacity-50';

export default function CommitComposer({ variant = 'dock' }: { variant?: 'dock' | 'studio' }) {
  const intl = useIntl();
  const t = (id: string, defaultMessage: string, values?: Record<string, unknown>) =>
    intl.formatMessage({ id, defaultMessage }, values as Record<string, string>);
  const repoId = useRepo((s) => s.repoId);
  const repoPath = useRepo((s) => s.path);
  const head = useRepo((s) => s.head);
  const stagedCount = useStatus((s) => s.stagedCount);
  const enforceDco = usePolicy((s) => s.config.enforceDco);
  const aiConfig = useAiService((s) => s.config);
  const aiBusy = useAiService((s) => s.isProcessing);
  const submodules = useSubmodules((s) => submodulesOf(s, repoId));
  const storedProvider = useLayoutStore((s) => s.commitComposerSelectedProvider);
  const storedCollapsed = useLayoutStore((s) => s.commitComposerAiCollapsed);
  const layout = useLayoutStore((s) => s.actions);

  const [subject, setSubject] = useState('');
  const [description, setDescription] = useState('');
  const [expanded, setExpanded] = useState(false);
  const [amend, setAmend] = useState(false);
  // Unknown until the repository's configuration is read: the box shows no tick it may not mean.
  const [sign, setSign] = useState<boolean | null>(null);
  const [signoff, setSignoff] = useState(enforceDco);
  const [config, setConfig] = useState<RepoConfig | null>(null);
  const [testResult, setTestResult] = useState<TestResult | null>(null);
  const [testing, setTesting] = useState(false);
  const [feedback, setFeedback] = useState<GenerationFeedback | null>(null);
  const [helpOpen, setHelpOpen] = useState(false);
  const [toggledHere, setToggledHere] = useState(false);
  const [committing, setCommitting] = useState(false);
  const shownRepo = useRef(repoId);
  shownRepo.current = repoId;
  // The answers that fill the fields (the template with the configuration, the last commit's
  // message for an amend) may arrive in any order and after the user has typed: typed text always
  // wins, an amend's message wins over the template, and an answer to an earlier tick is dropped.
  const typed = useRef(false);
  const amendOn = useRef(false);
  const amendTicket = useRef(0);
  const amendLoaded = useRef<{ subject: string; description: string } | null>(null);
  const setFields = (fields: { subject: string; description: string }) => {
    setSubject(fields.subject);
    setDescription(fields.description);
  };

  const provider = ((storedProvider && providerInfo(storedProvider) ? storedProvider : aiConfig.defaultProvider) as AiProviderId) ?? 'openai';
  const providerSettings = aiConfig.providers[provider];
  const setupMessage = providerSettings ? providerSetupMessage(provider, providerSettings) : undefined;
  const providerName = providerInfo(provider)?.name ?? provider;
  const collapsed = isAssistantCollapsed(storedCollapsed, !!setupMessage, toggledHere);

  const applyTemplate = useCallback((template: string | undefined) => {
    if (!template?.trim()) return false;
    setFields(splitMessage(template));
    setExpanded(true);
    typed.current = false;
    return true;
  }, []);

  const changeAmend = (on: boolean) => {
    setAmend(on);
    amendOn.current = on;
    const ticket = ++amendTicket.current;
    if (!on) {
      // The old message goes again with the amend, unless the user has made it their own.
      if (amendLoaded.current && !typed.current) {
        setFields({ subject: '', description: '' });
        applyTemplate(config?.commit_template);
      }
      amendLoaded.current = null;
      return;
    }
    if (!repoId || typed.current) return;
    (sendCommand('rpc_commit_details', { repoId, commitSha: 'HEAD' }) as Promise<{ message?: string } | null>)
      .then((reply) => {
        if (ticket !== amendTicket.current || shownRepo.current !== repoId || !amendOn.current || typed.current) return;
        const fields = messageFields(reply?.message ?? '');
        amendLoaded.current = fields;
        setFields(fields);
        setExpanded(true);
      })
      .catch((error: unknown) => {
        if (ticket === amendTicket.current) useToastStore.getState().error(error instanceof Error ? error.message : String(error));
      });
  };

  // Every repository starts from a clean composer and its own configuration.
  useEffect(() => {
    usePolicy.getState().clearValidation();
    setSubject('');
    setDescription('');
    setExpanded(false);
    setAmend(false);
    typed.current = false;
    amendOn.current = false;
    amendTicket.current += 1;
    amendLoaded.current = null;
    setConfig(null);
    setTestResult(null);
    setFeedback(null);
    setSignoff(usePolicy.getState().config.enforceDco);
    setSign(null);
    if (!repoId) return;
    if (useSubmodules.getState().repoId !== repoId) void useSubmodules.getState().load(repoId);
    (sendCommand('rpc_repo_get_config', { repoId }) as Promise<RepoConfig | null>)
      .then((reply) => {
        if (shownRepo.current !== repoId) return;
        const read = reply ?? {};
        setConfig(read);
        setSign(read.commit_signing_enabled ?? true);
        if (!typed.current && !amendOn.current) applyTemplate(read.commit_template);
      })
      .catch(() => {
        if (shownRepo.current === repoId) setSign(true);
      });
  }, [repoId, applyTemplate]);

  useEffect(() => setSignoff(enforceDco), [enforceDco]);

  useEffect(() => {
    setTestResult(null);
    setFeedback(null);
  }, [provider, providerSettings?.endpoint, providerSettings?.model, providerSettings?.authAccountLabel]);

  const identityComplete = !config || (!!config.user_name?.trim() && !!config.user_email?.trim());
  const button = commitButtonState({ subject, stagedCount, amend, identityComplete });

  const commit = async () => {
    if (!button.enabled || committing) return;
    setCommitting(true);
    try {
      const outcome = await runCommit(
        { repoId, head, subject, description, amend, sign: sign ?? true, signoff, userEmail: config ? (config.user_email ?? '') : undefined },
        {
          enforcePolicy: (input) => usePolicy.getState().enforceCommitPolicy(input),
          readUserEmail: async () => (await (sendCommand('rpc_repo_get_config', { repoId }) as Promise<RepoConfig | null>))?.user_email,
          call: (command, args) => callCommand(command, args),
          refusal: (message) => useToastStore.getState().error(message),
          failure: (error) => useRecoveryDialog.getState().openFromFailure({ action: 'commit', error, currentRef: head }),
        },
      );
      if (outcome !== 'committed' || !repoId) return;
      setFields({ subject: '', description: '' });
      typed.current = false;
      amendOn.current = false;
      amendTicket.current += 1;
      amendLoaded.current = null;
      applyTemplate(config?.commit_template);
      setAmend(false);
      setSignoff(usePolicy.getState().config.enforceDco);
      usePolicy.getState().clearValidation();
      requestRepoRefresh(repoId, { status: true, history: true, reflog: true, branches: true, sync: true });
      useToastStore.getState().success(t('commitComposer.toast.created', 'Commit created.'));
    } finally {
      setCommitting(false);
    }
  };

  const generate = async () => {
    const outcome = await generateMessage(
      { repoId, stagedCount, provider, providerName, setupMessage },
      {
        // generateMessage asks only with a repository open.
        readStagedDiff: async () => (repoId ? String((await sendCommand('rpc_get_staged_diff', { repoId })) ?? '') : ''),
        generate: (diff) =>
          useAiService.getState().generateCommitMessage(diff, storedProvider && providerInfo(storedProvider) ? (storedProvider as AiProviderId) : undefined),
        text: (id, defaultMessage, values) => t(id, defaultMessage, values),
      },
    );
    setFeedback(outcome.feedback);
    if (outcome.message) {
      typed.current = true;
      setFields(outcome.message);
      setExpanded(true);
    }
    if (outcome.notice) useToastStore.getState()[outcome.notice.kind === 'success' ? 'success' : 'error'](outcome.notice.text);
  };

  const test = async () => {
    if (setupMessage) {
      setTestResult({ ok: false, message: setupMessage, latency_ms: 0 });
      useToastStore.getState().error(setupMessage);
      return;
    }
    setTesting(true);
    try {
      const reply = (await useAiService.getState().testProviderConnection(provider)) as Partial<TestResult>;
      const result: TestResult = { latency_ms: 0, ...reply, ok: reply.ok !== false, message: reply.message ?? '' };
      setTestResult(result);
      if (result.ok) useToastStore.getState().success(t('commitComposer.ai.connectionOk', '{provider} connection OK.', { provider: providerName }));
      else useToastStore.getState().error(result.message);
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      setTestResult({ ok: false, message, latency_ms: 0 });
    } finally {
      setTesting(false);
    }
  };

  const toggleAssistant = () => {
    setToggledHere(true);
    layout.setCommitComposerAiCollapsed(!collapsed);
  };
  const openAiSettings = () => {
    layout.setActiveMode('settings');
    layout.setActiveSettingsTab('ai');
  };

  const dirty = submodules.filter((item) => item.is_dirty);
  const openSubmodule = async (path: string) => {
    if (!repoPath) {
      useToastStore.getState().error(t('commitComposer.submodules.openRepoFirst', 'Open a repository before opening submodules.'));
      return;
    }
    const tabs = useRepoTabs.getState().actions;
    await openSubmoduleWithParentLink({
      repoPath,
      submodulePath: path,
      openRepo: (target) => useRepo.getState().open(target),
      stagePendingTabParentLink: tabs.stagePendingTabParentLink,
      clearPendingTabParentLink: tabs.clearPendingTabParentLink,
    }).catch((error: unknown) => useToastStore.getState().error(error instanceof Error ? error.message : String(error)));
  };

  const height = variant === 'studio' ? undefined : expanded ? 'clamp(22rem, 60vh, 36rem)' : 'clamp(20rem, 50vh, 30rem)';
  const generateDisabled = aiBusy || !repoId || stagedCount === 0 || !!setupMessage;
  const templatePath = config?.commit_template_path;

  return (
    <section
      data-testid="commit-composer"
      data-variant={variant}
      className={`flex shrink-0 flex-col gap-2 overflow-auto border-t border-border pt-2 ${variant === 'studio' ? 'h-full' : ''}`}
      style={height ? { height } : undefined}
    >
      <header className="flex items-center gap-2 text-xs">
        <span className="flex-1 font-semibold">{t('commitComposer.title', 'Commit message')}</span>
        <span className="text-text-muted">{t('commitComposer.stagedFiles', '{count} staged', { count: stagedCount })}</span>
        <button
          type="button"
          className="text-text-muted hover:text-text"
          title={t('commitComposer.help.explainOptionsTitle', 'Explain commit options')}
          aria-label={t('commitComposer.help.explainOptionsAria', 'Explain commit options')}
          onClick={() => setHelpOpen(true)}
        >
          <HelpCircle size={14} />
        </button>
      </header>

      {config && !identityComplete ? (
        <div role="alert" className="rounded border border-warning/60 bg-warning/10 p-2 text-xs">
          <p className="font-semibold">
            {t('commitComposer.identity.needed', 'Git identity needed')} · {t('commitComposer.identity.commitBlocked', 'Commit blocked')}
          </p>
          <p className="text-text-muted">{t('commitComposer.identity.hint', 'Set user.name and user.email so commits say who made them.')}</p>
          <button
            type="button"
            className={`${SMALL_BUTTON} mt-1`}
            onClick={() => {
              layout.setActiveMode('settings');
              layout.setActiveSettingsTab('integrations');
            }}
          >
            {t('commitComposer.identity.review', 'Review identity')}
          </button>
        </div>
      ) : null}

      {dirty.length > 0 ? (
        <div data-testid="dirty-submodules" className="rounded border border-warning/60 bg-warning/10 p-2 text-xs">
          <p className="font-semibold">
            {dirty.length === 1
              ? t('commitComposer.submodules.dirtyOne', 'Dirty submodule detected')
              : t('commitComposer.submodules.dirtyMany', 'Dirty submodules detected')}{' '}
            <span className="rounded bg-warning/20 px-1">{t('commitComposer.submodules.reviewFirst', 'Review first')}</span>
          </p>
          <p className="text-text-muted">
            {dirty.length === 1
              ? t('commitComposer.submodules.pendingRepoOne', '1 pending repository')
              : t('commitComposer.submodules.pendingRepoMany', '{count} pending repositories', { count: dirty.length })}
            {' · '}
            {t('commitComposer.submodules.hint', 'Commit inside each submodule first, then stage its new pointer here.')}
          </p>
          <ul className="mt-1 space-y-1">
            {dirty.map((item) => (
              <li key={item.path} className="flex items-center gap-2">
                <LtrData className="font-semibold">{item.name}</LtrData>
                <LtrData className="flex-1 truncate text-text-muted">{item.path}</LtrData>
                <button type="button" className={SMALL_BUTTON} onClick={() => void openSubmodule(item.path)}>
                  {t('commitComposer.submodules.open', 'Open submodule')}
                </button>
              </li>
            ))}
          </ul>
        </div>
      ) : null}

      <div data-testid="ai-assistant" data-collapsed={collapsed ? 'true' : 'false'} className="rounded border border-border p-2 text-xs">
        <div className="flex items-center gap-2">
          <span className="font-semibold">{t('commitComposer.ai.assistant', 'AI assistant')}</span>
          {setupMessage ? <span className="rounded bg-warning/20 px-1 text-[10px]">{t('commitComposer.ai.setupNeeded', 'Setup needed')}</span> : null}
          <span className="flex-1" />
          <button type="button" className={SMALL_BUTTON} aria-expanded={!collapsed} onClick={toggleAssistant}>
            {collapsed ? t('commitComposer.ai.expand', 'Show') : t('commitComposer.ai.collapse', 'Hide')}
          </button>
        </div>
        {collapsed ? (
          <p className="mt-1 text-text-muted">
            {setupMessage
              ? t('commitComposer.ai.setupNeededHint', 'Set up an AI provider to write commit messages from the staged diff.')
              : t('commitComposer.ai.collapsedHint', 'Open the assistant to write the message from the staged diff.')}
          </p>
        ) : (
          <div className="mt-1 flex flex-col gap-1.5">
            <p className="text-text-muted">
              {t('commitComposer.ai.expandedHint', 'The assistant reads the staged diff only and fills in subject and description for you to edit.')}
            </p>
            <div className="flex flex-wrap items-center gap-1.5">
              <span className="rounded border border-border px-1 text-[10px]">{providerStatusLabel(provider, providerSettings)}</span>
              <select
                className="rounded border border-border bg-surface px-1 py-0.5"
                title={t('commitComposer.ai.providerPickerTitle', 'AI provider for commit messages')}
                value={provider}
                onChange={(event) => {
                  setToggledHere(true);
                  layout.setCommitComposerSelectedProvider(event.target.value);
                }}
              >
                {AI_PROVIDERS.map((info) => (
                  <option key={info.id} value={info.id}>
                    {info.name}
                  </option>
                ))}
              </select>
              {setupMessage ? (
                <button type="button" className={SMALL_BUTTON} onClick={openAiSettings}>
                  {t('commitComposer.ai.openSettings', 'AI settings')}
                </button>
              ) : null}
              <button
                type="button"
                className={SMALL_BUTTON}
                title={t('commitComposer.ai.testProviderTitle', 'Test the provider connection')}
                disabled={testing}
                onClick={() => void test()}
              >
                {testing ? t('commitComposer.ai.testing', 'Testing...') : t('commitComposer.ai.test', 'Test')}
              </button>
              <button
                type="button"
                className={SMALL_BUTTON}
                title={t('commitComposer.ai.generateTitle', 'Write the message from the staged diff')}
                disabled={generateDisabled}
                onClick={() => void generate()}
              >
                {t('commitComposer.ai.generate', 'Generate')}
              </button>
            </div>
            {testResult || setupMessage ? (
              <div data-testid="provider-health" className={`rounded border p-1.5 ${testResult?.ok ? 'border-success/50' : 'border-warning/50'}`}>
                <WrittenText>{testResult?.message || setupMessage}</WrittenText>
                {testResult?.resolved_model ? (
                  <LtrData className="block text-text-muted">
                    {testResult.resolved_provider} · {testResult.resolved_model} · {testResult.latency_ms} ms
                  </LtrData>
                ) : null}
              </div>
            ) : null}
          </div>
        )}
        {feedback ? (
          <div
            data-testid="generation-feedback"
            data-kind={feedback.kind}
            className={`mt-1.5 rounded border p-1.5 ${feedback.kind === 'success' ? 'border-success/50' : 'border-warning/50'}`}
          >
            <p className="font-semibold">{feedback.title}</p>
            <p>
              <WrittenText>{feedback.message}</WrittenText>
            </p>
            {feedback.meta ? (
              <p className="text-text-muted">
                <WrittenText>{feedback.meta}</WrittenText>
              </p>
            ) : null}
          </div>
        ) : null}
      </div>

      <input
        data-testid="commit-subject"
        dir="auto"
        className="rounded border border-border bg-surface px-2 py-1 text-sm"
        placeholder={t('commitComposer.subject.placeholder', 'Summary (required)')}
        value={subject}
        onFocus={() => setExpanded(true)}
        onChange={(event) => {
          typed.current = true;
          setSubject(event.target.value);
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && (event.metaKey || event.ctrlKey)) void commit();
        }}
      />
      <textarea
        data-testid="commit-description"
        dir="auto"
        className={`resize-none rounded border border-border bg-surface px-2 py-1 text-xs ${expanded ? 'min-h-24 flex-1' : 'h-12'}`}
        placeholder={t('commitComposer.description.placeholder', 'Description')}
        value={description}
        onFocus={() => setExpanded(true)}
        onChange={(event) => {
          typed.current = true;
          setDescription(event.target.value);
        }}
      />
      {templatePath ? (
        <div className="flex items-center gap-2 text-[11px] text-text-muted">
          <span className="min-w-0 flex-1 truncate">
            {intl.formatMessage(
              { id: 'commitComposer.template.label', defaultMessage: 'Template: {path}' },
              { path: <LtrData key="path">{templatePath}</LtrData> },
            )}
          </span>
          <button type="button" className={SMALL_BUTTON} onClick={() => applyTemplate(config?.commit_template)}>
            {t('commitComposer.template.restore', 'Restore Template')}
          </button>
        </div>
      ) : null}
      <div className="flex flex-wrap gap-x-3 gap-y-1">
        <label className={CHECKBOX_ROW}>
          <input
            type="checkbox"
            data-testid="sign-commit"
            checked={sign === true}
            disabled={sign === null}
            aria-busy={sign === null}
            onChange={(event) => setSign(event.target.checked)}
          />
          {t('commitComposer.option.signCommit', 'Sign')}
        </label>
        <label className={CHECKBOX_ROW}>
          <input type="checkbox" checked={signoff} onChange={(event) => setSignoff(event.target.checked)} />
          {t('commitComposer.option.signoffDco', 'Sign-off (DCO)')}
        </label>
        <label className={CHECKBOX_ROW}>
          <input type="checkbox" checked={amend} onChange={(event) => changeAmend(event.target.checked)} />
          {t('commitComposer.option.amendLast', 'Amend Last Commit')}
        </label>
      </div>
      {button.messageOnlyAmend ? <p className="text-[11px] text-warning">{t('commitComposer.amend.messageOnly', 'Message-only amend')}</p> : null}
      <button
        type="button"
        data-testid="commit-button"
        className={`${BUTTON_ACCENT} w-full justify-center disabled:opacity-50`}
        disabled={!button.enabled || committing}
        title={identityComplete ? undefined : t('commitComposer.identity.commitTitle', 'Review Git identity in Settings > Integrations before committing.')}
        onClick={() => void commit()}
      >
        {t('commitComposer.action.commit', 'Commit')}
      </button>

      <ModalShell
        isOpen={helpOpen}
        onClose={() => setHelpOpen(false)}
        title={t('commitComposer.help.title', 'Commit composer guide')}
        description={t('commitComposer.help.description', 'What each part of the composer does before you commit.')}
        badge={t('commitComposer.help.badge', 'Guide')}
        footer={
          <button type="button" className={BUTTON_NEUTRAL} onClick={() => setHelpOpen(false)}>
            {t('common.close', 'Close')}
          </button>
        }
      >
        <dl className="space-y-2 text-xs">
          {[
            [
              t('commitComposer.help.commitMessageTitle', 'Commit message'),
              t('commitComposer.help.commitMessageBody', 'The subject is the first line of the commit; the description follows after one empty line.'),
            ],
            [
              t('commitComposer.option.signCommit', 'Sign'),
              t('commitComposer.help.signCommit', 'Signs the commit with your configured signing key so others can verify it came from you.'),
            ],
            [
              t('commitComposer.option.signoffDco', 'Sign-off (DCO)'),
              t(
                'commitComposer.help.signoff',
                'Adds a Signed-off-by trailer with your identity, as projects under the Developer Certificate of Origin require.',
              ),
            ],
            [
              t('commitComposer.help.amendTitle', 'Amend'),
              t(
                'commitComposer.help.amend',
                'Replaces the last commit with the staged changes and this message; with nothing staged only the message changes.',
              ),
            ],
            [
              t('commitComposer.help.aiTitle', 'AI assistant'),
              t('commitComposer.help.ai', 'Sends the staged diff to the chosen provider and fills in a message for you to review.'),
            ],
          ].map(([title, body]) => (
            <div key={title}>
              <dt className="font-semibold">{title}</dt>
              <dd className="text-text-muted">{body}</dd>
            </div>
          ))}
        </dl>
      </ModalShell>
    </section>
  );
}
