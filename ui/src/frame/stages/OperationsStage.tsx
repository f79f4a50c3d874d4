// The operations mode's stage.
import { OpsStageContent } from '../operations/OpsStageContent';

export default function OperationsStage() {
  return (
    <div className="layout-stage h-full min-h-0" data-stage="operations">
      <OpsStageContent />
    </div>
  );
}
