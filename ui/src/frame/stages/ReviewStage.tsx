// The review mode's stage.
import { ReviewStageContent } from '../../review';

export default function ReviewStage() {
  return (
    <div className="layout-stage h-full min-h-0" data-stage="review">
      <ReviewStageContent />
    </div>
  );
}
