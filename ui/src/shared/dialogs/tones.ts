// Colours of risk levels and info-box tones, shared by the dialogs.
import type { InfoTone, RiskLevel } from '../recovery/types';

export const RISK_PILL: Record<RiskLevel, string> = {
  low: 'border-risk-low-border bg-risk-low-bg text-risk-low',
  medium: 'border-risk-medium-border bg-risk-medium-bg text-risk-medium',
  high: 'border-danger/30 bg-danger/10 text-danger',
};

export const TONE_BOX: Record<InfoTone, string> = {
  info: 'border-info-box-border bg-info-box-bg text-upstream',
  success: 'border-branch-border bg-branch-bg text-branch',
  warning: 'border-risk-medium-border bg-risk-medium-bg text-risk-medium',
  danger: 'border-danger/30 bg-danger/10 text-danger',
};
