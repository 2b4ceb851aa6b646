// Writing on the fake chat page in the real window: spelling is checked as
// a person types.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { World, repoRoot, waitFor } from './harness.mjs';
import { last, keepScreenshot, pointAt, openContextMenu, chooseEntry } from './comforts.mjs';

// How many pixels of a box of a screenshot are the red of a spelling mark.
function redPixels(file, { x, y, width, height }) {
  const out = execFileSync('convert', [file, '-crop', `${width}x${height}+${x}+${y}`, '+repage',
    '-fx', 'r>0.85 && g<0.65 && b<0.65 && r-g>0.3 ? 1 : 0', '-format', '%[fx:round(mean*w*h)]', 'info:'], { encoding: 'utf8' });
  return Number(out);
}

describe('on the fake chat page', () => {
  let world;
  let program;
  let windowId;
  let composer;

  before(async () => {
    world = await World.start({ name: 'chat-page' });
    program = world.startProgram();
    try {
      windowId = await world.waitForWindow('Brivane', 60000);
      composer = (await world.waitForReport('the composer', (r) => r.body?.kind === 'composer')).body.data;
    } catch (error) {
      error.message += `\n${program.stderrText}`;
      throw error;
    }
  });
  after(async () => { await world?.close(); });

  test('a misspelt word in the message box gets the red underline and a correction in the menu', async () => {
    const input = composer.input;
    const g = world.geometry(windowId);
    const box = { x: g.x + input.x, y: g.y + world.pageTop(windowId) + input.y, width: input.width, height: input.height };
    assert.equal(redPixels(world.screenshot(join(world.dir, 'unmarked.png'), 'root'), box), 0);

    pointAt(world, windowId, input.x + 40, input.y + Math.floor(input.height / 2), 1);
    world.x('xdotool', ['type', '--delay', '60', 'mispelt ']);
    await waitFor('the typed word', () => last(world, 'message')?.value === 'mispelt ');
    await waitFor('the spelling mark', () => redPixels(world.screenshot(join(world.dir, 'marked.png'), 'root'), box) > 5,
      { timeoutMs: 15000, intervalMs: 500 });
    keepScreenshot(world, 'root', 'spelling-underline');

    const menu = await openContextMenu(world, windowId, input.x + 25, input.y + Math.floor(input.height / 2));
    keepScreenshot(world, 'root', 'spelling-menu');
    chooseEntry(world, menu, 1);
    const corrected = await waitFor('the corrected word', () => {
      const value = last(world, 'message')?.value;
      return value && value !== 'mispelt ' && value;
    });
    assert.match(corrected, /^misspel/);
  });
});
