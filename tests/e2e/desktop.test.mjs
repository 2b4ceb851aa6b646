// The program as a desktop installs it: the Debian package's tree unpacked
// into a scratch root, the installed binary started by the launcher entry's
// Exec line, on to the chat page; the icon at every size in the tree, the
// window carrying the entry's class and the icon, and the page area's sizes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, readlinkSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { World, programPath, repoRoot, waitFor } from './harness.mjs';

const product = JSON.parse(readFileSync(join(repoRoot, 'product.json'), 'utf8'));
const id = product.identifier;
const packageDir = join(repoRoot, 'build/release/package');
const iconSizes = [16, 22, 24, 32, 48, 64, 128, 256, 512];

let world;
let root;

function packageFile() {
  const prefix = `${product.package_name}_${product.version}_`;
  const found = existsSync(packageDir) ? readdirSync(packageDir).filter((f) => f.startsWith(prefix) && f.endsWith('.deb')) : [];
  assert.equal(found.length, 1, `one package in ${packageDir} (made by packaging/check.sh): ${found}`);
  const file = join(packageDir, found[0]);
  assert.ok(statSync(file).mtimeMs >= statSync(programPath).mtimeMs,
    `${file} is older than ${programPath}: make it again with packaging/check.sh`);
  return file;
}

// Width and height from a PNG's header chunk.
function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', file);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

function desktopEntry() {
  const text = readFileSync(join(root, `usr/share/applications/${id}.desktop`), 'utf8');
  return Object.fromEntries(text.split('\n').filter((l) => l.includes('=')).map((l) => {
    const at = l.indexOf('=');
    return [l.slice(0, at), l.slice(at + 1)];
  }));
}

before(async () => {
  world = await World.start({
    name: 'desktop',
    mounts: [`/e2e-inst=${join(repoRoot, 'tests/e2e/instance-fixtures')}`],
    redirects: ['/chat=/e2e-inst/session.html'],
  });
  root = join(world.dir, 'root');
  execFileSync('dpkg-deb', ['--extract', packageFile(), root]);
});

after(async () => { await world?.close(); });

test('the installed tree holds the launcher entry, the metainfo and the icon at every size', () => {
  for (const size of iconSizes) {
    assert.deepEqual(pngSize(join(root, `usr/share/icons/hicolor/${size}x${size}/apps/${id}.png`)), [size, size]);
  }
  assert.match(readFileSync(join(root, `usr/share/icons/hicolor/scalable/apps/${id}.svg`), 'utf8'), /<svg /);
  assert.match(readFileSync(join(root, `usr/share/metainfo/${id}.metainfo.xml`), 'utf8'), new RegExp(`<id>${id}</id>`));
  const entry = desktopEntry();
  assert.equal(entry.Icon, id);
  assert.equal(entry.StartupWMClass, id);
  assert.equal(entry.Exec, product.package_name);
});

test('the entry\'s Exec line starts the installed program, which reaches the chat page in a window named after the entry', async () => {
  const entry = desktopEntry();
  const bin = join(root, 'usr/bin');
  const program = world.startProgram({
    command: entry.Exec,
    env: {
      PATH: `${bin}:${process.env.PATH}`,
      XDG_DATA_DIRS: `${join(root, 'usr/share')}:${process.env.XDG_DATA_DIRS}`,
    },
  });
  const windowId = await world.waitForWindow('Brivane');
  assert.equal(readlinkSync(`/proc/${program.pid}/exe`), join(bin, product.package_name));
  const loaded = await world.waitForReport('the chat page', (r) => r.body.event === 'loaded');

  const props = world.x('xprop', ['-id', windowId, 'WM_CLASS', '_GTK_APPLICATION_ID', 'WM_NORMAL_HINTS']);
  assert.match(props, new RegExp(`WM_CLASS\\(STRING\\) = "${id}", "${entry.StartupWMClass}"`));
  assert.match(props, new RegExp(`_GTK_APPLICATION_ID\\(UTF8_STRING\\) = "${id}"`));
  // The window carries the icon's pixels (the toolkit looks the name up).
  const icons = [...world.x('xprop', ['-id', windowId, '_NET_WM_ICON']).matchAll(/Icon \((\d+) x (\d+)\)/g)];
  assert.ok(icons.length > 0, 'the window has an icon');

  // The settings' sizes are the page area's; the menu bar comes on top.
  assert.deepEqual([loaded.body.innerWidth, loaded.body.innerHeight], [1220, 820]);
  const g = world.geometry(windowId);
  const menuBar = g.height - loaded.body.innerHeight;
  assert.equal(g.width, 1220);
  assert.ok(menuBar > 0 && menuBar < 100, `menu bar ${menuBar}`);
  // The minimum the window manager is told keeps the page area at 900x600.
  assert.match(props, new RegExp(`minimum size: 900 by ${600 + menuBar}\\b`));
  assert.doesNotMatch(props, /maximum size/);
  // Made smaller than that, the window ends at the minimum page area; larger
  // is not limited.
  const lastSize = () => {
    const last = world.reports().filter((r) => r.body.event === 'resized').pop();
    return last && `${last.body.innerWidth}x${last.body.innerHeight}`;
  };
  world.x('xdotool', ['windowsize', windowId, '500', '300']);
  await waitFor('the page area at its minimum', () => lastSize() === '900x600', { timeoutMs: 10000 });
  world.x('xdotool', ['windowsize', windowId, '1500', String(950 + menuBar)]);
  await waitFor('the page area to grow', () => lastSize() === '1500x950', { timeoutMs: 10000 });

  world.requestClose(windowId);
  const { code } = await program.exited;
  assert.equal(code, 0, program.stderrText);
});
