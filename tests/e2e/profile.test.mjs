// The webview keeps its profile between runs: a cookie the service sets in
// one run is sent again after the program has been closed and started anew.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { World, repoRoot, waitFor } from './harness.mjs';

let world;
after(async () => { await world?.close(); });

async function runOnce(round) {
  const program = world.startProgram();
  const windowId = await world.waitForWindow('Brivane');
  const report = await waitFor(`the service page in run ${round}`, () => world.reports()
    .filter((r) => r.host === 'chat.brivane.ai' && r.body.event === 'loaded')[round - 1]);
  world.requestClose(windowId);
  const { code } = await program.exited;
  assert.equal(code, 0, program.stderrText);
  return report;
}

test('cookies survive a restart of the program', async () => {
  world = await World.start({
    name: 'profile',
    mounts: [`/e2e=${join(repoRoot, 'tests/e2e/fixtures')}`],
    redirects: ['/chat=/e2e/probe.html?cookie=set'],
  });
  const first = await runOnce(1);
  assert.doesNotMatch(first.body.cookieBefore, /e2e_profile=kept/);
  const second = await runOnce(2);
  assert.match(second.body.cookieBefore, /e2e_profile=kept/);
});
