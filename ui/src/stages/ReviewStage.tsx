// The review mode's stage; its views arrive with the Parts that build them.
export default function ReviewStage() {
  return <div className="layout-stage" data-stage="review" />;
}
