// What a checkout plan holds and the local branches it is drawn from, shared by the remote and
// commit plans, the flow that runs them and the decision that shows them.
import type { DetailRow, InfoTone, RiskLevel } from '../../shared/recovery/types';

export type PlanKind = 'already-current' | 'remote-create' | 'remote-checkout-local' | 'remote-fast-forward' | 'remote-diverged' | 'commit';

export interface PlanInsight {
  title: string;
  tone: InfoTone;
  items: string[];
}

export interface CheckoutPlan {
  kind: PlanKind;
  message?: string;
  title?: string;
  description?: string;
  confirmLabel?: string;
  details?: DetailRow[];
  note?: string;
  riskLevel?: RiskLevel;
  insights?: PlanInsight[];
  alternatives?: Array<{ id: 'merge' | 'rebase'; label: string; description: string }>;
  remoteRef?: string;
  remoteLabel?: string;
  localBranchName?: string;
  localBranchRef?: string;
  localUpstream?: string;
  ahead?: number;
  behind?: number;
  isCurrentBranch?: boolean;
  commitId?: string;
  summary?: string;
  force?: boolean;
}

export interface LocalBranch {
  fullRef: string;
  shortName: string;
  upstream?: string;
  ahead: number;
  behind: number;
}
