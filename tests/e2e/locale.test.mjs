// The program on a German desktop: a locale that writes numbers with a
// decimal comma (the window's colour must still reach the toolkit's style
// sheet), the program's own texts in German, and what a screen reader and
// the keyboard find of them: named buttons, and Alt with a menu title's
// first letter opening that menu.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { repoRoot, waitFor } from './harness.mjs';
import { openProgram, site, pointAt, mappedWindows } from './comforts.mjs';

const fixtures = `/comforts-e2e=${join(repoRoot, 'tests/e2e/comforts-fixtures')}`;

let world;
after(async () => { await world?.close(); });

// What a screen reader sees of the program: [role, name] pairs.
function accessibleTree(w) {
  const apps = JSON.parse(execFileSync('/usr/bin/python3', [join(repoRoot, 'tests/e2e/tools/atspi_tree.py')],
    { env: w.env(), encoding: 'utf8', timeout: 30000 }));
  return apps;
}

test('under a German locale: no style sheet error, German texts, named buttons, Alt opens a menu', async () => {
  let program, windowId, layout;
  ({ world, program, windowId, data: layout } = await openProgram(
    { name: 'locale', mounts: [fixtures], redirects: ['/chat=/comforts-e2e/page.html'] },
    'comforts-ready', () => ({ LC_ALL: 'de_DE.UTF-8', LANG: 'de_DE.UTF-8', LANGUAGE: undefined })));

  // The window's colour is written into a style sheet; with a decimal comma
  // the toolkit refuses it and says so.
  await sleep(500);
  assert.doesNotMatch(program.stderrText, /Theme parser error|rgba\(/, program.stderrText);

  // The find bar, with a word the page does not hold.
  pointAt(world, windowId, 700, layout.docs.y + 30, 1);
  world.key(windowId, 'ctrl+f');
  world.x('xdotool', ['type', '--delay', '60', 'zqxjv']);
  // GTK 4.8 names the application itself by its program name, which stays
  // the identifier (the desktop entry's window class): the window and what
  // is in it carry the names.
  const named = (apps, role, name) => apps.some((a) => a.nodes.some(([r, n]) => r === role && n === name));
  let seen = [];
  const apps = await waitFor('"Keine Treffer" in the find bar', () => {
    seen = accessibleTree(world);
    return named(seen, 'label', 'Keine Treffer') && seen;
  }, { timeoutMs: 30000, intervalMs: 500 }).catch((error) => {
    error.message += `\n${JSON.stringify(seen)}`;
    throw error;
  });
  assert.ok(named(apps, 'frame', 'Brivane'));
  assert.ok(named(apps, 'entry', 'Auf der Seite suchen'));
  for (const name of ['Vorheriger Treffer', 'N\u00e4chster Treffer', 'Suchleiste schlie\u00dfen']) {
    assert.ok(named(apps, 'push button', name), `a button named ${name}`);
  }
  world.x('xdotool', ['key', 'Escape']);
  await sleep(500);

  // Alt+F opens the File menu: a popup window appears.
  const before = new Set(mappedWindows(world).keys());
  world.key(windowId, 'alt+f');
  await waitFor('the File menu', () => [...mappedWindows(world).keys()].some((id) => !before.has(id)),
    { timeoutMs: 10000, intervalMs: 300 });
  world.x('xdotool', ['key', 'Escape']);
  assert.deepEqual(site(world, 'find-key').map((k) => k.data.prevented), [false]);
  world.requestClose(windowId);
  assert.equal((await program.exited).code, 0, program.stderrText);
});
