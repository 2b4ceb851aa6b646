// The whole update road as the program runs it on Linux: launcher, service
// page, the bridge's scheduled check, the download, the signature check, the
// Debian package written into a new temporary folder and handed to the
// desktop's software installer (the sandbox's recording handler), the restart
// prompt, and Restart now. What is not this platform's, or not signed, is
// neither written nor handed on, and the program keeps running.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, realpathSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { World, openedAddresses, programProcesses, repoRoot, requireSandbox, waitFor } from './harness.mjs';

const arch = { x64: 'x86_64', arm64: 'aarch64', ia32: 'i686', arm: 'armv7' }[process.arch] ?? process.arch;
const updaterFolder = /^Brivane-1\.2\.0-updater-[A-Za-z0-9]{6}$/;

let world;
let updates;

// A real Debian package of 1.2.0, built by dpkg-deb.
function debianPackage() {
  const root = join(updates, 'deb-root');
  mkdirSync(join(root, 'DEBIAN'), { recursive: true });
  mkdirSync(join(root, 'usr/share/doc/brivane-desktop'), { recursive: true });
  writeFileSync(join(root, 'DEBIAN/control'), [
    'Package: brivane-desktop', 'Version: 1.2.0', 'Architecture: amd64',
    'Maintainer: Brivane tests <tests@brivane.ai>', 'Description: whole-program update test', '',
  ].join('\n'));
  writeFileSync(join(root, 'usr/share/doc/brivane-desktop/README'), 'stand-in for the new version\n');
  const file = join(updates, 'brivane-desktop_1.2.0_amd64.deb');
  execFileSync('dpkg-deb', ['--root-owner-group', '-b', root, file], { stdio: ['ignore', 'ignore', 'pipe'] });
  return file;
}

// Offers 1.2.0 for this platform: `file`, signed with the development key by
// the minisign tool (its default trusted comment: the time and the file's
// name). `tamper` changes the package after signing.
function publish(file, { tamper = false } = {}) {
  execFileSync('minisign', ['-S', '-s', join(repoRoot, 'tests/keys/dev.key'), '-m', file, '-x', `${file}.minisig`],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  const signature = readFileSync(`${file}.minisig`).toString('base64');
  const bytes = readFileSync(file);
  if (tamper) writeFileSync(file, Buffer.concat([bytes, Buffer.from('!')]));
  const path = `/updates/${file.split('/').pop()}`;
  writeFileSync(join(updates, 'latest.json'), JSON.stringify({
    version: '1.2.0',
    notes: 'whole-program test',
    platforms: { [`linux-${arch}`]: { url: `https://chat.brivane.ai${path}`, signature } },
  }));
  return { bytes, path };
}

function within(ms, promise, what) {
  return Promise.race([promise, sleep(ms).then(() => { throw new Error(`timed out waiting for ${what}`); })]);
}

function freshTemp(name) {
  const dir = join(world.dir, name);
  mkdirSync(dir);
  return realpathSync(dir);
}

const downloads = (path) => world.requests().filter((r) => r.path === path).length;
// What the system's handlers were given since `from` (the log is the whole run's).
const openedSince = (from) => openedAddresses().slice(from);

before(async () => {
  requireSandbox();
  updates = join(process.env.BRIVANE_E2E_DIR, 'update-packages');
  mkdirSync(updates, { recursive: true });
  world = await World.start({
    name: 'update',
    mounts: [`/updates=${updates}`, `/e2e-update=${join(repoRoot, 'tests/e2e/update-fixtures')}`],
    redirects: ['/chat=/e2e-update/page.html'],
  });
});

after(async () => { await world?.close(); });

test('a package that is not signed, or not this platform\'s, is neither written nor handed on; the program runs on', async () => {
  const windowsInstaller = join(updates, 'Brivane_1.2.0_x64-setup.exe');
  writeFileSync(windowsInstaller, 'MZ stand-in Windows installer for the update test\n');
  const cases = [
    { name: 'bad-signature', publish: () => publish(debianPackage(), { tamper: true }) },
    { name: 'windows-installer', publish: () => publish(windowsInstaller) },
  ];
  for (const c of cases) {
    const { path } = c.publish();
    const temp = freshTemp(`tmp-${c.name}`);
    const before = downloads(path);
    const opened = openedAddresses().length;
    const program = world.startProgram({ env: { TMPDIR: temp } });
    const windowId = await world.waitForWindow('Brivane');
    await waitFor(`the package download (${c.name})`, () => downloads(path) === before + 1, { timeoutMs: 90000 });
    // Verification of a few bytes is immediate; the margin covers a busy machine.
    await sleep(3000);
    assert.equal(program.exitCode, null, `${c.name}: the program ended: ${program.stderrText}`);
    assert.deepEqual(readdirSync(temp).filter((n) => n.startsWith('Brivane-')), [], c.name);
    assert.deepEqual(openedSince(opened), [], c.name);
    assert.equal(world.reports().filter((r) => r.body.event === 'prompt').length, 0, c.name);

    world.requestClose(windowId);
    const { code } = await within(20000, program.exited, 'the program to close');
    assert.equal(code, 0, program.stderrText);
  }
});

test('a signed Debian package reaches the software installer as the verified file, the prompt appears, and Restart now restarts', async () => {
  const { bytes, path } = publish(debianPackage());
  const temp = freshTemp('tmp-deb');
  const before = downloads(path);
  const opened = openedAddresses().length;
  const first = world.startProgram({ env: { TMPDIR: temp } });
  const windowId = await world.waitForWindow('Brivane');

  // The handler receives exactly the file that was verified: complete, under
  // its final name, alone in a new folder of the temporary directory.
  await waitFor('the package to reach the software installer', () => openedSince(opened).length > 0, { timeoutMs: 90000 });
  assert.equal(downloads(path), before + 1);
  const folders = readdirSync(temp).filter((n) => updaterFolder.test(n));
  assert.equal(folders.length, 1, readdirSync(temp).join(', '));
  const folder = join(temp, folders[0]);
  assert.deepEqual(readdirSync(folder), ['Brivane-1.2.0-installer.deb']);
  const written = join(folder, 'Brivane-1.2.0-installer.deb');
  assert.deepEqual(openedSince(opened), [written]);
  assert.deepEqual(readFileSync(written), bytes);

  // The install command answered true: the bridge shows its prompt, and the
  // program is still running.
  const { body } = await world.waitForReport('the restart prompt', (r) => r.body.event === 'prompt', 30000);
  assert.match(body.text, /^Brivane 1\.2\.0 is readyRestart to finish updating\.Restart nowLater$/);
  assert.equal(first.exitCode, null, first.stderrText);

  // Restart now, clicked in the real window: the old process ends with 0 and
  // exactly one new instance loads the page.
  world.clickInPage(windowId, Math.round(body.go.x), Math.round(body.go.y));
  const { code, signal } = await within(30000, first.exited, 'the old process to end');
  assert.equal(signal, null, first.stderrText);
  assert.equal(code, 0, first.stderrText);
  await world.waitForReport('the new instance to load the page',
    (r) => r.body.event === 'loaded' && r.body.run === body.run + 1, 40000);
  const running = programProcesses();
  assert.equal(running.length, 1, `instances: ${running}`);
  assert.ok(!running.includes(first.pid));

  // The new instance is the program's own child, not ours: close its window.
  const next = await world.waitForWindow('Brivane');
  world.requestClose(next);
  await waitFor('the new instance to end', () => programProcesses().length === 0, { timeoutMs: 20000 });
});
