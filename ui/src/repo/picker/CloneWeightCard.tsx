// The clone form's weight card: the three presets, the plan they make, and the advanced shape.
import { useIntl } from 'react-intl';
import { largeModeActive, planLine, quickStartActive, type CloneFields, type ClonePreset } from './cloneModel';
import { Card } from './CloneSideCards';
import { CloneAdvancedOptions } from './CloneAdvancedOptions';
import type { CloneFormState } from './useCloneForm';

const PRESETS: {
  preset: ClonePreset;
  title: { id: string; defaultMessage: string };
  body: { id: string; defaultMessage: string };
  active(fields: CloneFields): boolean;
}[] = [
  {
    preset: 'full',
    title: { id: 'cloneForm.weight.full', defaultMessage: 'Full clone' },
    body: { id: 'cloneForm.weight.fullDescription', defaultMessage: 'Every commit and file version. Best for small and medium repositories.' },
    active: (fields) => !fields.partial,
  },
  {
    preset: 'large',
    title: { id: 'cloneForm.weight.largeRepoMode', defaultMessage: 'Large repository mode' },
    body: { id: 'cloneForm.weight.largeModeDescription', defaultMessage: 'Use `blob:none`: full history, file contents on demand.' },
    active: (fields) => fields.partial,
  },
  {
    preset: 'quick',
    title: { id: 'cloneForm.weight.quickShallow', defaultMessage: 'Quick shallow start' },
    body: { id: 'cloneForm.weight.shallowModeDescription', defaultMessage: 'Use `--depth=1` plus `blob:none`. Best when you need a huge repo usable now.' },
    active: quickStartActive,
  },
];

const PLAN_LINES = {
  shallow: {
    id: 'cloneForm.weight.plan.shallow',
    defaultMessage: 'Plan: latest commit only, file contents fetched when needed. Fastest start for very large repositories.',
  },
  partial: { id: 'cloneForm.weight.plan.partial', defaultMessage: 'Plan: full history, file contents fetched when needed.' },
  full: { id: 'cloneForm.weight.plan.full', defaultMessage: 'Plan: full history and every file version, downloaded now.' },
};

export function CloneWeightCard({ form }: { form: CloneFormState }) {
  const intl = useIntl();
  const { fields, busy } = form;
  const quick = quickStartActive(fields);
  const large = largeModeActive(fields);
  return (
    <Card title={intl.formatMessage({ id: 'cloneForm.weight.title', defaultMessage: 'Clone weight' })}>
      <div className="grid gap-2 sm:grid-cols-3">
        {PRESETS.map(({ preset, title, body, active }) => (
          <button
            key={preset}
            type="button"
            data-preset={preset}
            aria-pressed={active(fields)}
            disabled={busy}
            onClick={() => form.choosePreset(preset)}
            className={`rounded-xl border px-3 py-2 text-start text-sm ${active(fields) ? 'border-accent bg-accent/10' : 'border-border hover:bg-surface-hover'}`}
          >
            <span className="block font-semibold">{intl.formatMessage(title)}</span>
            <span className="block text-xs text-text-muted">{intl.formatMessage(body)}</span>
          </button>
        ))}
      </div>
      <div className="flex flex-wrap items-center gap-2">
        {quick || large ? (
          <span data-testid="clone-mode-badge" className="rounded-full bg-accent/15 px-2 py-0.5 text-xs text-accent">
            {quick
              ? intl.formatMessage({ id: 'cloneForm.weight.quickOn', defaultMessage: 'Quick start on' })
              : intl.formatMessage({ id: 'cloneForm.weight.recommendedOn', defaultMessage: 'Recommended mode on' })}
          </span>
        ) : null}
        <span className="text-xs text-text-muted" data-testid="clone-plan-line">
          {intl.formatMessage(PLAN_LINES[planLine(fields)])}
        </span>
      </div>
      <button
        type="button"
        className="text-xs text-accent underline"
        aria-expanded={form.showAdvanced}
        onClick={form.toggleAdvanced}
        data-testid="clone-advanced-toggle"
      >
        {intl.formatMessage({ id: 'cloneForm.advanced.toggle', defaultMessage: 'Advanced clone shape' })}
      </button>
      {form.showAdvanced ? <CloneAdvancedOptions form={form} /> : null}
    </Card>
  );
}
