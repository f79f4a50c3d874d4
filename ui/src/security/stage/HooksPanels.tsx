// The Automation Hub's panels: the help box, the pre-commit integration, the tab strip, and the three
// tabs (the hooks with their controls, the activity log, the installable samples).
import { BUTTON_DANGER, BUTTON_NEUTRAL, BUTTON_OUTLINE_ACCENT, ErrorBox } from '../../shared/dialogs/DialogSections';
import { LtrData, WrittenText } from '../../shared/DataText';
import { useHooks, type PreCommitAction } from '../hooksStore';
import { M, TABS } from './hooksTexts';
import { Switch } from './stageParts';
import { dropHandled, type ExportNotice, type HooksView } from './useHooksSection';

export function HooksHelp({ f }: Pick<HooksView, 'f'>) {
  return (
    <div className="rounded-lg border border-info-box-border bg-info-box-bg p-3 text-sm" data-testid="hooks-help">
      <p className="font-medium">{f(M.helpTitle)}</p>
      <p>{f(M.helpDescription)}</p>
      <p className="mt-1">{f(M.helpHowTo)}</p>
      <ol className="list-decimal ps-5">
        <li>{f(M.helpStep1)}</li>
        <li>{f(M.helpStep2)}</li>
        <li>{f(M.helpStep3)}</li>
      </ol>
    </div>
  );
}

export function PreCommitBox({ view: { f, storeText, repoId, hooks }, blocked }: { view: HooksView; blocked: boolean }) {
  const manage = (action: PreCommitAction) => void useHooks.getState().managePreCommit(repoId, action).catch(dropHandled);
  return (
    <div className="flex flex-col gap-2 rounded-lg border border-risk-medium-border bg-risk-medium-bg p-3 text-sm" data-testid="pre-commit">
      <p>{f(M.preCommitNotice, { path: hooks.preCommitPath })}</p>
      {hooks.preCommitMessage ? <p className="text-branch">{storeText(hooks.preCommitMessage)}</p> : null}
      <div className="flex gap-2">
        <button type="button" className={BUTTON_NEUTRAL} disabled={blocked || hooks.preCommitAction === 'install'} onClick={() => manage('install')}>
          {hooks.preCommitAction === 'install' ? f(M.installing) : f(M.install)}
        </button>
        <button type="button" className={BUTTON_NEUTRAL} disabled={blocked || hooks.preCommitAction === 'update'} onClick={() => manage('update')}>
          {hooks.preCommitAction === 'update' ? f(M.updating) : f(M.update)}
        </button>
      </div>
    </div>
  );
}

export function HooksTabs({ f, tab, onSelect }: Pick<HooksView, 'f'> & { tab: string; onSelect(value: (typeof TABS)[number][0]): void }) {
  return (
    <div role="tablist" className="flex gap-1 border-b border-border">
      {TABS.map(([value, label]) => (
        <button
          key={value}
          type="button"
          role="tab"
          aria-selected={tab === value}
          className={`px-3 py-1.5 text-sm ${tab === value ? 'border-b-2 border-accent font-semibold' : 'text-text-muted'}`}
          onClick={() => onSelect(value)}
        >
          {f(label)}
        </button>
      ))}
    </div>
  );
}

export function AuditTab({
  view: { intl, f, storeText, hooks },
  blocked,
  exporting,
  notice,
  onExport,
  onClear,
}: {
  view: HooksView;
  blocked: boolean;
  exporting: boolean;
  notice: ExportNotice | null;
  onExport(): void;
  onClear(): void;
}) {
  return (
    <>
      <div className="flex flex-wrap gap-2">
        <button type="button" className={BUTTON_NEUTRAL} disabled={blocked || exporting || hooks.audit.length === 0} onClick={onExport}>
          {f(M.exportAudit)}
        </button>
        <button type="button" className={BUTTON_DANGER} disabled={blocked || hooks.audit.length === 0} onClick={onClear}>
          {f(M.clearAudit)}
        </button>
      </div>
      {notice?.path !== undefined ? (
        <p className="text-sm text-branch" data-testid="hooks-audit-exported">
          {intl.formatMessage(M.exported, { path: <LtrData key="path">{notice.path}</LtrData> })}
        </p>
      ) : null}
      {notice?.error ? <ErrorBox>{storeText(notice.error)}</ErrorBox> : null}
      {hooks.auditError ? <ErrorBox>{storeText(hooks.auditError)}</ErrorBox> : null}
      {hooks.audit.length === 0 ? (
        <p className="text-sm text-text-muted">{f(M.noActivity)}</p>
      ) : (
        <ul className="flex flex-col gap-1 text-sm" data-testid="hooks-audit">
          {hooks.audit.map((entry, index) => (
            <li key={index} className="flex justify-between gap-3 rounded border border-border px-2 py-1">
              <WrittenText className="[overflow-wrap:anywhere]">{entry.event}</WrittenText>
              <span className="shrink-0 text-text-muted">{new Date(entry.timestamp * 1000).toLocaleString(intl.locale)}</span>
            </li>
          ))}
        </ul>
      )}
    </>
  );
}

export function SamplesTab({ view: { f, storeText, repoId, hooks }, blocked }: { view: HooksView; blocked: boolean }) {
  return (
    <ul className="flex flex-col gap-2 text-sm" data-testid="hooks-samples">
      {hooks.samples.map((sample) => (
        <li key={sample.id} className="flex items-center justify-between gap-3 rounded-lg border border-border p-3">
          <span className="min-w-0">
            <span className="block font-medium">{sample.name}</span>
            <span className="block text-text-muted">{sample.description}</span>
          </span>
          <button
            type="button"
            className={BUTTON_OUTLINE_ACCENT}
            disabled={blocked || hooks.installingSampleId === sample.id}
            onClick={() => void useHooks.getState().installSample(repoId, sample.id).catch(dropHandled)}
          >
            {f(M.installSample)}
          </button>
        </li>
      ))}
      {hooks.sampleMessage ? <li className="text-branch">{storeText(hooks.sampleMessage)}</li> : null}
    </ul>
  );
}

export function HooksTab({ view: { f, repoId, hooks }, blocked }: { view: HooksView; blocked: boolean }) {
  if (hooks.items.length === 0 && !hooks.loading) return <p className="text-sm text-text-muted">{f(M.noHooks)}</p>;
  return (
    <ul className="flex flex-col gap-2 text-sm" data-testid="hooks-list">
      {hooks.items.map((hook) => (
        <li key={`${hook.kind}:${hook.path}`} data-hook={hook.name} className="flex items-center justify-between gap-3 rounded-lg border border-border p-3">
          <span className="min-w-0">
            <LtrData className="block font-medium">{hook.name}</LtrData>
            <span className="block text-text-muted [overflow-wrap:anywhere]">
              {hook.description ? <WrittenText>{hook.description}</WrittenText> : f(M.noDescription)}
            </span>
          </span>
          <span className="flex items-center gap-3">
            {hook.sampleAvailable ? (
              <button
                type="button"
                className={BUTTON_NEUTRAL}
                disabled={blocked || hooks.diffLoading}
                onClick={() => void useHooks.getState().showDiff(repoId, hook.name)}
              >
                {f(M.compare)}
              </button>
            ) : null}
            <button
              type="button"
              className={BUTTON_NEUTRAL}
              disabled={!hook.enabled || blocked}
              onClick={() => void useHooks.getState().run(repoId, hook.kind).catch(dropHandled)}
            >
              {f(M.run)}
            </button>
            <Switch
              label={f(M.enabled)}
              checked={hook.enabled}
              disabled={blocked || hooks.actionKind === hook.kind}
              onChange={() => void useHooks.getState().toggle(repoId, hook.kind, !hook.enabled).catch(dropHandled)}
            />
          </span>
        </li>
      ))}
    </ul>
  );
}
