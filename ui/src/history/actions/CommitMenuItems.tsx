// The commit menu's building blocks: an item that runs a command, and a section title.
export function MenuItem({ label, onSelect, testId }: { label: string; onSelect: () => void; testId?: string }) {
  return (
    <button type="button" role="menuitem" data-testid={testId} className="w-full rounded px-2 py-1 text-left hover:bg-surface-hover" onClick={onSelect}>
      {label}
    </button>
  );
}

export function MenuSection({ title }: { title: string }) {
  return <p className="px-2 pt-2 text-[10px] font-semibold uppercase text-text-muted">{title}</p>;
}
