// What a failed repository action shows: the recovery specification that the dialog renders.
import type { RepoActionId } from './actions';
import type { RecoveryScenario } from './classify';

export type RiskLevel = 'low' | 'medium' | 'high';
export type InfoTone = 'info' | 'success' | 'warning' | 'danger';

export interface DetailRow {
  label: string;
  value: string;
}

export interface InfoBox {
  title: string;
  tone: InfoTone;
  items: string[];
}

export interface RecoveryConfirm {
  title: string;
  description?: string;
  confirmLabel?: string;
  cancelLabel?: string;
  riskLevel?: RiskLevel;
  maxWidthClass?: string;
  details?: DetailRow[];
  infoBoxes?: InfoBox[];
  note?: string;
  loadingMessage?: string;
  loadingLabel?: string;
}

export interface RecoveryAction {
  id: string;
  label: string;
  tone: 'primary' | 'secondary' | 'danger';
  run(): Promise<unknown>;
  confirm?: RecoveryConfirm;
  closeRecoveryOnSuccess?: boolean;
}

export interface RecoverySpec {
  action: RepoActionId;
  scenario: RecoveryScenario;
  title: string;
  description: string;
  dismissLabel: string;
  riskLevel: RiskLevel;
  details: DetailRow[];
  infoBoxes: InfoBox[];
  note: string;
  errorMessage: string;
  actions?: RecoveryAction[];
}

export interface FailureInput {
  action: RepoActionId;
  error: unknown;
  currentRef?: string | null;
  targetRef?: string | null;
  targetSummary?: string | null;
  resetMode?: 'hard' | 'soft' | string | null;
}
