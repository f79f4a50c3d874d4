// The one right-click menu of the review stage, placed at the pointer and kept inside the window;
// it closes after an entry, on a mouse press outside it and on Escape.
import { useCallback, useState, type MouseEvent } from 'react';
import { useIntl } from 'react-intl';
import { sendCommand } from '../bridge/commands';
import { MENU_ITEM, usePlacedMenu } from '../shared/menus/usePlacedMenu';
import { useToastStore } from '../shared/notices/toastStore';
import { errorText } from '../shared/recovery/handled';
import { MenuSurface } from '../shared/menus/MenuSurface';
import { LtrData } from '../shared/DataText';
import { reviewMenuItems, reviewMenuTitle, type ReviewMenuItem, type ReviewMenuTarget } from './reviewMenus';

interface OpenMenu {
  target: ReviewMenuTarget;
  x: number;
  y: number;
}

/** The menu's state and the handler that opens it for a target at the pointer. */
export function useReviewMenu() {
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const openAt = useCallback(
    (target: ReviewMenuTarget) => (event: MouseEvent) => {
      event.preventDefault();
      event.stopPropagation();
      setMenu({ target, x: event.clientX, y: event.clientY });
    },
    [],
  );
  const close = useCallback(() => setMenu(null), []);
  return { menu, openAt, close };
}

export function ReviewContextMenu({ menu, onClose }: { menu: OpenMenu | null; onClose: () => void }) {
  const intl = useIntl();
  const { ref, style } = usePlacedMenu(menu !== null, menu?.x ?? 0, menu?.y ?? 0, onClose);
  if (!menu) return null;
  const title = reviewMenuTitle(menu.target);
  const titleText = title ? intl.formatMessage(title.descriptor, title.values) : undefined;

  const run = (item: ReviewMenuItem) => {
    onClose();
    const toast = useToastStore.getState();
    if (item.openUrl) {
      void sendCommand('shell:open_url', { url: item.openUrl }).catch((error: unknown) => toast.error(errorText(error)));
      return;
    }
    if (!item.copy) return;
    const { text, notice } = item.copy;
    void Promise.resolve()
      .then(() => navigator.clipboard.writeText(text))
      .then(
        () => toast.success(intl.formatMessage(notice)),
        (error: unknown) => toast.error(errorText(error)),
      );
  };

  return (
    <MenuSurface ref={ref} style={style} onDismiss={onClose} aria-label={titleText} className="w-56 p-1" data-menu={`review-${menu.target.kind}`}>
      {titleText ? <LtrData className="px-2.5 py-1 text-xs font-semibold text-text-muted">{titleText}</LtrData> : null}
      {reviewMenuItems(menu.target).map((item) => (
        <button key={item.key} type="button" role="menuitem" data-item={item.key} className={MENU_ITEM} onClick={() => run(item)}>
          {intl.formatMessage(item.label)}
        </button>
      ))}
    </MenuSurface>
  );
}
