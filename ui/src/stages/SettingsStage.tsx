// The settings mode's stage; its views arrive with the Parts that build them.
export default function SettingsStage() {
  return <div className="layout-stage" data-stage="settings" />;
}
