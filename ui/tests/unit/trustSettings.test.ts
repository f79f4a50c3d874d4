import { describe, expect, it } from 'vitest';
import { normalizeTrust, trustToRequest } from '../../src/security/trustSettings';

// Separators and lower case, as a fingerprint is often pasted.
const digest = 'ab:cd:' + 'ef'.repeat(30);

describe('trust settings', () => {
  it('normalises pins and takes defaults for anything unusable', () => {
    const trust = normalizeTrust({
      ca_bundle_path: '  ',
      proxyUrl: ' http://127.0.0.1:3128 ',
      use_system_ca: 'yes',
      disable_cert_validation: true,
      pinned_certs: [
        { host: ' Git.Example.ORG/ ', port: 0, sha256: digest },
        { host: 'short.example', port: 8443, sha256: 'AB'.repeat(31) + 'A' },
        { host: ' ', sha256: 'AB'.repeat(32) },
        'junk',
      ],
    });
    expect(trust).toEqual({
      proxyUrl: 'http://127.0.0.1:3128',
      useSystemCa: true,
      useSystemProxy: true,
      disableCertValidation: true,
      pinnedCerts: [{ host: 'git.example.org', port: 443, sha256: 'ABCD' + 'EF'.repeat(30) }],
    });
    expect(trustToRequest(trust)).toMatchObject({ ca_bundle_path: null, proxy_url: 'http://127.0.0.1:3128', pinned_certs: [{ port: 443 }] });
  });
});
