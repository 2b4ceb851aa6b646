// Update endpoint stand-in for the updater's tests: an HTTPS server on
// loopback serving a folder, with routes for the answers a real endpoint or
// a hostile one can give, a CONNECT proxy that tunnels every host to it, and
// a port that accepts connections and never answers.
//
//   node server.mjs --cert C --key K --root DIR --log FILE
//
// Prints "listening <https port> <proxy port> <silent port>" once all are
// ready. Slow, stalled and endless answers end on their own after a bound,
// whether or not the client gave up. Every
// request (and every CONNECT) is appended to FILE as one JSON line before it
// is answered.
import { createServer as createHttps } from 'node:https';
import { createServer as createHttp } from 'node:http';
import { connect, createServer as createTcp } from 'node:net';
import { appendFileSync, readFileSync, statSync } from 'node:fs';
import { join, normalize, sep } from 'node:path';

const opts = {};
for (let i = 2; i < process.argv.length; i += 2) opts[process.argv[i].slice(2)] = process.argv[i + 1];

const log = (entry) => appendFileSync(opts.log, JSON.stringify(entry) + '\n');

function serveFile(res, path) {
  let decoded;
  try { decoded = decodeURIComponent(path); } catch { decoded = null; }
  const file = decoded && normalize(join(opts.root, decoded));
  if (!file || !file.startsWith(normalize(opts.root) + sep)) { res.writeHead(404); res.end(); return; }
  let size;
  try { size = statSync(file).isFile() ? statSync(file).size : -1; } catch { size = -1; }
  if (size < 0) { res.writeHead(404, { 'Content-Type': 'text/plain' }); res.end('not found'); return; }
  res.writeHead(200, { 'Content-Length': size, 'Content-Type': 'application/octet-stream' });
  res.end(readFileSync(file));
}

const server = createHttps({ cert: readFileSync(opts.cert), key: readFileSync(opts.key) }, (req, res) => {
  try { route(req, res); } catch (e) { res.writeHead(500); res.end(String(e)); }
});

function route(req, res) {
  log({ method: req.method, url: req.url, host: req.headers.host, headers: req.rawHeaders });
  const path = req.url.split('?')[0];
  const parts = path.split('/');
  if (parts[1] === 'status') {
    // /status/<code>: that status, with a small body unless it may not have one.
    const code = Number(parts[2]);
    res.writeHead(code, { 'Content-Type': 'text/plain' });
    res.end(code === 204 || code === 304 ? undefined : `status ${code}`);
  } else if (parts[1] === 'redirect') {
    // /redirect/<n>/<rest>: n hops of 302, then /<rest>.
    const n = Number(parts[2]);
    const rest = parts.slice(3).join('/');
    res.writeHead(302, { Location: n > 1 ? `/redirect/${n - 1}/${rest}` : `/${rest}` });
    res.end();
  } else if (parts[1] === 'html') {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end('<!doctype html><title>Bad gateway</title><h1>Something went wrong</h1>');
  } else if (parts[1] === 'cut') {
    // /cut/<file>: announces the whole file, sends half, then drops the connection.
    const data = readFileSync(join(opts.root, parts.slice(2).join('/')));
    res.writeHead(200, { 'Content-Length': data.length });
    res.write(data.subarray(0, data.length >> 1), () => res.socket.destroy());
  } else if (parts[1] === 'slow') {
    // /slow/<file>: the whole file announced, then one byte a second.
    const data = readFileSync(join(opts.root, parts.slice(2).join('/')));
    res.writeHead(200, { 'Content-Length': data.length });
    let sent = 0;
    const timer = setInterval(() => {
      if (sent >= data.length || sent >= 120 || res.destroyed) { clearInterval(timer); res.destroy(); return; }
      res.write(data.subarray(sent, ++sent));
    }, 1000);
    res.on('close', () => clearInterval(timer));
  } else if (parts[1] === 'stall') {
    // /stall: says nothing at all, for up to two minutes.
    const timer = setTimeout(() => res.destroy(), 120000);
    res.on('close', () => clearTimeout(timer));
  } else if (parts[1] === 'endless') {
    // /endless/<code>: that status and a body that does not end (up to 1 GiB).
    res.writeHead(Number(parts[2]), { 'Content-Type': 'text/html' });
    const chunk = Buffer.alloc(64 * 1024, 'x');
    let left = 16384;
    const pump = () => {
      while (left > 0 && !res.destroyed) {
        left--;
        if (!res.write(chunk)) { res.once('drain', pump); return; }
      }
      res.end();
    };
    pump();
  } else {
    serveFile(res, path);
  }
}

// Accepts and keeps quiet: a TLS handshake with it never completes.
const silent = createTcp((socket) => {
  socket.on('error', () => {});
  setTimeout(() => socket.destroy(), 120000).unref();
});

const proxy = createHttp((req, res) => { res.writeHead(405); res.end(); });
proxy.on('connect', (req, socket, head) => {
  log({ method: 'CONNECT', url: req.url });
  const upstream = connect(server.address().port, '127.0.0.1', () => {
    socket.write('HTTP/1.1 200 Connection Established\r\n\r\n');
    upstream.write(head);
    upstream.pipe(socket);
    socket.pipe(upstream);
  });
  upstream.on('error', () => socket.destroy());
  socket.on('error', () => upstream.destroy());
});

server.listen(0, '127.0.0.1', () => {
  proxy.listen(0, '127.0.0.1', () => {
    silent.listen(0, '127.0.0.1', () => {
      process.stdout.write(`listening ${server.address().port} ${proxy.address().port} ${silent.address().port}\n`);
    });
  });
});
process.on('SIGTERM', () => process.exit(0));
