import { cleanup, configure } from '@testing-library/react';
import { afterEach } from 'vitest';

// waitFor and findBy wait for a condition; on a busy two-core machine a lazily loaded catalogue or
// module takes longer than the library's default second to arrive.
configure({ asyncUtilTimeout: 15_000 });

afterEach(() => {
  cleanup();
  window.localStorage.clear();
  delete window.__OSTREL_BRIDGE__;
});
