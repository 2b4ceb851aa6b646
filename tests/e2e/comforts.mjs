// Helpers of the writing-comfort tests (writing.test.mjs, chat-page.test.mjs):
// what the stand-in pages reported, screenshots kept in the build folder, and
// pointing at the page and its context menu.
import { copyFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { World, repoRoot, waitFor } from './harness.mjs';

// A world with the program started in it, once its page has sent the
// report `ready` names; `env(world)` gives the program's extra environment.
export async function openProgram(options, ready, env = () => ({})) {
  const world = await World.start(options);
  const program = world.startProgram({ env: env(world) });
  try {
    const windowId = await world.waitForWindow('Brivane', 60000);
    const report = await world.waitForReport(`the page's ${ready}`, (r) => r.body?.kind === ready);
    return { world, program, windowId, data: report.body.data };
  } catch (error) {
    await world.close();
    error.message += `\n${program.stderrText}`;
    throw error;
  }
}

export const site = (world, kind) => world.reports().map((r) => r.body).filter((b) => b && b.kind === kind);
export const last = (world, kind) => site(world, kind).at(-1)?.data;

// Screenshots a person can look at after the run, in the build folder.
export function keepScreenshot(world, windowId, name) {
  const file = world.screenshot(join(world.dir, `${name}.png`), windowId);
  const shots = join(repoRoot, 'build/e2e-screenshots');
  mkdirSync(shots, { recursive: true });
  copyFileSync(file, join(shots, `${name}.png`));
  return file;
}

// A point of the page, in the screen's coordinates.
function onScreen(world, windowId, x, y) {
  const g = world.geometry(windowId);
  return [String(g.x + x), String(g.y + world.pageTop(windowId) + y)];
}

export function pointAt(world, windowId, x, y, button) {
  world.focus(windowId);
  world.x('xdotool', ['mousemove', '--sync', ...onScreen(world, windowId, x, y), 'click', String(button)]);
}

// The windows mapped on the screen right now, by id, with their place.
export function mappedWindows(world) {
  const windows = new Map();
  for (const line of world.x('xwininfo', ['-root', '-children']).split('\n')) {
    const m = line.match(/^\s+(0x[0-9a-f]+)\b/);
    if (!m) continue;
    let info;
    try { info = world.x('xwininfo', ['-id', m[1]]); } catch { continue; }  // gone meanwhile
    if (!/Map State: IsViewable/.test(info)) continue;
    const field = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
    windows.set(m[1], { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), height: field('Height') });
  }
  return windows;
}

// Right-clicks at (x, y) of the page and waits for the context menu. GTK
// opens it in a popup window of its own at the pointer, below it or, near the
// window's bottom, above it: the window that newly appears on the screen is
// the menu, whatever the page redraws meanwhile (a link turning to its active
// colour, text just pasted). Returns the menu's top left corner on the screen.
export async function openContextMenu(world, windowId, x, y) {
  const before = new Set(mappedWindows(world).keys());
  pointAt(world, windowId, x, y, 3);
  const at = Object.fromEntries(world.x('xdotool', ['getmouselocation', '--shell']).split('\n').map((l) => l.split('=')));
  const px = Number(at.X);
  const [id, menu] = await waitFor('the context menu', () =>
    [...mappedWindows(world)].find(([wid, w]) => !before.has(wid) && w.height >= 40),
  { timeoutMs: 20000, intervalMs: 300 });
  // Mapped is not yet drawn and ready for a click: on a busy machine a
  // click sent at once can reach the menu before it takes clicks.
  await sleep(500);
  return { id, x: px, y: menu.y };
}

// Clicks the menu's n-th entry. A menu closes on the click it takes; one
// still open a few seconds later did not take it (on a busy machine the
// first click can come before the menu takes clicks), so it gets another.
export async function chooseEntry(world, menu, n) {
  const open = () => mappedWindows(world).has(menu.id);
  for (let attempt = 1; ; attempt++) {
    world.x('xdotool', ['mousemove', '--sync', String(menu.x + 60), String(menu.y + 21 + 30 * (n - 1)), 'sleep', '0.3', 'click', '1']);
    try {
      await waitFor('the context menu to close', () => !open(), { timeoutMs: 4000, intervalMs: 250 });
      return;
    } catch (e) {
      if (attempt === 3) throw e;
    }
  }
}
