// What a hook action leaves behind: the comparison with git's sample and the console of the last run.
import { BUTTON_NEUTRAL, ErrorBox } from '../../shared/dialogs/DialogSections';
import { LtrData } from '../../shared/DataText';
import { useHooks } from '../hooksStore';
import { DIFF_LINE, M } from './hooksTexts';
import { hookDiffLines } from './securityModel';
import type { HooksView } from './useHooksSection';

export function HookDiffBox({ view: { intl, f, storeText, hooks } }: { view: HooksView }) {
  const diffLines = hooks.diff ? hookDiffLines(hooks.diff.diff) : [];
  return (
    <div className="flex flex-col gap-1 rounded-lg border border-border p-3 text-sm" data-testid="hooks-diff">
      <div className="flex items-center justify-between gap-2">
        <p className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.diffTitle)}</p>
        <button type="button" className={BUTTON_NEUTRAL} onClick={() => useHooks.getState().clearDiff()}>
          {f(M.close)}
        </button>
      </div>
      {hooks.diffLoading ? <p className="text-text-muted">{f(M.diffLoading)}</p> : null}
      {hooks.diffError ? <ErrorBox>{storeText(hooks.diffError)}</ErrorBox> : null}
      {hooks.diff && !hooks.diffLoading ? (
        <>
          {hooks.diff.path ? (
            <p className="[overflow-wrap:anywhere]">{intl.formatMessage(M.diffHook, { path: <LtrData key="p">{hooks.diff.path}</LtrData> })}</p>
          ) : null}
          {hooks.diff.samplePath ? (
            <p className="[overflow-wrap:anywhere]">{intl.formatMessage(M.diffSample, { path: <LtrData key="s">{hooks.diff.samplePath}</LtrData> })}</p>
          ) : null}
          {!hooks.diff.hookExists ? <p className="text-text-muted">{f(M.diffNoHook)}</p> : null}
          {!hooks.diff.sampleExists ? <p className="text-text-muted">{f(M.diffNoSample)}</p> : null}
          {hooks.diff.hookExists && hooks.diff.sampleExists && diffLines.length === 0 ? <p className="text-text-muted">{f(M.diffSame)}</p> : null}
          {diffLines.length > 0 ? (
            <pre dir="ltr" className="max-h-80 overflow-auto font-mono text-xs whitespace-pre-wrap" data-testid="hooks-diff-text">
              {diffLines.map((line, index) => (
                <span key={index} className={`block ${DIFF_LINE[line.kind]}`}>
                  {line.text || ' '}
                </span>
              ))}
            </pre>
          ) : null}
        </>
      ) : null}
    </div>
  );
}

export function HookConsole({ view: { f, hooks } }: { view: HooksView }) {
  const execution = hooks.execution;
  if (!execution) return null;
  const output = execution.result ? execution.result.stdout || execution.result.stderr : '';
  return (
    <div className="flex flex-col gap-1 rounded-lg border border-border bg-surface-muted/40 p-3 text-sm" data-testid="hooks-console">
      <p className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.console)}</p>
      <p>
        {execution.running || !execution.result ? f(M.running) : f(M.runSuccess, { exit: execution.result.exitCode, duration: execution.result.durationMs })}
      </p>
      <pre dir="ltr" className="max-h-64 overflow-auto font-mono text-xs whitespace-pre-wrap" data-testid="hooks-output">
        {output || f(M.waiting)}
      </pre>
    </div>
  );
}
