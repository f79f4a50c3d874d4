// The notice list, fixed in the bottom right corner above everything else. Messages render as
// text, never as markup.
import { useRef } from 'react';
import { AnimatePresence, motion, useIsPresent } from 'motion/react';
import { CheckCircle2, AlertCircle, Info, X } from 'lucide-react';
import { useIntl } from 'react-intl';
import { useToastStore, type Toast } from './toastStore';

const TONES = {
  success: {
    Icon: CheckCircle2,
    label: { id: 'toast.tone.success', defaultMessage: 'Success' },
    frame: 'border-success/40',
    accent: 'text-success',
  },
  error: {
    Icon: AlertCircle,
    label: { id: 'toast.tone.error', defaultMessage: 'Error' },
    frame: 'border-danger/40',
    accent: 'text-danger',
  },
  info: {
    Icon: Info,
    label: { id: 'toast.tone.info', defaultMessage: 'Info' },
    frame: 'border-border',
    accent: 'text-text-muted',
  },
} as const;

function NoticeCard({ toast }: { toast: Toast }) {
  const intl = useIntl();
  const dismiss = useToastStore((state) => state.dismiss);
  // A notice that is animating out is no longer announced or counted as shown.
  const present = useIsPresent();
  const tone = toast.type === 'success' || toast.type === 'error' ? TONES[toast.type] : TONES.info;
  const { Icon } = tone;
  // The slot grows from nothing and shrinks back to nothing, so the cards around it move with it and
  // a card is never drawn over its neighbour. The card is clipped to the slot only while it moves,
  // so that its shadow shows whole once it rests. The clip is written to the element at once: a
  // motion value set in a frame that has already drawn could wait for a render that never comes,
  // leaving a resting card clipped.
  const slot = useRef<HTMLDivElement>(null);
  const clip = (clipped: boolean) => {
    if (slot.current) slot.current.style.overflow = clipped ? 'hidden' : 'visible';
  };
  return (
    <motion.div
      ref={slot}
      initial={{ height: 0, opacity: 0 }}
      animate={{ height: 'auto', opacity: 1 }}
      exit={{ height: 0, opacity: 0, transition: { duration: 0.18 } }}
      onAnimationStart={() => clip(true)}
      onAnimationComplete={() => clip(!present)}
      className="flex w-full shrink-0 items-end justify-end overflow-hidden pt-3"
    >
      <div
        role={toast.type === 'error' ? 'alert' : 'status'}
        aria-live={toast.type === 'error' ? 'assertive' : 'polite'}
        data-toast-id={toast.id}
        aria-hidden={present ? undefined : true}
        className={`pointer-events-auto flex w-full max-w-[min(28rem,calc(100vw-2rem))] shrink-0 items-start gap-3 rounded-xl border bg-surface-overlay p-3 text-text shadow-[var(--shadow-surface-elevated)] ${tone.frame}`}
      >
        <Icon aria-hidden className={`mt-0.5 size-4 shrink-0 ${tone.accent}`} />
        <div className="min-w-0 flex-1">
          <div className={`text-[0.65rem] font-semibold tracking-wider uppercase ${tone.accent}`}>{intl.formatMessage(tone.label)}</div>
          <div className="text-sm break-words [overflow-wrap:anywhere]">{toast.message}</div>
        </div>
        <button
          type="button"
          onClick={() => dismiss(toast.id)}
          title={intl.formatMessage({ id: 'toast.dismissNotification', defaultMessage: 'Dismiss notification' })}
          aria-label={intl.formatMessage({ id: 'toast.dismissNotification', defaultMessage: 'Dismiss notification' })}
          className="shrink-0 rounded-md p-1 text-text-muted hover:bg-surface-hover hover:text-text"
        >
          <X aria-hidden className="size-3.5" />
        </button>
      </div>
    </motion.div>
  );
}

export function NoticeViewport() {
  const toasts = useToastStore((state) => state.toasts);
  return (
    <div
      data-notice-viewport
      className="pointer-events-none fixed right-3 bottom-3 z-[2000] flex max-h-[calc(100vh-1rem)] w-[calc(100vw-1rem)] max-w-[calc(100vw-1rem)] flex-col items-end overflow-y-auto sm:right-4 sm:bottom-4"
    >
      <AnimatePresence initial={false}>
        {toasts.map((toast) => (
          <NoticeCard key={toast.id} toast={toast} />
        ))}
      </AnimatePresence>
    </div>
  );
}
