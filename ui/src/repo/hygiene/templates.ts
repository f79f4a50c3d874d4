// Repository hygiene templates: the built-in ones, the user's own kept in web storage, and the
// line rule that adds a template's lines to a file once.
import { readStored, writeStored } from '../../shared/storage';

export interface HygieneTemplate {
  id: string;
  label: string;
  description: string;
  stack?: string;
  kind: 'general' | 'lfs';
  source: 'builtin' | 'custom';
  gitignoreLines: string[];
  gitattributesLines: string[];
}

export const CUSTOM_TEMPLATES_KEY = 'ostrel-repo-hygiene-custom-templates';
export const DEFAULT_CUSTOM_DESCRIPTION = 'Saved from the current repository hygiene editor.';

const lfs = (patterns: string[]) => patterns.map((pattern) => `${pattern} filter=lfs diff=lfs merge=lfs -text`);
const builtin = (
  id: string,
  label: string,
  stack: string | undefined,
  kind: 'general' | 'lfs',
  gitignoreLines: string[],
  gitattributesLines: string[],
  description: string,
): HygieneTemplate => ({
  id,
  label,
  description,
  ...(stack ? { stack } : {}),
  kind,
  source: 'builtin',
  gitignoreLines,
  gitattributesLines,
});

export const BUILTIN_TEMPLATES: HygieneTemplate[] = [
  builtin(
    'baseline-portable',
    'Portable baseline',
    undefined,
    'general',
    ['.env', '.env.local', '*.log'],
    ['* text=auto', '*.sh text eol=lf', '*.bat text eol=crlf', '*.ps1 text eol=crlf'],
    'A conservative base for cross-platform text handling and common local secrets/build outputs.',
  ),
  builtin(
    'node',
    'Node / TypeScript',
    'node',
    'general',
    ['node_modules/', 'dist/', 'build/', '.next/', '.turbo/', '.parcel-cache/', '.eslintcache', '.env.local'],
    ['package-lock.json text eol=lf', 'pnpm-lock.yaml text eol=lf', 'yarn.lock text eol=lf'],
    'Keep package manager caches and frontend build outputs out of status.',
  ),
  builtin(
    'python',
    'Python',
    'python',
    'general',
    ['.venv/', 'venv/', '__pycache__/', '.pytest_cache/', '.mypy_cache/', '.ruff_cache/', '*.pyc', 'dist/', 'build/'],
    ['*.py text eol=lf'],
    'Ignore local virtualenvs, caches and Python build artifacts.',
  ),
  builtin(
    'rust',
    'Rust',
    'rust',
    'general',
    ['target/', '**/*.rs.bk'],
    ['*.rs text eol=lf', 'Cargo.lock text eol=lf'],
    'Ignore Cargo build outputs while keeping source portable.',
  ),
  builtin(
    'dotnet',
    '.NET',
    'dotnet',
    'general',
    ['bin/', 'obj/', '.vs/', '*.user', '*.suo', '*.nupkg', 'TestResults/'],
    ['*.cs text eol=crlf', '*.fs text eol=crlf', '*.csproj text eol=crlf', '*.sln text eol=crlf'],
    'Ignore Visual Studio and MSBuild outputs plus user-local metadata.',
  ),
  builtin(
    'go',
    'Go',
    'go',
    'general',
    ['bin/', 'dist/', '*.test', '*.out', 'coverage.out'],
    ['*.go text eol=lf', 'go.mod text eol=lf', 'go.sum text eol=lf'],
    'Ignore compiled outputs and local coverage profiles for Go repos.',
  ),
  builtin(
    'java',
    'Java / Kotlin',
    'java',
    'general',
    ['.gradle/', 'build/', 'out/', 'target/', '.idea/', '*.class'],
    ['*.java text eol=lf', '*.kt text eol=lf', 'gradlew text eol=lf', '*.bat text eol=crlf'],
    'Ignore Gradle/Maven outputs and IDE artifacts.',
  ),
  builtin(
    'cpp',
    'C / C++',
    'cpp',
    'general',
    ['build/', 'out/', 'bin/', 'obj/', '.cache/', 'compile_commands.json', '*.o', '*.obj', '*.pdb'],
    ['*.c text eol=lf', '*.cc text eol=lf', '*.cpp text eol=lf', '*.h text eol=lf', '*.hpp text eol=lf'],
    'Ignore native build directories and intermediate toolchain artifacts.',
  ),
  builtin(
    'lfs-media-design',
    'Media / design assets',
    undefined,
    'lfs',
    [],
    lfs(['*.ai', '*.psd', '*.psb', '*.tiff', '*.wav', '*.mp4', '*.mov']),
    'Track large creative assets with Git LFS instead of regular Git blobs.',
  ),
  builtin(
    'lfs-ml-data',
    'ML models / datasets',
    undefined,
    'lfs',
    [],
    lfs(['*.onnx', '*.pt', '*.pth', '*.ckpt', '*.safetensors', '*.parquet', '*.arrow', '*.npz']),
    'A starter set for checkpoints, model weights and large binary dataset artifacts.',
  ),
  builtin(
    'lfs-game-3d',
    'Game / 3D assets',
    undefined,
    'lfs',
    [],
    lfs(['*.blend', '*.fbx', '*.glb', '*.stl', '*.usd', '*.usdz', '*.mp3', '*.webm']),
    'Use LFS for scene, mesh and large audiovisual content common in game or CAD repos.',
  ),
];

function cleanLines(value: unknown): string[] {
  const lines = Array.isArray(value) ? value.filter((line): line is string => typeof line === 'string') : [];
  return [...new Set(lines.map((line) => line.trim()).filter(Boolean))];
}

export function normalizeTemplate(raw: Record<string, unknown>, fallbackId: string): HygieneTemplate {
  const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
  return {
    id: text(raw.id) || fallbackId,
    label: text(raw.label),
    description: text(raw.description) || DEFAULT_CUSTOM_DESCRIPTION,
    ...(text(raw.stack) ? { stack: text(raw.stack) } : {}),
    kind: raw.kind === 'lfs' ? 'lfs' : 'general',
    source: 'custom',
    gitignoreLines: cleanLines(raw.gitignoreLines),
    gitattributesLines: cleanLines(raw.gitattributesLines),
  };
}

export function templateFingerprint(template: Pick<HygieneTemplate, 'label' | 'gitignoreLines' | 'gitattributesLines'>): string {
  return JSON.stringify({
    label: template.label.trim().toLowerCase(),
    gitignoreLines: cleanLines(template.gitignoreLines),
    gitattributesLines: cleanLines(template.gitattributesLines),
  });
}

export function readCustomTemplates(): HygieneTemplate[] {
  try {
    const parsed: unknown = JSON.parse(readStored(CUSTOM_TEMPLATES_KEY) ?? '[]');
    if (!Array.isArray(parsed)) return [];
    return parsed
      .map((entry, position) => ({ entry, position }))
      .filter(({ entry }) => typeof entry === 'object' && entry !== null && typeof entry.id === 'string' && typeof entry.label === 'string')
      .map(({ entry, position }) => normalizeTemplate(entry as Record<string, unknown>, `custom-loaded-${position}`));
  } catch {
    return [];
  }
}

export const writeCustomTemplates = (templates: HygieneTemplate[]) => writeStored(CUSTOM_TEMPLATES_KEY, JSON.stringify(templates));

/** Adds one line to a file's content unless it is blank or already there (compared trimmed). */
export function addLine(content: string, line: string): string {
  const text = content.replace(/\r\n/g, '\n');
  const trimmed = line.trim();
  if (!trimmed || text.split('\n').some((existing) => existing.trim() === trimmed)) return text;
  const body = text.replace(/\s+$/, '');
  return body ? `${body}\n${trimmed}\n` : `${trimmed}\n`;
}

export function sortHygieneTemplates(detectedStacks: string[], customTemplates: HygieneTemplate[]): HygieneTemplate[] {
  const detected = new Set(detectedStacks);
  const rank = (template: HygieneTemplate) => [
    template.kind === 'general' ? 0 : 1,
    template.stack && detected.has(template.stack) ? 0 : 1,
    template.stack ? 1 : 0,
  ];
  const sorted = [...BUILTIN_TEMPLATES].sort((a, b) => {
    const left = rank(a);
    const right = rank(b);
    for (let index = 0; index < left.length; index += 1) if (left[index] !== right[index]) return left[index] - right[index];
    return a.label.localeCompare(b.label);
  });
  return [...customTemplates, ...sorted];
}
