// Turns the built page (ui/dist) into what the window serves: one data file of Brotli bodies, a
// C++ table (key, place in the data, sizes, content type; sorted by key), each script's SHA-256
// for the policy, the inline scripts' hashes of every HTML page, and the policy as a text file.
// Files are rewritten only when their bytes change, so an unchanged page recompiles nothing.
//
//   node generate.mjs --dist <ui/dist> --out <folder> [--development] [--feedback-url <url>]
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { extname, join, relative, resolve } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { pagePolicy } from './policy.mjs';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.png': 'image/png',
  '.webp': 'image/webp',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.txt': 'text/plain; charset=utf-8',
  '.wasm': 'application/wasm',
};

function parseArgs(argv) {
  const args = { development: false, feedbackUrl: '' };
  for (let i = 0; i < argv.length; i += 1) {
    const flag = argv[i];
    if (flag === '--dist') args.dist = argv[++i];
    else if (flag === '--out') args.out = argv[++i];
    else if (flag === '--development') args.development = true;
    else if (flag === '--feedback-url') args.feedbackUrl = argv[++i] ?? '';
    else throw new Error(`unknown argument ${flag}`);
  }
  if (!args.dist || !args.out) throw new Error('usage: generate.mjs --dist <folder> --out <folder>');
  return args;
}

function listFiles(root, dir = root, found = []) {
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) listFiles(root, path, found);
    else found.push(relative(root, path).split('\\').join('/'));
  }
  return found;
}

export const scriptHash = (bytes) => `'sha256-${createHash('sha256').update(bytes).digest('base64')}'`;

export function inlineScripts(html) {
  return [...html.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)].map((match) => match[1]);
}

// C++ string literal of ASCII-safe text.
const cxx = (text) => JSON.stringify(text);

function writeIfChanged(path, bytes) {
  if (existsSync(path) && Buffer.compare(readFileSync(path), Buffer.from(bytes)) === 0) return;
  writeFileSync(path, bytes);
}

function main() {
  const args = parseArgs(process.argv.slice(2));
  const dist = resolve(args.dist);
  const out = resolve(args.out);
  mkdirSync(out, { recursive: true });

  const entries = [];
  const bodies = [];
  let offset = 0;
  const keys = listFiles(dist)
    .map((path) => `/${path}`)
    .sort();
  const scriptHashes = [];
  const pageHashes = [];
  for (const key of keys) {
    const raw = readFileSync(join(dist, key));
    const body = brotliCompressSync(raw, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: raw.length },
    });
    const type = TYPES[extname(key).toLowerCase()] ?? 'application/octet-stream';
    entries.push({ key, offset, size: body.length, decoded: raw.length, type });
    bodies.push(body);
    offset += body.length;
    if (type.startsWith('text/javascript')) scriptHashes.push(scriptHash(raw));
    if (type.startsWith('text/html')) {
      for (const script of inlineScripts(raw.toString('utf8'))) pageHashes.push({ key, hash: scriptHash(script) });
    }
  }
  const data = Buffer.concat(bodies);
  const dataPath = join(out, 'assets.bin');
  writeIfChanged(dataPath, data);
  const dataDigest = createHash('sha256').update(data).digest('hex');

  const policy = pagePolicy({ development: args.development, feedbackUrl: args.feedbackUrl });
  const lines = [
    '// Generated from ui/dist by ui/desktop/assets/generate.mjs; do not edit.',
    `// data ${dataDigest}`,
    '#include <array>',
    '',
    '#include "assets/asset_table.h"',
    '',
    // The bodies are data, not code: the assembler copies the file in, so this unit compiles in
    // no time whatever the page weighs.
    '__asm__(".section .rodata\\n"',
    '        ".balign 16\\n"',
    '        ".global ostrel_asset_data\\n"',
    '        "ostrel_asset_data:\\n"',
    `        ".incbin \\"${dataPath.replace(/\\/g, '/').replace(/"/g, '\\\\\\"')}\\"\\n"`,
    '        ".global ostrel_asset_data_end\\n"',
    '        "ostrel_asset_data_end:\\n"',
    '        ".previous\\n");',
    'extern "C" const unsigned char ostrel_asset_data[];',
    'extern "C" const unsigned char ostrel_asset_data_end[];',
    '',
    'namespace ostrel::desktop::assets {',
    'namespace {',
    `constexpr std::array<AssetEntry, ${entries.length}> kEntries{{`,
    ...entries.map((e) => `    AssetEntry{${cxx(e.key)}, ${e.offset}, ${e.size}, ${e.decoded}, ${cxx(e.type)}},`),
    '}};',
    `constexpr std::array<std::string_view, ${scriptHashes.length}> kScripts{{`,
    ...scriptHashes.map((h) => `    ${cxx(h)},`),
    '}};',
    `constexpr std::array<PageHash, ${pageHashes.length}> kPages{{`,
    ...pageHashes.map((p) => `    PageHash{${cxx(p.key)}, ${cxx(p.hash)}},`),
    '}};',
    '}  // namespace',
    '',
    'AssetTable embedded_assets() {',
    '  return AssetTable{',
    '      std::span<const AssetEntry>(kEntries),',
    '      std::span<const unsigned char>(ostrel_asset_data, ostrel_asset_data_end),',
    '      std::span<const std::string_view>(kScripts),',
    '      std::span<const PageHash>(kPages),',
    `      ${cxx(policy)}};`,
    '}',
    '',
    '}  // namespace ostrel::desktop::assets',
    '',
  ];
  writeIfChanged(join(out, 'asset_table.cpp'), lines.join('\n'));
  writeIfChanged(join(out, 'page-policy.txt'), `${policy}\n`);
}

main();
