// The code mode's stage.
import CodeStageContent from '../codeStage/CodeStageContent';

export default function CodeStage() {
  return (
    <div className="layout-stage" data-stage="code">
      <CodeStageContent />
    </div>
  );
}
