// The telemetry preference as the backend reports it, and the local diagnostic export. The switch
// never shows a value the backend did not confirm: after a change it shows the next health read.
import { useCallback, useEffect, useState } from 'react';
import { sendCommand } from '../../bridge/commands';
import { errorText } from '../../shared/recovery/handled';

export interface DiagnosticExportPayload {
  directory: string;
  manifest_path: string;
  files: unknown[];
  privacy_note: string;
}

const failureText = (error: unknown) => errorText(error);

async function readTelemetry(): Promise<boolean> {
  const health = await (sendCommand('rpc_system_get_health') as Promise<{ telemetry_enabled?: unknown } | null>);
  if (typeof health?.telemetry_enabled !== 'boolean') throw new Error('The health answer holds no telemetry setting.');
  return health.telemetry_enabled;
}

export interface TelemetryState {
  /** undefined until the backend has answered. */
  enabled: boolean | undefined;
  saving: boolean;
  error: string | null;
  change(next: boolean): Promise<void>;
}

export function useTelemetry(bridge: boolean): TelemetryState {
  const [enabled, setEnabled] = useState<boolean | undefined>(undefined);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!bridge) return undefined;
    let live = true;
    readTelemetry().then(
      (value) => {
        if (!live) return;
        setEnabled(value);
        setError(null);
      },
      (failure) => live && setError(failureText(failure)),
    );
    return () => {
      live = false;
    };
  }, [bridge]);

  const change = useCallback(async (next: boolean) => {
    setSaving(true);
    try {
      await sendCommand('rpc_system_set_telemetry', { enabled: next });
      setEnabled(await readTelemetry());
      setError(null);
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setSaving(false);
    }
  }, []);

  return { enabled, saving, error, change };
}

export interface DiagnosticExportState {
  exporting: boolean;
  result: DiagnosticExportPayload | null;
  error: string | null;
  run(): Promise<void>;
}

export function useDiagnosticExport(): DiagnosticExportState {
  const [exporting, setExporting] = useState(false);
  const [result, setResult] = useState<DiagnosticExportPayload | null>(null);
  const [error, setError] = useState<string | null>(null);
  const run = useCallback(async () => {
    setExporting(true);
    try {
      const payload = await (sendCommand('rpc_system_export_diagnostics') as Promise<DiagnosticExportPayload>);
      setResult(payload);
      setError(null);
    } catch (failure) {
      // An earlier result stays shown beside the failure.
      setError(failureText(failure));
    } finally {
      setExporting(false);
    }
  }, []);
  return { exporting, result, error, run };
}
