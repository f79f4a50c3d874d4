import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { IntlProvider } from 'react-intl';
import { beforeEach, describe, expect, it } from 'vitest';
import { useLayoutStore } from '../../src/shared/layout/layoutStore';
import { ENGLISH_CATALOGUE } from '../../src/shared/locale/catalogues';
import german from '../../src/shared/locale/messages/de.json';
import japanese from '../../src/shared/locale/messages/ja.json';
import AppearanceSettings from '../../src/settings/appearance/AppearanceSettings';
import { FontPackSettings } from '../../src/settings/appearance/FontPackSettings';
import { FONT_PACKS, FONT_PACKS_STORAGE_KEY, installPack, readStoredPacks, type FontPack } from '../../src/settings/appearance/fontPacks';
import { renderSettings, resetLayout } from './settingsRender';

const layout = () => useLayoutStore.getState();
const card = (id: string) => screen.getByTestId(id);
const active = (id: string) => card(id).getAttribute('aria-pressed') === 'true';

beforeEach(() => {
  resetLayout();
  for (const pack of FONT_PACKS) {
    document.getElementById(`font-pack-style-${pack.id}`)?.remove();
    document.documentElement.removeAttribute(pack.attribute);
  }
});

describe('appearance choices', () => {
  it('clean sets its effects; a later graph style makes the presentation custom', () => {
    renderSettings(<AppearanceSettings />);
    fireEvent.click(card('presentation-clean'));
    expect(layout()).toMatchObject({
      historyDensity: 'compact',
      graphStyle: 'simple',
      autoCollapseCommitPanel: true,
      workspaceInformationDensity: 'minimal',
      workspacePresentationMode: 'clean',
    });
    expect(screen.queryByText(/currently custom because/)).toBeNull();
    fireEvent.click(card('graph-cyber'));
    expect(layout().workspacePresentationMode).toBe('custom');
    screen.getByText(/currently custom because/);
    expect([active('presentation-clean'), active('presentation-guided')]).toEqual([false, false]);
    fireEvent.click(card('presentation-guided'));
    expect(layout()).toMatchObject({ historyDensity: 'comfortable', workspaceInformationDensity: 'balanced', workspacePresentationMode: 'guided' });
  });

  it('a preset, then an orientation, leaves no preset active', () => {
    renderSettings(<AppearanceSettings />);
    fireEvent.click(card('preset-graph-focus'));
    expect(active('preset-graph-focus')).toBe(true);
    fireEvent.click(card('orientation-horizontal'));
    expect(layout()).toMatchObject({ layoutPreset: 'custom', workspacePresentationMode: 'custom', graphOrientation: 'horizontal' });
    expect(screen.getAllByTestId(/^preset-/).some((element) => element.getAttribute('aria-pressed') === 'true')).toBe(false);
  });

  it('choosing the dock that is already active keeps the preset; the other dock does not', () => {
    renderSettings(<AppearanceSettings />);
    fireEvent.click(card('preset-wide-history'));
    fireEvent.click(card('dock-right'));
    expect(layout().layoutPreset).toBe('wide-history');
    fireEvent.click(card('dock-bottom'));
    expect(layout()).toMatchObject({ layoutPreset: 'custom', commitPanelDock: 'bottom' });
  });

  it.each([
    ['full', 'all'],
    ['minimal', 'focused-only'],
    ['balanced', 'prioritized'],
  ])('density %s sets branch focus %s', (density, focus) => {
    useLayoutStore.setState({ branchFocusMode: 'all' === focus ? 'prioritized' : 'all' });
    renderSettings(<AppearanceSettings />);
    fireEvent.click(card(`density-${density}`));
    expect(layout()).toMatchObject({ branchFocusMode: focus, workspaceInformationDensity: density, workspacePresentationMode: 'custom' });
  });

  it('a theme card writes the stored theme', () => {
    renderSettings(<AppearanceSettings />);
    fireEvent.click(card('theme-nord'));
    expect(layout().themeMode).toBe('nord');
    expect(window.localStorage.getItem('ostrel.theme')).toBe('nord');
  });
});

const styles = (id: string) => document.querySelectorAll(`#font-pack-style-${id}`).length;
const loads = (available: string[]) => async (pack: FontPack) => available.includes(pack.id);

describe('font packs', () => {
  it.each([
    ['not an array', '{"cjk":true}', { cjk: false, emoji: false }],
    ['not JSON', '[cjk', { cjk: false, emoji: false }],
    ['one pack', '["emoji"]', { cjk: false, emoji: true }],
    ['both and junk', '["cjk","emoji",7]', { cjk: true, emoji: true }],
  ])('stored list: %s', (_name, text, marks) => {
    window.localStorage.setItem(FONT_PACKS_STORAGE_KEY, text);
    expect(readStoredPacks(window.localStorage)).toEqual(marks);
  });

  it('storage that throws means no pack', () => {
    const throwing = {
      getItem: () => {
        throw new Error('denied');
      },
    } as unknown as Storage;
    expect(readStoredPacks(throwing)).toEqual({ cjk: false, emoji: false });
  });

  it('a stored list applies only its packs at mount', async () => {
    window.localStorage.setItem(FONT_PACKS_STORAGE_KEY, '["emoji"]');
    renderSettings(<FontPackSettings loadFace={loads(['cjk', 'emoji'])} />);
    await waitFor(() => expect(screen.getByTestId('font-pack-status-emoji').textContent).toBe('Installed'));
    expect(document.documentElement.getAttribute('data-font-pack-emoji')).toBe('installed');
    expect(document.documentElement.hasAttribute('data-font-pack-cjk')).toBe(false);
    expect([styles('emoji'), styles('cjk')]).toEqual([1, 0]);
    expect(document.getElementById('font-pack-style-emoji')!.textContent).toContain('local("Noto Color Emoji")');
  });

  it('install twice keeps one style element; remove clears attribute, mark and list', async () => {
    const cjk = FONT_PACKS[0];
    let marks = await installPack(cjk, { cjk: false, emoji: false }, { storage: window.localStorage, loadFace: loads(['cjk']) });
    marks = await installPack(cjk, marks, { storage: window.localStorage, loadFace: loads(['cjk']) });
    expect(marks).toEqual({ cjk: true, emoji: false });
    expect(styles('cjk')).toBe(1);
    expect(window.localStorage.getItem(FONT_PACKS_STORAGE_KEY)).toBe('["cjk"]');
    renderSettings(<FontPackSettings loadFace={loads(['cjk'])} />);
    await waitFor(() => expect(screen.getByTestId('font-pack-status-cjk').textContent).toBe('Installed'));
    fireEvent.click(screen.getByTestId('font-pack-action-cjk'));
    await waitFor(() => expect(screen.getByTestId('font-pack-status-cjk').textContent).toBe('Not installed'));
    expect(styles('cjk')).toBe(0);
    expect(document.documentElement.hasAttribute('data-font-pack-cjk')).toBe(false);
    expect(window.localStorage.getItem(FONT_PACKS_STORAGE_KEY)).toBe('[]');
  });

  it('a face the system lacks is not installed: error line, nothing stored or left behind', async () => {
    renderSettings(<FontPackSettings loadFace={loads([])} />);
    await act(async () => {});
    fireEvent.click(screen.getByTestId('font-pack-action-emoji'));
    expect((await screen.findByTestId('font-pack-error')).textContent).toMatch(/^Unable to manage font packs: .*Noto Color Emoji/);
    expect(screen.getByTestId('font-pack-status-emoji').textContent).toBe('Not installed');
    expect(styles('emoji')).toBe(0);
    expect(document.documentElement.hasAttribute('data-font-pack-emoji')).toBe(false);
    expect(window.localStorage.getItem(FONT_PACKS_STORAGE_KEY)).toBeNull();
  });

  it.each([
    ['de', german, ['Chinesisch, Japanisch und Koreanisch', 'Farbige Emojis']],
    ['ja', japanese, ['中国語、日本語、韓国語', 'カラー絵文字']],
  ])('pack names and descriptions read in %s', async (locale, messages, names) => {
    render(
      <IntlProvider locale={locale} messages={{ ...ENGLISH_CATALOGUE, ...messages }} defaultLocale="en">
        <FontPackSettings loadFace={loads([])} />
      </IntlProvider>,
    );
    await act(async () => {});
    FONT_PACKS.forEach((pack, index) => {
      const row = within(document.querySelector<HTMLElement>(`[data-font-pack="${pack.id}"]`)!);
      row.getByText(names[index]);
      row.getByText((messages as Record<string, string>)[pack.description.id as string]);
      expect(row.queryByText(ENGLISH_CATALOGUE[pack.description.id as string])).toBeNull();
    });
  });
});
