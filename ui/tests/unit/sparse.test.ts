import { beforeEach, describe, expect, it } from 'vitest';
import { useToastStore } from '../../src/shared/notices/toastStore';
import { profilesKey, type SparseProfile } from '../../src/repo/shape/sparseProfiles';
import { splitPatterns, useSparse } from '../../src/repo/shape/sparseStore';
import { installFakeBridge } from './fakeBridge';

/** The application's profile file, reachable or not. */
function fakeApplication() {
  const bridge = installFakeBridge();
  const saved = new Map<string, SparseProfile>();
  const app = { online: true, patterns: ['src', '!docs'], bridge, saved };
  const reachable = () => {
    if (!app.online) throw 'application unavailable';
  };
  bridge.reply('rpc_sparse_get_profile', () => ({ patterns: app.patterns, cone: false }));
  bridge.reply('rpc_sparse_set_profile', (args) => {
    reachable();
    app.patterns = args.patterns as string[];
    return null;
  });
  bridge.reply('rpc_sparse_profiles_load', () => {
    reachable();
    return { profiles: [...saved.values()] };
  });
  bridge.reply('rpc_sparse_profiles_save', (args) => {
    reachable();
    saved.set(String(args.name), { name: String(args.name), include: args.include as string[], exclude: args.exclude as string[], cone: args.cone as boolean });
    return null;
  });
  bridge.reply('rpc_sparse_profiles_delete', (args) => {
    reachable();
    saved.delete(String(args.name));
    return null;
  });
  return app;
}

const names = () => useSparse.getState().profiles.map((profile) => profile.name);

describe('sparse store', () => {
  beforeEach(() => {
    useSparse.getState().clear();
    useToastStore.setState({ toasts: [] });
  });

  it('splits patterns and sends exclusions with one "!"', async () => {
    expect(splitPatterns(['src', ' !docs', '!!odd'])).toEqual({ include: ['src'], exclude: ['docs', '!odd'] });
    const app = fakeApplication();
    await useSparse.getState().load('r');
    expect(useSparse.getState()).toMatchObject({ include: ['src'], exclude: ['docs'], cone: false });
    await useSparse.getState().apply([' lib ', ''], ['!docs', 'tests'], true);
    expect(app.patterns).toEqual(['lib', '!docs', '!tests']);
    await expect(useSparse.getState().apply([' '], [], true)).rejects.toThrow('Add at least one include or exclude pattern.');
    await expect(useSparse.getState().saveProfile('  ')).rejects.toThrow('Profile name is required.');
  });

  it('counts an apply as loading until its read-back is in, so a save meanwhile cannot keep the old view', async () => {
    const app = fakeApplication();
    await useSparse.getState().load('r');
    let answer: () => void = () => undefined;
    app.bridge.reply('rpc_sparse_set_profile', (args) => {
      app.patterns = args.patterns as string[];
      return new Promise<null>((resolve) => (answer = () => resolve(null)));
    });
    const applied = useSparse.getState().apply(['docs'], [], true);
    expect(useSparse.getState()).toMatchObject({ loading: true, include: ['src'] });
    answer();
    await applied;
    expect(useSparse.getState()).toMatchObject({ loading: false, include: ['docs'] });

    app.online = false;
    app.bridge.reply('rpc_sparse_set_profile', () => {
      throw 'application unavailable';
    });
    await expect(useSparse.getState().apply(['lib'], [], true)).rejects.toBeTruthy();
    expect(useSparse.getState()).toMatchObject({ loading: false, include: ['docs'] });
  });

  it('keeps an offline save, reports it, and sends it when the application answers again', async () => {
    const app = fakeApplication();
    await useSparse.getState().load('r');
    app.online = false;
    await useSparse.getState().saveProfile('frontend');
    expect(names()).toEqual(['frontend']);
    expect(useToastStore.getState().toasts.map((toast) => toast.type)).toEqual(['error']);
    await useSparse.getState().load('r'); // still offline: the stored copy
    expect(names()).toEqual(['frontend']);
    app.online = true;
    await useSparse.getState().load('r');
    expect(names()).toEqual(['frontend']);
    expect([...app.saved.keys()]).toEqual(['frontend']);
    expect(JSON.parse(window.localStorage.getItem(profilesKey('r')) ?? '[]')).toHaveLength(1);
  });

  it('does not bring back a profile whose delete failed', async () => {
    const app = fakeApplication();
    await useSparse.getState().load('r');
    await useSparse.getState().saveProfile('a');
    await useSparse.getState().saveProfile('b');
    app.online = false;
    await useSparse.getState().deleteProfile('a');
    expect(names()).toEqual(['b']);
    app.online = true;
    await useSparse.getState().load('r');
    expect(names()).toEqual(['b']);
    expect([...app.saved.keys()]).toEqual(['b']);
  });

  it('reads unreadable storage as empty', async () => {
    window.localStorage.setItem(profilesKey('r'), '{broken');
    const app = fakeApplication();
    app.online = false;
    await useSparse.getState().load('r');
    expect(useSparse.getState().profiles).toEqual([]);
  });
});
