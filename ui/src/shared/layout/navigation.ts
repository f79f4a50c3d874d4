// Navigation steps shared by the top bar and the command palette.
import { useLayoutStore } from './layoutStore';

function scrollAfterSwitch(elementId: string): void {
  // One frame after the switch, so the stage has drawn the section.
  requestAnimationFrame(() => document.getElementById(elementId)?.scrollIntoView({ behavior: 'smooth', block: 'start' }));
}

export function showMode(mode: string): void {
  useLayoutStore.getState().actions.setActiveMode(mode);
}

export function showSettingsSection(section: string): void {
  const { actions } = useLayoutStore.getState();
  actions.setActiveMode('settings');
  actions.setActiveSettingsTab(section);
}

export function showAgentControl(): void {
  showMode('ops');
  scrollAfterSwitch('ops-agent-control');
}

export function showFeedback(): void {
  showSettingsSection('about');
  scrollAfterSwitch('settings-feedback');
}
