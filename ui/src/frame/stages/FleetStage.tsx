// The fleet mode's stage: the fleet radar.
import { FleetStageContent } from '../../agents';

export default function FleetStage() {
  return (
    <div className="layout-stage h-full min-h-0" data-stage="fleet">
      <FleetStageContent />
    </div>
  );
}
