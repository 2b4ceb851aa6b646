// The bridge's set-up on service pages: host gate, one-time guard, address
// rewriting, worker and cache suppression, style placement, title, version
// labels, drag handles, theme colour and platform.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startHarness, serviceOrigin, serviceHost, product, shellCalls, siteEvents, menuDispatch, userAgents,
} from './harness.mjs';

let harness;
before(async () => { harness = await startHarness(); });
after(async () => { await harness?.close(); });

// The style text as the injection script carries it.
const cssText = () => {
  const script = harness.injection;
  const prefix = 'window.__BRIVANE_DESKTOP_CSS__ = ';
  return JSON.parse(script.slice(prefix.length, script.indexOf(';\n')));
};

const countHistoryWrites = () => {
  window.__historyWrites = 0;
  const replace = history.replaceState.bind(history);
  history.replaceState = (...args) => { window.__historyWrites++; return replace(...args); };
};

test('address rewriting keeps the desktop gate without reloading', async () => {
  const page = await harness.newPage({ before: [countHistoryWrites] });
  for (const [from, to] of [
    ['/chat', '/chat?app=desktop'],
    ['/chat?guest=1', '/chat?app=desktop'],
    ['/chat?x=1&app=desktop', null],
    ['/chat?app=web#top', '/chat?app=desktop#top'],
    ['/chat?app=web&guest=1&c=2&app=old&guest=', '/chat?app=desktop&c=2'],
    ['/chat.html?guest=1', '/chat.html?app=desktop'],
    ['/login', '/login?from=desktop'],
    ['/login?next=%2Fchat', '/login?next=%2Fchat&from=desktop'],
    ['/login?from=desktop', null],
    ['/login.html?from=web', '/login.html?from=desktop'],
    ['/pricing?guest=1', null],
    ['/?app=web', null],
  ]) {
    await page.goto(serviceOrigin + from);
    await page.waitForLoadState('load');
    const [address, writes, navigations] = await page.evaluate(() => [
      location.pathname + location.search + location.hash,
      window.__historyWrites,
      performance.getEntriesByType('navigation').length,
    ]);
    assert.equal(address, to ?? from, from);
    assert.equal(writes, to ? 1 : 0, `history writes for ${from}`);
    assert.equal(navigations, 1, `no reload for ${from}`);
  }
  await page.close();
});

test('the bridge acts on the service host and its subdomains only', async () => {
  const page = await harness.newPage();
  for (const [url, handled] of [
    [`${serviceOrigin}/pricing`, true],
    [`https://a.b.${serviceHost}/pricing`, true],
    [`https://${serviceHost.toUpperCase()}/pricing`, true],
    [`https://evil${serviceHost}/pricing`, false],
    [`https://${serviceHost}.evil.test/pricing`, false],
    [`https://${serviceHost}./pricing`, false],
    [`https://localhost:${harness.port}/pricing`, false],
    [`https://127.0.0.1:${harness.port}/pricing`, false],
  ]) {
    await page.goto(url);
    const seen = await page.evaluate(() => ({
      css: typeof window.__BRIVANE_DESKTOP_CSS__,
      marked: document.documentElement.hasAttribute('data-brivane-desktop'),
      style: !!document.getElementById('brivane-desktop-style'),
      guard: '__BRIVANE_DESKTOP_BRIDGE_LOADED__' in window,
      version: 'BRIVANE_DESKTOP_VERSION' in window,
    }));
    assert.deepEqual(seen, { css: 'string', marked: handled, style: handled, guard: handled, version: handled }, url);
  }
  await page.close();
});

test('running the script again in one document sets up nothing twice', async () => {
  const page = await harness.newPage({ clock: true });
  await page.goto(`${serviceOrigin}/chat`);
  await page.waitForLoadState('load');
  // Document start and the page-load hook's two runs have happened; add more.
  await page.evaluate(harness.injection);
  await page.evaluate(harness.injection);

  const state = await page.evaluate(() => ({
    styles: document.querySelectorAll('style#brivane-desktop-style').length,
    styleIsLast: document.head.lastElementChild.id,
    styleText: document.getElementById('brivane-desktop-style').textContent,
    banners: document.querySelectorAll('#desktopNetworkBanner').length,
    guard: Object.getOwnPropertyDescriptor(window, '__BRIVANE_DESKTOP_BRIDGE_LOADED__'),
    reset: (() => { try { window.__BRIVANE_DESKTOP_BRIDGE_LOADED__ = false; return 'assigned'; } catch { return 'refused'; } })(),
  }));
  assert.deepEqual(state, {
    styles: 1, styleIsLast: 'brivane-desktop-style', styleText: cssText(), banners: 1,
    guard: { value: true, writable: false, enumerable: false, configurable: false },
    reset: 'assigned', // a sloppy-mode assignment is ignored, not thrown
  });
  assert.equal(await page.evaluate(() => window.__BRIVANE_DESKTOP_BRIDGE_LOADED__), true);

  // Each listener acts once.
  await page.evaluate(menuDispatch('zoom-in'));
  assert.equal(await page.evaluate(() => document.documentElement.style.zoom), '1.1');
  await page.click('#lnkPricing');
  await page.keyboard.press('Control+N');
  assert.equal((await siteEvents(page)).filter((e) => e.name === 'new-chat').length, 1);
  await page.clock.runFor(8000);
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual((await shellCalls(page)).map((c) => c.cmd), ['open_url', 'brivane_check_update']);
  await page.close();
});

test('the first run may come from the page-load hook after the document is parsed', async () => {
  const page = await harness.newPage({ bridge: false });
  await page.goto(`${serviceOrigin}/chat?guest=1`);
  await page.evaluate(harness.injection);
  assert.deepEqual(await page.evaluate(() => [
    location.search, document.title, document.documentElement.hasAttribute('data-brivane-desktop-ready'),
    document.head.lastElementChild.id, !!document.getElementById('desktopNetworkBanner'),
  ]), ['?app=desktop', 'Brivane', true, 'brivane-desktop-style', true]);
  await page.close();
});

test('the site\'s service worker and its caches are removed, other caches stay', async () => {
  const page = await harness.newPage({ bridge: false });
  await page.goto(`${serviceOrigin}/chat`);
  // As a plain browser tab left them: an active worker and the site's caches.
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    for (const name of ['brivane-pages-v8', 'BRIVANE-Assets-v2', 'thirdparty-cache']) await caches.open(name);
  });
  assert.equal(await page.evaluate(() => navigator.serviceWorker.getRegistrations().then((r) => r.length)), 1);

  await harness.addBridge(page);
  await page.goto(`${serviceOrigin}/chat`);
  await page.waitForFunction(async () =>
    (await navigator.serviceWorker.getRegistrations()).length === 0 &&
    (await caches.keys()).join() === 'thirdparty-cache', null, { polling: 100 });
  const events = await siteEvents(page);
  assert.deepEqual(events.filter((e) => e.name === 'sw-register'), [{ name: 'sw-register', detail: 'none' }]);
  await page.close();
});

test('set-up marks the page, publishes the version and sets title, drag handles and theme colour', async () => {
  const page = await harness.newPage();
  await page.goto(`${serviceOrigin}/chat`);
  await page.waitForLoadState('load');
  const chat = await page.evaluate(() => ({
    title: document.title,
    ready: document.documentElement.getAttribute('data-brivane-desktop-ready'),
    version: window.BRIVANE_DESKTOP_VERSION,
    menuVer: document.getElementById('menuVer').textContent,
    drag: [...document.querySelectorAll('[data-shell-drag-region]')].map((e) => [e.className, e.getAttribute('data-shell-drag-region')]),
    themeColor: document.querySelector('meta[name="theme-color"]').content,
    styleAfterSiteSheet: document.head.lastElementChild.id === 'brivane-desktop-style' &&
      !!document.querySelector('link[rel="stylesheet"]'),
  }));
  assert.deepEqual(chat, {
    title: 'Brivane', ready: '', version: product.version, menuVer: `Brivane Desktop ${product.version}`,
    drag: [['sb-top', ''], ['topbar', '']], themeColor: '#f5f2ea', styleAfterSiteSheet: true,
  });
  const themeColors = await page.evaluate(async () => {
    const meta = document.querySelector('meta[name="theme-color"]');
    const seen = [];
    for (const theme of ['dark', 'light', 'dark']) {
      document.documentElement.setAttribute('data-theme', theme);
      await null;
      seen.push(meta.content);
    }
    return seen;
  });
  assert.deepEqual(themeColors, ['#1b1b18', '#f5f2ea', '#1b1b18']);

  // The sign-in page has its own version function and a brand column.
  await page.goto(`${serviceOrigin}/login`);
  await page.waitForLoadState('load');
  assert.deepEqual(await page.evaluate(() => [
    document.getElementById('loginVer').textContent,
    [...document.querySelectorAll('[data-shell-drag-region]')].map((e) => e.className),
  ]), [`Desktop ${product.version}`, ['brand-panel']]);
  await page.close();
});

test('the platform comes from the user agent', async () => {
  for (const [platform, userAgent] of Object.entries(userAgents)) {
    const page = await harness.newPage({ userAgent });
    await page.goto(`${serviceOrigin}/pricing`);
    assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-brivane-platform')), platform);
    await page.close();
  }
});

test('the bridge leaks no globals beyond its own three and the replaced window.open', async () => {
  const names = async (bridge) => {
    const page = await harness.newPage({ bridge });
    await page.goto(`${serviceOrigin}/chat`);
    await page.waitForLoadState('load');
    const seen = await page.evaluate(() => [Object.getOwnPropertyNames(window), typeof window.open]);
    await page.close();
    return seen;
  };
  const [plain] = await names(false);
  const [bridged, open] = await names(true);
  const added = bridged.filter((name) => !plain.includes(name)).sort();
  const stub = ['__SHELL_INTERNALS__', '__shellCalls', '__shellReplies'];
  assert.deepEqual(added.filter((name) => !stub.includes(name)),
    ['BRIVANE_DESKTOP_VERSION', '__BRIVANE_DESKTOP_BRIDGE_LOADED__', '__BRIVANE_DESKTOP_CSS__']);
  assert.equal(open, 'function');
});
