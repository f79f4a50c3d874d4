// What the recovery texts are made of: a scenario's texts as message descriptors, the boxes and
// actions they hold, the steps that open another part of the window, and the texts several
// scenarios share.
import { useLayoutStore } from '../../layout/layoutStore';
import type { RecoveryAction, InfoTone, RiskLevel } from '../types';
import type { RepoActionId } from '../actions';
import type { MessageDescriptor } from '../../messages';

export type Text = Readonly<MessageDescriptor>;

export interface BoxTexts {
  title: Text;
  tone: InfoTone;
  items: readonly Text[];
}

export interface ActionTexts {
  id: string;
  label: Text;
  tone: RecoveryAction['tone'];
  run(): Promise<unknown>;
}

export interface Texts {
  title: Text;
  description: Text;
  dismissLabel: Text;
  riskLevel: RiskLevel;
  infoBoxes: readonly BoxTexts[];
  note: Text;
  actions?: readonly ActionTexts[];
}

export type ScenarioEntry = Texts | ((action: RepoActionId) => Texts);

export const box = (title: Text, tone: InfoTone, ...items: Text[]): BoxTexts => ({ title, tone, items });

export function openSettingsTab(tab: string): Promise<void> {
  const { actions } = useLayoutStore.getState();
  actions.setActiveSettingsTab(tab);
  actions.setActiveMode('settings');
  return Promise.resolve();
}

export function openSecurityMode(): Promise<void> {
  useLayoutStore.getState().actions.setActiveMode('security');
  return Promise.resolve();
}

// ---- Texts several scenarios share ----

export const WHAT_TO_VERIFY: Text = { id: 'repoActionRecovery.box.whatToVerify', defaultMessage: 'What to verify' };
export const WHAT_HAPPENED: Text = { id: 'repoActionRecovery.box.whatHappened', defaultMessage: 'What happened' };
export const TYPICAL_NEXT_STEPS: Text = { id: 'repoActionRecovery.signing.typicalNextSteps', defaultMessage: 'Typical next steps' };
export const WHAT_TO_DO_NEXT: Text = { id: 'repoActionRecovery.nothingToCommit.whatDoNext', defaultMessage: 'What to do next' };
export const SAFEST_NEXT_STEPS: Text = { id: 'repoActionRecovery.overwritten.safestNextSteps', defaultMessage: 'Safest next steps' };
export const REVIEW_TARGET: Text = { id: 'repoActionRecovery.reviewTarget', defaultMessage: 'Review target' };
export const SATISFY_SIGNING_AND_DCO: Text = {
  id: 'repoActionRecovery.policy.makeSureSigningDco',
  defaultMessage: 'Make sure signing, DCO and protected-branch requirements are satisfied before retrying.',
};
