// The security mode's stage.
import { SecurityStageContent } from './SecurityStageContent';

export default function SecurityStage() {
  return (
    <div className="layout-stage" data-stage="security">
      <SecurityStageContent />
    </div>
  );
}
