// The fleet mode's stage; its views arrive with the Parts that build them.
export default function FleetStage() {
  return <div className="layout-stage" data-stage="fleet" />;
}
