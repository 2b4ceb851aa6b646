// The heavy chat page of the fake service (for bench/heavy): a long
// conversation written in Markdown with highlighted code, formulas and
// tables, rendered in the page by the libraries chat front ends use
// (markdown-it, highlight.js, KaTeX, from npm), then one long answer streamed
// token by token. Everything is generated from a seed, so every browser and
// every round gets the same bytes.
//
//   --heavy-chat messages=400,tokens=3000,rate=60,seed=7,idle=2000
//
// GET /chat                      the page (its settings written into it)
// GET /heavy/conversation.json   the conversation, one Markdown text per message
// GET /heavy/stream              the answer, `rate` tokens a second, one write each
// GET /heavy/page.js, page.css   the page's own script and look
// GET /heavy/lib/...             markdown-it, highlight.js (made into one
//                                browser script here), KaTeX with its fonts
import { createRequire } from 'node:module';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);

export const defaults = { messages: 400, tokens: 3000, rate: 60, seed: 7, idle: 2000 };

// "messages=400,tokens=3000": unknown keys and values that are not whole
// numbers above zero are refused, so a typo cannot quietly bench another page.
export function parseHeavyShape(text) {
  const shape = { ...defaults };
  for (const part of String(text).split(',').filter(Boolean)) {
    const [key, value] = part.split('=');
    if (!(key in defaults)) throw new Error(`--heavy-chat: unknown setting ${key}`);
    if (!/^\d+$/.test(value ?? '') || Number(value) <= 0) throw new Error(`--heavy-chat: ${key} needs a whole number above 0`);
    shape[key] = Number(value);
  }
  return shape;
}

// mulberry32: small, fast and the same everywhere.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const words = ('the a of to and in is that for it as with on be by this are from or at an not which can ' +
  'value function result data request memory thread buffer window page message token stream render layout ' +
  'frame process cache latency throughput model answer question table formula code example step first next ' +
  'then because however therefore each every small large fast slow careful simple clear exact total average ' +
  'measure compare reduce increase keep store load parse build test check return error input output state')
  .split(' ');

const code = {
  python: [
    'def moving_average(values, window):',
    '    """Mean of each run of `window` values."""',
    '    total = sum(values[:window])',
    '    out = [total / window]',
    '    for i in range(window, len(values)):',
    '        total += values[i] - values[i - window]',
    '        out.append(total / window)',
    '    return out',
    '',
    'class Cache(dict):',
    '    def __init__(self, limit=128):',
    '        super().__init__()',
    '        self.limit = limit',
    '    def put(self, key, value):',
    '        if len(self) >= self.limit:',
    '            self.pop(next(iter(self)))',
    '        self[key] = value',
  ],
  javascript: [
    'export async function fetchAll(urls, { limit = 4 } = {}) {',
    '  const results = new Array(urls.length);',
    '  let next = 0;',
    '  async function worker() {',
    '    while (next < urls.length) {',
    '      const i = next++;',
    '      const res = await fetch(urls[i]);',
    '      results[i] = res.ok ? await res.json() : null;',
    '    }',
    '  }',
    '  await Promise.all(Array.from({ length: limit }, worker));',
    '  return results.filter((r) => r !== null);',
    '}',
  ],
  cpp: [
    '#include <algorithm>',
    '#include <vector>',
    '',
    'template <typename T>',
    'std::vector<T> top_k(std::vector<T> items, std::size_t k) {',
    '    k = std::min(k, items.size());',
    '    std::partial_sort(items.begin(), items.begin() + k, items.end(),',
    '                      [](const T& a, const T& b) { return a > b; });',
    '    items.resize(k);',
    '    return items;',
    '}',
  ],
  rust: [
    'use std::collections::HashMap;',
    '',
    'pub fn word_counts(text: &str) -> HashMap<&str, usize> {',
    '    let mut counts = HashMap::new();',
    '    for word in text.split_whitespace() {',
    '        *counts.entry(word).or_insert(0) += 1;',
    '    }',
    '    counts',
    '}',
  ],
  sql: [
    'SELECT c.name, COUNT(o.id) AS orders, SUM(o.total) AS revenue',
    'FROM customers c',
    'LEFT JOIN orders o ON o.customer_id = c.id',
    "WHERE o.created_at >= DATE '2026-01-01'",
    'GROUP BY c.name',
    'HAVING COUNT(o.id) > 3',
    'ORDER BY revenue DESC',
    'LIMIT 20;',
  ],
  bash: [
    '#!/usr/bin/env bash',
    'set -euo pipefail',
    'for f in "$@"; do',
    '  size=$(stat -c %s "$f")',
    '  if (( size > 1048576 )); then',
    '    gzip -9 --keep "$f" && echo "packed $f ($size bytes)"',
    '  fi',
    'done',
  ],
  json: [
    '{',
    '  "name": "report",',
    '  "version": 3,',
    '  "columns": ["date", "visits", "signups"],',
    '  "filters": { "country": ["DE", "FR"], "min_visits": 10 },',
    '  "cache": true',
    '}',
  ],
};
const languages = Object.keys(code);

const formulas = [
  '\\bar{x} = \\frac{1}{n} \\sum_{i=1}^{n} x_i',
  '\\sigma^2 = \\frac{1}{n-1} \\sum_{i=1}^{n} (x_i - \\bar{x})^2',
  'P(A \\mid B) = \\frac{P(B \\mid A)\\, P(A)}{P(B)}',
  '\\int_0^\\infty e^{-x^2}\\, dx = \\frac{\\sqrt{\\pi}}{2}',
  'f(x) = \\sum_{k=0}^{\\infty} \\frac{f^{(k)}(a)}{k!} (x-a)^k',
  '\\mathbf{A}\\mathbf{x} = \\lambda \\mathbf{x}',
  'O(n \\log n) \\le c \\cdot n^{1+\\varepsilon}',
  '\\nabla \\cdot \\mathbf{E} = \\frac{\\rho}{\\varepsilon_0}',
];
const inlineFormulas = ['O(n^2)', 'x_i', '\\alpha + \\beta', 'e^{i\\pi} + 1 = 0', '\\sqrt{2}', 'n \\to \\infty', '\\lambda_{max}'];

function maker(rand) {
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const int = (lo, hi) => lo + Math.floor(rand() * (hi - lo + 1));
  const sentence = () => {
    const n = int(8, 20);
    const out = [];
    for (let i = 0; i < n; i++) {
      const roll = rand();
      if (roll < 0.05) out.push(`$${pick(inlineFormulas)}$`);
      else if (roll < 0.1) out.push(`\`${pick(words)}_${pick(words)}\``);
      else if (roll < 0.13) out.push(`**${pick(words)}**`);
      else out.push(pick(words));
    }
    const text = out.join(' ');
    return text[0].toUpperCase() + text.slice(1) + pick(['.', '.', '.', '?', ':']);
  };
  const paragraph = () => Array.from({ length: int(2, 5) }, sentence).join(' ');
  const codeBlock = () => {
    const lang = pick(languages);
    const lines = code[lang];
    const start = int(0, Math.max(0, lines.length - 6));
    return `\`\`\`${lang}\n${lines.slice(start).join('\n')}\n\`\`\``;
  };
  const table = () => {
    const cols = int(3, 5);
    const rows = int(4, 8);
    const head = Array.from({ length: cols }, (_, i) => (i === 0 ? 'item' : pick(words)));
    const lines = [`| ${head.join(' | ')} |`, `|${head.map((_, i) => (i === 0 ? ':---' : '---:')).join('|')}|`];
    for (let r = 0; r < rows; r++) {
      lines.push(`| ${Array.from({ length: cols }, (_, i) => (i === 0 ? `${pick(words)} ${r + 1}` : (rand() * 1000).toFixed(int(0, 2)))).join(' | ')} |`);
    }
    return lines.join('\n');
  };
  const list = () => Array.from({ length: int(3, 6) }, (_, i) => (rand() < 0.5 ? `${i + 1}. ` : '- ') + sentence()).join('\n');
  const formula = () => `$$\n${pick(formulas)}\n$$`;
  const heading = () => `### ${pick(words)[0].toUpperCase()}${pick(words).slice(1)} ${pick(words)}`;
  const answer = (blocks) => {
    const parts = [paragraph()];
    for (let i = 0; i < blocks; i++) {
      const roll = rand();
      if (roll < 0.25) parts.push(codeBlock());
      else if (roll < 0.4) parts.push(formula());
      else if (roll < 0.55) parts.push(table());
      else if (roll < 0.7) parts.push(list());
      else if (roll < 0.78) parts.push(heading());
      parts.push(paragraph());
    }
    return parts.join('\n\n');
  };
  return { sentence, answer, int };
}

// The conversation: a person's short question, then an answer of a few
// blocks, over and over.
export function conversation({ messages, seed }) {
  const m = maker(random(seed));
  const out = [];
  for (let i = 0; i < messages; i++) {
    out.push(i % 2 === 0
      ? { role: 'user', text: Array.from({ length: m.int(1, 3) }, m.sentence).join(' ') }
      : { role: 'assistant', text: m.answer(m.int(2, 5)) });
  }
  return out;
}

// The streamed answer in tokens as a model sends them: a word with the space
// before it, a mark, a line break, or a run of a code line's characters.
export function answerTokens({ tokens, seed }) {
  const m = maker(random(seed + 1));
  let text = '';
  while (text.length < tokens * 6) text += (text ? '\n\n' : '') + m.answer(6);
  const pieces = text.match(/\n+| ?[A-Za-z]+| ?\d+|[ \t]+|./g);
  return pieces.slice(0, tokens);
}

function libraryDirs() {
  const dir = (name) => dirname(require.resolve(`${name}/package.json`));
  return { markdownIt: dir('markdown-it'), highlight: dir('highlight.js'), katex: dir('katex') };
}

// highlight.js ships its browser build only through a CDN: its CommonJS
// core and the languages the conversation uses, wrapped into one script that
// sets window.hljs.
function highlightBundle(dir) {
  const wrap = (file) => `(function (module, exports) {\n${readFileSync(file, 'utf8')}\n})`;
  const parts = [`var hljs = (function () { var module = { exports: {} }; ${wrap(join(dir, 'lib/core.js'))}(module, module.exports); return module.exports; })();`];
  for (const lang of languages) {
    parts.push(`(function () { var module = { exports: {} }; ${wrap(join(dir, `lib/languages/${lang}.js`))}(module, module.exports);`
      + ` hljs.registerLanguage(${JSON.stringify(lang)}, module.exports.default || module.exports); })();`);
  }
  parts.push('window.hljs = hljs;');
  return parts.join('\n');
}

const types = { '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff', '.ttf': 'font/ttf' };

export function heavyChat(shape) {
  const libs = libraryDirs();
  const body = JSON.stringify(conversation(shape));
  const tokens = answerTokens(shape);
  const highlight = highlightBundle(libs.highlight);
  const page = readFileSync(join(here, 'heavy/page.html'), 'utf8')
    .replace('/*SETTINGS*/', JSON.stringify({ messages: shape.messages, tokens: tokens.length, rate: shape.rate, idle: shape.idle }));
  const files = {
    '/heavy/page.js': join(here, 'heavy/page.js'),
    '/heavy/page.css': join(here, 'heavy/page.css'),
    '/heavy/lib/markdown-it.js': join(libs.markdownIt, 'dist/browser/markdown-it.umd.min.js'),
    '/heavy/lib/highlight.css': join(libs.highlight, 'styles/github.css'),
  };
  const katexDist = join(libs.katex, 'dist');

  const send = (res, type, data) => {
    res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
    res.end(data);
  };
  const ext = (p) => p.slice(p.lastIndexOf('.'));

  // True when it answered the request.
  return function handle(req, res, url) {
    const path = url.pathname;
    if (req.method !== 'GET') return false;
    if (path === '/chat') { send(res, 'text/html; charset=utf-8', page); return true; }
    if (path === '/heavy/conversation.json') { send(res, 'application/json', body); return true; }
    if (path === '/heavy/lib/highlight.js') { send(res, 'text/javascript', highlight); return true; }
    if (files[path]) { send(res, types[ext(path)], readFileSync(files[path])); return true; }
    if (path.startsWith('/heavy/lib/katex/')) {
      const file = normalize(join(katexDist, path.slice('/heavy/lib/katex/'.length)));
      if (!file.startsWith(katexDist + sep) || !existsSync(file) || !statSync(file).isFile()) return false;
      send(res, types[ext(file)] || 'application/octet-stream', readFileSync(file));
      return true;
    }
    if (path === '/heavy/stream') {
      res.writeHead(200, { 'Content-Type': 'text/plain; charset=utf-8', 'Cache-Control': 'no-store' });
      res.socket?.setNoDelay(true);
      // Each token at its own time from the start, so a late timer sends the
      // tokens it owes at once rather than stretching the answer.
      const start = Date.now();
      let sent = 0;
      const tick = () => {
        const due = Math.min(tokens.length, Math.floor(((Date.now() - start) * shape.rate) / 1000) + 1);
        while (sent < due) res.write(tokens[sent++]);
        if (sent >= tokens.length) { res.end(); return; }
        timer = setTimeout(tick, Math.max(1, start + (sent * 1000) / shape.rate - Date.now()));
      };
      let timer = setTimeout(tick, 0);
      res.on('close', () => clearTimeout(timer));
      return true;
    }
    return false;
  };
}
