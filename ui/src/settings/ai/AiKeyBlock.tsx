// The AI section's credential block: the API key field, the ADC note or the ChatGPT sign-in controls,
// with the notes on where the secret lives.
import { KeyRound } from 'lucide-react';
import { chatGptStatusLine, keyNotes, type AiProviderId, type AuthStatus } from '../../ai';
import { Pill } from '../../shared/SettingsParts';
import { BUTTON, FIELD, type Derived, type ProviderInfo, type ProviderPatch, type ProviderSettings } from './aiSettingsParts';
import { keyLabel as labelFor } from './aiSettingsView';
import type { useChatGptSignIn } from './signIn';

export function AiKeyBlock({
  selected,
  info,
  settings,
  derived,
  authStatus,
  signIn,
  patch,
}: {
  selected: AiProviderId;
  info: ProviderInfo;
  settings: ProviderSettings;
  derived: Derived;
  authStatus: AuthStatus | null;
  signIn: ReturnType<typeof useChatGptSignIn.getState>;
  patch(values: ProviderPatch): void;
}) {
  const keyLabel = labelFor(derived);
  const usesKey = !derived.usesAdc && !derived.usesChatGpt;
  return (
    <div className="flex flex-col gap-2 rounded-md border border-border p-3" data-testid="ai-key-block">
      <span className="flex items-center gap-2 text-xs font-semibold text-text-muted">
        <KeyRound size={14} />
        {keyLabel}
        {usesKey && derived.keyStored && !derived.keyChanged ? <Pill tone="success">Stored in keychain</Pill> : null}
        {usesKey && derived.keyChanged ? <Pill tone="warning">Will replace on save</Pill> : null}
      </span>
      {derived.usesAdc ? <p className="text-xs text-text">Gemini requests will use the Google access token from your local ADC session.</p> : null}
      {derived.usesChatGpt ? (
        <div className="flex flex-col gap-2 text-xs">
          <p className="text-text" data-testid="ai-chatgpt-status">
            {chatGptStatusLine(derived, authStatus)}
          </p>
          <span className="flex flex-wrap gap-2">
            <button type="button" className={BUTTON} disabled={signIn.busy} onClick={() => void signIn.start()}>
              {signIn.busy && derived.pending ? 'Waiting for browser sign-in...' : 'Sign in with ChatGPT'}
            </button>
            <button type="button" className={BUTTON} disabled={signIn.busy || !(derived.signedIn || derived.degraded)} onClick={() => void signIn.signOut()}>
              Sign out of ChatGPT
            </button>
          </span>
          {authStatus?.message ? <p className="text-text-muted">{authStatus.message}</p> : null}
        </div>
      ) : null}
      {usesKey ? (
        <input
          type="password"
          className={FIELD}
          autoComplete="off"
          dir="ltr"
          aria-label={keyLabel}
          value={settings.apiKey}
          placeholder={derived.keyStored ? 'Leave blank to keep the saved key' : `Enter your ${info.name} API key`}
          onChange={(event) => patch({ apiKey: event.target.value })}
        />
      ) : null}
      <ul className="flex list-disc flex-col gap-0.5 ps-5 text-xs text-text-muted" data-testid="ai-key-notes">
        {keyNotes(selected, derived).map((note) => (
          <li key={note}>{note}</li>
        ))}
      </ul>
    </div>
  );
}
