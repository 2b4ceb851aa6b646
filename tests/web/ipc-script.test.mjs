// The command surface's document-start script in a real engine: the IPC
// object (queue while the transport is missing, one-shot callbacks, the
// per-run key), the link-click interception and the drag regions. The script
// is the exact text the shell registers, printed by write_ipc_script.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const repoRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const buildDir = process.env.BRIVANE_BUILD_DIR || join(repoRoot, 'build', 'release');
const KEY = randomBytes(32).toString('hex');
const ORIGIN = 'https://page.test';

function documentStartScript() {
  const tool = join(buildDir, 'shell', 'tools', 'write_ipc_script');
  try {
    return execFileSync(tool, [KEY], { encoding: 'utf8' });
  } catch (error) {
    throw new Error(`${tool} failed (build the write_ipc_script target): ${error.message}`);
  }
}

// The backend's transport as the IPC script expects it: a configurable global
// taking the call's text and returning a promise of the reply. `attachAfter`
// (ms) delays it to show the queue; replies are chosen per command.
function transportStub({ attachAfter, replies }) {
  const sent = [];
  Object.defineProperty(window, '__sent', { value: sent });
  const post = (text) => {
    sent.push(text);
    const cmd = JSON.parse(text).cmd;
    const reply = replies[cmd] || { value: null };
    if (reply.pending) return new Promise(() => {});
    if (reply.throws) throw new Error(reply.throws);
    return reply.error !== undefined ? Promise.reject(reply.error) : Promise.resolve(reply.value);
  };
  const attach = () => Object.defineProperty(window, '__BRIVANE_IPC_POST__',
    { value: post, configurable: true, enumerable: false, writable: false });
  if (attachAfter === undefined) attach(); else setTimeout(attach, attachAfter);
}

let browser, userDataDir, script, context, page;

before(async () => {
  script = documentStartScript();
  userDataDir = mkdtempSync(join(tmpdir(), 'brivane-ipc-'));
  browser = await chromium.launchPersistentContext(userDataDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  if (userDataDir) rmSync(userDataDir, { recursive: true, force: true });
});

async function openPage(body, stub = {}) {
  for (const p of browser.pages()) await p.close();
  page = await browser.newPage();
  await page.route(`${ORIGIN}/**`, (route) => {
    const path = new URL(route.request().url()).pathname;
    const html = path === '/frame.html' ? '<p>frame</p>' : `<!doctype html><body>${body}</body>`;
    return route.fulfill({ status: 200, contentType: 'text/html', body: html });
  });
  await page.addInitScript(transportStub, { attachAfter: stub.attachAfter, replies: stub.replies || {} });
  await page.addInitScript(script);
  await page.goto(`${ORIGIN}/index.html`);
  return page;
}

const sent = () => page.evaluate(() => window.__sent.map((t) => JSON.parse(t)));

test('calls made before the transport is attached are queued and sent in order', async () => {
  await openPage('', { attachAfter: 300 });
  await page.evaluate(() => {
    const shell = window.__SHELL_INTERNALS__;
    window.__early = [shell.invoke('first', { a: 1 }), shell.invoke('second'), shell.invoke('third', {}, { o: 1 })];
  });
  assert.deepEqual(await sent(), []);
  await page.waitForFunction(() => window.__sent.length === 3);
  await page.evaluate(() => window.__SHELL_INTERNALS__.invoke('fourth'));
  const calls = await sent();
  assert.deepEqual(calls.map((c) => c.cmd), ['first', 'second', 'third', 'fourth']);
  assert.deepEqual(calls[0].args, { a: 1 });
  assert.deepEqual(calls[1].args, {});
  assert.equal(calls[1].options, null);
  assert.deepEqual(calls[2].options, { o: 1 });
  for (const c of calls) assert.equal(c.key, KEY);
  // The transport is taken off the page's window once attached.
  assert.equal(await page.evaluate(() => '__BRIVANE_IPC_POST__' in window), false);
  assert.deepEqual(await page.evaluate(() => Promise.all(window.__early)), [null, null, null]);
});

test('each call settles once through its own success or failure callback', async () => {
  await openPage('', {
    replies: {
      version: { value: '2.0.0' },
      refused: { error: 'Command refused not allowed by ACL' },
      broken: { throws: 'transport gone' },
      never: { pending: true },
    },
  });
  const outcome = await page.evaluate(async () => {
    const shell = window.__SHELL_INTERNALS__;
    const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ error: e instanceof Error ? `Error: ${e.message}` : e }));
    const never = shell.invoke('never').then(() => 'settled', () => 'settled');
    const results = await Promise.all(['version', 'refused', 'broken'].map((c) => settle(shell.invoke(c))));
    const raced = await Promise.race([never, new Promise((r) => setTimeout(() => r('pending'), 200))]);
    return { results, raced };
  });
  assert.deepEqual(outcome.results, [
    { ok: '2.0.0' },
    { error: 'Command refused not allowed by ACL' },
    { error: 'Error: transport gone' },
  ]);
  assert.equal(outcome.raced, 'pending');
  const ids = (await sent()).flatMap((c) => [c.success, c.failure]);
  assert.equal(new Set(ids).size, ids.length, 'every callback id is used once');
});

test('arguments that cannot be sent reject the call without posting it', async () => {
  await openPage('');
  const error = await page.evaluate(() => {
    const cyclic = {};
    cyclic.self = cyclic;
    return window.__SHELL_INTERNALS__.invoke('x', cyclic).then(() => 'sent', (e) => e.name);
  });
  assert.equal(error, 'TypeError');
  assert.deepEqual(await sent(), []);
});

test('the key stays in the script: not on the page, not in sub-frames, object not replaceable', async () => {
  await openPage(`<iframe src="${ORIGIN}/frame.html"></iframe>`);
  const frame = page.frames().find((f) => f.url().endsWith('/frame.html'));
  await frame.waitForLoadState();
  assert.equal(await frame.evaluate(() => typeof window.__SHELL_INTERNALS__), 'undefined');
  const seen = await page.evaluate((key) => {
    const names = Object.getOwnPropertyNames(window);
    const leaked = names.some((n) => { try { return String(window[n]).includes(key); } catch { return false; } });
    const internals = window.__SHELL_INTERNALS__;
    try { window.__SHELL_INTERNALS__ = { invoke() {} }; } catch { /* non-writable */ }
    try { internals.invoke = () => {}; } catch { /* frozen */ }
    return { leaked, kept: window.__SHELL_INTERNALS__ === internals && Object.isFrozen(internals),
      source: internals.invoke.toString().includes(key) };
  }, KEY);
  assert.deepEqual(seen, { leaked: false, kept: true, source: false });
});

test('link clicks that open a new tab go to open_url; everything else stays with the page', async () => {
  await openPage(`
    <a id="blank" target="_blank" href="https://example.com/x?y=1">blank</a>
    <a id="plain" href="https://example.com/plain">plain</a>
    <a id="http" target="_blank" href="http://example.com/">http</a>
    <a id="mail" target="_blank" href="mailto:help@example.com">mail</a>
    <a id="ftp" target="_blank" href="ftp://example.com/">ftp</a>
    <a id="relative" target="_blank" href="/help">relative</a>
    <a id="nohref" target="_blank">no href</a>
    <a id="claimed" target="_blank" href="https://example.com/claimed">claimed</a>
    <a id="nested" target="_blank" href="https://example.com/nested"><span id="inner">inner</span></a>
    <script>document.getElementById('claimed').addEventListener('click', (e) => e.preventDefault());</script>`);
  const click = async (selector, modifiers = []) => {
    await page.click(selector, { modifiers, noWaitAfter: true });
  };
  await click('#blank');
  await click('#blank', ['Alt']);
  await click('#blank', ['Meta']);
  await click('#plain', ['Control']);
  await click('#plain', ['Shift']);
  await click('#http');
  await click('#mail');
  await click('#ftp');
  await click('#relative');
  await click('#nohref');
  await click('#claimed');
  await click('#inner');
  await page.click('#blank', { button: 'middle', noWaitAfter: true });
  const calls = await sent();
  for (const c of calls) assert.equal(c.cmd, 'open_url');
  assert.deepEqual(calls.map((c) => c.args), [
    { url: 'https://example.com/x?y=1' },
    { url: 'https://example.com/plain' },
    { url: 'https://example.com/plain' },
    { url: 'http://example.com/' },
    { url: 'mailto:help@example.com' },
    { url: `${ORIGIN}/help` },
    { url: 'https://example.com/nested' },
  ]);
  // A plain click is the webview's: it navigates.
  await page.route('https://example.com/**', (route) => route.fulfill({ contentType: 'text/html', body: 'x' }));
  await Promise.all([page.waitForURL('https://example.com/plain'), click('#plain')]);
});

test('presses on drag regions send start-dragging or the maximize toggle', async () => {
  await openPage(`
    <div id="bare" data-shell-drag-region="" style="height:40px">bare <span id="bare-child">child</span></div>
    <div id="deep" data-shell-drag-region="deep" style="height:40px">
      <span id="deep-child">child</span>
      <button id="deep-button">button</button>
      <span id="deep-tab" tabindex="0">tab</span>
      <span id="deep-untabbable" tabindex="-1">untabbable</span>
      <span id="deep-role" role="switch">switch</span>
      <span id="deep-editable" contenteditable="true">editable</span>
      <span id="deep-not-editable" contenteditable="false">not editable</span>
      <span id="deep-off" data-shell-drag-region="false">off</span>
      <span id="deep-other" data-shell-drag-region="maybe">other</span>
    </div>
    <div id="true" data-shell-drag-region="true" style="height:40px">true</div>
    <div id="none" style="height:40px">none</div>
    <script>window.__downs = 0; document.addEventListener('mousedown', () => window.__downs++);</script>`);
  const pressed = async (selector, options = {}) => {
    await page.evaluate(() => { window.__sent.length = 0; window.__downs = 0; });
    await page.click(selector, options);
    return page.evaluate(() => ({
      cmds: window.__sent.map((t) => JSON.parse(t).cmd), pageSawIt: window.__downs > 0 }));
  };
  const drag = { cmds: ['window|start_dragging'], pageSawIt: false };
  const nothing = { cmds: [], pageSawIt: true };
  assert.deepEqual(await pressed('#bare'), drag);
  assert.deepEqual(await pressed('#bare-child'), nothing, 'a bare region counts only as the target itself');
  assert.deepEqual(await pressed('#true'), drag);
  assert.deepEqual(await pressed('#deep-child'), drag);
  assert.deepEqual(await pressed('#deep-button'), nothing);
  assert.deepEqual(await pressed('#deep-tab'), nothing);
  assert.deepEqual(await pressed('#deep-untabbable'), drag);
  assert.deepEqual(await pressed('#deep-role'), nothing);
  assert.deepEqual(await pressed('#deep-editable'), nothing);
  assert.deepEqual(await pressed('#deep-not-editable'), drag);
  assert.deepEqual(await pressed('#deep-off'), nothing);
  assert.deepEqual(await pressed('#deep-other'), drag, 'an unknown value defers to the ancestors');
  assert.deepEqual(await pressed('#none'), nothing);
  assert.deepEqual(await pressed('#bare', { button: 'right' }), nothing);
  assert.deepEqual(await pressed('#bare', { clickCount: 2 }),
    { cmds: ['window|start_dragging', 'window|toggle_maximize'], pageSawIt: false });
});
