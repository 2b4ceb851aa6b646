// Writing on the fake chat page in the real window: spelling is checked as
// a person types, and a file dragged from the desktop onto the message box
// reaches the page's own drop handler as a File while the window stays on
// its page; a foreign copy of the page gets no file content.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { repoRoot, waitFor } from './harness.mjs';
import { openProgram, site, last, keepScreenshot, pointAt, openContextMenu, chooseEntry } from './comforts.mjs';

// How many pixels of a box of a screenshot are the red of a spelling mark.
// A drag with the mouse from (x0, y0) to (x1, y1) on the screen, in steps a
// drop target can follow.
async function drag(world, [x0, y0], [x1, y1]) {
  world.x('xdotool', ['mousemove', '--sync', String(x0), String(y0), 'mousedown', '1']);
  for (let i = 1; i <= 25; i++) {
    world.x('xdotool', ['mousemove', '--sync', String(Math.round(x0 + (x1 - x0) * i / 25)),
      String(Math.round(y0 + (y1 - y0) * i / 25))]);
    await sleep(60);
  }
  await sleep(500);
  world.x('xdotool', ['mousemove', '--sync', String(x1 + 3), String(y1)]);
  await sleep(500);
  world.x('xdotool', ['mouseup', '1']);
}

// A real drag source, as a file manager is, in a window of its own, offering
// a file of the world's folder; resolves to the point to start a drag at.
async function startDragSource(world) {
  const tool = join(world.dir, 'drag_source');
  execFileSync('cc', ['-O2', '-o', tool, join(repoRoot, 'tests/e2e/tools/drag_source.c'),
    ...execFileSync('pkg-config', ['--cflags', '--libs', 'gtk4'], { encoding: 'utf8' }).trim().split(/\s+/)]);
  const file = join(world.dir, 'notes for the trip.txt');
  writeFileSync(file, 'pack light\n');
  world.startProgram({ command: tool, args: [file] });
  const source = world.geometry(await world.waitForWindow('drag source'));
  await sleep(1000);
  return [source.x + Math.floor(source.width / 2), source.y + Math.floor(source.height / 2)];
}

function redPixels(file, { x, y, width, height }) {
  const out = execFileSync('convert', [file, '-crop', `${width}x${height}+${x}+${y}`, '+repage',
    '-fx', 'r>0.85 && g<0.65 && b<0.65 && r-g>0.3 ? 1 : 0', '-format', '%[fx:round(mean*w*h)]', 'info:'], { encoding: 'utf8' });
  return Number(out);
}

describe('on the fake chat page', () => {
  let world;
  let windowId;
  let composer;

  before(async () => {
    ({ world, windowId, data: composer } = await openProgram({ name: 'chat-page' }, 'composer'));
  });
  after(async () => { await world?.close(); });

  test('a misspelt word in the message box gets the red underline and a correction in the menu', async () => {
    const input = composer.input;
    const g = world.geometry(windowId);
    const box = { x: g.x + input.x, y: g.y + world.pageTop(windowId) + input.y, width: input.width, height: input.height };
    assert.equal(redPixels(world.screenshot(join(world.dir, 'unmarked.png'), 'root'), box), 0);

    pointAt(world, windowId, input.x + 40, input.y + Math.floor(input.height / 2), 1);
    await sleep(500);  // the first key would race the focus
    world.x('xdotool', ['type', '--delay', '60', 'mispelt ']);
    await waitFor('the typed word', () => last(world, 'message')?.value === 'mispelt ');
    await waitFor('the spelling mark', () => redPixels(world.screenshot(join(world.dir, 'marked.png'), 'root'), box) > 5,
      { timeoutMs: 15000, intervalMs: 500 });
    keepScreenshot(world, 'root', 'spelling-underline');

    const menu = await openContextMenu(world, windowId, input.x + 25, input.y + Math.floor(input.height / 2));
    keepScreenshot(world, 'root', 'spelling-menu');
    await chooseEntry(world, menu, 1);
    const corrected = await waitFor('the corrected word', () => {
      const value = last(world, 'message')?.value;
      return value && value !== 'mispelt ' && value;
    });
    assert.match(corrected, /^misspel/);
  });

  test('a file dragged from the desktop onto the message box reaches the page\'s drop handler', async () => {
    const from = await startDragSource(world);
    const loads = site(world, 'loaded').length;
    const g = world.geometry(windowId);
    const top = world.pageTop(windowId);
    await drag(world, from, [g.x + composer.x + Math.floor(composer.width / 2), g.y + top + composer.y + 20]);
    // The page's drop event carries the file itself, as in a browser.
    const dropped = await world.waitForReport('the page\'s drop event', (r) => r.body?.kind === 'drop');
    assert.deepEqual(dropped.body.data.files, ['notes for the trip.txt'], JSON.stringify(dropped.body.data));
    assert.deepEqual(dropped.body.data.sizes, [11]);
    assert.ok(dropped.body.data.types.includes('Files'), JSON.stringify(dropped.body.data));

    // Dropped where the page takes no drops, the file is not opened in the
    // window either: the chat page stays.
    await drag(world, from, [g.x + composer.x + Math.floor(composer.width / 2), g.y + top + 300]);
    await sleep(2000);
    assert.equal(site(world, 'loaded').length, loads);
    assert.equal(site(world, 'drop').length, 1);
    assert.ok(!world.requests().some((r) => r.path.includes('notes')));
  });

  // The shell's drop target takes only drags from other programs: text
  // dragged within the page is still the engine's own drag and drop.
  test('text dragged within the page reaches the page\'s drop handler as text', async () => {
    const input = composer.input;
    const middle = input.y + Math.floor(input.height / 2);
    pointAt(world, windowId, input.x + 40, middle, 1);
    await sleep(500);
    world.x('xdotool', ['key', 'ctrl+a']);
    world.x('xdotool', ['type', '--delay', '60', 'alpha beta']);
    await waitFor('the typed words', () => last(world, 'message')?.value === 'alpha beta');
    const g = world.geometry(windowId);
    const y = g.y + world.pageTop(windowId) + middle;
    const word = g.x + input.x + 18;
    world.x('xdotool', ['mousemove', '--sync', String(word), String(y), 'click', '--repeat', '2', '1']);
    await sleep(500);
    const drops = site(world, 'drop').length;
    await drag(world, [word, y], [g.x + input.x + input.width - 60, y]);
    const dropped = await waitFor('the page\'s drop event', () => site(world, 'drop')[drops]);
    assert.equal(dropped.data.text, 'alpha', JSON.stringify(dropped.data));
    assert.deepEqual(dropped.data.files, []);
    assert.ok(!dropped.data.types.includes('Files'), JSON.stringify(dropped.data));
  });
});

// The same page on a foreign host gets the engine's drop only: the shell
// hands dropped files to the service's pages alone.
describe('on a foreign copy of the chat page', () => {
  let world;
  let windowId;
  let composer;

  before(async () => {
    ({ world, windowId, data: composer } = await openProgram(
      { name: 'chat-page-foreign', redirects: ['/chat=https://other.test/chat.html'] }, 'composer'));
  });
  after(async () => { await world?.close(); });

  test('a file dragged from the desktop arrives without its content', async () => {
    const from = await startDragSource(world);
    const g = world.geometry(windowId);
    const to = [g.x + composer.x + Math.floor(composer.width / 2), g.y + world.pageTop(windowId) + composer.y + 20];
    await drag(world, from, to);
    const dropped = await world.waitForReport('the page\'s drop event', (r) => r.body?.kind === 'drop');
    assert.equal(dropped.host, 'other.test');
    assert.deepEqual(dropped.body.data.files, [], JSON.stringify(dropped.body.data));
    assert.ok(!dropped.body.data.types.includes('Files'), JSON.stringify(dropped.body.data));
  });
});
