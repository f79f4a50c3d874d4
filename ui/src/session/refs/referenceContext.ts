// What the branch, tag and reflog stores share.
import { callCommand } from '../../bridge/bridge';
import type { RefreshFlags } from '../../shared/refresh/scheduler';
import type { HeadSource } from './actionFailure';

export type Call = <T>(command: string, args: Record<string, unknown>) => Promise<T>;

export const defaultCall: Call = (command, args) => callCommand(command, args);

export const toRef = (prefix: string, name: string) => (name.startsWith(prefix) ? name : `${prefix}${name}`);

/** What the reference stores share: the bridge, the shown head and the refresh after a change. */
export interface ReferenceContext {
  call: Call;
  head: HeadSource;
  refresh(repoId: string, flags: RefreshFlags): Promise<unknown>;
}
