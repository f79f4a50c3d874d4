// The palette's search hits and recent repositories, each group only when it has rows.
import { Command } from 'cmdk';
import { useRecents } from '../../session/tabs/repoTabs';
import { GROUP, Item, usePaletteText } from './PaletteItem';
import { chooseResult, openRecent } from './paletteActions';
import { resultLine } from './paletteModel';
import type { PaletteResult } from './paletteStore';

export function SearchResultsGroup({ results, input, close }: { results: PaletteResult[]; input: string; close: () => void }) {
  const t = usePaletteText();
  if (results.length === 0) return null;
  return (
    <Command.Group heading={t({ id: 'app.command.group.searchResults', defaultMessage: 'Search Results' })} className={GROUP}>
      {results.map((result) => {
        const { title, hint } = resultLine(result);
        return (
          <Item
            key={result.key}
            value={`${result.key} ${result.title}`}
            keywords={[input]}
            title={title}
            hint={hint}
            onSelect={() => void chooseResult(result, close)}
          />
        );
      })}
    </Command.Group>
  );
}

export function RecentGroup({ close }: { close: () => void }) {
  const t = usePaletteText();
  const recents = useRecents((state) => state.repos);
  if (recents.length === 0) return null;
  return (
    <Command.Group heading={t({ id: 'app.command.group.recent', defaultMessage: 'Recent Repositories' })} className={GROUP}>
      {/* The group's name is a word to find them by ("recent app"). */}
      {recents.slice(0, 5).map((repo) => (
        <Item
          key={repo.path}
          value={`recent ${repo.path}`}
          title={repo.name}
          hint={repo.path}
          keywords={[t({ id: 'app.command.group.recent', defaultMessage: 'Recent Repositories' })]}
          onSelect={() => void openRecent(repo.path, close)}
        />
      ))}
    </Command.Group>
  );
}
