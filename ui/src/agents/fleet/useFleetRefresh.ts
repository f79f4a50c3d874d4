// The radar's refresh: scans the open tabs on request, keeps when each was refreshed, and ticks the
// clock each minute so ages and staleness move on.
import { useEffect, useState } from 'react';
import { useIntl } from 'react-intl';
import { sendCommand } from '../../bridge/commands';
import { cleanErrorMessage } from '../../shared/recovery/handled';
import { useRepoTabs } from '../../session/tabs/repoTabs';
import { applyRadarReply, type FleetEntry } from './fleetModel';

export function useFleetRefresh(fleet: readonly FleetEntry[]) {
  const intl = useIntl();
  const [message, setMessage] = useState<string | null>(null);
  const [refreshing, setRefreshing] = useState(false);
  const [refreshedAt, setRefreshedAt] = useState<Record<string, number>>({});
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 60_000);
    return () => clearInterval(timer);
  }, []);

  async function refresh() {
    const scanned = fleet.filter((entry) => entry.source === 'tab' && entry.repoId).map((entry) => ({ id: entry.id, name: entry.name, repoId: entry.repoId! }));
    if (scanned.length === 0) {
      setMessage(
        intl.formatMessage({
          id: 'fleet.refresh.noTabs',
          defaultMessage: 'Open a repository tab first; recent repositories are not scanned in the background.',
        }),
      );
      return;
    }
    setMessage(null);
    setRefreshing(true);
    try {
      const reply = await sendCommand('rpc_repo_get_radar', { repoIds: scanned.map((tab) => tab.repoId), maxConcurrency: 4 });
      const at = Date.now();
      const setSignal = useRepoTabs.getState().actions.setTabSignal;
      const { errors, refreshed } = applyRadarReply(reply, scanned, at, setSignal);
      setRefreshedAt((old) => ({ ...old, ...Object.fromEntries(refreshed.map((id) => [id, at])) }));
      setNow(at);
      if (errors.length > 0) setMessage(errors.slice(0, 3).join(' | '));
    } catch (error) {
      setMessage(cleanErrorMessage(error));
    } finally {
      setRefreshing(false);
    }
  }

  return { message, refreshing, refreshedAt, now, refresh };
}
