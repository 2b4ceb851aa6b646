// The desktop look in the real window: the program opens the stand-in
// service's chat page through its launcher, and the window shows the page
// restyled by the injected sheet. The screenshot is kept in the build folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, copyFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { World, repoRoot, waitFor } from './harness.mjs';

const shots = join(resolve(repoRoot, process.env.BRIVANE_BUILD_DIR || 'build/release'), 'screenshots');

let world;

before(async () => {
  world = await World.start({ name: 'look' });
  world.startProgram();
});

after(async () => { await world?.close(); });

test('the chat page shows the desktop look in the window', async () => {
  const windowId = await world.waitForWindow('Brivane');
  const loaded = await world.waitForReport('the chat page to load',
    (r) => r.host === 'chat.brivane.ai' && r.body.kind === 'loaded' && r.body.page === '/chat');
  assert.equal(loaded.body.data.desktop, true);
  assert.equal(loaded.body.data.styles, 1);
  assert.equal(loaded.body.data.styleLast, true, 'the desktop sheet comes after the site\'s own');

  // The page's own sidebar is light; the desktop one is dark. Wait for the
  // first paint of the restyled page, then keep that picture.
  const file = join(world.dir, 'chat.png');
  const sidebar = () => world.pixel(world.screenshot(file, windowId), 120, 620);
  await waitFor('the dark sidebar', () => sidebar() === '#1A1A18', { timeoutMs: 15000 }).catch(() => {});
  const { width } = world.geometry(windowId);
  assert.equal(sidebar(), '#1A1A18', 'sidebar');
  // Beside the conversation column, the main area is the light canvas.
  assert.equal(world.pixel(file, width - 20, 320), '#F5F2EA', 'canvas');
  mkdirSync(shots, { recursive: true });
  copyFileSync(file, join(shots, 'window-chat.png'));
});
