// The composer's guide: what each part does before a commit is made.
import { BUTTON_NEUTRAL } from '../shared/dialogs/DialogSections';
import { ModalShell } from '../shared/dialogs/ModalShell';
import { useComposerText } from './composerText';

/** Each entry's title and body, as id and English. */
const GUIDE: [title: [string, string], body: [string, string]][] = [
  [
    ['commitComposer.help.commitMessageTitle', 'Commit message'],
    ['commitComposer.help.commitMessageBody', 'The subject is the first line of the commit; the description follows after one empty line.'],
  ],
  [
    ['commitComposer.option.signCommit', 'Sign'],
    ['commitComposer.help.signCommit', 'Signs the commit with your configured signing key so others can verify it came from you.'],
  ],
  [
    ['commitComposer.option.signoffDco', 'Sign-off (DCO)'],
    ['commitComposer.help.signoff', 'Adds a Signed-off-by trailer with your identity, as projects under the Developer Certificate of Origin require.'],
  ],
  [
    ['commitComposer.help.amendTitle', 'Amend'],
    ['commitComposer.help.amend', 'Replaces the last commit with the staged changes and this message; with nothing staged only the message changes.'],
  ],
  [
    ['commitComposer.help.aiTitle', 'AI assistant'],
    ['commitComposer.help.ai', 'Sends the staged diff to the chosen provider and fills in a message for you to review.'],
  ],
];

export function ComposerHelp({ isOpen, onClose }: { isOpen: boolean; onClose(): void }) {
  const t = useComposerText();
  return (
    <ModalShell
      isOpen={isOpen}
      onClose={onClose}
      title={t('commitComposer.help.title', 'Commit composer guide')}
      description={t('commitComposer.help.description', 'What each part of the composer does before you commit.')}
      badge={t('commitComposer.help.badge', 'Guide')}
      footer={
        <button type="button" className={BUTTON_NEUTRAL} onClick={onClose}>
          {t('common.close', 'Close')}
        </button>
      }
    >
      <dl className="space-y-2 text-xs">
        {GUIDE.map(([title, body]) => (
          <div key={title[0]}>
            <dt className="font-semibold">{t(...title)}</dt>
            <dd className="text-text-muted">{t(...body)}</dd>
          </div>
        ))}
      </dl>
    </ModalShell>
  );
}
