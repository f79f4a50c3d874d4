// The security mode's stage; its views arrive with the Parts that build them.
export default function SecurityStage() {
  return <div className="layout-stage" data-stage="security" />;
}
