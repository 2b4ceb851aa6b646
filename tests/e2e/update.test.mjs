// The whole update road as the program runs it: launcher, chat page, the
// bridge's scheduled check, the download, the signature check, the installer
// written into a new temporary folder and handed off, and the exit. The
// hand-off is watched from outside the program by tracing its execve calls.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, readdirSync, realpathSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { World, programPath, repoRoot, requireSandbox, waitFor } from './harness.mjs';

const arch = { x64: 'x86_64', arm64: 'aarch64', ia32: 'i686', arm: 'armv7' }[process.arch] ?? process.arch;
const packageName = 'Brivane-setup.exe';
const packagePath = `/updates/${packageName}`;
const updaterFolder = /^Brivane-1\.2\.0-updater-[A-Za-z0-9]{6}$/;

let world;
let updates;

// Offers 1.2.0 for this platform: a small file that is an NSIS installer by
// its first bytes, signed with the development key. `tamper` changes the
// package after signing.
function publish({ tamper = false } = {}) {
  const file = join(updates, packageName);
  const bytes = Buffer.from('MZ stand-in installer for the update test\n');
  writeFileSync(file, bytes);
  execFileSync('minisign', ['-S', '-s', join(repoRoot, 'tests/keys/dev.key'), '-m', file, '-x', `${file}.minisig`],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  const signature = readFileSync(`${file}.minisig`).toString('base64');
  if (tamper) writeFileSync(file, Buffer.concat([bytes, Buffer.from('!')]));
  writeFileSync(join(updates, 'latest.json'), JSON.stringify({
    version: '1.2.0',
    notes: 'whole-program test',
    platforms: { [`linux-${arch}`]: { url: `https://chat.brivane.ai${packagePath}`, signature } },
  }));
  return bytes;
}

function within(ms, promise, what) {
  return Promise.race([promise, sleep(ms).then(() => { throw new Error(`timed out waiting for ${what}`); })]);
}

function freshTemp(name) {
  const dir = join(world.dir, name);
  mkdirSync(dir);
  return realpathSync(dir);
}

const downloads = () => world.requests().filter((r) => r.path === packagePath).length;

before(async () => {
  requireSandbox();
  updates = join(process.env.BRIVANE_E2E_DIR, 'update-packages');
  mkdirSync(updates, { recursive: true });
  world = await World.start({ name: 'update', mounts: [`/updates=${updates}`] });
});

after(async () => { await world?.close(); });

test('a package whose signature does not verify is neither written nor started', async () => {
  publish({ tamper: true });
  const temp = freshTemp('tmp-bad-signature');
  const program = world.startProgram({ env: { TMPDIR: temp } });
  const windowId = await world.waitForWindow('Brivane');
  await waitFor('the package download', () => downloads() === 1, { timeoutMs: 90000 });
  // Verification of a few bytes is immediate; the margin covers a busy machine.
  await sleep(3000);
  assert.equal(program.exitCode, null, `the program ended: ${program.stderrText}`);
  assert.deepEqual(readdirSync(temp).filter((n) => n.startsWith('Brivane-')), []);

  world.requestClose(windowId);
  const { code } = await within(20000, program.exited, 'the program to close');
  assert.equal(code, 0, program.stderrText);
});

test('a verified installer is written to a new temporary folder, launched with its arguments, and the program exits with 0', async () => {
  const bytes = publish();
  const temp = freshTemp('tmp-verified');
  const trace = join(world.dir, 'execve.trace');
  const downloadsBefore = downloads();
  const program = world.startProgram({
    command: 'strace',
    args: ['-f', '--seccomp-bpf', '-qq', '-s', '4096', '-e', 'trace=execve', '-o', trace, programPath],
    env: { TMPDIR: temp },
  });
  await world.waitForWindow('Brivane');
  const { code, signal } = await within(90000, program.exited, 'the program to hand off and end');
  assert.equal(signal, null, program.stderrText);
  assert.equal(code, 0, program.stderrText);
  assert.equal(downloads(), downloadsBefore + 1);

  const folders = readdirSync(temp).filter((n) => updaterFolder.test(n));
  assert.equal(folders.length, 1, readdirSync(temp).join(', '));
  const folder = join(temp, folders[0]);
  // Complete, under its final name, nothing beside it.
  assert.deepEqual(readdirSync(folder), ['Brivane-1.2.0-installer.exe']);
  const installer = join(folder, 'Brivane-1.2.0-installer.exe');
  assert.deepEqual(readFileSync(installer), bytes);

  // The installer itself is the program, with the passive-mode arguments.
  const lines = readFileSync(trace, 'utf8').split('\n');
  const launches = lines.filter((l) => l.includes(`execve("${installer}"`));
  assert.equal(launches.length, 1, lines.filter((l) => l.includes('execve(')).join('\n'));
  assert.ok(launches[0].includes(`["${installer}", "/P", "/R", "/UPDATE", "/ARGS"]`), launches[0]);
});
