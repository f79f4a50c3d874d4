// The restore point's three tiles: the operation on its branch, and the commits before and after.
import type { ReactNode } from 'react';
import { useIntl } from 'react-intl';
import { LtrData } from '../shared/DataText';
import type { RestorePoint } from '../session/tabs/repoTabs';
import { operationLabelMessage, shortCommit } from './restorePointModel';

function Tile({ caption, children, testId }: { caption: string; children: ReactNode; testId: string }) {
  return (
    <div data-testid={testId} className="min-w-0 rounded-xl border border-border bg-surface-muted/40 px-3 py-2.5">
      <div className="text-xs font-semibold tracking-wide text-text-muted uppercase">{caption}</div>
      <div className="mt-1 min-w-0 text-sm font-medium [overflow-wrap:anywhere]">{children}</div>
    </div>
  );
}

function CommitTile({ caption, commit, testId }: { caption: string; commit: unknown; testId: string }) {
  const full = typeof commit === 'string' ? commit : '';
  return (
    <Tile caption={caption} testId={testId}>
      <LtrData className="font-mono">{shortCommit(full)}</LtrData>
      <div className="truncate font-mono text-xs font-normal text-text-muted" title={full}>
        <LtrData>{full}</LtrData>
      </div>
    </Tile>
  );
}

export function RestorePointTiles({ point, branch, surgery }: { point: RestorePoint; branch: string; surgery: string | undefined }) {
  const intl = useIntl();
  return (
    <div className="grid gap-2 sm:grid-cols-3">
      <Tile caption={intl.formatMessage({ id: 'rebaseCheckpoint.tile.operation', defaultMessage: 'Operation' })} testId="restore-tile-operation">
        <bdi>{surgery ?? intl.formatMessage(operationLabelMessage(point))}</bdi>
        <div className="text-xs font-normal text-text-muted">
          <LtrData>{branch}</LtrData>
        </div>
      </Tile>
      <CommitTile
        caption={intl.formatMessage({ id: 'rebaseCheckpoint.tile.before', defaultMessage: 'Before' })}
        commit={point.before_commit}
        testId="restore-tile-before"
      />
      <CommitTile
        caption={intl.formatMessage({ id: 'rebaseCheckpoint.tile.after', defaultMessage: 'After' })}
        commit={point.after_commit}
        testId="restore-tile-after"
      />
    </div>
  );
}
