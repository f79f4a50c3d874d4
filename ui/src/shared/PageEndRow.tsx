// The last row of a list read in pages: it stands for the rows not read yet and asks for them
// whenever it is drawn (a windowed list draws it only once it scrolls into view), and again when
// the list grew but the row is still drawn.
import { useEffect } from 'react';

export function PageEndRow({ label, ask, rows, height, className = '' }: { label: string; ask(): void; rows: number; height: number; className?: string }) {
  useEffect(() => ask(), [ask, rows]);
  return (
    <p data-testid="page-end-row" role="status" className={`flex items-center px-3 text-xs text-text-muted ${className}`} style={{ height }}>
      {label}
    </p>
  );
}
