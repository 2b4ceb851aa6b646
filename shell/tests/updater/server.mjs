// Update endpoint stand-in for the updater's tests: an HTTPS server on
// loopback serving a folder, with routes for the answers a real endpoint or
// a hostile one can give, and a CONNECT proxy that tunnels every host to it.
//
//   node server.mjs --cert C --key K --root DIR --log FILE
//
// Prints "listening <https port> <proxy port>" once both are ready. Every
// request (and every CONNECT) is appended to FILE as one JSON line before it
// is answered.
import { createServer as createHttps } from 'node:https';
import { createServer as createHttp } from 'node:http';
import { connect } from 'node:net';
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
  } else {
    serveFile(res, path);
  }
}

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
    process.stdout.write(`listening ${server.address().port} ${proxy.address().port}\n`);
  });
});
process.on('SIGTERM', () => process.exit(0));
