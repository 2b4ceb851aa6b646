// Helpers of the writing-comfort tests (writing.test.mjs, chat-page.test.mjs):
// what the stand-in pages reported, screenshots kept in the build folder, and
// pointing at the page and its context menu.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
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

// Right-clicks at (x, y) of the page and waits for the context menu. GTK
// opens it at the pointer, below it or, near the window's bottom, above it:
// where it went is read from what changed on the screen in a strip beside
// the pointer. Returns the menu's top left corner on the screen.
export async function openContextMenu(world, windowId, x, y) {
  const before = world.screenshot(join(world.dir, 'before-menu.png'), 'root');
  pointAt(world, windowId, x, y, 3);
  const at = Object.fromEntries(world.x('xdotool', ['getmouselocation', '--shell']).split('\n').map((l) => l.split('=')));
  const px = Number(at.X);
  return waitFor('the context menu', () => {
    const after = world.screenshot(join(world.dir, 'menu.png'), 'root');
    const box = execFileSync('convert', [before, after, '-compose', 'difference', '-composite',
      '-crop', `150x2000+${px + 5}+0`, '+repage', '-threshold', '10%', '-format', '%@', 'info:'], { encoding: 'utf8' });
    const [, , h, , top] = box.match(/^(\d+)x(\d+)\+(\d+)\+(\d+)/).map(Number);
    // A blinking caret changes a few pixels too; a menu is taller.
    return h >= 40 ? { x: px, y: top } : null;
  }, { timeoutMs: 20000, intervalMs: 300 });
}

// Clicks the n-th entry (from 1) of a menu opened by openContextMenu, with
// no separator above it: entries are 30 pixels apart.
export function chooseEntry(world, menu, n) {
  world.x('xdotool', ['mousemove', '--sync', String(menu.x + 60), String(menu.y + 21 + 30 * (n - 1)), 'click', '1']);
}
