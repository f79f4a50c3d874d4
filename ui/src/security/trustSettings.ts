// Trust and proxy settings in the page's form, read from either naming and normalised so that a
// pin always compares by host, port and a 64-digit upper-case fingerprint.

export interface CertificatePin {
  host: string;
  port: number;
  sha256: string;
}

export interface TrustSettings {
  caBundlePath?: string;
  useSystemCa: boolean;
  proxyUrl?: string;
  useSystemProxy: boolean;
  disableCertValidation: boolean;
  pinnedCerts: CertificatePin[];
}

export function normalizePin(raw: unknown): CertificatePin | undefined {
  if (typeof raw !== 'object' || raw === null) return undefined;
  const record = raw as Record<string, unknown>;
  const host = String(record.host ?? '')
    .trim()
    .replace(/\/+$/, '')
    .toLowerCase();
  const port = typeof record.port === 'number' && record.port > 0 ? record.port : 443;
  const sha256 = String(record.sha256 ?? '')
    .replace(/[^0-9a-f]/gi, '')
    .toUpperCase();
  if (!host || sha256.length !== 64) return undefined;
  return { host, port, sha256 };
}

export function normalizeTrust(raw: unknown): TrustSettings {
  const record = (typeof raw === 'object' && raw !== null ? raw : {}) as Record<string, unknown>;
  const pick = (camel: string, snake: string) => (record[camel] !== undefined ? record[camel] : record[snake]);
  const text = (value: unknown) => (typeof value === 'string' && value.trim() ? value.trim() : undefined);
  const flag = (value: unknown, fallback: boolean) => (typeof value === 'boolean' ? value : fallback);
  const pins = pick('pinnedCerts', 'pinned_certs');
  const caBundlePath = text(pick('caBundlePath', 'ca_bundle_path'));
  const proxyUrl = text(pick('proxyUrl', 'proxy_url'));
  return {
    ...(caBundlePath ? { caBundlePath } : {}),
    useSystemCa: flag(pick('useSystemCa', 'use_system_ca'), true),
    ...(proxyUrl ? { proxyUrl } : {}),
    useSystemProxy: flag(pick('useSystemProxy', 'use_system_proxy'), true),
    disableCertValidation: flag(pick('disableCertValidation', 'disable_cert_validation'), false),
    pinnedCerts: Array.isArray(pins) ? pins.map(normalizePin).filter((pin): pin is CertificatePin => !!pin) : [],
  };
}

export function trustToRequest(trust: TrustSettings) {
  return {
    ca_bundle_path: trust.caBundlePath ?? null,
    use_system_ca: trust.useSystemCa,
    proxy_url: trust.proxyUrl ?? null,
    use_system_proxy: trust.useSystemProxy,
    disable_cert_validation: trust.disableCertValidation,
    pinned_certs: trust.pinnedCerts.map(({ host, port, sha256 }) => ({ host, port, sha256 })),
  };
}
