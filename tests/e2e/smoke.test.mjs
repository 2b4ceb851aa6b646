// The program as a person starts it: the window, the launcher from the local
// origin, the desktop presentation on service pages only, no webview zoom,
// and a clean exit when the window is closed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { World, repoRoot, waitFor } from './harness.mjs';

const css = readFileSync(join(repoRoot, 'src/desktop.css'), 'utf8');
const cssSha256 = createHash('sha256').update(css, 'utf8').digest('hex');
const otherPage = 'https://other.test/e2e/probe.html';

let world;
let program;
let windowId;

before(async () => {
  world = await World.start({
    name: 'smoke',
    mounts: [`/e2e=${join(repoRoot, 'tests/e2e/fixtures')}`],
    // The launcher's destination leads to the probe page, which then moves
    // on to a host that is not the service's.
    redirects: [`/chat=/e2e/probe.html?next=${encodeURIComponent(otherPage)}`],
  });
  program = world.startProgram();
});

after(async () => { await world?.close(); });

test('the window opens titled Brivane, 1220 wide, on the canvas colour', async () => {
  windowId = await world.waitForWindow('Brivane');
  assert.equal(world.windowName(windowId), 'Brivane');
  // The page area is 1220x820 and the menu bar comes on top (desktop.test.mjs).
  assert.equal(world.geometry(windowId).width, 1220);
  // The first colour the window paints (before and behind the launcher).
  const shot = join(world.dir, 'first.png');
  const colour = await waitFor('the window to paint', () => {
    const c = world.pixel(world.screenshot(shot, windowId), 20, 20);
    return c !== '#000000' && c;
  });
  assert.equal(colour, '#F5F2EA');
});

test('the launcher comes from the local origin and hands over to the service', async () => {
  await world.waitForReport('the service page', (r) => r.host === 'chat.brivane.ai');
  // The network saw no launcher page: the first thing the service was asked
  // for is the connectivity probe of the launcher, which was already running,
  // and the next is its destination.
  const requests = world.requests().filter((r) => r.host === 'chat.brivane.ai');
  assert.match(requests[0].path, /desktop_probe=/, JSON.stringify(requests, null, 1));
  assert.equal(requests[1].path, '/chat?app=desktop', JSON.stringify(requests, null, 1));
});

test('service pages get the style sheet again after load; other hosts only at document start', async () => {
  const service = await world.waitForReport('the probe on the service host',
    (r) => r.host === 'chat.brivane.ai' && r.body.event === 'loaded');
  const other = await world.waitForReport('the probe on the other host',
    (r) => r.host === 'other.test' && r.body.event === 'loaded');

  // The sandbox's route that goes nowhere keeps the engine online.
  assert.equal(service.body.online, true);
  // Document start defines the style sheet text in every top-level document.
  assert.equal(service.body.atStart, 'string');
  assert.equal(other.body.atStart, 'string');
  // The page-load hook evaluates the injection script again on service pages
  // only: there the cleared value is the style sheet text once more.
  assert.equal(service.body.cssSha256, cssSha256);
  assert.equal(service.body.cssLength, css.length);
  assert.equal(other.body.cssType, 'string');
  assert.notEqual(other.body.cssSha256, cssSha256, 'the page-load hook ran on a host that is not the service');
  // The bridge marks the service's pages only.
  assert.equal(service.body.desktopMarker, true);
  assert.equal(other.body.desktopMarker, false);
});

test('Ctrl with plus, minus, zero and the wheel does not zoom the webview', async () => {
  const before = await world.waitForReport('the probe on the other host',
    (r) => r.host === 'other.test' && r.body.event === 'loaded');
  const keys = ['ctrl+plus', 'ctrl+equal', 'ctrl+minus', 'ctrl+0'];
  for (const k of keys) world.key(windowId, k);
  world.wheel(windowId, 4, ['ctrl']);
  world.wheel(windowId, 4, ['ctrl']);
  world.wheel(windowId, 5, ['ctrl']);
  // The webview's own zoom shrinks the CSS viewport (innerWidth), so each
  // report taken after a key or a wheel turn shows whether it zoomed.
  const seen = await waitFor('the page to see the keys and the wheel', () => {
    const events = world.reports().filter((r) => r.host === 'other.test' && ['key', 'wheel'].includes(r.body.event));
    return events.filter((r) => r.body.event === 'wheel').length >= 3 && events.length >= 3 + keys.length ? events : null;
  });
  for (const r of seen) {
    assert.equal(r.body.innerWidth, before.body.innerWidth, JSON.stringify(r.body));
    assert.equal(r.body.devicePixelRatio, before.body.devicePixelRatio, JSON.stringify(r.body));
  }
});

test('closing the window ends the program with exit code 0', async () => {
  world.requestClose(windowId);
  const { code, signal } = await program.exited;
  assert.equal(signal, null, program.stderrText);
  assert.equal(code, 0, program.stderrText);
});
