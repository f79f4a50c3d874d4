// The frame around the active stage. The title bar, activity bar and side panel arrive with the
// main layout frame.
import type { ReactNode } from 'react';

export default function MainLayout({ children }: { children: ReactNode }) {
  return (
    <div className="layout-root">
      <div className="layout-body">
        <main className="layout-stage relative">{children}</main>
      </div>
    </div>
  );
}
