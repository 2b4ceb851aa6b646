// Link routing on service pages: which clicks stay in the window, which open in
// the system's handler through open_url, which are dropped; and the pop-up
// stand-in that window.open returns for "_blank".
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { startHarness, serviceOrigin, shellCalls, siteEvents, isServicePage } from './harness.mjs';

let harness;
let page;
before(async () => {
  harness = await startHarness();
  page = await harness.newPage();
  await page.goto(`${serviceOrigin}/chat`);
  await page.waitForLoadState('load');
});
after(async () => { await harness?.close(); });

// Clicks a link (or a page element) with a synthetic click and reports whether
// the click went on to the window's bubble phase, whether its default action
// was prevented by then, and what was handed to the shell.
function routeClick(spec) {
  return page.evaluate((spec) => {
    const before = window.__shellCalls.length;
    let target;
    let anchor = null;
    if (spec.element) {
      target = document.querySelector(spec.element);
    } else {
      anchor = document.createElement('a');
      if (spec.href !== null) anchor.setAttribute('href', spec.href);
      if (spec.target) anchor.setAttribute('target', spec.target);
      if (spec.download !== undefined) anchor.setAttribute('download', spec.download);
      anchor.innerHTML = '<span>link</span>';
      document.body.appendChild(anchor);
      target = anchor.firstChild;
    }
    const seen = { reachedWindow: false, prevented: null };
    const early = (event) => event.preventDefault();
    const late = (event) => {
      seen.reachedWindow = true;
      seen.prevented = event.defaultPrevented;
      event.preventDefault(); // keep the test page where it is
    };
    if (spec.preventedEarly) window.addEventListener('click', early, true);
    window.addEventListener('click', late);
    target.dispatchEvent(new MouseEvent('click', {
      bubbles: true, cancelable: true, composed: true, button: spec.button ?? 0, ...spec.keys,
    }));
    window.removeEventListener('click', late);
    window.removeEventListener('click', early, true);
    if (anchor) anchor.remove();
    return { ...seen, opened: window.__shellCalls.slice(before).map((call) => call.args) };
  }, { href: null, ...spec });
}

const stays = { reachedWindow: true, prevented: false, opened: [] };
const opens = (url) => ({ reachedWindow: false, prevented: null, opened: [{ url, with: null }] });
const dropped = { reachedWindow: false, prevented: null, opened: [] };

test('click routing', async (t) => {
  const pricing = `${serviceOrigin}/pricing`;
  for (const [name, spec, expected] of [
    ['chat link stays', { href: '/chat?c=2' }, stays],
    ['chat.html stays', { href: '/chat.html' }, stays],
    ['sign-in link stays', { href: `${serviceOrigin}/login.html?next=%2Fchat` }, stays],
    ['fragment-only change of chat stays', { href: '?c=3#m4' }, stays],
    ['pricing opens outside', { href: '/pricing' }, opens(pricing)],
    ['a path below chat opens outside', { href: '/chat/archive' }, opens(`${serviceOrigin}/chat/archive`)],
    ['chat on a subdomain opens outside', { href: 'https://eu.chat.brivane.ai/chat' }, opens('https://eu.chat.brivane.ai/chat')],
    ['target _blank to chat opens outside', { href: '/chat', target: '_blank' }, opens(`${serviceOrigin}/chat`)],
    ['Ctrl-click on chat', { href: '/chat', keys: { ctrlKey: true } }, opens(`${serviceOrigin}/chat`)],
    ['Shift-click on chat', { href: '/chat', keys: { shiftKey: true } }, opens(`${serviceOrigin}/chat`)],
    ['Alt-click on chat', { href: '/chat', keys: { altKey: true } }, opens(`${serviceOrigin}/chat`)],
    ['Meta-click on chat', { href: '/chat', keys: { metaKey: true } }, opens(`${serviceOrigin}/chat`)],
    ['https site in a new window', { href: 'https://example.org/a?b=1', target: '_blank' }, opens('https://example.org/a?b=1')],
    ['protocol-relative address', { href: '//example.org/x' }, opens('https://example.org/x')],
    ['mailto', { href: 'mailto:help@brivane.ai' }, opens('mailto:help@brivane.ai')],
    ['tel', { href: 'tel:+15550100' }, opens('tel:+15550100')],
    ['http site is dropped', { href: 'http://example.org/', target: '_blank' }, dropped],
    ['ftp is dropped', { href: 'ftp://example.org/file' }, dropped],
    // Downloads stay with the engine, whose download rules save them.
    ['data: is left to the engine', { href: 'data:text/plain,hi' }, stays],
    ['data: in a new window is left to the engine', { href: 'data:text/plain,hi', target: '_blank' }, stays],
    ['blob: is left to the engine', { href: `blob:${serviceOrigin}/0b7e5d2c-1b51-4c8e-9d43-1f6a3c1d2e10` }, stays],
    ['download link is left to the engine', { href: '/files/report.pdf', download: 'report.pdf' }, stays],
    ['empty download attribute counts', { href: 'https://example.org/a.zip', download: '' }, stays],
    ['Ctrl-click on a download link', { href: '/files/a.txt', download: '', keys: { ctrlKey: true } }, stays],
    ['download link with target _blank', { href: '/files/a.txt', download: '', target: '_blank' }, stays],
    ['JavaScript: in other letter case is dropped', { href: 'JavaScript:void(0)' }, dropped],
    ['fragment is left to the page', { href: '#details' }, stays],
    ['javascript: is left to the page', { href: 'javascript:void(0)' }, stays],
    ['empty href is left to the page', { href: '' }, stays],
    ['anchor without href is left to the page', {}, stays],
    ['middle button is not routed', { href: '/pricing', button: 1 }, stays],
    ['already prevented is not routed', { href: '/pricing', preventedEarly: true }, { reachedWindow: true, prevented: true, opened: [] }],
    ['icon inside the upgrade entry', { element: '#miUpgradeIcon' }, opens(pricing)],
    ['text inside see plans', { element: '#seePlans span' }, opens(pricing)],
  ]) {
    await t.test(name, async () => assert.deepEqual(await routeClick(spec), expected));
  }
  const handlers = (await siteEvents(page)).map((e) => e.name);
  assert.ok(!handlers.includes('upgrade-handler') && !handlers.includes('see-plans-handler'),
    'the page\'s own upgrade handlers did not run');
});

test('window.open with _blank filters the address and opens it outside', async (t) => {
  for (const [raw, expected] of [
    ['https://pay.example/session?id=7', 'https://pay.example/session?id=7'],
    ['HTTPS://Pay.Example/A', 'https://pay.example/A'],
    ['/pricing', `${serviceOrigin}/pricing`],
    ['mailto:billing@brivane.ai', 'mailto:billing@brivane.ai'],
    ['tel:+15550100', 'tel:+15550100'],
    ['http://pay.example/', null],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['https://[bad/', null],
  ]) {
    await t.test(raw, async () => {
      const opened = await page.evaluate((raw) => {
        const before = window.__shellCalls.length;
        const popup = window.open(raw, '_blank');
        return { calls: window.__shellCalls.slice(before).map((c) => c.args), closed: popup.closed };
      }, raw);
      assert.deepEqual(opened, { calls: expected ? [{ url: expected, with: null }] : [], closed: false });
    });
  }
});

test('the pop-up stand-in opens each later address once until closed', async () => {
  const seen = await page.evaluate(() => {
    const before = window.__shellCalls.length;
    const urls = () => window.__shellCalls.slice(before).map((c) => c.args.url);
    const popup = window.open('', '_blank', 'width=500');
    const steps = { blank: urls().length };
    popup.focus();
    popup.location = 'https://pay.example/portal';
    steps.readBack = popup.location;
    popup.location = 'https://pay.example/portal';
    steps.afterTwo = urls();
    popup.close();
    popup.location = 'https://pay.example/again';
    steps.afterClose = urls();
    steps.closed = popup.closed;
    try {
      Object.defineProperty(popup, 'location', { value: 'x' });
      steps.redefine = 'allowed';
    } catch {
      steps.redefine = 'refused';
    }
    return steps;
  });
  assert.deepEqual(seen, {
    blank: 0, readBack: '',
    afterTwo: ['https://pay.example/portal', 'https://pay.example/portal'],
    afterClose: ['https://pay.example/portal', 'https://pay.example/portal'],
    closed: true, redefine: 'refused',
  });
});

test('window.open without _blank is the page\'s own', async (t) => {
  for (const target of [undefined, 'payment']) {
    await t.test(String(target), async () => {
      const calls = (await shellCalls(page)).length;
      const [popup] = await Promise.all([
        page.waitForEvent('popup'),
        page.evaluate((target) => { window.__lastPopup = window.open('/pricing', target); }, target),
      ]);
      assert.equal(await popup.evaluate(() => location.pathname), '/pricing');
      assert.equal(await page.evaluate(() => window.__lastPopup.closed), false);
      assert.equal((await shellCalls(page)).length, calls);
      await popup.close();
    });
  }
});

// With the shell's own document-start script in front of the bridge, as in the
// window: its link-click interception must not open a link a second time.
test('with the shell\'s IPC script, each routed click opens once', async () => {
  const buildDir = process.env.BRIVANE_BUILD_DIR || join(import.meta.dirname, '..', '..', 'build', 'release');
  const tool = (...args) => execFileSync(join(buildDir, 'shell', 'tools', 'write_ipc_script'), args, { encoding: 'utf8' });
  const shellPage = await harness.newPage({ bridge: false });
  await shellPage.addInitScript(() => {
    const sent = [];
    Object.defineProperty(window, '__sent', { value: sent });
    window.__BRIVANE_IPC_POST__ = (text) => {
      sent.push(JSON.parse(text.slice(text.indexOf('\n') + 1)));
      return Promise.resolve('1null');
    };
  });
  for (const script of [tool('shell'), tool('key', '0'.repeat(64)), tool('page')]) {
    await shellPage.addInitScript(script);
  }
  await shellPage.addInitScript({ content: harness.injection });
  await shellPage.goto(`${serviceOrigin}/chat`);
  assert.ok(isServicePage(shellPage.url()));
  const opened = async (selector, modifiers = []) => {
    const before = await shellPage.evaluate(() => window.__sent.length);
    await shellPage.click(selector, { modifiers });
    await new Promise((r) => setTimeout(r, 100));
    return shellPage.evaluate((before) => window.__sent.slice(before).map((m) => [m.cmd, m.args.url]), before);
  };
  await shellPage.evaluate(() => {
    document.getElementById('details').insertAdjacentHTML('beforeend',
      '<a id="lnkHttp" href="http://example.org/" target="_blank">http</a>');
  });
  assert.deepEqual(await opened('#lnkDocs'), [['open_url', 'https://docs.brivane.ai/plans']]);
  assert.deepEqual(await opened('#lnkConvo', ['Control']), [['open_url', `${serviceOrigin}/chat?c=2`]]);
  assert.deepEqual(await opened('#lnkHttp'), []);
  assert.deepEqual(await opened('#lnkPricing'), [['open_url', `${serviceOrigin}/pricing`]]);
  assert.equal(shellPage.url(), `${serviceOrigin}/chat?app=desktop`);
  await shellPage.close();
});
