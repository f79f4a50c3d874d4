// Writes the next commit: subject and description (from the template, by hand or by the AI
// assistant), the sign, sign-off and amend options, and the checks that must pass first. A commit
// that fails keeps what was typed.
import { HelpCircle } from 'lucide-react';
import { useState } from 'react';
import { callCommand } from '../bridge/bridge';
import { sendCommand } from '../bridge/commands';
import { useAiService } from '../ai';
import { BUTTON_ACCENT } from '../shared/dialogs/DialogSections';
import { useLayoutStore } from '../shared/layout/layoutStore';
import { useToastStore } from '../shared/notices/toastStore';
import { usePolicy } from '../security';
import { requestRepoRefresh } from '../shared/refresh/scheduler';
import { useRecoveryDialog } from '../shared/recovery/recoveryStore';
import { useRepo } from '../session/pageSession';
import { useStatus } from '../session/status/statusStore';
import { openSubmoduleWithParentLink } from '../repo';
import { submodulesOf, useSubmodules } from '../repo';
import { useRepoTabs } from '../session/tabs/repoTabs';
import { AiAssistantCard } from './AiAssistantCard';
import { ComposerHelp } from './ComposerHelp';
import { DirtySubmodules, IdentityNotice } from './ComposerNotices';
import { CommitOptions, TemplateRow } from './ComposerOptions';
import { commitButtonState, composerHeight, generateBlocked, identityComplete, runCommit } from './composerModel';
import { useComposerText } from './composerText';
import { useCommitAssistant } from './useCommitAssistant';
import { useComposerFields, type RepoConfig } from './useComposerFields';

export type { RepoConfig } from './useComposerFields';

export default function CommitComposer({ variant = 'dock' }: { variant?: 'dock' | 'studio' }) {
  const t = useComposerText();
  const repoId = useRepo((s) => s.repoId);
  const repoPath = useRepo((s) => s.path);
  const head = useRepo((s) => s.head);
  const stagedCount = useStatus((s) => s.stagedCount);
  const aiBusy = useAiService((s) => s.isProcessing);
  const submodules = useSubmodules((s) => submodulesOf(s, repoId));
  const layout = useLayoutStore((s) => s.actions);
  const [helpOpen, setHelpOpen] = useState(false);
  const [committing, setCommitting] = useState(false);
  const assistant = useCommitAssistant({ repoId, stagedCount, t });
  const fields = useComposerFields(repoId, assistant.forget);
  const { subject, description, expanded, setExpanded, amend, sign, signoff, config } = fields;

  const identityKnown = identityComplete(config);
  const button = commitButtonState({ subject, stagedCount, amend, identityComplete: identityKnown });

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
      fields.clearAfterCommit();
      requestRepoRefresh(repoId, { status: true, history: true, reflog: true, branches: true, sync: true });
      useToastStore.getState().success(t('commitComposer.toast.created', 'Commit created.'));
    } finally {
      setCommitting(false);
    }
  };

  const generate = async () => {
    const message = await assistant.generate();
    if (!message) return;
    fields.writeFields(message);
    setExpanded(true);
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

  const height = composerHeight(variant, expanded);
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

      {config && !identityKnown ? (
        <IdentityNotice
          onReview={() => {
            layout.setActiveMode('settings');
            layout.setActiveSettingsTab('integrations');
          }}
        />
      ) : null}
      {dirty.length > 0 ? <DirtySubmodules dirty={dirty} onOpen={(path) => void openSubmodule(path)} /> : null}
      <AiAssistantCard
        assistant={assistant}
        generateDisabled={generateBlocked({ aiBusy, repoId, stagedCount, setupMessage: assistant.setupMessage })}
        onGenerate={() => void generate()}
      />

      <input
        data-testid="commit-subject"
        dir="auto"
        className="rounded border border-border bg-surface px-2 py-1 text-sm"
        placeholder={t('commitComposer.subject.placeholder', 'Summary (required)')}
        value={subject}
        onFocus={() => setExpanded(true)}
        onChange={(event) => fields.typeSubject(event.target.value)}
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
        onChange={(event) => fields.typeDescription(event.target.value)}
      />
      {templatePath ? <TemplateRow path={templatePath} onRestore={() => fields.applyTemplate(config?.commit_template)} /> : null}
      <CommitOptions sign={sign} signoff={signoff} amend={amend} onSign={fields.setSign} onSignoff={fields.setSignoff} onAmend={fields.changeAmend} />
      {button.messageOnlyAmend ? <p className="text-[11px] text-warning">{t('commitComposer.amend.messageOnly', 'Message-only amend')}</p> : null}
      <button
        type="button"
        data-testid="commit-button"
        className={`${BUTTON_ACCENT} w-full justify-center disabled:opacity-50`}
        disabled={!button.enabled || committing}
        title={identityKnown ? undefined : t('commitComposer.identity.commitTitle', 'Review Git identity in Settings > Integrations before committing.')}
        onClick={() => void commit()}
      >
        {t('commitComposer.action.commit', 'Commit')}
      </button>

      <ComposerHelp isOpen={helpOpen} onClose={() => setHelpOpen(false)} />
    </section>
  );
}
