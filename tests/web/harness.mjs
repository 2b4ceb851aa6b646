// Shared set-up of the browser tests: the fake service on a loopback port with a
// throw-away certificate, Chromium with the service and status hosts mapped to
// it, and pages that get the injection script the way the shell gives it
// (document start, plus the page-load hook's two evaluations on service pages)
// with a recording stand-in for the shell's IPC object. The style tests and the
// screenshots open the same service pages with the style sheet installed and
// the root markers set (`open`, `markDesktop` and the helpers below them).
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { X509Certificate, createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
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

export const buildDir = resolve(repoRoot, process.env.BRIVANE_BUILD_DIR || join('build', 'release'));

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

// Headless Chromium as every browser test runs it; `args` add switches.
export function launchBrowser(args = []) {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      ...args,
    ],
  });
}

export async function startHarness() {
  const dir = mkdtempSync(join(tmpdir(), 'brivane-web-'));
  const { cert, key, spkiHash } = makeCertificate(dir);
  const { server, reports, port } = await startServer({
    port: 0, host: '127.0.0.1', cert, key,
    root: join(repoRoot, 'tests', 'fake-service', 'site'), mounts: [], record: null, redirects: [], requestLog: null,
  });
  const browser = await launchBrowser([
    `--host-resolver-rules=MAP * 127.0.0.1:${port}, EXCLUDE localhost`,
    `--ignore-certificate-errors-spki-list=${spkiHash}`,
  ]);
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

  // A service page as the style tests measure it: the injection script at
  // document start and no shell stand-in, so the sheet is installed and the
  // root markers set here, as the bridge sets them (see markDesktop).
  // Options: width, height, reducedMotion, and markDesktop's.
  async function open(path, { width = 1220, height = 820, reducedMotion = false, ...look } = {}) {
    const page = await newPage({
      bridge: false, before: [{ content: injection }], viewport: { width, height },
      ...(reducedMotion ? { reducedMotion: 'reduce' } : {}),
    });
    await page.goto(serviceOrigin + path);
    await markDesktop(page, look);
    return page;
  }

  async function close() {
    for (const context of contexts) await context.close().catch(() => {});
    await browser.close();
    await new Promise((resolve) => server.close(resolve));
    server.closeAllConnections?.();
    rmSync(dir, { recursive: true, force: true });
  }

  return { browser, port, reports, injection, newPage, addBridge, open, close };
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

// Sets the root markers as the bridge does, and installs the style element
// from the injected sheet text if the bridge has not done so already.
export async function markDesktop(page, { platform = 'linux', theme, marker = true } = {}) {
  await page.evaluate(({ platform, theme, marker }) => {
    const root = document.documentElement;
    if (marker) root.setAttribute('data-brivane-desktop', '');
    else root.removeAttribute('data-brivane-desktop');
    root.setAttribute('data-brivane-platform', platform);
    if (theme) root.setAttribute('data-theme', theme);
    let style = document.getElementById('brivane-desktop-style');
    if (!style) {
      style = document.createElement('style');
      style.id = 'brivane-desktop-style';
      style.textContent = window.__BRIVANE_DESKTOP_CSS__ || '';
    }
    document.head.appendChild(style);
  }, { platform, theme, marker });
  await settle(page);
}

// Lets style changes land before anything is measured: waits a frame and
// runs every finite transition or animation of the page to its end.
export function settle(page) {
  return page.evaluate(settleInPage);
}

export async function settleInPage() {
  const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
  await frame();
  for (const animation of document.getAnimations()) {
    if (Number.isFinite(animation.effect?.getComputedTiming().endTime)) animation.finish();
  }
  await frame();
}

// Computed values of [selector, property, pseudo-element?] triples, read in one
// round trip; a missing element reads as null.
export function computed(page, queries) {
  return page.evaluate((queries) => queries.map(([selector, property, pseudo]) => {
    const el = document.querySelector(selector);
    return el ? getComputedStyle(el, pseudo || null).getPropertyValue(property) : null;
  }), queries);
}

// The offline banner as the bridge builds it, shown.
export async function showOfflineBanner(page) {
  await page.evaluate(() => {
    let banner = document.getElementById('desktopNetworkBanner');
    if (!banner) {
      banner = document.createElement('div');
      banner.id = 'desktopNetworkBanner';
      banner.setAttribute('role', 'status');
      banner.setAttribute('aria-live', 'polite');
      banner.textContent = "You're offline. Brivane will reconnect when your connection returns.";
      document.body.appendChild(banner);
    }
    banner.classList.add('show');
    document.documentElement.classList.add('brivane-offline');
  });
}

// The restart prompt as the bridge builds it once an update is in place.
export async function showUpdatePrompt(page, version = '1.2.0') {
  await page.evaluate((version) => {
    if (document.getElementById('brivane-update-toast')) return;
    const toast = document.createElement('div');
    toast.id = 'brivane-update-toast';
    toast.setAttribute('role', 'status');
    const copy = document.createElement('div');
    copy.className = 'sud-copy';
    const title = document.createElement('strong');
    title.textContent = `Brivane ${version} is ready`;
    const line = document.createElement('span');
    line.textContent = 'Restart to finish updating.';
    copy.append(title, line);
    const go = document.createElement('button');
    go.type = 'button';
    go.className = 'sud-go';
    go.textContent = 'Restart now';
    const later = document.createElement('button');
    later.type = 'button';
    later.className = 'sud-later';
    later.setAttribute('aria-label', 'Later');
    later.textContent = 'Later';
    toast.append(copy, go, later);
    document.body.appendChild(toast);
  }, version);
}
