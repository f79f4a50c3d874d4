// The add-remote form's two halves: the remote's name and URL, and the preview of where it points
// with what adding it changes.
import { ErrorBox } from '../../shared/dialogs/DialogSections';
import { LtrData } from '../../shared/DataText';
import { ADD_REMOTE_TEXT as M } from './addRemoteText';
import type { AddRemoteForm } from './useAddRemote';

export function AddRemoteIdentity({ form }: { form: AddRemoteForm }) {
  const { f, suggestion } = form;
  return (
    <section className="flex flex-col gap-3">
      <h3 className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.identity)}</h3>
      <label className="flex flex-col gap-1">
        <span className="font-medium">{f(M.name)}</span>
        <input
          name="remote-name"
          dir="ltr"
          value={form.name}
          placeholder={suggestion}
          onChange={(event) => form.setName(event.target.value)}
          className="px-2 py-1.5"
        />
      </label>
      <p className="text-text-muted">{f(M.recommended, { name: suggestion })}</p>
      <label className="flex flex-col gap-1">
        <span className="font-medium">{f(M.url)}</span>
        <input
          name="remote-url"
          dir="ltr"
          value={form.url}
          placeholder="https://git.example.com/team/project.git"
          onChange={(event) => form.setUrl(event.target.value)}
          className="px-2 py-1.5"
        />
      </label>
      <p className="text-text-muted">{f(M.urlHint)}</p>
      {form.error ? <ErrorBox>{form.error}</ErrorBox> : null}
    </section>
  );
}

export function AddRemotePreview({ form }: { form: AddRemoteForm }) {
  const { f, names, preview, trimmedName, trimmedUrl } = form;
  return (
    <section className="flex flex-col gap-3">
      <h3 className="text-xs font-semibold tracking-wide text-text-muted uppercase">{f(M.preview)}</h3>
      <dl
        className="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-1.5 rounded-xl border border-border bg-surface-muted/40 px-3 py-2.5"
        data-testid="add-remote-preview"
      >
        <dt className="text-text-muted">{f(M.previewName)}</dt>
        <dd>
          <LtrData>{trimmedName || form.suggestion}</LtrData>
        </dd>
        <dt className="text-text-muted">{f(M.previewTransport)}</dt>
        <dd data-field="transport">{preview.transport}</dd>
        <dt className="text-text-muted">{f(M.previewHost)}</dt>
        <dd data-field="host">
          <LtrData>{preview.host}</LtrData>
        </dd>
      </dl>
      <p className="[overflow-wrap:anywhere] text-text-muted">{trimmedUrl ? <LtrData>{trimmedUrl}</LtrData> : f(M.urlEmpty)}</p>
      <div className="rounded-xl border border-info-box-border bg-info-box-bg px-3 py-2.5">
        <h4 className="mb-1 text-xs font-semibold tracking-wide uppercase">{f(M.afterTitle)}</h4>
        <ul className="list-disc space-y-1 ps-4">
          <li>{f(M.afterConfig)}</li>
          <li>{f(M.afterUpstream)}</li>
          <li>{f(M.afterUse)}</li>
        </ul>
      </div>
      <label className="flex items-start gap-2">
        <input type="checkbox" checked={form.fetchAfter} onChange={(event) => form.setFetchAfter(event.target.checked)} />
        <span>
          <span className="font-medium">{f(M.fetchLabel)}</span>
          <span className="block text-text-muted">{f(M.fetchHint)}</span>
        </span>
      </label>
      <p data-testid="add-remote-existing" className="text-text-muted">
        {f(M.existing, { remotes: names.length ? names.join(', ') : f(M.noneYet) })}
        {form.clash ? f(M.chooseDifferent) : null}
      </p>
    </section>
  );
}
