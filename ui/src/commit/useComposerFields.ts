// The message being written and the options beside it, per repository: the fields start empty and
// fill from the template once the configuration is read, or from the last commit for an amend.
import { useCallback, useEffect, useRef, useState } from 'react';
import { sendCommand } from '../bridge/commands';
import { useToastStore } from '../shared/notices/toastStore';
import { usePolicy } from '../security';
import { useSubmodules } from '../repo';
import { messageFields, splitMessage } from './composerModel';

export interface RepoConfig {
  user_name?: string;
  user_email?: string;
  commit_signing_enabled?: boolean;
  commit_template?: string;
  commit_template_path?: string;
}

interface Fields {
  subject: string;
  description: string;
}

export function useComposerFields(repoId: string | null, onRepoChange: () => void) {
  const enforceDco = usePolicy((s) => s.config.enforceDco);
  const [subject, setSubject] = useState('');
  const [description, setDescription] = useState('');
  const [expanded, setExpanded] = useState(false);
  const [amend, setAmend] = useState(false);
  // Unknown until the repository's configuration is read: the box shows no tick it may not mean.
  const [sign, setSign] = useState<boolean | null>(null);
  const [signoff, setSignoff] = useState(enforceDco);
  const [config, setConfig] = useState<RepoConfig | null>(null);
  const shownRepo = useRef(repoId);
  shownRepo.current = repoId;
  // The answers that fill the fields (the template with the configuration, the last commit's
  // message for an amend) may arrive in any order and after the user has typed: typed text always
  // wins, an amend's message wins over the template, and an answer to an earlier tick is dropped.
  const typed = useRef(false);
  const amendOn = useRef(false);
  const amendTicket = useRef(0);
  const amendLoaded = useRef<Fields | null>(null);
  const onRepoChangeRef = useRef(onRepoChange);
  onRepoChangeRef.current = onRepoChange;
  const setFields = (fields: Fields) => {
    setSubject(fields.subject);
    setDescription(fields.description);
  };

  const applyTemplate = useCallback((template: string | undefined) => {
    if (!template?.trim()) return false;
    const fields = splitMessage(template);
    setSubject(fields.subject);
    setDescription(fields.description);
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
    onRepoChangeRef.current();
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

  /** After a commit: the next one starts from the template with fresh options. */
  const clearAfterCommit = () => {
    setFields({ subject: '', description: '' });
    typed.current = false;
    amendOn.current = false;
    amendTicket.current += 1;
    amendLoaded.current = null;
    applyTemplate(config?.commit_template);
    setAmend(false);
    setSignoff(usePolicy.getState().config.enforceDco);
    usePolicy.getState().clearValidation();
  };

  /** A message the user or the assistant wrote: no answer replaces it any more. */
  const writeFields = (fields: Fields) => {
    typed.current = true;
    setFields(fields);
  };
  const typeSubject = (value: string) => {
    typed.current = true;
    setSubject(value);
  };
  const typeDescription = (value: string) => {
    typed.current = true;
    setDescription(value);
  };

  return {
    subject,
    description,
    expanded,
    setExpanded,
    amend,
    changeAmend,
    sign,
    setSign,
    signoff,
    setSignoff,
    config,
    applyTemplate,
    clearAfterCommit,
    writeFields,
    typeSubject,
    typeDescription,
  };
}
