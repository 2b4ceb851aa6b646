// The update road of the Windows program under Wine and Xvfb, in the test
// world of tests/e2e/sandbox.sh (the service host on loopback, its throw-away
// CA the only root Wine finds on the host): an installed 1.1.1 checks the
// fake service's manifest, downloads a package signed with the test key,
// verifies it, writes it into a new folder of the temporary directory, starts
// the installer with the passive install mode's arguments and ends with 0;
// the installer, run by Wine, puts the newer version in place and starts it.
// A bad signature, a package of the wrong kind and an older release write
// nothing and start nothing, and the program runs on.
//
// WebView2 cannot run under Wine, so no page can call the update commands:
// the program under test is brivane-desktop-scripted, the Windows program
// with its page area replaced by a scripted stand-in for the engine, which
// commits the service's chat page and sends brivane_check_update, then
// brivane_install_update, through the program's own page-to-shell channel
// (the document's key, the address check, the command table), and writes
// each answer to standard error. Everything past the page area is the
// program's own. The packages are those of scripts/windows-package.sh.
//
//   tests/e2e/sandbox.sh DIR node --test tests/windows/update.test.mjs
//   (scripts/windows-build.sh --test runs it; BRIVANE_WINDOWS_BUILD names the build)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { World, repoRoot, requireSandbox, waitFor } from '../e2e/harness.mjs';

const build = path.resolve(process.env.BRIVANE_WINDOWS_BUILD || path.join(repoRoot, 'build/windows'));
const wineRun = path.join(repoRoot, 'scripts/wine-run.sh');
const scripted = path.join(build, 'windows-scripted/brivane-desktop.exe');
const stamper = path.join(build, 'shell/tools/stamp_package_kind.exe');
const product = JSON.parse(fs.readFileSync(path.join(repoRoot, 'product.json'), 'utf8'));
const releaseTime = Date.parse(product.release_time) / 1000;
const origin = product.service_origin;

let world, work, updates, packages;

function run(command, args, options = {}) {
  return execFileSync(command, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], ...options });
}

// One Wine prefix, made from the build's, with the folders the tests look at.
function makePrefix(name, kind) {
  const dir = path.join(work, name);
  fs.cpSync(path.join(build, 'wineprefix'), dir, { recursive: true, verbatimSymlinks: true });
  const user = fs.readdirSync(path.join(dir, 'drive_c/users')).find((u) => u !== 'Public');
  const home = path.join(dir, 'drive_c/users', user);
  // The temporary folder as Wine tells it to programs (TEMP of the person's
  // environment, a C: path).
  const reg = fs.readFileSync(path.join(dir, 'user.reg'), 'utf8');
  const temp = reg.match(/^"TEMP"="C:\\\\(.*)"$/m)[1].split('\\\\');
  return {
    dir,
    kind,  // of the installed package
    programs: path.join(home, 'AppData/Local/Programs', product.product_name),
    windowsProgram: `C:\\users\\${user}\\AppData\\Local\\Programs\\${product.product_name}\\brivane-desktop.exe`,
    temp: path.join(dir, 'drive_c', ...temp),
    windowsTemp: `C:\\${temp.join('\\')}`,
  };
}

// Waits until nothing runs in the prefix any more: no program, no installer,
// and Wine's own services gone with them. Wine writes its registry then.
function settle(prefix) {
  run('timeout', ['90', 'wineserver', '-w'], { env: { ...world.env(), WINEPREFIX: prefix.dir } });
}

// Runs a Windows program to its end (an installer, unattended).
function wine(prefix, ...args) {
  run(wineRun, [prefix.dir, ...args], { env: world.env(), timeout: 180000 });
  settle(prefix);
}

function installed(prefix) {
  const file = (name) => path.join(prefix.programs, name);
  return {
    version: fs.existsSync(file('version.txt')) ? fs.readFileSync(file('version.txt'), 'utf8').trim() : null,
    program: fs.existsSync(file('brivane-desktop.exe')) ? fs.readFileSync(file('brivane-desktop.exe')) : null,
  };
}

// The uninstall entry's version, as the NSIS installer registers it.
function registeredVersion(prefix) {
  const reg = fs.readFileSync(path.join(prefix.dir, 'user.reg'), 'utf8');
  const key = `[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\${product.identifier}]`;
  const at = reg.indexOf(key);
  if (at < 0) return null;
  const end = reg.indexOf('\n[', at + 1);
  const section = reg.slice(at, end < 0 ? undefined : end);
  return (section.match(/^"DisplayVersion"="([^"]*)"$/m) || [])[1] ?? null;
}

const updaterFolders = (prefix) =>
  fs.existsSync(prefix.temp) ? fs.readdirSync(prefix.temp).filter((n) => n.startsWith(`${product.product_name}-`)) : [];

// Signs `file` with the test key; `comment` replaces the signing tool's
// trusted comment (its default is the signing time and the file's name).
function signature(file, comment) {
  const sig = `${file}.minisig`;
  run('minisign', ['-S', '-s', path.join(repoRoot, 'tests/keys/dev.key'), '-m', file, '-x', sig,
    ...(comment ? ['-t', comment] : [])]);
  return fs.readFileSync(sig).toString('base64');
}

// Puts `file` under /updates and returns its address.
function serve(file, name = path.basename(file)) {
  fs.copyFileSync(file, path.join(updates, name));
  return `${origin}/updates/${name}`;
}

function manifest(version, platforms) {
  fs.writeFileSync(path.join(updates, 'latest.json'), JSON.stringify({
    version, notes: 'whole-program test', pub_date: new Date().toISOString(), platforms,
  }));
}

const downloads = (url) => world.requests().filter((r) => `${origin}${r.path}` === url).length;

// `program` stamped with the package kind `kind` by the packaging step's own
// tool, as a package of that kind ships it. Made once per program and kind.
const stampedCopies = new Map();
function stamped(prefix, program, kind) {
  const out = path.join(work, `stamped-${kind}-${path.basename(path.dirname(program))}.exe`);
  if (!stampedCopies.has(out)) {
    run(wineRun, [prefix.dir, stamper, program, kind, out], { env: world.env(), timeout: 60000 });
    stampedCopies.set(out, fs.readFileSync(out));
  }
  return stampedCopies.get(out);
}

// Starts the installed program as the Start menu does, by its Windows path,
// with the scripted variant, stamped with the installed package's kind, put
// in its place; `lines` gives what the scripted engine has reported so far.
function startInstalled(prefix) {
  fs.writeFileSync(path.join(prefix.programs, 'brivane-desktop.exe'), stamped(prefix, scripted, prefix.kind));
  const program = world.startProgram({ command: wineRun, args: [prefix.dir, prefix.windowsProgram] });
  const lines = () => program.stderrText.split(/\r?\n/).filter((l) => l.startsWith('scripted engine: '))
    .map((l) => l.slice('scripted engine: '.length));
  return { program, lines };
}

// The answers the engine reported, by command: [answered|rejected, JSON].
function answers(lines) {
  const out = {};
  for (const l of lines) {
    const m = l.match(/^(brivane_\w+) (answered|rejected) (.*)$/);
    if (m) out[m[1]] = [m[2], JSON.parse(m[3])];
  }
  return out;
}

async function closeWindow(what) {
  const id = await world.waitForWindow(product.product_name, 90000);
  world.requestClose(id);
  await waitFor(`${what} to close`, () => {
    try {
      return !world.x('xdotool', ['search', '--onlyvisible', '--name', `^${product.product_name}$`]);
    } catch {
      return true;
    }
  }, { timeoutMs: 30000 });
}

// The time-out is cleared once `promise` settles: a pending timer would keep
// the test process alive after its last test.
async function within(ms, promise, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

// An installer started from an updater folder, or msiexec.
const handOffPattern = /-updater-|msiexec/i;

// Records the command lines of the processes in this world (the sandbox has
// its own process namespace) that match `pattern`, until the returned
// function is called; it gives them in the order first seen.
function watchCommandLines(pattern) {
  const seen = new Set();
  const look = () => {
    for (const pid of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(pid)) continue;
      try {
        const line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0+$/, '').split('\0').join(' ');
        if (pattern.test(line)) seen.add(line);
      } catch { /* gone meanwhile */ }
    }
  };
  const timer = setInterval(look, 50);
  return () => {
    clearInterval(timer);
    look();
    return [...seen];
  };
}

// Hands over a newer version: the program ends with 0 right after its check
// answered, the installer writes the version and starts it (its window is
// closed here), and the package that was handed over lies in a new folder.
async function updateTo(prefix, version, url, { expectWritten, handOff }) {
  const before = downloads(url);
  const started = watchCommandLines(handOffPattern);
  const { program, lines } = startInstalled(prefix);
  const { code, signal } = await within(120000, program.exited, 'the program to hand over and end');
  assert.equal(signal, null, program.stderrText);
  assert.equal(code, 0, program.stderrText);
  assert.deepEqual(answers(lines()), { brivane_check_update: ['answered', version] }, program.stderrText);
  assert.equal(downloads(url), before + 1);

  const folders = updaterFolders(prefix).filter((n) => n.startsWith(`${product.product_name}-${version}-updater-`));
  assert.equal(folders.length, 1, updaterFolders(prefix).join(', '));
  assert.match(folders[0], new RegExp(`^${product.product_name}-${version.replaceAll('.', '\\.')}-updater-[A-Za-z0-9]{6}$`));
  const folder = path.join(prefix.temp, folders[0]);
  assert.deepEqual(fs.readdirSync(folder).sort(), Object.keys(expectWritten).sort());
  for (const [name, bytes] of Object.entries(expectWritten)) assert.deepEqual(fs.readFileSync(path.join(folder, name)), bytes, name);

  // The installer started the new version once it was in place.
  await closeWindow('the newly installed program');
  // What the installer was started with, as Wine splits its command line
  // (the quotes are gone): the passive mode's arguments.
  const expected = handOff(`${prefix.windowsTemp}\\${folders[0]}`);
  assert.ok(started().some((l) => l.replace(/^\S*\/wine64 /, '') === expected), `${expected}\n${started().join('\n')}`);
  settle(prefix);
  const now = installed(prefix);
  assert.equal(now.version, version);
  assert.ok(now.program, 'the program is installed');
  assert.ok(now.program.equals(stamped(prefix, path.join(build, 'windows/brivane-desktop.exe'), prefix.kind)),
    'the installed program is the one the package ships');
}

before(async () => {
  requireSandbox();
  work = path.join(process.env.BRIVANE_E2E_DIR, 'windows-update');
  updates = path.join(work, 'updates');
  packages = path.join(work, 'packages');
  fs.mkdirSync(updates, { recursive: true });
  for (const version of ['1.1.1', '1.2.0', '1.3.0']) {
    run(path.join(repoRoot, 'scripts/windows-package.sh'), ['--version', version, '--out', packages],
      { env: { ...process.env, BRIVANE_WINDOWS_BUILD: build } });
  }
  // The packaging step ran its stamping tool in the build's prefix: it is
  // copied for the tests once nothing runs there any more.
  run('timeout', ['90', 'wineserver', '-w'], { env: { ...process.env, WINEPREFIX: path.join(build, 'wineprefix') } });
  world = await World.start({ name: 'windows-update', mounts: [`/updates=${updates}`] });
});

after(async () => {
  await world?.close();
  // The prefixes are copies of the build's, hundreds of megabytes each.
  for (const name of ['prefix-nsis', 'prefix-msi']) {
    const dir = work && path.join(work, name);
    if (!dir || !fs.existsSync(dir)) continue;
    try {
      run('wineserver', ['-k'], { env: { ...process.env, WINEPREFIX: dir } });
    } catch { /* nothing runs there */ }
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

const setup = (v) => path.join(packages, `${product.product_name}-${v}-setup.exe`);
const msi = (v) => path.join(packages, `${product.product_name}-${v}.msi`);

test('NSIS: refused packages write and start nothing; a signed installer, then a ZIP holding one, update the installed program', { timeout: 900000 }, async (t) => {
  const prefix = makePrefix('prefix-nsis', 'nsis');
  wine(prefix, setup('1.1.1'), '/S');
  assert.equal(installed(prefix).version, '1.1.1');
  assert.equal(registeredVersion(prefix), '1.1.1');

  await t.test('bad signature, wrong kind, older release: the exact refusal, nothing written or started, the program runs on', async () => {
    const tampered = path.join(work, 'tampered', `${product.product_name}-1.2.0-setup.exe`);
    fs.mkdirSync(path.dirname(tampered), { recursive: true });
    fs.copyFileSync(setup('1.2.0'), tampered);
    const tamperedSignature = signature(tampered);
    fs.appendFileSync(tampered, '!');

    const deb = path.join(work, 'deb');
    fs.mkdirSync(path.join(deb, 'root/DEBIAN'), { recursive: true });
    fs.writeFileSync(path.join(deb, 'root/DEBIAN/control'), ['Package: brivane-desktop', 'Version: 1.2.0',
      'Architecture: amd64', 'Maintainer: Brivane tests <tests@brivane.ai>', 'Description: update test', ''].join('\n'));
    const debFile = path.join(deb, 'brivane-desktop_1.2.0_amd64.deb');
    run('dpkg-deb', ['--root-owner-group', '-b', path.join(deb, 'root'), debFile]);

    const noise = path.join(work, 'Brivane-1.2.0-update.bin');
    fs.writeFileSync(noise, Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 7919 + 13) & 0xff)));

    const old = setup('1.1.1');
    const weekBeforeRelease = Math.floor(releaseTime - 7 * 24 * 3600);
    const cases = [
      { name: 'bad signature', version: '1.2.0', url: serve(tampered, 'bad-signature-setup.exe'),
        sig: tamperedSignature, downloaded: 1, refusal: 'The signature verification failed' },
      { name: 'a Debian package', version: '1.2.0', url: serve(debFile), sig: signature(debFile), downloaded: 1,
        refusal: 'update package is not an installer for this platform: it is a Debian package, which windows does not install' },
      { name: 'bytes of no known kind', version: '1.2.0', url: serve(noise), sig: signature(noise), downloaded: 1,
        refusal: 'invalid updater binary format' },
      // The old installer offered as new: its signing names its own version.
      { name: 'an older release named as newer', version: '1.2.0', url: serve(old), sig: signature(old), downloaded: 0,
        refusal: `the update package is signed as the file \`${path.basename(old)}\`, which names another version than the offered 1.2.0` },
      // Signed before the running version was released.
      { name: 'an older signature', version: '1.2.0', url: serve(setup('1.2.0'), 'old-signature-setup.exe'),
        sig: signature(setup('1.2.0'), `timestamp:${weekBeforeRelease}\tfile:${path.basename(setup('1.2.0'))}`), downloaded: 0,
        refusal: `the update package was signed at ${new Date(weekBeforeRelease * 1000).toISOString().replace('.000Z', 'Z')}, ` +
          `before the running version ${product.version} was released at ${product.release_time}: it is an older release and is not installed` },
      // An older version offered: no update at all.
      { name: 'an older version', version: '1.0.0', url: serve(old, 'older-version-setup.exe'), sig: signature(old), downloaded: 0,
        check: ['answered', null], install: ['answered', false] },
    ];
    const program = stamped(prefix, scripted, prefix.kind);
    for (const c of cases) {
      manifest(c.version, { 'windows-x86_64-nsis': { url: c.url, signature: c.sig } });
      const before = downloads(c.url);
      const started = watchCommandLines(handOffPattern);
      const { program: running, lines } = startInstalled(prefix);
      await waitFor(`the install command's answer (${c.name})`,
        () => answers(lines()).brivane_install_update, { timeoutMs: 120000 });
      assert.deepEqual(answers(lines()), {
        brivane_check_update: c.check ?? ['answered', c.version],
        brivane_install_update: c.install ?? ['rejected', c.refusal],
      }, `${c.name}: ${running.stderrText}`);
      assert.equal(downloads(c.url), before + c.downloaded, c.name);
      assert.equal(running.exitCode, null, `${c.name}: the program ended`);
      await closeWindow(`the program (${c.name})`);
      const { code } = await within(30000, running.exited, 'the program to end');
      assert.equal(code, 0, running.stderrText);
      settle(prefix);
      assert.deepEqual(started(), [], `${c.name}: nothing started`);
      assert.deepEqual(updaterFolders(prefix), [], c.name);
      const now = installed(prefix);
      assert.equal(now.version, '1.1.1', c.name);
      assert.ok(now.program.equals(program), `${c.name}: the installed program is untouched`);
      assert.equal(registeredVersion(prefix), '1.1.1', c.name);
    }
  });

  await t.test('a signed NSIS installer, under the first of the two platform keys, installs 1.2.0 and starts it', async () => {
    const url = serve(setup('1.2.0'));
    manifest('1.2.0', {
      'windows-x86_64-nsis': { url, signature: signature(setup('1.2.0')) },
      'windows-x86_64': { url: `${origin}/updates/not-this-one.msi`, signature: signature(msi('1.2.0')) },
    });
    await updateTo(prefix, '1.2.0', url, {
      expectWritten: { 'Brivane-1.2.0-installer.exe': fs.readFileSync(setup('1.2.0')) },
      handOff: (dir) => `${dir}\\Brivane-1.2.0-installer.exe /P /R /UPDATE /ARGS`,
    });
    assert.equal(registeredVersion(prefix), '1.2.0');
  });

  await t.test('a ZIP holding the NSIS installer installs 1.3.0', async () => {
    const dir = path.join(work, 'zip');
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'readme.txt'), 'Brivane 1.3.0\n');
    fs.copyFileSync(setup('1.3.0'), path.join(dir, path.basename(setup('1.3.0'))));
    const zip = path.join(work, 'Brivane-1.3.0-windows.zip');
    run('zip', ['-q', '-X', '-j', zip, path.join(dir, 'readme.txt'), path.join(dir, path.basename(setup('1.3.0')))]);
    const url = serve(zip);
    manifest('1.3.0', { 'windows-x86_64-nsis': { url, signature: signature(zip) } });
    await updateTo(prefix, '1.3.0', url, {
      expectWritten: { 'readme.txt': Buffer.from('Brivane 1.3.0\n'), [path.basename(setup('1.3.0'))]: fs.readFileSync(setup('1.3.0')) },
      handOff: (dir) => `${dir}\\${path.basename(setup('1.3.0'))} /P /R /UPDATE /ARGS`,
    });
    assert.equal(registeredVersion(prefix), '1.3.0');
  });
});

test('MSI: a program installed from the MSI (stamped msi) takes the plain platform key, not the NSIS one, and msiexec replaces 1.1.1 with 1.2.0', { timeout: 600000 }, async () => {
  const prefix = makePrefix('prefix-msi', 'msi');
  wine(prefix, 'msiexec', '/i', `Z:${msi('1.1.1').replaceAll('/', '\\')}`, '/qn');
  assert.equal(installed(prefix).version, '1.1.1');
  const url = serve(msi('1.2.0'));
  const nsisUrl = serve(setup('1.2.0'), 'for-nsis-installs-setup.exe');
  manifest('1.2.0', {
    'windows-x86_64-nsis': { url: nsisUrl, signature: signature(setup('1.2.0')) },
    'windows-x86_64': { url, signature: signature(msi('1.2.0')) },
  });
  await updateTo(prefix, '1.2.0', url, {
    expectWritten: { 'Brivane-1.2.0-installer.msi': fs.readFileSync(msi('1.2.0')) },
    // msiexec by its path under SYSTEMROOT, which Wine sets to C:\windows.
    handOff: (dir) => `C:\\windows\\System32\\msiexec.exe /i ${dir}\\Brivane-1.2.0-installer.msi ` +
      '/passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=',
  });
  assert.equal(downloads(nsisUrl), 0);
});
