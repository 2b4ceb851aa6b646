// Helpers of the writing-comfort tests (writing.test.mjs, chat-page.test.mjs):
// what the stand-in pages reported, screenshots kept in the build folder, and
// pointing at the page and its context menu.
import { copyFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { repoRoot } from './harness.mjs';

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

// Clicks the n-th entry (from 1) of the context menu that opened at the
// pointer: GTK puts its top left corner there, entries 30 pixels apart.
export async function chooseEntry(world, n) {
  await sleep(800);
  const at = Object.fromEntries(world.x('xdotool', ['getmouselocation', '--shell']).split('\n').map((l) => l.split('=')));
  world.x('xdotool', ['mousemove', '--sync', String(Number(at.X) + 60), String(Number(at.Y) + 21 + 30 * (n - 1)),
    'click', '1']);
}
