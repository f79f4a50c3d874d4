// The layered product mark in the accent colour, optionally with the product name.
export function ProductLogo({ size = 24, showText = false, className = '' }: { size?: number; showText?: boolean; className?: string }) {
  return (
    <span className={`inline-flex items-center gap-2 text-[var(--color-accent)] ${className}`}>
      <svg width={size} height={size} viewBox="0 0 24 24" fill="none" aria-hidden="true">
        <path d="M12 2 3 7l9 5 9-5-9-5Z" fill="currentColor" opacity="0.9" />
        <path d="m3 12 9 5 9-5" stroke="currentColor" strokeWidth="1.8" strokeLinejoin="round" opacity="0.7" />
        <path d="m3 17 9 5 9-5" stroke="currentColor" strokeWidth="1.8" strokeLinejoin="round" opacity="0.45" />
      </svg>
      {showText ? (
        <span className="font-bold" style={{ fontSize: size * 0.8 }}>
          Ostrel
        </span>
      ) : null}
    </span>
  );
}
