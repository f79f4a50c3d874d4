// The operations mode's stage; its views arrive with the Parts that build them.
export default function OperationsStage() {
  return <div className="layout-stage" data-stage="operations" />;
}
