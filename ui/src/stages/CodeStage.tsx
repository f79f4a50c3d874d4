// The code mode's stage; its views arrive with the Parts that build them.
export default function CodeStage() {
  return <div className="layout-stage" data-stage="code" />;
}
