// Which icon and colour a file name gets: the whole lower-cased name first, then the text after
// its last ".", then any name containing "dockerfile".

export type FileIconGroup =
  | 'rust'
  | 'typescript'
  | 'jsx'
  | 'javascript'
  | 'python'
  | 'html'
  | 'stylesheet'
  | 'json'
  | 'markdown'
  | 'cpp'
  | 'c'
  | 'csharp'
  | 'go'
  | 'code'
  | 'kotlin'
  | 'ruby'
  | 'php'
  | 'shell'
  | 'lua'
  | 'swift'
  | 'dart'
  | 'r'
  | 'julia'
  | 'yaml'
  | 'toml'
  | 'xml'
  | 'text'
  | 'sql'
  | 'graphql'
  | 'lock'
  | 'git'
  | 'docker'
  | 'npm'
  | 'vite'
  | 'pdf'
  | 'archive'
  | 'media'
  | 'binary';

export interface FileIconEntry {
  group: FileIconGroup;
  colour: string;
}

const GREY = '#AAAAAA';

const TABLE: Record<string, FileIconEntry> = {};
function add(group: FileIconGroup, keys: Record<string, string>): void {
  for (const [key, colour] of Object.entries(keys)) TABLE[key] = { group, colour };
}
add('rust', { rs: '#DEA584', 'cargo.toml': '#DEA584' });
add('typescript', { ts: '#3178C6', 'tsconfig.json': '#3178C6' });
add('jsx', { tsx: '#61DAFB', jsx: '#61DAFB' });
add('javascript', { js: '#F7DF1E' });
add('python', { py: '#3776AB' });
add('html', { html: '#E34F26' });
add('stylesheet', { css: '#1572B6', scss: '#CC6699', less: '#1D365D' });
add('json', { json: '#CBCBCB' });
add('markdown', { md: '#FFFFFF' });
add('cpp', { cpp: '#00599C' });
add('c', { c: '#A8B9CC', h: '#A8B9CC' });
add('csharp', { cs: '#239120' });
add('go', { go: '#00ADD8' });
add('code', { java: '#007396', bat: '#0078D6', ps1: '#5391FE', m: '#E16737' });
add('kotlin', { kt: '#7F52FF' });
add('ruby', { rb: '#CC342D' });
add('php', { php: '#777BB4' });
add('shell', { sh: '#4EAA25' });
add('lua', { lua: '#000080' });
add('swift', { swift: '#F05138' });
add('dart', { dart: '#0175C2' });
add('r', { r: '#276DC3' });
add('julia', { jl: '#9558B2' });
add('yaml', { yaml: '#CB171E', yml: '#CB171E' });
add('toml', { toml: '#9C4221' });
add('xml', { xml: '#0060AC' });
add('text', { ini: '#FFFFFF', txt: GREY });
add('sql', { sql: '#336791' });
add('graphql', { graphql: '#E10098' });
add('lock', { lock: '#FFC107' });
add('git', { '.gitignore': '#F05032', '.gitattributes': '#F05032', '.gitmodules': '#F05032' });
add('docker', { dockerfile: '#2496ED' });
add('npm', { 'package.json': '#CB3837' });
add('vite', { 'vite.config.ts': '#646CFF' });
add('pdf', { pdf: '#B30B00' });
add('archive', { zip: GREY, tar: GREY, gz: GREY });
add('media', { mp4: GREY, mp3: GREY, png: GREY, jpg: GREY, jpeg: GREY, gif: GREY, svg: GREY, ico: GREY });
add('binary', { bin: GREY, exe: GREY, dll: GREY, so: GREY, lib: GREY });

export const FILE_ICON_TABLE: Readonly<Record<string, FileIconEntry>> = TABLE;

const entryFor = (key: string) => (Object.hasOwn(TABLE, key) ? TABLE[key] : undefined);

/** The entry for a file name, or none for the generic document icon. */
export function fileIconEntry(name: string): FileIconEntry | undefined {
  const lowered = name.toLowerCase();
  const whole = entryFor(lowered);
  if (whole) return whole;
  const dot = lowered.lastIndexOf('.');
  const byExtension = dot >= 0 ? entryFor(lowered.slice(dot + 1)) : undefined;
  if (byExtension) return byExtension;
  return lowered.includes('dockerfile') ? TABLE.dockerfile : undefined;
}
