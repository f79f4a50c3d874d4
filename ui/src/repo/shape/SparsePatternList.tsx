// One sparse pattern list: the text area that takes drops, and a chip per pattern to remove it.
import type { DragEvent } from 'react';
import { useIntl } from 'react-intl';
import { X } from 'lucide-react';
import { LtrData } from '../../shared/DataText';
import { withoutPattern } from './sparseDrop';
import type { SparseList } from './useSparseSection';

export interface SparsePatternListProps {
  list: SparseList;
  text: string;
  onText(value: string): void;
  patterns: string[];
  hovered: boolean;
  onHover(list: SparseList | null): void;
  onDrop(event: DragEvent<HTMLTextAreaElement>): void;
  fieldClass: string;
}

export function SparsePatternList({ list, text, onText, patterns, hovered, onHover, onDrop, fieldClass }: SparsePatternListProps) {
  const intl = useIntl();
  return (
    <div className="space-y-1.5">
      <label className="block text-xs text-text-muted">
        {list === 'include'
          ? intl.formatMessage({ id: 'ops.sparse.include', defaultMessage: 'Include patterns' })
          : intl.formatMessage({ id: 'ops.sparse.exclude', defaultMessage: 'Exclude patterns' })}
        <textarea
          rows={4}
          dir="ltr"
          data-testid={`ops-sparse-${list}`}
          value={text}
          onChange={(event) => onText(event.target.value)}
          onDragOver={(event) => {
            event.preventDefault();
            onHover(list);
          }}
          onDragLeave={() => onHover(null)}
          onDrop={onDrop}
          className={`${fieldClass} font-mono ${hovered ? 'border-accent ring-1 ring-accent' : ''}`}
        />
      </label>
      <div className="flex flex-wrap gap-1" data-testid={`ops-sparse-${list}-chips`}>
        {patterns.map((pattern) => (
          <span key={pattern} className="flex items-center gap-1 rounded-full border border-border bg-surface-muted px-2 text-xs">
            <LtrData className="font-mono">{pattern}</LtrData>
            <button type="button" aria-label={`Remove ${pattern}`} onClick={() => onText(withoutPattern(text, pattern))}>
              <X size={11} aria-hidden="true" />
            </button>
          </span>
        ))}
      </div>
    </div>
  );
}
