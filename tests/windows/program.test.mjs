// The Windows program under Wine and Xvfb, started as a person starts it.
// Wine has no WebView2 runtime, so the window shows the runtime-missing
// notice in place of the page; the window, its menu bar, the accelerators,
// the download button, closing and the second start are all real.
//   BRIVANE_WINDOWS_BUILD=build/windows node --test tests/windows/
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { build, wineRun, product as settings, sleep, deadline, until, openDesk } from './desk.mjs';

const exe = path.join(build, 'windows/brivane-desktop.exe');
let desk, work, env;

function x(cmd, ...args) {
  try {
    return execFileSync(cmd, args, { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch {
    return '';
  }
}

const windowsNamed = (name) => x('xdotool', 'search', '--onlyvisible', '--name', `^${name}$`).split('\n').filter(Boolean);

function start() {
  const child = spawn(wineRun, [path.join(work, 'prefix'), exe], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.output = '';
  child.stdout.on('data', (d) => { child.output += d; });
  child.stderr.on('data', (d) => { child.output += d; });
  child.done = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return child;
}

// Keys as a person types them, into the focused window.
function press(id, keys) {
  x('xdotool', 'windowfocus', '--sync', id);
  x('xdotool', 'key', '--clearmodifiers', keys);
}

function geometry(id) {
  const info = x('xwininfo', '-id', id);
  const get = (k) => Number((info.match(new RegExp(`${k}:\\s+(-?\\d+)`)) || [])[1]);
  return { width: get('Width'), height: get('Height'), mapped: /IsViewable/.test(info) };
}

// The colour of one pixel of a window, as "#RRGGBB".
function pixel(id, left, top) {
  const text = x('import', '-window', id, '-crop', `1x1+${left}+${top}`, '+repage', '-depth', '8', 'txt:-');
  return ((text.match(/#[0-9A-F]{6}\b/i) || [])[0] || '').toUpperCase();
}

// The window's colour below the notice, near its bottom left corner.
const canvas = (id) => pixel(id, 4, geometry(id).height - 4);

before(async () => {
  desk = await openDesk('windows');
  ({ work, env } = desk);
});

after(() => desk?.close());

test('the window, its accelerators, the missing-runtime notice, a second start, closing', { timeout: 300000 }, async (t) => {
  const first = start();
  const [id] = await until('the window titled Brivane', () => {
    const ids = windowsNamed(settings.product_name);
    return ids.length ? ids : null;
  }, 90000);
  assert.ok(id, 'a window titled Brivane');

  await t.test('the client area has the settings\' size, below the menu bar', async () => {
    // With no window manager Wine leaves the title bar to none and maps the
    // window's menu bar and client area as one X window: the settings' width,
    // and their height plus one line of menu bar.
    const g = geometry(id);
    assert.equal(g.width, 1220);
    assert.ok(g.height > 820 && g.height < 860, `height ${g.height}: 820 and one menu line`);
  });

  await t.test('the window shows the settings\' colour in the light app mode', async () => {
    assert.equal(canvas(id), '#F5F2EA');
  });

  await t.test('the download button hands the download page to the system handler', async () => {
    press(id, 'space');
    const opened = await until('the handler', () => {
      const f = path.join(work, 'opened.txt');
      return fs.existsSync(f) && fs.readFileSync(f, 'utf8');
    }, 30000);
    assert.match(opened, /^https:\/\/developer\.microsoft\.com\/microsoft-edge\/webview2\/\s*$/);
  });

  await t.test('Ctrl+H hides the window through the menu\'s accelerator table', async () => {
    // The first key can reach Wine before the window takes the keyboard;
    // a key that found no window is pressed again.
    for (let attempt = 0; attempt < 3 && geometry(id).mapped; attempt++) {
      press(id, 'ctrl+h');
      await until('the window to be hidden', () => !geometry(id).mapped, 5000).catch(() => {});
    }
    assert.equal(geometry(id).mapped, false);
  });

  await t.test('a second start shows the first window again and ends with 0', async () => {
    const second = start();
    assert.equal(await Promise.race([second.done, deadline(60000, 'still running')]), 0, second.output);
    await until('the first window to be shown again', () => geometry(id).mapped, 15000);
    assert.equal(windowsNamed(settings.product_name).length, 1);
  });

  await t.test('closing the window ends the program with 0', async () => {
    press(id, 'alt+F4');
    const code = await Promise.race([first.done, deadline(30000, 'still running')]);
    assert.equal(code, 0, first.output);
  });
});

test('in the dark app mode the window shows the dark canvas', { timeout: 180000 }, async () => {
  // What a person sets under Personalization > Colours, in this test's prefix.
  const reg = spawn(wineRun, [path.join(work, 'prefix'), 'reg', 'add',
    'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize',
    '/v', 'AppsUseLightTheme', '/t', 'REG_DWORD', '/d', '0', '/f'], { env, stdio: 'ignore' });
  assert.equal(await new Promise((resolve) => reg.on('exit', resolve)), 0, 'reg add');
  const program = start();
  const [id] = await until('the window titled Brivane', () => {
    const ids = windowsNamed(settings.product_name);
    return ids.length ? ids : null;
  }, 90000);
  await until('the dark canvas', () => canvas(id) === '#1B1B18', 15000).catch(() => {});
  assert.equal(canvas(id), '#1B1B18');
  press(id, 'alt+F4');
  assert.equal(await Promise.race([program.done, sleep(30000).then(() => 'still running')]), 0, program.output);
});
