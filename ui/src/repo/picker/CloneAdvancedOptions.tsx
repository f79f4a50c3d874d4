// The clone form's advanced shape: partial filter, depth, submodules and sparse checkout.
import { useIntl } from 'react-intl';
import type { CloneFields } from './cloneModel';
import type { CloneFormState } from './useCloneForm';

export const CLONE_FIELD = 'w-full rounded-lg border border-border bg-surface px-2.5 py-1.5 text-sm text-text disabled:opacity-60';

type Flag = 'partial' | 'shallow' | 'recurseSubmodules' | 'sparse' | 'sparseCone';

function Check({ form, label, flag, testId }: { form: CloneFormState; label: string; flag: Flag; testId: string }) {
  return (
    <label className="flex items-center gap-2 text-sm">
      <input
        type="checkbox"
        checked={form.fields[flag]}
        disabled={form.busy}
        data-testid={testId}
        onChange={(event) => form.setFlag({ [flag]: event.target.checked } as Partial<CloneFields>)}
      />
      {label}
    </label>
  );
}

export function CloneAdvancedOptions({ form }: { form: CloneFormState }) {
  const intl = useIntl();
  const { fields, busy, edit } = form;
  return (
    <div className="space-y-2 rounded-lg border border-border p-2.5" data-testid="clone-advanced">
      <Check form={form} label={intl.formatMessage({ id: 'cloneForm.partial.label', defaultMessage: 'Partial clone' })} flag="partial" testId="clone-partial" />
      {fields.partial ? (
        <input
          className={CLONE_FIELD}
          dir="ltr"
          data-testid="clone-filter"
          value={fields.partialFilter}
          disabled={busy}
          onChange={(event) => edit({ partialFilter: event.target.value })}
          aria-label={intl.formatMessage({ id: 'cloneForm.partial.filter', defaultMessage: 'Filter' })}
        />
      ) : null}
      <Check
        form={form}
        label={intl.formatMessage({ id: 'cloneForm.shallow.label', defaultMessage: 'Limit history depth' })}
        flag="shallow"
        testId="clone-shallow"
      />
      {fields.shallow ? (
        <input
          className={CLONE_FIELD}
          dir="ltr"
          inputMode="numeric"
          data-testid="clone-depth"
          value={fields.depth}
          disabled={busy}
          onChange={(event) => edit({ depth: event.target.value })}
          aria-label={intl.formatMessage({ id: 'cloneForm.shallow.depth', defaultMessage: 'Depth' })}
        />
      ) : null}
      <Check
        form={form}
        label={intl.formatMessage({ id: 'cloneForm.submodules.label', defaultMessage: 'Initialize submodules after clone' })}
        flag="recurseSubmodules"
        testId="clone-submodules"
      />
      <Check
        form={form}
        label={intl.formatMessage({ id: 'cloneForm.sparse.label', defaultMessage: 'Start with sparse checkout' })}
        flag="sparse"
        testId="clone-sparse"
      />
      {fields.sparse ? (
        <>
          <textarea
            className={`${CLONE_FIELD} font-mono`}
            dir="ltr"
            rows={3}
            data-testid="clone-patterns"
            value={fields.sparsePatterns}
            disabled={busy}
            onChange={(event) => edit({ sparsePatterns: event.target.value })}
            aria-label={intl.formatMessage({ id: 'cloneForm.sparse.patterns', defaultMessage: 'Sparse patterns, one per line' })}
          />
          <Check form={form} label={intl.formatMessage({ id: 'cloneForm.sparse.cone', defaultMessage: 'Cone mode' })} flag="sparseCone" testId="clone-cone" />
        </>
      ) : null}
    </div>
  );
}
