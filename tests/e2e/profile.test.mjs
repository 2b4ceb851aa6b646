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

// A restart starts the new process while the old one still runs; the new one
// must not hand itself over to the old one and quit.
test('a second start while the first runs is a program of its own', async () => {
  const first = world.startProgram();
  await world.waitForWindow('Brivane');
  const second = world.startProgram();
  const windows = await waitFor('two windows', () => {
    const ids = world.x('xdotool', ['search', '--name', '^Brivane$']).split('\n').filter(Boolean);
    return ids.length === 2 && ids;
  });
  assert.equal(second.exitCode, null, second.stderrText);
  for (const id of windows) world.requestClose(id);
  assert.equal((await first.exited).code, 0, first.stderrText);
  assert.equal((await second.exited).code, 0, second.stderrText);
});
