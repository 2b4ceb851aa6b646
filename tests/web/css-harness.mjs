// Shared set-up for the style-sheet tests and screenshots: the stand-in
// service over HTTPS on loopback, reached at the real service origin through
// Chromium's host mapping, and pages that get the shell's injection script at
// document start.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from '../fake-service/server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '../..');
export const fixturesDir = join(here, 'css-fixtures');
export const siteDir = join(repoRoot, 'tests/fake-service/site');
export const origin = 'https://chat.brivane.ai';

export function buildDir() {
  return resolve(repoRoot, process.env.BRIVANE_BUILD_DIR || 'build/release');
}

// The text the shell injects: the style sheet as a JSON string, then the bridge.
export function injectionScript() {
  const file = join(buildDir(), 'injection.js');
  if (!existsSync(file)) {
    throw new Error(`${file} is missing: run cmake --build <build dir> --target injection_script`);
  }
  return readFileSync(file, 'utf8');
}

function makeCertificate(dir) {
  const cert = join(dir, 'cert.pem');
  const key = join(dir, 'key.pem');
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-days', '1', '-subj', '/CN=chat.brivane.ai',
    '-addext', 'subjectAltName=DNS:chat.brivane.ai,DNS:*.brivane.ai',
    '-keyout', key, '-out', cert,
  ], { stdio: 'ignore' });
  return { cert, key };
}

// Starts the service and one browser; `close` stops both and removes their files.
// The pages come from the style fixtures unless `root` names another folder;
// /assets is always the stand-in site's, so fixtures share its style sheets.
export async function startLook({ root = fixturesDir } = {}) {
  const work = mkdtempSync(join(tmpdir(), 'brivane-look-'));
  const { cert, key } = makeCertificate(work);
  const { server, port } = await startServer({
    port: 0, host: '127.0.0.1', root, cert, key,
    mounts: [{ prefix: '/assets', dir: join(siteDir, 'assets') }], redirects: [], record: null,
  });
  const context = await chromium.launchPersistentContext(join(work, 'profile'), {
    executablePath: '/usr/bin/chromium',
    headless: true,
    ignoreHTTPSErrors: true,
    viewport: { width: 1220, height: 820 },
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--host-resolver-rules=MAP chat.brivane.ai:443 127.0.0.1:${port}, EXCLUDE localhost`,
    ],
  });
  const script = injectionScript();
  return {
    context,
    async open(path, options = {}) {
      const page = await context.newPage();
      await page.setViewportSize({ width: options.width ?? 1220, height: options.height ?? 820 });
      if (options.reducedMotion) await page.emulateMedia({ reducedMotion: 'reduce' });
      await page.addInitScript({ content: script });
      await page.goto(origin + path);
      await markDesktop(page, options);
      return page;
    },
    async close() {
      await context.close().catch(() => {});
      await new Promise((done) => server.close(done));
      server.closeAllConnections?.();
      rmSync(work, { recursive: true, force: true });
    },
  };
}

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
