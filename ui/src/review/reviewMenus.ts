// What the review stage's right-click menus offer for a pull request, a CI check, a comment or a
// changed file: each entry either copies a text (with the notice it shows) or opens a run link.
import type { MessageDescriptor } from 'react-intl';
import { openableLink } from './reviewModel';

export type ReviewMenuTarget =
  | { kind: 'pr'; id: number | string; title: string }
  | { kind: 'check'; name: string; url: unknown }
  | { kind: 'comment'; body: string; author: string }
  | { kind: 'file'; path: string; additions: number; deletions: number };

export interface ReviewMenuItem {
  key: string;
  label: MessageDescriptor;
  /** The text put on the clipboard, with the notice shown once it is there. */
  copy?: { text: string; notice: MessageDescriptor };
  /** An http(s) link opened through the desktop's opener. */
  openUrl?: string;
}

const M = {
  prTitle: { id: 'review.menu.prTitle', defaultMessage: 'PR #{prId}' },
  copyNumber: { id: 'review.menu.copyNumber', defaultMessage: 'Copy PR number' },
  copyTitle: { id: 'review.menu.copyTitle', defaultMessage: 'Copy PR title' },
  copyReference: { id: 'review.menu.copyReference', defaultMessage: 'Copy review reference' },
  copyCheckName: { id: 'review.menu.copyCheckName', defaultMessage: 'Copy check name' },
  openRun: { id: 'review.checks.openRun', defaultMessage: 'Open run details' },
  copyCommentBody: { id: 'review.menu.copyCommentBody', defaultMessage: 'Copy comment body' },
  copyAuthor: { id: 'review.menu.copyAuthor', defaultMessage: 'Copy author name' },
  copyFilePath: { id: 'review.menu.copyFilePath', defaultMessage: 'Copy file path' },
  copyStats: { id: 'review.menu.copyStats', defaultMessage: 'Copy stats' },
  numberCopied: { id: 'review.menu.numberCopied', defaultMessage: 'PR number copied.' },
  titleCopied: { id: 'review.menu.titleCopied', defaultMessage: 'PR title copied.' },
  referenceCopied: { id: 'review.menu.referenceCopied', defaultMessage: 'Review reference copied.' },
  checkNameCopied: { id: 'review.menu.checkNameCopied', defaultMessage: 'Check name copied.' },
  commentBodyCopied: { id: 'review.menu.commentBodyCopied', defaultMessage: 'Comment body copied.' },
  authorCopied: { id: 'review.menu.authorCopied', defaultMessage: 'Author name copied.' },
  filePathCopied: { id: 'review.menu.filePathCopied', defaultMessage: 'File path copied.' },
  statsCopied: { id: 'review.menu.statsCopied', defaultMessage: 'File stats copied.' },
} satisfies Record<string, MessageDescriptor>;

export const REVIEW_MENU_TEXT = M;

/** The "+additions -deletions" line of a changed file, as the Files tab shows it. */
export function fileStatsText(additions: unknown, deletions: unknown): string {
  return `+${Number(additions) || 0} -${Number(deletions) || 0}`;
}

export function reviewMenuTitle(target: ReviewMenuTarget): { descriptor: MessageDescriptor; values: Record<string, string> } | null {
  return target.kind === 'pr' ? { descriptor: M.prTitle, values: { prId: String(target.id) } } : null;
}

export function reviewMenuItems(target: ReviewMenuTarget): ReviewMenuItem[] {
  switch (target.kind) {
    case 'pr':
      return [
        { key: 'number', label: M.copyNumber, copy: { text: `#${target.id}`, notice: M.numberCopied } },
        { key: 'title', label: M.copyTitle, copy: { text: target.title, notice: M.titleCopied } },
        { key: 'reference', label: M.copyReference, copy: { text: `PR #${target.id}: ${target.title}`, notice: M.referenceCopied } },
      ];
    case 'check': {
      const link = openableLink(target.url);
      const items: ReviewMenuItem[] = [{ key: 'name', label: M.copyCheckName, copy: { text: target.name, notice: M.checkNameCopied } }];
      // A link of another scheme is never offered: the check row shows it as text.
      if (link) items.push({ key: 'open', label: M.openRun, openUrl: link });
      return items;
    }
    case 'comment':
      return [
        { key: 'body', label: M.copyCommentBody, copy: { text: target.body, notice: M.commentBodyCopied } },
        { key: 'author', label: M.copyAuthor, copy: { text: target.author, notice: M.authorCopied } },
      ];
    case 'file':
      return [
        { key: 'path', label: M.copyFilePath, copy: { text: target.path, notice: M.filePathCopied } },
        { key: 'stats', label: M.copyStats, copy: { text: fileStatsText(target.additions, target.deletions), notice: M.statsCopied } },
      ];
  }
}
