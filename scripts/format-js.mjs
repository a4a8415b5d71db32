// Formats the page's script, its tests and the Node scripts with Prettier, or with --check
// names each file that is not formatted and exits 1.
//   node scripts/format-js.mjs [--check]
// The page is one document whose markup is laid out by hand, so only its inline script is
// formatted, at the indentation it stands at inside the markup.
import { readFile, writeFile } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import * as prettier from 'prettier';

const check = process.argv.includes('--check');
const root = new URL('..', import.meta.url).pathname;
const PAGE = 'src/index.html';
const INLINE_SCRIPT = /(\n  <script>\n)([\s\S]*?)(\n  <\/script>\n)/;
const SCRIPT_INDENT = '    ';

async function formatPage(text, options) {
  const match = INLINE_SCRIPT.exec(text);
  if (!match) throw new Error(`${PAGE}: no inline script found`);
  const [whole, open, body, close] = match;
  const source = body.replace(new RegExp(`^${SCRIPT_INDENT}`, 'gm'), '');
  const formatted = await prettier.format(source, {
    ...options,
    parser: 'babel',
    printWidth: options.printWidth - SCRIPT_INDENT.length,
  });
  const indented = formatted
    .trimEnd()
    .split('\n')
    .map((line) => (line ? SCRIPT_INDENT + line : line))
    .join('\n');
  return text.slice(0, match.index) + open + indented + close + text.slice(match.index + whole.length);
}

const files = execFileSync('git', ['ls-files', 'tests/*.mjs', 'bench/*.mjs', 'scripts/*.mjs'], {
  cwd: root,
  encoding: 'utf8',
})
  .split('\n')
  .filter(Boolean);

let unformatted = 0;
for (const file of [PAGE, ...files]) {
  const path = root + file;
  const text = await readFile(path, 'utf8');
  const options = { ...(await prettier.resolveConfig(path)), filepath: path };
  const formatted = file === PAGE ? await formatPage(text, options) : await prettier.format(text, options);
  if (formatted === text) continue;
  if (check) {
    console.error(`not formatted: ${file}`);
    unformatted++;
  } else {
    await writeFile(path, formatted);
  }
}
if (unformatted) {
  console.error('Run node scripts/format-js.mjs to format them.');
  process.exit(1);
}
