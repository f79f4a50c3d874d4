// The sidebar's stashes: a count, the call to stash the changes, and a row a stash with its
// quick apply and pop.
import { useIntl } from 'react-intl';
import { Plus } from 'lucide-react';
import { useStashContextMenu, useStashInspector } from '../../session/refs/objectMenuStores';
import { useStashes } from '../../session/refs/stashStore';
import { LtrData } from '../../shared/DataText';
import { errorText, isActionHandled } from '../../shared/recovery/handled';
import { M, toast, type Format } from './gitSidebarMessages';
import { EmptyNote, ICON_BUTTON, openMenuAtPointer, SidebarRow, SidebarSection } from './sidebarParts';

export interface SidebarStashesProps {
  repoId: string | null;
  open: boolean;
  onToggle(): void;
  canStash: boolean;
  changeCount: number;
  onCreate(): void;
}

export function SidebarStashes({ repoId, open, onToggle, canStash, changeCount, onCreate }: SidebarStashesProps) {
  const intl = useIntl();
  const f: Format = (descriptor, values) => intl.formatMessage(descriptor, values);
  const stashes = useStashes((state) => state.stashes);
  const stashButtonTitle = changeCount > 0 ? f(M.stashChanges, { count: changeCount }) : f(M.noChanges);

  async function stashQuick(kind: 'apply' | 'pop', index: number, id: string | undefined) {
    if (!repoId) return;
    try {
      await useStashes.getState()[kind](repoId, index, id);
      toast().success(f(kind === 'apply' ? M.stashApplied : M.stashPopped));
    } catch (error) {
      if (!isActionHandled(error)) toast().error(errorText(error));
    }
  }

  return (
    <SidebarSection
      id="stashes"
      title={f(M.stashes)}
      open={open}
      onToggle={onToggle}
      actions={
        <button type="button" className={ICON_BUTTON} aria-label={f(M.createStash)} title={stashButtonTitle} disabled={!canStash} onClick={onCreate}>
          <Plus aria-hidden className="h-3.5 w-3.5" />
        </button>
      }
    >
      {stashes.length ? <p className="px-2 text-[11px] text-text-muted">{f(M.stashCount, { count: stashes.length })}</p> : null}
      <div className="flex flex-col gap-0.5 px-2 py-1">
        <button
          type="button"
          disabled={!canStash}
          title={changeCount > 0 ? f(M.stashCtaTitle, { count: changeCount }) : f(M.noChanges)}
          onClick={onCreate}
          className="flex w-fit items-center gap-1 rounded-md border border-border px-2 py-0.5 text-xs hover:bg-surface-hover disabled:opacity-50"
        >
          {f(M.stashCta)} <span className="text-text-muted">{changeCount}</span>
        </button>
        <p className="text-[11px] text-text-muted">{f(M.stashHint)}</p>
      </div>
      {stashes.length === 0 ? <EmptyNote title={f(M.noStashes)} hint={f(M.noStashesHint)} /> : null}
      {stashes.map((stash, index) => {
        const message = stash.message || `stash@{${index}}`;
        return (
          <SidebarRow
            key={`${stash.id ?? ''}-${index}`}
            data-row={`stash@{${index}}`}
            title={f(M.stashRowTitle, { message })}
            onContextMenu={(event) => openMenuAtPointer(event, (x, y) => useStashContextMenu.getState().open(x, y, index, stash.id, message))}
          >
            <button
              type="button"
              title={f(M.stashInspect, { message })}
              className="min-w-0 flex-1 truncate text-start"
              onClick={() => repoId && useStashInspector.getState().open(repoId, index, message, stash.id)}
            >
              <span className="text-text-muted">{`stash@{${index}}`}</span> <LtrData>{message}</LtrData>
            </button>
            <span className="hidden gap-1 group-hover/row:flex group-focus-within/row:flex">
              <button type="button" className={ICON_BUTTON} title={f(M.stashApplyTitle, { message })} onClick={() => void stashQuick('apply', index, stash.id)}>
                {f(M.stashApply)}
              </button>
              <button type="button" className={ICON_BUTTON} title={f(M.stashPopTitle, { message })} onClick={() => void stashQuick('pop', index, stash.id)}>
                {f(M.stashPop)}
              </button>
            </span>
          </SidebarRow>
        );
      })}
    </SidebarSection>
  );
}
