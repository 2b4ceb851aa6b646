// The page-to-shell channel's page scripts in a real engine: the page-facing
// object, the shell world's half (queue until the document's key arrives,
// one answer per call, bounded calls), the link-click interception and the
// drag regions. The scripts are the exact texts the shell registers, printed
// by write_ipc_script. Chromium runs both halves in the page's world; that
// they are apart in the real window is shown by the whole-program tests.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { join } from 'node:path';
import { buildDir, launchBrowser } from './harness.mjs';

const KEY = randomBytes(32).toString('hex');
const ORIGIN = 'https://page.test';

function writeIpcScript(...args) {
  const tool = join(buildDir, 'shell', 'tools', 'write_ipc_script');
  try {
    return execFileSync(tool, args, { encoding: 'utf8' });
  } catch (error) {
    throw new Error(`${tool} failed (build the write_ipc_script target): ${error.message}`);
  }
}

// The backend's transport as the shell world's script expects it: a global
// taking the call's text ("<key>\n<JSON>") and returning a promise of the
// answer's text ("1<JSON>" or "0<JSON>"); answers are chosen per command.
function transportStub({ replies }) {
  const sent = [];
  Object.defineProperty(window, '__sent', { value: sent });
  window.__BRIVANE_IPC_POST__ = (text) => {
    sent.push(text);
    const cut = text.indexOf('\n');
    const cmd = JSON.parse(text.slice(cut + 1)).cmd;
    const reply = replies[cmd] || { value: null };
    if (reply.pending) return new Promise(() => {});
    if (reply.throws) throw new Error(reply.throws);
    return Promise.resolve(reply.error !== undefined ? `0${JSON.stringify(reply.error)}` : `1${JSON.stringify(reply.value)}`);
  };
}

let browser, context, scripts, page;

before(async () => {
  scripts = { page: writeIpcScript('page'), shell: writeIpcScript('shell'), key: writeIpcScript('key', KEY) };
  browser = await launchBrowser();
  context = await browser.newContext();
});

after(async () => {
  await browser?.close();
});

async function openPage(body, stub = {}) {
  for (const p of context.pages()) await p.close();
  page = await context.newPage();
  await page.route(`${ORIGIN}/**`, (route) => {
    const path = new URL(route.request().url()).pathname;
    const html = path === '/frame.html' ? '<p>frame</p>' : `<!doctype html><body>${body}</body>`;
    return route.fulfill({ status: 200, contentType: 'text/html', body: html });
  });
  await page.addInitScript(transportStub, { replies: stub.replies || {} });
  // The two worlds' scripts start in either order in the real window.
  const order = stub.pageFirst ? [scripts.page, scripts.shell] : [scripts.shell, scripts.page];
  for (const script of order) await page.addInitScript(script);
  if (!stub.keyLater) await page.addInitScript(scripts.key);
  await page.goto(`${ORIGIN}/index.html`);
  return page;
}

const sent = () => page.evaluate(() => window.__sent.map((text) => {
  const cut = text.indexOf('\n');
  return { key: text.slice(0, cut), ...JSON.parse(text.slice(cut + 1)) };
}));

for (const pageFirst of [false, true]) {
  test(`calls made before the document's key arrives are queued and sent in order (${pageFirst ? 'page' : 'shell'} world first)`, async () => {
  await openPage('', { keyLater: true, pageFirst });
  await page.evaluate(() => {
    const shell = window.__SHELL_INTERNALS__;
    window.__early = [shell.invoke('first', { a: 1 }), shell.invoke('second'), shell.invoke('third', {}, { o: 1 })];
  });
  assert.deepEqual(await sent(), []);
  await page.evaluate(scripts.key);
  await page.waitForFunction(() => window.__sent.length === 3);
  await page.evaluate(() => window.__SHELL_INTERNALS__.invoke('fourth'));
  const calls = await sent();
  assert.deepEqual(calls.map((c) => c.cmd), ['first', 'second', 'third', 'fourth']);
  assert.deepEqual(calls[0].args, { a: 1 });
  assert.deepEqual(calls[1].args, {});
  assert.equal(calls[1].options, null);
  assert.deepEqual(calls[2].options, { o: 1 });
  for (const c of calls) {
    assert.equal(c.key, KEY);
    assert.deepEqual(Object.keys(c), ['key', 'cmd', 'args', 'options']);
  }
  assert.deepEqual(await page.evaluate(() => Promise.all(window.__early)), [null, null, null]);
  });
}

test('each call settles once with its own answer', async () => {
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
    { error: 'transport gone' },  // as text: every rejection is a JSON value
  ]);
  assert.equal(outcome.raced, 'pending');
});

test('oversized calls and a flood are refused in the page, before they cost the shell anything', async () => {
  await openPage('', { replies: { never: { pending: true } } });
  const outcome = await page.evaluate(async () => {
    const shell = window.__SHELL_INTERNALS__;
    const big = await shell.invoke('big', { text: 'x'.repeat(1024 * 1024) }).then(() => 'sent', (e) => e);
    const flood = [];
    for (let i = 0; i < 300; i++) flood.push(shell.invoke('never').then(() => 'answered', (e) => e));
    const refused = await Promise.all(flood.slice(256));
    return { big, refused: [...new Set(refused)], sent: window.__sent.length };
  });
  assert.deepEqual(outcome, {
    big: 'Invalid command call: longer than 1048576 characters',
    refused: ['Too many calls at once: 256 are waiting for an answer'],
    sent: 256,
  });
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

test('the page-facing object holds no key, is not in sub-frames and cannot be replaced', async () => {
  assert.ok(!scripts.page.includes(KEY) && !scripts.shell.includes(KEY));
  await openPage(`<iframe src="${ORIGIN}/frame.html"></iframe>`);
  const frame = page.frames().find((f) => f.url().endsWith('/frame.html'));
  await frame.waitForLoadState();
  assert.equal(await frame.evaluate(() => typeof window.__SHELL_INTERNALS__), 'undefined');
  const seen = await page.evaluate((key) => {
    const internals = window.__SHELL_INTERNALS__;
    try { window.__SHELL_INTERNALS__ = { invoke() {} }; } catch { /* non-writable */ }
    try { internals.invoke = () => {}; } catch { /* frozen */ }
    return { kept: window.__SHELL_INTERNALS__ === internals && Object.isFrozen(internals),
      source: internals.invoke.toString().includes(key) };
  }, KEY);
  assert.deepEqual(seen, { kept: true, source: false });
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
      cmds: window.__sent.map((t) => JSON.parse(t.slice(t.indexOf('\n') + 1)).cmd), pageSawIt: window.__downs > 0 }));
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
