// The remote menu itself: the remote's actions, then its forge account binding with the checks,
// the accounts it could be linked to, or the way to add one.
import { remoteBindingLabel } from '../../security';
import { MenuSurface } from '../../shared/menus/MenuSurface';
import { LtrData } from '../../shared/DataText';
import { MENU_ITEM, MENU_ITEM_DANGER, MENU_SEPARATOR } from '../../shared/menus/usePlacedMenu';
import { BINDING_TONE_CLASS } from './remoteMenuModel';
import { openRemotesAndAccounts } from './remoteFlows';
import { REMOTE_MENU_TEXT as M } from './remoteMenuText';
import type { RemoteMenu } from './useRemoteMenu';

const SMALL = 'rounded-md border border-border px-2 py-0.5 hover:bg-surface-hover disabled:opacity-50';

function LinkedBinding({ menu }: { menu: RemoteMenu }) {
  const { f, binding, status, shownStatus, actions } = menu;
  const statusLoading = status?.tone === 'loading';
  const busy = menu.saving || statusLoading;
  if (!binding) return null;
  return (
    <>
      <p className="text-text">{f(M.linked, { summary: remoteBindingLabel(binding) })}</p>
      <div className="flex flex-wrap gap-1">
        <button type="button" className={SMALL} disabled={busy} onClick={() => void actions.validate()}>
          {statusLoading && status?.message === f(M.statusValidating) ? f(M.validating) : f(M.validate)}
        </button>
        <button type="button" className={SMALL} disabled={busy} onClick={() => void actions.testTransport()}>
          {f(M.transport)}
        </button>
        <button type="button" className={SMALL} disabled={busy} onClick={() => void actions.clearBinding()}>
          {f(M.clear)}
        </button>
      </div>
      <p className="text-text-muted">{f(M.help)}</p>
      {shownStatus ? (
        <p data-status={shownStatus.tone} className={BINDING_TONE_CLASS[shownStatus.tone]}>
          {shownStatus.message}
        </p>
      ) : null}
    </>
  );
}

function RemoteBindingPanel({ menu }: { menu: RemoteMenu }) {
  const { f, host, binding, candidates } = menu;
  return (
    <div className="flex flex-col gap-1.5 px-2.5 py-1.5 text-xs" data-testid="remote-binding">
      <p className="font-semibold text-text">{f(M.bindingTitle)}</p>
      <p className="text-text-muted">{host ? f(M.hostMatched, { host }) : f(M.noUrl)}</p>
      {menu.bindingsLoading ? <p className="text-text-muted">{f(M.loadingBindings)}</p> : null}
      {binding ? (
        <LinkedBinding menu={menu} />
      ) : host && candidates.length ? (
        candidates.map((account) => (
          <button
            key={`${account.providerId}/${account.credential.id}`}
            type="button"
            disabled={menu.saving || menu.bindingsLoading}
            onClick={() => void menu.actions.bind(account)}
            className="flex flex-col rounded-md border border-border px-2 py-1 text-start hover:bg-surface-hover disabled:opacity-50"
          >
            <span>{`${account.providerName} / ${account.accountLabel || account.username || account.credential.id}`}</span>
            <span className="text-text-muted">{account.host}</span>
          </button>
        ))
      ) : (
        <>
          <p className="text-text-muted">{f(M.noAccounts, { host: host || f(M.thisRemote) })}</p>
          <button
            type="button"
            className="w-fit rounded-md border border-border px-2 py-0.5 hover:bg-surface-hover"
            onClick={() => {
              openRemotesAndAccounts();
              menu.close();
            }}
          >
            {f(M.openIntegrations)}
          </button>
        </>
      )}
    </div>
  );
}

export function RemoteMenuSurface({ menu, targetName }: { menu: RemoteMenu; targetName: string }) {
  const { f, name, urls, surface, actions } = menu;
  return (
    <MenuSurface
      ref={surface.ref}
      style={surface.style}
      onDismiss={surface.onClose}
      aria-label={f(M.label, { name: targetName })}
      className="w-[20rem] p-1"
      data-menu="remote"
    >
      <p className="px-2.5 py-1.5 text-xs font-semibold text-text-muted">
        <LtrData>{f(M.header, { name: targetName })}</LtrData>
      </p>
      <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => void actions.fetchRemote()}>
        {f(M.fetch, { name })}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => actions.openDialog('rename')}>
        {f(M.rename, { name })}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => actions.openDialog('url')}>
        {f(M.setUrl)}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => actions.openDialog('push')}>
        {f(urls.push ? M.editPush : M.setPush)}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM} onClick={() => actions.openDialog('prune')}>
        {f(M.prune, { name })}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM_DANGER} onClick={() => actions.openDialog('remove')}>
        {f(M.remove, { name })}
      </button>
      <button type="button" role="menuitem" className={MENU_ITEM} onClick={actions.copyName}>
        {f(M.copy)}
      </button>
      <div className={MENU_SEPARATOR} />
      <RemoteBindingPanel menu={menu} />
    </MenuSurface>
  );
}
