// Size of each translated catalogue's chunk in the built page (ui/dist/assets) against English,
// which ships inside the entry module. Run after `npm run build`: node bench/localeSwitchChunks.mjs
import { readdirSync, readFileSync } from 'node:fs';
import { brotliCompressSync, constants } from 'node:zlib';
import { fileURLToPath } from 'node:url';

const ui = fileURLToPath(new URL('..', import.meta.url));
const assets = `${ui}dist/assets`;
const LOCALES = ['es', 'pt-BR', 'fr', 'de', 'ja', 'zh-CN', 'ko', 'it', 'ar', 'he'];
const brotli = (bytes) => brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} kB`;

// English as the bundler writes it into the entry module: the catalogue as a JSON text.
const english = Buffer.from(JSON.stringify(JSON.parse(readFileSync(`${ui}src/shared/locale/messages/en.json`, 'utf8'))));
const rows = [['en (in the entry module)', english.length, brotli(english), Object.keys(JSON.parse(english)).length]];
const files = readdirSync(assets);
for (const code of LOCALES) {
  const file = files.find((name) => new RegExp(`^${code}-[A-Za-z0-9_-]{8}\\.js$`).test(name));
  if (!file) {
    rows.push([`${code} (no chunk)`, 0, 0, 0]);
    continue;
  }
  const bytes = readFileSync(`${assets}/${file}`);
  const ids = Object.keys(JSON.parse(readFileSync(`${ui}src/shared/locale/messages/${code}.json`, 'utf8'))).length;
  rows.push([`${code} (${file})`, bytes.length, brotli(bytes), ids]);
}
const [base] = rows;
console.log('catalogue'.padEnd(30), 'ids'.padStart(6), 'raw'.padStart(10), '× en'.padStart(6), 'brotli'.padStart(10), '× en'.padStart(6));
for (const [name, raw, compressed, ids] of rows) {
  console.log(
    name.padEnd(30),
    String(ids).padStart(6),
    kb(raw).padStart(10),
    (raw / base[1]).toFixed(2).padStart(6),
    kb(compressed).padStart(10),
    (compressed / base[2]).toFixed(2).padStart(6),
  );
}
