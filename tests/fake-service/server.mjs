// A small stand-in for the hosted service, for tests and the demo: serves the
// pages of ./site (or --root) over HTTPS, records what pages report, and serves
// extra folders (update manifests and packages) given on the command line.
//
//   node server.mjs --port 443 --cert c.pem --key k.pem [--host 127.0.0.1]
//                   [--root DIR] [--mount /updates=DIR ...] [--record FILE]
//                   [--redirect /path=TARGET ...] [--log-requests FILE]
//                   [--set-cookie /path=COOKIE ...] [--heavy-chat SETTINGS]
//
// POST /__report with a JSON body appends {time, host, path, body} as one line
// to --record (and keeps it for GET /__reports). Prints "listening <port>" once
// ready. --redirect answers a request for exactly /path (any query) with a 302
// to TARGET. --log-requests appends {time, method, host, path, referer, origin,
// cookie} for every request, so a test can see who asked for what and from
// where. --set-cookie /path=COOKIE adds a Set-Cookie header to the file served
// at exactly /path, as a sign-in would. --heavy-chat serves the generated
// long conversation as /chat (heavy-chat.mjs, for bench/heavy).
import { createServer as createHttps } from 'node:https';
import { createServer as createHttp } from 'node:http';
import { readFileSync, appendFileSync, statSync, createReadStream } from 'node:fs';
import { join, normalize, extname, dirname, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { heavyChat, parseHeavyShape } from './heavy-chat.mjs';

const here = dirname(fileURLToPath(import.meta.url));

export function parseArgs(argv) {
  const opts = { port: 0, host: '127.0.0.1', root: join(here, 'site'), mounts: [], record: null, redirects: [], requestLog: null };
  for (let i = 0; i < argv.length; i++) {
    const key = argv[i], value = argv[i + 1];
    switch (key) {
      case '--port': opts.port = Number(value); i++; break;
      case '--host': opts.host = value; i++; break;
      case '--cert': opts.cert = value; i++; break;
      case '--key': opts.key = value; i++; break;
      case '--root': opts.root = value; i++; break;
      case '--record': opts.record = value; i++; break;
      case '--log-requests': opts.requestLog = value; i++; break;
      case '--heavy-chat': opts.heavy = parseHeavyShape(value); i++; break;
      case '--redirect': {
        const eq = value.indexOf('=');
        opts.redirects.push({ path: value.slice(0, eq), target: value.slice(eq + 1) });
        i++;
        break;
      }
      case '--set-cookie': {
        const eq = value.indexOf('=');
        (opts.setCookies ??= []).push({ path: value.slice(0, eq), cookie: value.slice(eq + 1) });
        i++;
        break;
      }
      case '--mount': {
        const eq = value.indexOf('=');
        opts.mounts.push({ prefix: value.slice(0, eq), dir: value.slice(eq + 1) });
        i++;
        break;
      }
      default: throw new Error(`unknown option ${key}`);
    }
  }
  return opts;
}

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.json': 'application/json', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon', '.sig': 'text/plain', '.exe': 'application/octet-stream',
  '.msi': 'application/octet-stream', '.zip': 'application/zip',
};

function isFile(path) {
  try { return statSync(path).isFile(); } catch { return false; }
}

// Maps a request path to a file below `dir`: the path, then path.html, then path/index.html.
function resolveFile(dir, path) {
  let decoded;
  try { decoded = decodeURIComponent(path); } catch { return null; }
  const base = normalize(join(dir, decoded));
  if (base !== normalize(dir) && !base.startsWith(normalize(dir) + sep)) return null;
  for (const candidate of [base, base + '.html', join(base, 'index.html')]) {
    if (isFile(candidate)) return candidate;
  }
  return null;
}

export function startServer(opts) {
  const reports = [];
  const heavy = opts.heavy ? heavyChat(opts.heavy) : null;
  const handler = (req, res) => {
    const url = new URL(req.url, `https://${req.headers.host || 'localhost'}`);
    if (opts.requestLog) {
      appendFileSync(opts.requestLog, JSON.stringify({
        time: Date.now(), method: req.method, host: req.headers.host, path: req.url,
        referer: req.headers.referer ?? null, origin: req.headers.origin ?? null,
        cookie: req.headers.cookie ?? null,
      }) + '\n');
    }
    const redirect = (opts.redirects || []).find((r) => r.path === url.pathname);
    if (redirect && req.method === 'GET') {
      res.writeHead(302, { Location: redirect.target, 'Cache-Control': 'no-store' });
      res.end();
      return;
    }
    if (req.method === 'POST' && url.pathname === '/__report') {
      let body = '';
      req.setEncoding('utf8');
      req.on('data', (chunk) => { if (body.length < 1 << 20) body += chunk; });
      req.on('end', () => {
        let parsed;
        try { parsed = JSON.parse(body); } catch { parsed = body; }
        const entry = { time: Date.now(), host: req.headers.host, path: url.pathname, body: parsed };
        reports.push(entry);
        if (opts.record) appendFileSync(opts.record, JSON.stringify(entry) + '\n');
        res.writeHead(204, { 'Access-Control-Allow-Origin': '*' });
        res.end();
      });
      return;
    }
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        'Access-Control-Allow-Origin': '*',
        'Access-Control-Allow-Headers': '*',
        'Access-Control-Allow-Methods': 'GET, POST',
      });
      res.end();
      return;
    }
    if (url.pathname === '/__reports') {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(reports));
      return;
    }
    if (heavy && heavy(req, res, url)) return;
    let file = null;
    for (const m of opts.mounts) {
      if (url.pathname === m.prefix || url.pathname.startsWith(m.prefix + '/')) {
        file = resolveFile(m.dir, url.pathname.slice(m.prefix.length) || '/');
        break;
      }
    }
    if (!file) file = resolveFile(opts.root, url.pathname);
    if (!file) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    const cookies = (opts.setCookies || []).filter((c) => c.path === url.pathname).map((c) => c.cookie);
    res.writeHead(200, {
      'Content-Type': types[extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
      ...(cookies.length ? { 'Set-Cookie': cookies } : {}),
    });
    createReadStream(file).pipe(res);
  };
  const server = opts.cert
    ? createHttps({ cert: readFileSync(opts.cert), key: readFileSync(opts.key) }, handler)
    : createHttp(handler);
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(opts.port, opts.host, () => resolve({ server, reports, port: server.address().port }));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const opts = parseArgs(process.argv.slice(2));
  const { port } = await startServer(opts);
  console.log(`listening ${port}`);
}
