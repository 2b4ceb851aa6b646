// Shared set-up of the browser tests: the fake service on a loopback port with a
// throw-away certificate, Chromium with the service and status hosts mapped to
// it, and pages that get the injection script the way the shell gives it
// (document start, plus the page-load hook's two evaluations on service pages)
// with a recording stand-in for the shell's IPC object.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { X509Certificate, createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from '../fake-service/server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = join(here, '..', '..');
export const product = JSON.parse(readFileSync(join(repoRoot, 'product.json'), 'utf8'));
export const serviceOrigin = product.service_origin;
export const serviceHost = new URL(serviceOrigin).hostname;
export const statusPageUrl = product.status_page_url;
// The launcher comes from the program's local origin, as in the Windows build.
export const launcherUrl = `http://${product.windows_local_host}/index.html`;

const buildDir = process.env.BRIVANE_BUILD_DIR || join(repoRoot, 'build', 'release');

export function injectionScript() {
  const path = join(buildDir, 'injection.js');
  try {
    return readFileSync(path, 'utf8');
  } catch {
    throw new Error(`${path} is missing: run cmake --build ${buildDir} --target injection_script`);
  }
}

// The page-load hook's rule: the service host or a subdomain of it.
export function isServicePage(url) {
  let host;
  try { host = new URL(url).hostname; } catch { return false; }
  return host === serviceHost || host.endsWith('.' + serviceHost);
}

function makeCertificate(dir) {
  const cert = join(dir, 'cert.pem');
  const key = join(dir, 'key.pem');
  const names = [serviceHost, `*.${serviceHost}`, new URL(statusPageUrl).hostname];
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes',
    '-keyout', key, '-out', cert, '-days', '2', '-subj', `/CN=${serviceHost}`,
    '-addext', `subjectAltName=${names.map((n) => `DNS:${n}`).join(',')}`,
  ], { stdio: 'ignore' });
  // Chromium trusts exactly this key (by its SPKI hash), so the pages run in a
  // secure context with service workers and cache storage, as on the real host.
  const spki = new X509Certificate(readFileSync(cert)).publicKey.export({ type: 'spki', format: 'der' });
  return { cert, key, spkiHash: createHash('sha256').update(spki).digest('base64') };
}

const stubShell = (replies) => {
  const calls = [];
  Object.defineProperty(window, '__shellCalls', { value: calls });
  window.__shellReplies = replies || {};
  // The shell's IPC object exists at document start; its invoke comes later.
  window.__SHELL_INTERNALS__ = {};
};

const attachInvoke = () => {
  window.__SHELL_INTERNALS__.invoke = function (cmd, args) {
    window.__shellCalls.push({ cmd, args: args === undefined ? null : JSON.parse(JSON.stringify(args)) });
    const reply = window.__shellReplies[cmd];
    if (reply === undefined) return Promise.resolve(null);
    if (reply === 'pending') return new Promise(() => {});
    if (reply && Object.prototype.hasOwnProperty.call(reply, 'error')) return Promise.reject(reply.error);
    return Promise.resolve(reply.value);
  };
};

export async function startHarness() {
  const dir = mkdtempSync(join(tmpdir(), 'brivane-web-'));
  const { cert, key, spkiHash } = makeCertificate(dir);
  const { server, reports, port } = await startServer({
    port: 0, host: '127.0.0.1', cert, key,
    root: join(repoRoot, 'tests', 'fake-service', 'site'), mounts: [], record: null, redirects: [], requestLog: null,
  });
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--host-resolver-rules=MAP * 127.0.0.1:${port}, EXCLUDE localhost`,
      `--ignore-certificate-errors-spki-list=${spkiHash}`,
    ],
  });
  const injection = injectionScript();
  const contexts = new Set();

  // Options: locale, userAgent, reducedMotion, offline (context options);
  // replies (what the stand-in shell answers, per command);
  // bridge (false: no injection at all); clock (install a paused fake clock);
  // before (init scripts that run ahead of the injection script).
  async function newPage(options = {}) {
    const { replies, bridge = true, clock = false, before = [], ...contextOptions } = options;
    // The service host resolves to loopback here (the real one is public), so
    // the launcher's local origin needs the local-network permission to probe it.
    const context = await browser.newContext({ permissions: ['local-network-access'], ...contextOptions });
    contexts.add(context);
    const page = await context.newPage();
    page.setDefaultTimeout(10_000);
    if (clock) {
      await page.clock.install({ time: 1_700_000_000_000 });
      await page.clock.pauseAt(1_700_000_001_000);
    }
    for (const script of before) await page.addInitScript(script);
    if (bridge) await addBridge(page, replies);
    return page;
  }

  // Gives the page the shell's scripts from its next navigation on.
  async function addBridge(page, replies) {
    await page.addInitScript(stubShell, replies);
    await page.addInitScript({ content: injection });
    await page.addInitScript(attachInvoke);
    // The page-load hook: the same script again when a service page starts
    // loading its content and when its navigation has completed.
    const rerun = () => {
      if (isServicePage(page.url())) page.evaluate(injection).catch(() => {});
    };
    page.on('domcontentloaded', rerun);
    page.on('load', rerun);
  }

  async function close() {
    for (const context of contexts) await context.close().catch(() => {});
    await browser.close();
    await new Promise((resolve) => server.close(resolve));
    server.closeAllConnections?.();
    rmSync(dir, { recursive: true, force: true });
  }

  return { browser, port, reports, injection, newPage, addBridge, close };
}

// Serves the packaged launcher page from the program's local origin.
export async function routeLauncher(page) {
  const body = readFileSync(join(repoRoot, 'src', 'index.html'));
  await page.route(launcherUrl, (route) =>
    route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body }));
}

export const shellCalls = (page) => page.evaluate(() => window.__shellCalls.slice());
export const siteEvents = (page) => page.evaluate(() => window.siteEvents.slice());

// The script the native menu evaluates for one chosen item.
export const menuDispatch = (action) =>
  `window.dispatchEvent(new CustomEvent('brivane:native-menu', { detail: ${JSON.stringify(action)} }));`;

export const userAgents = {
  windows: 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0 Safari/537.36',
  macos: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0 Safari/537.36',
  linux: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0 Safari/537.36',
};
