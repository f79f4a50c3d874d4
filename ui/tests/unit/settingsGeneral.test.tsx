import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it } from 'vitest';
import { useLayoutStore } from '../../src/shared/layout/layoutStore';
import GeneralSettings from '../../src/settings/general/GeneralSettings';
import SettingsStageContent from '../../src/settings/SettingsStageContent';
import { installFakeBridge, type FakeBridge } from './fakeBridge';
import { deferred, renderSettings, resetLayout } from './settingsRender';

let bridge: FakeBridge;
beforeEach(() => {
  resetLayout();
  bridge = installFakeBridge();
});

const layout = () => useLayoutStore.getState();
const switchOf = (id: string) => screen.getByTestId(id) as HTMLButtonElement;

describe('stage frame', () => {
  it.each([
    ['appearance', 'Selected section: Appearance'],
    ['no-such-section', 'Selected section: General'],
    ['', 'Selected section: General'],
  ])('a stored tab %j shows its section', async (tab, headline) => {
    useLayoutStore.setState({ activeSettingsTab: tab });
    bridge.reply('rpc_system_get_health', () => ({ telemetry_enabled: false }));
    renderSettings(<SettingsStageContent />);
    expect(screen.getByTestId('settings-headline').textContent).toBe(headline);
    // The section is a lazily loaded chunk; a busy machine may take a while to load it.
    await screen.findByText(tab === 'appearance' ? 'Interface Theme' : 'History Dates', {}, { timeout: 15000 });
  });
});

describe('general layout settings', () => {
  beforeEach(() => bridge.reply('rpc_system_get_health', () => ({ telemetry_enabled: false })));

  it('the auto-fetch switch follows the dashboard switch', async () => {
    renderSettings(<GeneralSettings />);
    fireEvent.click(switchOf('settings-auto-fetch'));
    expect(layout().inactiveTabAutoFetchEnabled).toBe(true);
    fireEvent.click(switchOf('settings-tab-signals'));
    expect(layout()).toMatchObject({ inactiveTabSignalsEnabled: false, inactiveTabAutoFetchEnabled: false });
    expect(switchOf('settings-auto-fetch').disabled).toBe(true);
    fireEvent.click(switchOf('settings-tab-signals'));
    expect(layout()).toMatchObject({ inactiveTabSignalsEnabled: true, inactiveTabAutoFetchEnabled: false });
    expect(switchOf('settings-auto-fetch').getAttribute('aria-checked')).toBe('false');
  });

  it('semantic diff also sets the inspector; a branch focus marks the workspace custom', () => {
    renderSettings(<GeneralSettings />);
    fireEvent.click(screen.getByLabelText(/Semantic Diff/));
    expect(layout()).toMatchObject({ defaultDiffMode: 'semantic', commitInspectorDiffMode: 'semantic' });
    fireEvent.click(screen.getByLabelText('Show all'));
    expect(layout()).toMatchObject({ branchFocusMode: 'all', workspaceInformationDensity: 'custom', workspacePresentationMode: 'custom' });
  });

  it('the language card lists the locales and reports the debug locale', () => {
    const chosen: string[] = [];
    renderSettings(<GeneralSettings />, { locale: 'zz-pseudo', setLocale: (code) => chosen.push(code) });
    expect(screen.getByTestId('settings-language-status').textContent).toBe('Debug locale');
    fireEvent.change(screen.getByLabelText('Language'), { target: { value: 'ar' } });
    expect(chosen).toEqual(['ar']);
  });
});

describe('telemetry switch', () => {
  it('shows only values the backend reported', async () => {
    const reads = [true, true];
    bridge.reply('rpc_system_get_health', () => ({ telemetry_enabled: reads.shift() ?? true }));
    const set = deferred<null>();
    bridge.reply('rpc_system_set_telemetry', () => set.promise);
    renderSettings(<GeneralSettings />);
    const toggle = switchOf('settings-telemetry-switch');
    expect(toggle.disabled).toBe(true); // unknown until the first read
    await waitFor(() => expect(toggle.getAttribute('aria-checked')).toBe('true'));
    fireEvent.click(toggle);
    expect(toggle.getAttribute('aria-checked')).toBe('true');
    expect(toggle.disabled).toBe(true); // saving
    // The backend accepted the change yet still reports the preference on: the switch stays on.
    await act(async () => set.resolve(null));
    await waitFor(() => expect(toggle.disabled).toBe(false));
    expect(toggle.getAttribute('aria-checked')).toBe('true');
    expect(bridge.calls.map((call) => call.name)).toEqual(['rpc_system_get_health', 'rpc_system_set_telemetry', 'rpc_system_get_health']);
    expect(bridge.calls[1].args).toEqual({ enabled: false });
  });

  it.each([
    ['a failed first read keeps it unknown and disabled', 'health', 'backend down'],
    ['a failed change keeps the last reported value', 'set', 'permission denied'],
  ])('%s', async (_name, failing, text) => {
    bridge.reply('rpc_system_get_health', () => {
      if (failing === 'health') throw text;
      return { telemetry_enabled: true };
    });
    bridge.reply('rpc_system_set_telemetry', () => {
      throw text;
    });
    renderSettings(<GeneralSettings />);
    const toggle = switchOf('settings-telemetry-switch');
    if (failing === 'set') {
      await waitFor(() => expect(toggle.disabled).toBe(false));
      fireEvent.click(toggle);
    }
    expect((await screen.findByTestId('settings-telemetry-error')).textContent).toBe(text);
    expect(toggle.getAttribute('aria-checked')).toBe(failing === 'set' ? 'true' : 'false');
    expect(toggle.disabled).toBe(failing === 'health');
  });

  it('without the bridge nothing is called and the controls are disabled', () => {
    renderSettings(<GeneralSettings />, { bridge: false });
    expect(switchOf('settings-telemetry-switch').disabled).toBe(true);
    expect((screen.getByText('Export diagnostics') as HTMLButtonElement).disabled).toBe(true);
    screen.getByText('Backend bridge not connected.');
    expect(bridge.calls).toEqual([]);
  });
});

describe('diagnostic export', () => {
  it('shows the bundle, then keeps it beside a later failure', async () => {
    bridge.reply('rpc_system_get_health', () => ({ telemetry_enabled: false }));
    let fail = false;
    bridge.reply('rpc_system_export_diagnostics', () => {
      if (fail) throw 'disk full';
      return { directory: '/tmp/diag-1', manifest_path: '/tmp/diag-1/manifest.json', files: [], privacy_note: 'Sanitized.' };
    });
    renderSettings(<GeneralSettings />);
    fireEvent.click(screen.getByText('Export diagnostics'));
    const result = await screen.findByTestId('settings-export-result');
    expect(result.textContent).toContain('Diagnostic bundle created locally.');
    expect(result.textContent).toContain('Manifest: /tmp/diag-1/manifest.json');
    fail = true;
    fireEvent.click(screen.getByText('Export diagnostics'));
    expect((await screen.findByTestId('settings-export-error')).textContent).toBe('disk full');
    expect(screen.getByTestId('settings-export-result').textContent).toContain('/tmp/diag-1');
  });
});
