// The About section with the feedback service address given in the page address ("feedback"), as a
// build that names one would have it; the desktop bridge is absent.
import AboutSettings from '../../../src/settings/about/AboutSettings';

export function SettingsFeedbackSheet() {
  const address = new URLSearchParams(window.location.search).get('feedback') ?? '';
  return (
    <div data-sheet="settings-feedback" className="h-full overflow-y-auto bg-bg p-6 text-text">
      <AboutSettings feedbackAddress={address} />
    </div>
  );
}
