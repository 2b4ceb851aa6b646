// The machine loses its connection while the chat page is open: the page
// shows the banner that says so, and hides it when the connection returns.
// To the program, the sandbox has a network because it has a default route;
// taking that route away is what pulling the cable looks like. The stand-in
// service stays reachable on loopback, so the page can still report.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { World, waitFor } from './harness.mjs';

let world;
let windowId;

before(async () => {
  world = await World.start({ name: 'network' });
  world.startProgram();
  windowId = await world.waitForWindow('Brivane');
});

after(async () => {
  try { defaultRoute('add'); } catch { /* already back */ }
  await world?.close();
});

function defaultRoute(action) {
  execFileSync('ip', ['route', action, 'default', 'dev', 'lo'], { stdio: 'ignore' });
}

const networkReports = () => world.reports().filter((r) => r.body?.kind === 'network');

// The share of dark pixels where the banner sits: centred, near the page's top.
function bannerShare(name) {
  const { width } = world.geometry(windowId);
  const shot = world.screenshot(join(world.dir, name), windowId);
  return world.darkShare(shot, { x: Math.floor(width / 2) - 100, y: world.pageTop(windowId) + 18, width: 200, height: 16 });
}

test('the offline banner shows while the connection is gone and hides when it returns', async () => {
  const loaded = await world.waitForReport('the chat page to load',
    (r) => r.body?.kind === 'loaded' && r.body.page === '/chat');
  assert.equal(loaded.body.data.banner, true, 'the banner element is in the page');
  await waitFor('the page painted without a banner', () => bannerShare('online.png') < 0.1, { timeoutMs: 15000 });

  defaultRoute('del');
  const offline = await world.waitForReport('the page to hear it is offline',
    (r) => r.body?.kind === 'network' && r.body.data.onLine === false);
  assert.equal(offline.body.data.banner, true);
  await waitFor('the banner on screen', () => bannerShare('offline.png') > 0.5, { timeoutMs: 15000 });

  defaultRoute('add');
  const online = await world.waitForReport('the page to hear it is online again',
    (r) => r.body?.kind === 'network' && r.body.data.onLine === true);
  assert.equal(online.body.data.banner, false);
  await waitFor('the banner gone', () => bannerShare('back.png') < 0.1, { timeoutMs: 15000 });
  assert.deepEqual(networkReports().map((r) => r.body.data.onLine), [false, true], 'one event each way');
});
