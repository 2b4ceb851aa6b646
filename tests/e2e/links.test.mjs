// Links that leave the app go to the system's handlers: a person clicks them
// in the window, the recording handler receives the address, and the window
// stays on its page.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { World, repoRoot, waitFor, openedAddresses } from './harness.mjs';

let world;
after(async () => { await world?.close(); });

test('a target=_blank link to https or mailto opens in the system handler, not in the window', async () => {
  world = await World.start({
    name: 'links',
    mounts: [`/e2e=${join(repoRoot, 'tests/e2e/fixtures')}`],
    redirects: ['/chat=/e2e/links.html'],
  });
  const program = world.startProgram();
  const windowId = await world.waitForWindow('Brivane');
  await world.waitForReport('the links page', (r) => r.body.event === 'links-ready');
  const already = openedAddresses().length;

  // The links sit at fixed places in the page: click their middles.
  world.clickInPage(windowId, 300, 150);
  world.clickInPage(windowId, 300, 350);
  const opened = await waitFor('both addresses at the handler',
    () => { const got = openedAddresses().slice(already); return got.length >= 2 && got; });
  assert.deepEqual(opened, ['https://status.brivane.ai/from-link', 'mailto:help@brivane.ai']);
  assert.ok(!world.requests().some((r) => r.path === '/from-link'), 'the window followed the link itself');

  world.requestClose(windowId);
  assert.equal((await program.exited).code, 0, program.stderrText);
});
