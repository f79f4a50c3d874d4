// The texts of each recovery scenario, as data: title, description, closing label, risk, boxes,
// note and the scenario's own actions, one file a group of scenarios under scenarios/. A scenario
// whose texts depend on the action picks them with a small function. Every text may name {label}
// (the action's label) and {ref} (the current reference); they are filled in when the texts are
// read, so a changed catalogue shows at once.
import { actionLabel, type RepoActionId } from './actions';
import type { RecoveryScenario } from './classify';
import type { InfoBox, RecoveryAction, RiskLevel } from './types';
import { formatMessage } from '../messages';
import type { ScenarioEntry, Text } from './scenarios/model';
import { alreadyExistsTexts } from './scenarios/alreadyExists';
import { HOOK_FAILED, MISSING_IDENTITY, NOTHING_TO_COMMIT, SIGNING } from './scenarios/commit';
import { conflictTexts } from './scenarios/conflict';
import { AUTH, BRIDGE, GENERIC, NETWORK } from './scenarios/environment';
import { INVALID_CLONE_TARGET, INVALID_FOLDER } from './scenarios/invalidRepo';
import { policyTexts } from './scenarios/policy';
import { CURRENT_BRANCH, DIVERGED, MISSING_TARGET, MISSING_UPSTREAM, NOT_MERGED } from './scenarios/refs';
import { OVERWRITTEN, STALE_PATCH } from './scenarios/workingTree';
import { WORKTREE_REMOVE_BUSY, WORKTREE_TARGET_BUSY } from './scenarios/worktreeBusy';

export interface ScenarioTexts {
  title: string;
  description: string;
  dismissLabel: string;
  riskLevel: RiskLevel;
  infoBoxes: InfoBox[];
  note: string;
  actions?: RecoveryAction[];
}

const SCENARIO_TEXTS: Readonly<Record<RecoveryScenario, ScenarioEntry>> = {
  bridge: BRIDGE,
  conflict: conflictTexts,
  'stale-patch': STALE_PATCH,
  policy: policyTexts,
  'invalid-repo': (action) => (action === 'repo-clone' ? INVALID_CLONE_TARGET : INVALID_FOLDER),
  overwritten: OVERWRITTEN,
  'missing-identity': MISSING_IDENTITY,
  signing: SIGNING,
  'nothing-to-commit': NOTHING_TO_COMMIT,
  'hook-failed': HOOK_FAILED,
  'missing-target': MISSING_TARGET,
  'missing-upstream': MISSING_UPSTREAM,
  auth: AUTH,
  network: NETWORK,
  diverged: DIVERGED,
  'already-exists': alreadyExistsTexts,
  'current-branch': CURRENT_BRANCH,
  'not-merged': NOT_MERGED,
  'worktree-busy': (action) => (action === 'worktree-delete' ? WORKTREE_REMOVE_BUSY : WORKTREE_TARGET_BUSY),
  generic: GENERIC,
  'secure-store': GENERIC,
};

export function scenarioTexts(scenario: RecoveryScenario, action: RepoActionId, ref: string): ScenarioTexts {
  const entry = SCENARIO_TEXTS[scenario];
  const texts = typeof entry === 'function' ? entry(action) : entry;
  const values = { label: actionLabel(action), ref };
  const say = (text: Text) => formatMessage(text, values);
  return {
    title: say(texts.title),
    description: say(texts.description),
    dismissLabel: say(texts.dismissLabel),
    riskLevel: texts.riskLevel,
    infoBoxes: texts.infoBoxes.map((info) => ({ title: say(info.title), tone: info.tone, items: info.items.map(say) })),
    note: say(texts.note),
    ...(texts.actions ? { actions: texts.actions.map(({ id, label, tone, run }) => ({ id, label: say(label), tone, run })) } : {}),
  };
}
