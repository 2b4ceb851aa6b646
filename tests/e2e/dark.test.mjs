// A desktop that prefers dark, as GNOME's "Dark style" says it through the
// settings portal: the pages get `prefers-color-scheme: dark`, and the
// program's own surfaces follow, with no light frame before the dark page.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { World, repoRoot, waitFor } from './harness.mjs';

let world;
after(async () => { await world?.close(); });

const cream = 'f5f2ea';  // the light window colour and the launcher's light canvas

test('with the portal saying dark: a dark window from its first frame, dark pages, a readable menu bar', async (t) => {
  world = await World.start({ name: 'dark' });
  const portal = world.startProgram({
    command: '/usr/bin/python3', args: [join(repoRoot, 'tests/e2e/tools/appearance_portal.py'), '1'] });
  await waitFor('the settings portal', () => portal.stdoutText.includes('ready'), { timeoutMs: 10000 });
  try {
    // Every picture from before the start to the hand-over: none may show
    // the light canvas.
    const screen = world.watchScreen(cream, { durationMs: 12000, enough: 0 });
    await new Promise((r) => setTimeout(r, 100));
    const program = world.startProgram();
    const windowId = await world.waitForWindow('Brivane');
    // The first frame the window paints.
    const firstShot = join(world.dir, 'dark-first-frame.png');
    const corner = await waitFor('the window to paint', () => {
      const c = world.pixel(world.screenshot(firstShot, windowId), 20, world.geometry(windowId).height - 20);
      return c !== '#000000' && c;
    }, { intervalMs: 20 });
    const loaded = await waitFor('the chat page', () => world.reports()
      .find((r) => r.body?.kind === 'loaded' && r.body.page === '/chat'));
    const chatAsked = world.requests().find((r) => r.path.startsWith('/chat'));
    const frames = await screen;
    const light = frames.filter((f) => f.ms < chatAsked.time && f.marked >= 20);
    t.diagnostic(`first frame's corner ${corner}; ${frames.length} pictures before the watch ended`);
    assert.equal(corner, '#1B1B18', 'the first frame shows the dark canvas');
    assert.deepEqual(light.map((f) => f.ms - loaded.time), [], 'no light picture before the hand-over');
    assert.equal(loaded.body.data.dark, true, 'the page got prefers-color-scheme: dark');

    // The menu bar is dark, with light titles on it.
    const shot = world.screenshot(join(world.dir, 'dark-menu.png'), windowId);
    const top = world.pageTop(windowId);
    assert.ok(world.darkShare(shot, { x: 0, y: 0, width: 300, height: Math.max(8, top - 4) }) > 0.6,
      'the menu bar is dark');
    world.requestClose(windowId);
    assert.equal((await program.exited).code, 0, program.stderrText);
  } finally {
    portal.kill('SIGTERM');
    await world.close();
    world = null;
  }
});
