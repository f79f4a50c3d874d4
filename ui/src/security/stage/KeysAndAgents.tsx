// The detected SSH and GPG agents, the registered signing keys, and the confirmation to remove one.
import { X } from 'lucide-react';
import { Avatar } from '../../shared/avatars/Avatar';
import { ActionDialog } from '../../shared/dialogs/ActionDialog';
import { BUTTON_DANGER, BUTTON_OUTLINE_ACCENT } from '../../shared/dialogs/DialogSections';
import { KEY_KINDS, useSecurity, type KeyKind, type SigningKey } from '../securityStore';
import { LtrData, WrittenText } from '../../shared/DataText';
import { CARD, SectionHeader } from './stageParts';
import { KIND_LABEL, M, type Format } from './trustTexts';

export interface KeyToRemove {
  kind: KeyKind;
  key: SigningKey;
}

export function AgentsCard({ f }: { f: Format }) {
  const agents = useSecurity((state) => state.agents);
  return (
    <section className={CARD}>
      <SectionHeader title={f(M.agentsTitle)} />
      <div className="grid gap-3 sm:grid-cols-2" data-testid="agents">
        {(['ssh', 'gpg'] as const).map((kind) => (
          <div
            key={kind}
            data-agent={kind}
            data-running={agents[kind].running}
            className="flex items-center justify-between rounded-lg border border-border p-3 text-sm"
          >
            <span className="font-medium">{f(KIND_LABEL[kind])}</span>
            <span className={agents[kind].running ? 'text-branch' : 'text-text-muted'}>
              {agents[kind].running ? f(M.running) : f(M.stopped)}
              {agents[kind].pid ? <LtrData> #{agents[kind].pid}</LtrData> : null}
            </span>
          </div>
        ))}
      </div>
    </section>
  );
}

export function SigningKeysCard({ f, onRegister, onRemove }: { f: Format; onRegister(): void; onRemove(target: KeyToRemove): void }) {
  const keys = useSecurity((state) => state.keys);
  const allKeys = KEY_KINDS.flatMap((kind) => keys[kind].map((key) => ({ kind, key })));
  return (
    <section className={CARD}>
      <SectionHeader
        title={f(M.keysTitle)}
        action={
          <button type="button" className={BUTTON_OUTLINE_ACCENT} onClick={onRegister}>
            {f(M.registerKey)}
          </button>
        }
      />
      {allKeys.length === 0 ? <p className="text-sm text-text-muted">{f(M.noKeysList)}</p> : null}
      <ul className="flex flex-col gap-2" data-testid="signing-keys">
        {allKeys.map(({ kind, key }) => (
          <li key={`${kind}:${key.id}`} data-key={key.id} className="flex items-center gap-3 rounded-lg border border-border p-3 text-sm">
            <Avatar name={kind} />
            <div className="min-w-0 grow">
              <p className="font-medium [overflow-wrap:anywhere]">
                <WrittenText>{key.label}</WrittenText>
              </p>
              <p className="flex flex-wrap gap-x-2 text-xs text-text-muted">
                <span>{f(KIND_LABEL[kind])}</span>
                <LtrData>{key.id}</LtrData>
                {key.path ? <LtrData>{key.path}</LtrData> : null}
              </p>
            </div>
            <button
              type="button"
              className={BUTTON_DANGER}
              aria-label={f(M.removeKeyLabel, { kind: f(KIND_LABEL[kind]), label: key.label })}
              onClick={() => onRemove({ kind, key })}
            >
              <X aria-hidden className="h-4 w-4" />
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function RemoveKeyDialog({ f, removing, onClose }: { f: Format; removing: KeyToRemove | null; onClose(): void }) {
  return (
    <ActionDialog
      isOpen={removing !== null}
      title={f(M.removeTitle)}
      description={f(M.removeDescription, { label: removing?.key.label ?? '' })}
      confirmLabel={f(M.removeConfirm)}
      badge={f(M.badge)}
      danger
      riskLevel="medium"
      details={[
        { label: f(M.type), value: removing ? f(KIND_LABEL[removing.kind]) : '' },
        { label: f(M.keyLabel), value: removing?.key.label ?? '' },
        { label: f(M.identifier), value: removing?.key.id ?? '' },
        { label: f(M.pathDetail), value: removing?.key.path || f(M.notSet) },
      ]}
      infoBoxes={[{ title: f(M.afterTitle), tone: 'warning', items: [f(M.removeAfter1), f(M.removeAfter2), f(M.removeAfter3)] }]}
      note={f(M.removeNote)}
      onClose={onClose}
      onConfirm={async () => {
        if (removing) await useSecurity.getState().removeKey(removing.kind, removing.key.id);
      }}
    />
  );
}
