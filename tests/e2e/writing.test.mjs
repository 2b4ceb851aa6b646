// The writing comforts in the real window, on a stand-in chat page: the
// page's context menu without browser leftovers, find in page and printing.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { repoRoot, waitFor, openedAddresses } from './harness.mjs';
import { openProgram, site, last, keepScreenshot, pointAt, openContextMenu, chooseEntry } from './comforts.mjs';

const fixtures = `/comforts-e2e=${join(repoRoot, 'tests/e2e/comforts-fixtures')}`;

// Empties the message box and leaves the focus in it.
async function clearMessage(world, windowId, box) {
  pointAt(world, windowId, box.x + 100, box.y + 60, 1);
  if (!last(world, 'message')?.value) return;
  world.x('xdotool', ['key', 'ctrl+a', 'BackSpace']);
  await waitFor('an empty message box', () => last(world, 'message')?.value === '');
}

describe('on a chat page', () => {
  let world;
  let program;
  let windowId;
  let layout;

  before(async () => {
    ({ world, program, windowId, data: layout } = await openProgram(
      { name: 'writing', mounts: [fixtures], redirects: ['/chat=/comforts-e2e/page.html'] },
      'comforts-ready', (w) => {
        // The print-to-file printer writes into the Documents folder: one of
        // this world's own. The URL handlers stay the sandbox's.
        const config = join(w.dir, 'config');
        mkdirSync(join(w.dir, 'documents'), { recursive: true });
        mkdirSync(config, { recursive: true });
        copyFileSync(join(process.env.XDG_CONFIG_HOME, 'mimeapps.list'), join(config, 'mimeapps.list'));
        writeFileSync(join(config, 'user-dirs.dirs'), `XDG_DOCUMENTS_DIR="${join(w.dir, 'documents')}"\n`);
        return { XDG_CONFIG_HOME: config };
      }));
  });
  after(async () => { await world?.close(); });

  test('a link\'s menu opens it in the browser or copies its address, and offers no browser leftovers', async () => {
    const before = openedAddresses().length;
    let menu = await openContextMenu(world, windowId, layout.docs.x + 60, layout.docs.y + 30);
    keepScreenshot(world, 'root', 'context-menu-link');
    await chooseEntry(world, menu, 1);
    const opened = await waitFor('the address at the system handler',
      () => { const got = openedAddresses().slice(before); return got.length && got; });
    assert.deepEqual(opened, ['https://docs.brivane.ai/plans?from=menu']);

    // The second entry copies the address; a paste shows what was copied.
    menu = await openContextMenu(world, windowId, layout.docs.x + 60, layout.docs.y + 30);
    await chooseEntry(world, menu, 2);
    await clearMessage(world, windowId, layout.message);
    world.x('xdotool', ['key', 'ctrl+v']);
    await waitFor('the pasted address', () => last(world, 'message')?.value === 'https://docs.brivane.ai/plans?from=menu');

    // A plain-http link may not leave for the browser: its first entry is
    // the copy, and nothing reaches the handler.
    menu = await openContextMenu(world, windowId, layout.plain.x + 60, layout.plain.y + 30);
    await chooseEntry(world, menu, 1);
    await clearMessage(world, windowId, layout.message);
    world.x('xdotool', ['key', 'ctrl+v']);
    await waitFor('the pasted http address', () => last(world, 'message')?.value === 'http://insecure.example/plans');
    await sleep(500);
    assert.equal(openedAddresses().length, before + 1);
    // The window stayed on its page all along.
    assert.ok(!world.requests().some((r) => r.path.startsWith('/plans')));
    await clearMessage(world, windowId, layout.message);
  });

  test('Ctrl+F opens the find bar over the page; Enter, Shift+Enter and Escape work it', async () => {
    const height = layout.innerHeight;
    const keys = site(world, 'find-key').length;
    // Out of the message box, where the page has no find of its own.
    pointAt(world, windowId, 700, layout.docs.y + 30, 1);
    world.key(windowId, 'ctrl+f');
    await waitFor('the page to shrink under the bar', () => last(world, 'resize')?.innerHeight < height);
    world.x('xdotool', ['type', '--delay', '60', 'plan']);
    const first = await waitFor('the first match', () => site(world, 'selection').find((s) => s.data.text === 'plan'));
    await sleep(500);
    keepScreenshot(world, windowId, 'find-bar');

    const selections = () => site(world, 'selection').filter((s) => s.data.text.toLowerCase() === 'plan');
    let seen = selections().length;
    world.x('xdotool', ['key', 'Return']);
    const second = await waitFor('the next match', () => selections().length > seen && selections().at(-1));
    assert.notEqual(second.data.offset, first.data.offset);
    seen = selections().length;
    world.x('xdotool', ['key', 'shift+Return']);
    const back = await waitFor('the previous match', () => selections().length > seen && selections().at(-1));
    assert.equal(back.data.offset, first.data.offset);

    world.x('xdotool', ['key', 'Escape']);
    await waitFor('the page back at its height', () => last(world, 'resize')?.innerHeight === height);
    // One key press, one find: the page saw Ctrl+F once and left it alone.
    assert.deepEqual(site(world, 'find-key').slice(keys).map((k) => k.data.prevented), [false]);
  });

  test('a page that handles Ctrl+F itself keeps it: no find bar opens', async () => {
    const resizes = site(world, 'resize').length;
    const keys = site(world, 'find-key').length;
    pointAt(world, windowId, layout.message.x + 100, layout.message.y + 60, 1);
    world.key(windowId, 'ctrl+f');
    await waitFor('the page\'s own find', () => site(world, 'find-key').length > keys);
    await sleep(1500);
    assert.deepEqual(site(world, 'find-key').slice(keys).map((k) => k.data.prevented), [true]);
    assert.equal(site(world, 'resize').length, resizes, 'a find bar opened over the page');
  });

  test('Ctrl+P prints the page through the system dialog to a PDF with the page\'s text', async () => {
    pointAt(world, windowId, 700, layout.docs.y + 30, 1);
    // Pressed twice in a row: one dialog.
    world.key(windowId, 'ctrl+p');
    world.key(windowId, 'ctrl+p');
    const dialogs = () => {
      try { return world.x('xdotool', ['search', '--onlyvisible', '--name', '^Print$']).split('\n'); } catch { return []; }
    };
    const dialog = (await waitFor('the print dialog', () => dialogs().length && dialogs()))[0];
    // The printers appear once the print system has been asked: here only
    // the print-to-file printer, first in the list.
    const d = world.geometry(dialog);
    const row = { x: d.x + 40, y: d.y + 82, width: 100, height: 16 };
    await waitFor('the printer list', () => {
      const shot = world.screenshot(join(world.dir, 'print-dialog.png'), 'root');
      return world.darkShare(shot, row) > 0.02;
    }, { timeoutMs: 60000, intervalMs: 500 });
    assert.equal(dialogs().length, 1);
    world.x('xdotool', ['mousemove', '--sync', String(row.x + 46), String(row.y + 8), 'click', '1']);
    await sleep(500);
    keepScreenshot(world, 'root', 'print-dialog');
    // The Print button, in the dialog's lower right corner.
    world.x('xdotool', ['mousemove', '--sync', String(d.x + d.width - 45), String(d.y + d.height - 29), 'click', '1']);

    const pdf = join(world.dir, 'documents/output.pdf');
    const text = await waitFor('the printed PDF', () => {
      if (!existsSync(pdf)) return null;
      try { return execFileSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }); } catch { return null; }
    });
    assert.match(text, /Comfort check 5e2a/);
    assert.match(text, /Compare the Team plan with the Pro plan/);
  });

  test('the program still closes with exit code 0', async () => {
    world.requestClose(windowId);
    assert.equal((await program.exited).code, 0, program.stderrText);
  });
});
