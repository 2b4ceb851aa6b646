// The native menu and its keys with the real program: a key that both the
// page and the menu know acts once, keys the page leaves alone reach the
// menu's action, and predefined entries act natively without a page event.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { World, waitFor } from './harness.mjs';

// Positions inside the window of the menu bar's titles and of two entries,
// as GTK lays them out with its default theme and font.
const menuBar = { edit: [125, 12], view: [169, 12] };
const entries = { copy: [139, 148], zoomIn: [190, 191] };

// Reports the stand-in site's script made ({page, kind, data}).
const site = (world, kind) => world.reports().map((r) => r.body).filter((b) => b && b.kind === kind);
const notes = (world, name) => site(world, 'event').filter((b) => b.data.name === name);

// How many pixels of the page (the window below its menu bar) differ
// between two screenshots.
function pixelsDiffering(first, second, g) {
  const crop = `${g.width}x${g.height - 40}+0+40`;
  const result = spawnSync('compare', ['-metric', 'AE', `${first}[${crop}]`, `${second}[${crop}]`, 'null:'],
    { encoding: 'utf8' });
  const count = Number(result.stderr.trim());
  if (!Number.isFinite(count)) throw new Error(`compare failed: ${result.stderr}`);
  return count;
}

function blank(shot, g) {
  const crop = `${g.width}x${g.height - 40}+0+40`;
  const result = spawnSync('convert', [`${shot}[${crop}]`, '-format', '%[fx:standard_deviation]', 'info:'],
    { encoding: 'utf8' });
  return Number(result.stdout.trim()) === 0;
}

// A screenshot of the window once its page shows something and has not
// changed for two seconds (first paint, intro animations), with the pointer
// out of the way.
async function settledShot(world, windowId, name) {
  const g = world.geometry(windowId);
  world.x('xdotool', ['mousemove', '--window', windowId, String(g.width - 5), String(g.height - 5)]);
  let previous = null;
  let same = 0;
  for (let i = 0; i < 40; i++) {
    await sleep(700);
    const shot = world.screenshot(join(world.dir, `${name}-${i}.png`), windowId);
    same = previous && !blank(shot, g) && pixelsDiffering(previous, shot, g) === 0 ? same + 1 : 0;
    if (same === 3) return shot;
    previous = shot;
  }
  throw new Error(`the window did not settle for ${name}`);
}

function click(world, windowId, [x, y]) {
  world.x('xdotool', ['mousemove', '--window', windowId, String(x), String(y), 'click', '1']);
}

function choose(world, windowId, title, entry) {
  click(world, windowId, title);
  return sleep(600).then(() => click(world, windowId, entry));
}

async function openProgram(options) {
  const world = await World.start(options);
  const program = world.startProgram();
  try {
    // Generous: other builds may be loading the machine.
    const windowId = await world.waitForWindow('Brivane', 60000);
    return { world, program, windowId };
  } catch (error) {
    await world.close();
    error.message += `\n${program.stderrText}`;
    throw error;
  }
}

// Waits until the page has reported `count` of something, then a moment more,
// so a second effect of the same key would have had time to show.
async function settle(what, probe, count = 1) {
  await waitFor(what, () => probe().length >= count);
  await sleep(800);
  return probe();
}

describe('on the fake chat page', () => {
  let w;
  before(async () => {
    w = await openProgram({ name: 'menu-chat' });
    await w.world.waitForReport('the chat page set up by the bridge',
      (r) => r.body?.kind === 'loaded' && r.body.page === '/chat' && r.body.data.ready);
  });
  after(async () => { await w?.world.close(); });

  test('Ctrl+N, Ctrl+comma and Ctrl+backslash each act once', async () => {
    const { world, windowId } = w;
    world.key(windowId, 'ctrl+n');
    const newChats = await settle('the new chat', () => notes(world, 'new-chat'));
    assert.equal(newChats.length, 1);
    const keyN = site(world, 'event').find((b) => b.data.name === 'key' && b.data.detail.key === 'n');
    assert.equal(keyN?.data.detail.prevented, true, 'the page handled Ctrl+N');

    world.key(windowId, 'ctrl+comma');
    assert.equal((await settle('the settings', () => notes(world, 'settings-open'))).length, 1);
    world.key(windowId, 'ctrl+backslash');
    assert.equal((await settle('the sidebar', () => notes(world, 'toggle-sidebar'))).length, 1);
    assert.equal(notes(world, 'new-chat').length, 1);
  });
});

describe('on the fake chat page with its first message selected', () => {
  let w;
  const menuActions = () => site(w.world, 'menu').map((b) => b.data.action);
  const zooms = () => site(w.world, 'zoom').map((b) => b.data.zoom);

  before(async () => {
    w = await openProgram({ name: 'menu-page', redirects: ['/chat=/chat.html?copy=first'] });
    await w.world.waitForReport('the page with its text selected', (r) => r.body?.kind === 'selected');
  });
  after(async () => { await w?.world.close(); });

  test('Ctrl+C copies the selection and sends the page no menu action', async () => {
    const { world, windowId } = w;
    world.key(windowId, 'ctrl+c');
    const copy = await world.waitForReport('the copy', (r) => r.body?.kind === 'copy');
    assert.equal(copy.body.data.text, 'Where can I compare the plans?');
    await sleep(300);  // the page moves the focus to its message box
    world.key(windowId, 'ctrl+v');
    const pasted = await world.waitForReport('the paste', (r) => r.body?.kind === 'message');
    assert.equal(pasted.body.data.value, 'Where can I compare the plans?');
    await sleep(500);
    assert.deepEqual(menuActions(), []);
  });

  test('Ctrl+= three times then Ctrl+0 go to the page zoom, once each', async () => {
    const { world, windowId } = w;
    for (let i = 0; i < 3; i++) world.key(windowId, 'ctrl+equal');
    world.key(windowId, 'ctrl+0');
    const seen = await settle('four zoom changes', zooms, 4);
    // As the style sheet reads the factor back: 1.2000000000000002 shows as 1.2.
    assert.deepEqual(seen, ['1.1', '1.2', '1.3', '1']);
    assert.deepEqual(menuActions(), ['zoom-in', 'zoom-in', 'zoom-in', 'actual-size']);
  });

  test('keys the page handles itself reach no menu action', async () => {
    const { world, windowId } = w;
    const before = menuActions().length;
    for (const k of ['ctrl+n', 'ctrl+k', 'ctrl+comma', 'ctrl+backslash']) world.key(windowId, k);
    await settle('the sidebar toggle', () => notes(world, 'toggle-sidebar'));
    assert.equal(notes(world, 'new-chat').length, 1);
    assert.equal(notes(world, 'settings-open').length, 1);
    assert.deepEqual(menuActions().slice(before), []);
  });

  test('View > Zoom In dispatches zoom-in; Edit > Copy copies and dispatches nothing', async () => {
    const { world, windowId } = w;
    // Ctrl+backslash above hid the sidebar with the search field: the page
    // shows it again, and Ctrl+K selects the field's text.
    world.key(windowId, 'ctrl+backslash', 'ctrl+k');
    await settle('the sidebar shown', () => notes(world, 'toggle-sidebar'), 2);
    const before = menuActions().length;
    const unzoomed = await settledShot(world, windowId, 'page-before');
    await choose(world, windowId, menuBar.view, entries.zoomIn);
    await settle('the menu action', () => menuActions().slice(before));
    assert.deepEqual(menuActions().slice(before), ['zoom-in']);
    assert.equal(zooms().at(-1), '1.1');
    // The screenshots see a zoom: the launcher test below relies on that.
    const zoomed = await settledShot(world, windowId, 'page-after');
    assert.ok(pixelsDiffering(unzoomed, zoomed, world.geometry(windowId)) > 0);

    // Ctrl+K above left the search field focused with its text selected.
    const copies = site(world, 'copy').length;
    await choose(world, windowId, menuBar.edit, entries.copy);
    const copied = await settle('the copy', () => site(world, 'copy'), copies + 1);
    assert.equal(copied.at(-1).data.text, 'trip');
    assert.deepEqual(menuActions().slice(before), ['zoom-in']);
  });
});

describe('on the launcher page', () => {
  let w;
  before(async () => {
    // The connectivity probe fails, so the launcher stays with its offline state.
    w = await openProgram({ name: 'menu-launcher', redirects: ['/assets/brivane-star-v8-48.png=/missing.png'] });
    await waitFor('the failed probe', () => w.world.requests().some((r) => r.path.startsWith('/missing.png')));
  });
  after(async () => { await w?.world.close(); });

  test('Zoom In, from the menu and by key, changes nothing', async () => {
    const { world, windowId } = w;
    const first = await settledShot(world, windowId, 'launcher-before');
    await choose(world, windowId, menuBar.view, entries.zoomIn);
    world.key(windowId, 'ctrl+equal');
    await sleep(1000);
    const second = await settledShot(world, windowId, 'launcher-after');
    assert.equal(pixelsDiffering(first, second, world.geometry(windowId)), 0);
  });
});
