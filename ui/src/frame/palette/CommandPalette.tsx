// The command palette: repository search results, recent repositories and every navigation,
// repository and layout command, over the whole window.
import { Command } from 'cmdk';
import { useLayoutStore } from '../../shared/layout/layoutStore';
import { useRepo } from '../../session/pageSession';
import { useCommandPalette, usePaletteSearch } from './paletteStore';
import { paletteMatch } from './paletteMatch';
import { EMPTY_MESSAGES, emptyMessage } from './paletteModel';
import { usePaletteText } from './PaletteItem';
import { usePaletteWiring } from './usePaletteWiring';
import { RecentGroup, SearchResultsGroup } from './PaletteFoundGroups';
import { PaletteRepositoryGroup } from './PaletteRepositoryGroup';
import { PaletteNavigationGroup } from './PaletteNavigationGroup';
import { PaletteGeneralGroup } from './PaletteGeneralGroup';
import { PaletteLayoutGroup } from './PaletteLayoutGroup';

export { resultRef } from './paletteModel';

export function CommandPalette() {
  const t = usePaletteText();
  const isOpen = useCommandPalette((state) => state.isOpen);
  const initialSearch = useCommandPalette((state) => state.search);
  const close = useCommandPalette((state) => state.close);
  const repoId = useRepo((state) => state.repoId);
  const search = usePaletteSearch();
  const layout = useLayoutStore();
  const [input, setInput] = usePaletteWiring(isOpen, initialSearch, repoId, close);

  if (!isOpen) return null;

  const run = (action: () => void) => () => {
    action();
    close();
  };
  const placeholder = t({ id: 'app.command.placeholder', defaultMessage: 'Type a command or search...' });

  return (
    <div
      className="fixed inset-0 z-[70] flex items-start justify-center bg-black/40 px-4 pt-[12vh]"
      data-testid="command-palette"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) close();
      }}
    >
      <Command
        label={placeholder}
        filter={(_value, typed, keywords) => paletteMatch(typed, keywords ?? [])}
        className="flex w-full max-w-[48rem] flex-col overflow-hidden rounded-2xl border border-border bg-surface-overlay shadow-[var(--shadow-surface-strong)]"
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.preventDefault();
            close();
          }
        }}
      >
        <Command.Input
          autoFocus
          value={input}
          onValueChange={setInput}
          placeholder={placeholder}
          className="!rounded-none !border-0 !border-b !border-border bg-transparent px-4 py-3 text-base text-text outline-none"
        />
        <Command.List label={placeholder} className="max-h-[min(34rem,60vh)] overflow-y-auto p-1">
          <Command.Empty className="px-4 py-6 text-center text-sm text-text-muted">{t(EMPTY_MESSAGES[emptyMessage(Boolean(repoId), search)])}</Command.Empty>
          <SearchResultsGroup results={search.results} input={input} close={close} />
          <RecentGroup close={close} />
          {repoId ? <PaletteRepositoryGroup layout={layout} run={run} /> : null}
          <PaletteNavigationGroup layout={layout} run={run} />
          <PaletteGeneralGroup layout={layout} run={run} close={close} repoId={repoId} />
          <PaletteLayoutGroup layout={layout} run={run} />
        </Command.List>
      </Command>
    </div>
  );
}

export default CommandPalette;
