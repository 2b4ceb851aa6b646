// The Windows packages under Wine: scripts/windows-package.sh makes the NSIS
// installer and the MSI of the Windows build (and a newer version of each),
// which are checked for their files and each program copy's package kind, then
// installed, updated the way the program's update hand-off starts them, and
// removed the way Apps and features does, in a Wine prefix of this test's own.
// Wine has no WebView2 runtime, so the installer's missing-runtime path is
// the one taken.
//   BRIVANE_WINDOWS_BUILD=build/windows node --test tests/windows/
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { root, build, wineRun, product, sleep, deadline, until, openDesk } from './desk.mjs';

const name = product.product_name;
const uninstallKey = `HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${product.identifier}`;
// The page the program's own runtime-missing window opens.
const webview2Url = fs.readFileSync(path.join(root, 'shell/src/engine/runtime_missing.hpp'), 'utf8')
  .match(/"(https:\/\/[^"]+)";/)[1];
const [major, minor] = product.version.split('.').map(Number);
const newer = `${major}.${minor + 1}.0`;

let desk, work, prefix, env, packages;

// A Windows program in the test's prefix, waited for; its exit code.
// Its output goes to a file: a program it starts would hold a pipe open.
function wine(args, { ms = 120000 } = {}) {
  const log = fs.openSync(path.join(work, 'wine.log'), 'a');
  try {
    execFileSync(wineRun, [prefix, ...args], { env, stdio: ['ignore', log, log], timeout: ms });
    return 0;
  } catch (e) {
    if (e.status == null) throw e;
    return e.status;
  } finally {
    fs.closeSync(log);
  }
}
const wineOut = (args) => execFileSync(wineRun, [prefix, ...args], { env, encoding: 'utf8', timeout: 60000 });
// A command line exactly as written (as ShellExecuteW passes it on), through
// a batch file: Wine would otherwise quote each word its own way.
function commandLine(line) {
  const bat = path.join(work, `run-${Date.now()}.bat`);
  fs.writeFileSync(bat, `@${line}\r\n`);
  return wine(['cmd', '/c', `Z:${bat.replaceAll('/', '\\')}`]);
}
const windowsPath = (p) => `Z:${p.replaceAll('/', '\\')}`;
// Every program of this prefix ended, and Wine's server with them.
function endAll() {
  try {
    execFileSync('wineserver', ['-k'], { env: { ...env, WINEPREFIX: prefix }, stdio: 'ignore' });
  } catch { /* none left */ }
}
function waitAll() {
  execFileSync('wineserver', ['-w'], { env: { ...env, WINEPREFIX: prefix }, stdio: 'ignore', timeout: 120000 });
}

const unixPath = (p) => path.join(prefix, 'drive_c', p.replace(/^C:\\/i, '').replaceAll('\\', '/'));

// Registry keys and their values, as `reg query KEY [/s]` writes them:
// { key: { name: value } }.
function regKeys(key, ...flags) {
  let out;
  try {
    out = wineOut(['reg', 'query', key, ...flags]);
  } catch (e) {
    if (e.status === 1) return {};  // no such key; anything else is a failure of the check
    throw e;
  }
  const keys = {};
  let current = null;
  for (const line of out.split(/\r?\n/)) {
    if (/^HKEY_/.test(line)) keys[(current = line.trim())] = {};
    const m = line.match(/^ {4}(\S.*?) {4}(REG_\w+)(?: {4}(.*))?$/);
    if (m && current) keys[current][m[1]] = m[3] ?? '';
  }
  return keys;
}
// One key's values, or null when it is not there.
const regQuery = (key) => Object.values(regKeys(key))[0] ?? null;

// The uninstall entries Windows Installer made for the product, wherever
// Wine keeps them: { key: values }.
function msiEntries() {
  const found = {};
  for (const hive of ['HKCU', 'HKLM']) {
    const keys = regKeys(`${hive}\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall`, '/s');
    for (const [key, values] of Object.entries(keys)) {
      if (/\\\{[0-9A-F-]{36}\}$/i.test(key) && values.DisplayName === name) found[key] = values;
    }
  }
  return found;
}

// The running copies of the installed program in this prefix, each as the
// words it was started with (Wine shows them as the process's arguments).
function runningCopies() {
  const copies = [];
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const environ = fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      if (!environ.includes(`WINEPREFIX=${prefix}`)) continue;
      const words = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      while (words.length && words.at(-1) === '') words.pop();
      if (/\\Programs\\[^\\]+\\brivane-desktop\.exe$/i.test(words[0] || '')) copies.push(words.slice(1));
    } catch { /* ended meanwhile */ }
  }
  return copies;
}

const windowsNamed = (pattern) => {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--name', pattern], { env, encoding: 'utf8' })
      .split('\n').filter(Boolean);
  } catch {
    return [];
  }
};

function startMenuEntry() {
  const users = path.join(prefix, 'drive_c/users');
  for (const user of fs.readdirSync(users)) {
    const lnk = path.join(users, user, 'AppData/Roaming/Microsoft/Windows/Start Menu/Programs', `${name}.lnk`);
    if (fs.existsSync(lnk)) return lnk;
  }
  return null;
}
// A shortcut names its target in ANSI or UTF-16 text.
function shortcutTargets(lnk, file) {
  const bytes = fs.readFileSync(lnk);
  return bytes.includes(Buffer.from(file, 'latin1')) || bytes.includes(Buffer.from(file, 'utf16le'));
}

const installFolder = () => path.join(prefix, 'drive_c/users', os.userInfo().username, 'AppData/Local/Programs', name);
const installedFiles = () => (fs.existsSync(installFolder()) ? fs.readdirSync(installFolder()).sort() : []);
const installedVersion = () => fs.readFileSync(path.join(installFolder(), 'version.txt'), 'utf8').trim();

before(async () => {
  desk = await openDesk('windows-packages', {
    // Wine would also copy the Start-menu entries into this machine's menus.
    WINEDLLOVERRIDES: 'mscoree,mshtml=;winemenubuilder.exe=d', BRIVANE_WINDOWS_BUILD: build,
  });
  ({ work, prefix, env } = desk);
  const made = (version) => {
    const out = execFileSync(path.join(root, 'scripts/windows-package.sh'),
      [...(version ? ['--version', version] : []), '--out', path.join(work, 'packages')], { env, encoding: 'utf8' });
    const [setup, msi] = out.trim().split('\n').slice(-2);
    return { setup, msi };
  };
  packages = { current: made(null), newer: made(newer) };
});

after(() => desk?.close());

test('the packaging command names its packages by product and version', () => {
  assert.equal(packages.current.setup, path.join(work, 'packages', `${name}-${product.version}-setup.exe`));
  assert.equal(packages.current.msi, path.join(work, 'packages', `${name}-${product.version}.msi`));
  assert.equal(packages.newer.setup, path.join(work, 'packages', `${name}-${newer}-setup.exe`));
  for (const p of Object.values(packages).flatMap(Object.values)) assert.ok(fs.statSync(p).size > 1 << 20, p);
  // A version Windows cannot carry is refused, and nothing is made.
  for (const bad of ['1.2', '1.2.0-beta.1', '256.0.0', 'x']) {
    assert.throws(() => execFileSync(path.join(root, 'scripts/windows-package.sh'),
      ['--version', bad, '--out', path.join(work, 'refused')], { env, stdio: 'pipe' }), bad);
  }
  assert.deepEqual(fs.existsSync(path.join(work, 'refused')) ? fs.readdirSync(path.join(work, 'refused')) : [], []);
});

test('the packages hold the program, stamped with its package kind', () => {
  const listing = execFileSync('7z', ['l', '-slt', packages.current.setup], { encoding: 'utf8' });
  const files = [...listing.matchAll(/^Path = (.+)$/gm)].map((m) => m[1]).filter((p) => !p.startsWith('$') && p !== packages.current.setup);
  assert.deepEqual(files.sort(), ['WebView2Loader.dll', 'brivane-desktop.exe', 'uninstall.exe', 'version.txt']);

  const msi = packages.current.msi;
  const table = (t) => execFileSync('msiinfo', ['export', msi, t], { encoding: 'utf8' }).split(/\r?\n/).slice(3).filter(Boolean).map((l) => l.split('\t'));
  assert.deepEqual(table('File').map((r) => r[2]).sort(), ['WebView2Loader.dll', 'brivane-desktop.exe', 'version.txt']);
  const dirs = Object.fromEntries(table('Directory').map(([id, parent, dir]) => [id, { parent, dir }]));
  assert.deepEqual([dirs.INSTALLDIR.dir, dirs[dirs.INSTALLDIR.parent].dir, dirs[dirs.INSTALLDIR.parent].parent], [name, 'Programs', 'LocalAppDataFolder']);
  assert.deepEqual(table('Shortcut').map((r) => [r[1], r[2], r[4]]), [['ProgramMenuFolder', name, '[INSTALLDIR]brivane-desktop.exe']]);
  // A newer package of the same upgrade code replaces this one.
  assert.deepEqual(table('Upgrade').map((r) => r[2]), [product.version]);
  const summary = execFileSync('msiinfo', ['suminfo', msi], { encoding: 'utf8' });
  assert.ok(Number(summary.match(/^Source: (\d+)/m)[1]) & 8, 'installs without elevation');
  assert.match(summary, /^Template: x64;/m);
  for (const t of execFileSync('msiinfo', ['tables', msi], { encoding: 'utf8' }).split('\n').filter(Boolean)) {
    // Every table reads back (a table of streams is written out as files).
    execFileSync('msiinfo', ['export', msi, t], { stdio: 'ignore', cwd: work });
  }

  // Each package's copy of the program says which package it came in.
  const stamper = path.join(build, 'shell/tools/stamp_package_kind.exe');
  const out = path.join(work, 'extracted');
  execFileSync('7z', ['e', '-y', `-o${out}/nsis`, packages.current.setup, 'brivane-desktop.exe'], { stdio: 'ignore' });
  fs.mkdirSync(path.join(out, 'msi'), { recursive: true });
  execFileSync('msiextract', ['-C', path.join(out, 'msi'), msi], { stdio: 'ignore' });
  const fromMsi = path.join(out, 'msi/Programs', name, 'brivane-desktop.exe');
  assert.equal(wineOut([stamper, path.join(out, 'nsis/brivane-desktop.exe')]).trim(), 'nsis');
  assert.equal(wineOut([stamper, fromMsi]).trim(), 'msi');
  // And a stamped program reads its new kind at run time: the stamping tool
  // shares the program's stamp, so a copy of it stamped msi says msi.
  const tool = path.join(work, 'stamped-tool.exe');
  wineOut([stamper, stamper, 'msi', tool]);
  assert.equal(wineOut([tool, '--self']).trim(), 'msi');
  assert.equal(wineOut([stamper, '--self']).trim(), 'nsis');
});

test('NSIS installer: silent install, passive update that waits for the program and starts it, removal', { timeout: 300000 }, async (t) => {
  await t.test('/S installs for this person, with no question and no runtime', () => {
    assert.equal(wine([packages.current.setup, '/S']), 0);
    assert.deepEqual(installedFiles(), ['WebView2Loader.dll', 'brivane-desktop.exe', 'uninstall.exe', 'version.txt']);
    assert.equal(installedVersion(), product.version);
    const lnk = startMenuEntry();
    assert.ok(lnk, 'a Start-menu entry');
    assert.ok(shortcutTargets(lnk, 'brivane-desktop.exe'));
    const entry = regQuery(uninstallKey);
    const folder = entry.InstallLocation;
    assert.match(folder, new RegExp(`^C:\\\\users\\\\[^\\\\]+\\\\AppData\\\\Local\\\\Programs\\\\${name}$`));
    assert.equal(unixPath(folder), installFolder());
    assert.deepEqual(entry, {
      ...entry,
      DisplayName: name, DisplayVersion: product.version, Publisher: product.package_authors,
      DisplayIcon: `${folder}\\brivane-desktop.exe,0`,
      UninstallString: `"${folder}\\uninstall.exe"`, QuietUninstallString: `"${folder}\\uninstall.exe" /S`,
      NoModify: '0x1', NoRepair: '0x1',
    });
    assert.ok(parseInt(entry.EstimatedSize, 16) > 1000, `size ${entry.EstimatedSize} KiB`);
  });

  await t.test('/P /R /UPDATE /ARGS: waits for the running copy, replaces it, starts the new one with the words', async () => {
    const running = spawn(wineRun, [prefix, path.join(installFolder(), 'brivane-desktop.exe')], { env, stdio: 'ignore' });
    const ended = new Promise((resolve) => running.on('exit', resolve));
    await until('the installed program\'s window', () => windowsNamed(`^${name}$`)[0], 90000);
    // As the program's hand-off writes it: words with a space or "/" quoted.
    fs.writeFileSync(path.join(work, 'update.bat'),
      `@"${windowsPath(packages.newer.setup)}" /P /R /UPDATE /ARGS --flag "--profile=C:\\a b" "--open=https://x/y"\r\n`);
    const installer = spawn(wineRun, [prefix, 'cmd', '/c', windowsPath(path.join(work, 'update.bat'))], { env, stdio: 'ignore' });
    const installed = new Promise((resolve) => installer.on('exit', resolve));
    await sleep(4000);
    assert.equal(installedVersion(), product.version, 'the running copy is not replaced');
    // Closed the way Windows asks a program to close: its windows get
    // WM_CLOSE (taskkill without /f), whichever window has the keyboard.
    assert.equal(wine(['taskkill', '/im', 'brivane-desktop.exe']), 0);
    assert.equal(await Promise.race([ended, deadline(30000, 'still running')]), 0);
    assert.equal(await Promise.race([installed, deadline(60000, 'still installing')]), 0);
    assert.equal(installedVersion(), newer);
    assert.equal(regQuery(uninstallKey).DisplayVersion, newer);
    const copies = await until('the started program', () => runningCopies().length && runningCopies(), 30000);
    assert.deepEqual(copies, [['--flag', '--profile=C:\\a b', '--open=https://x/y']]);
    endAll();
  });

  await t.test('the quiet uninstall string removes files, entry and shortcut', () => {
    const [, program, args] = regQuery(uninstallKey).QuietUninstallString.match(/^"([^"]+)" (.*)$/);
    assert.equal(wine([program, args]), 0);
    waitAll();  // the uninstaller finishes from a copy of itself
    assert.equal(fs.existsSync(installFolder()), false);
    assert.equal(startMenuEntry(), null);
    assert.equal(regQuery(uninstallKey), null);
  });
});

test('MSI: passive install, a newer package replaces it and starts the program, removal', { timeout: 300000 }, async (t) => {
  await t.test('msiexec /i … /passive installs for this person', () => {
    assert.equal(wine(['msiexec', '/i', windowsPath(packages.current.msi), '/passive']), 0);
    assert.deepEqual(installedFiles(), ['WebView2Loader.dll', 'brivane-desktop.exe', 'version.txt']);
    assert.equal(installedVersion(), product.version);
    assert.ok(shortcutTargets(startMenuEntry(), 'brivane-desktop.exe'));
    const entries = Object.values(msiEntries());
    assert.equal(entries.length, 1);
    assert.deepEqual(entries[0], { ...entries[0], DisplayVersion: product.version, Publisher: product.package_authors, NoModify: '0x1', NoRepair: '0x1' });
    assert.equal(path.resolve(unixPath(entries[0].InstallLocation)), installFolder());
    assert.equal(runningCopies().length, 0, 'started only when asked');
  });

  await t.test('the hand-off\'s command line: the newer package replaces the older and starts the program', async () => {
    assert.equal(commandLine(`msiexec /i ${windowsPath(packages.newer.msi)} /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="--flag"`), 0);
    assert.equal(installedVersion(), newer);
    const entries = Object.values(msiEntries());
    assert.deepEqual(entries.map((e) => e.DisplayVersion), [newer]);
    const copies = await until('the started program', () => runningCopies().length && runningCopies(), 30000);
    assert.deepEqual(copies, [['--flag']]);
    endAll();
  });

  await t.test('its uninstall command removes files, entry and shortcut', () => {
    const [key] = Object.keys(msiEntries());
    const code = key.match(/\{[0-9A-F-]{36}\}$/i)[0];
    assert.equal(wine(['msiexec', '/x', code, '/quiet']), 0);
    assert.equal(fs.existsSync(path.join(installFolder(), 'brivane-desktop.exe')), false);
    assert.deepEqual(installedFiles(), []);
    assert.equal(startMenuEntry(), null);
    assert.deepEqual(msiEntries(), {});
  });
});

test('an interactive install where the WebView2 runtime is missing offers the program\'s download page', { timeout: 180000 }, async () => {
  fs.rmSync(path.join(work, 'opened.txt'), { force: true });
  const installer = spawn(wineRun, [prefix, packages.current.setup], { env, stdio: 'ignore' });
  try {
    // Enter through the pages (Next, Install) and on the question (Yes),
    // once a second; the wizard takes no key while the question is open.
    let pressed = 0;
    const opened = await until('the download page', () => {
      const f = path.join(work, 'opened.txt');
      if (fs.existsSync(f) && fs.readFileSync(f, 'utf8')) return fs.readFileSync(f, 'utf8');
      if (Date.now() - pressed < 1000) return null;
      pressed = Date.now();
      for (const id of windowsNamed(`^${name} Setup`)) {
        try {
          execFileSync('xdotool', ['windowfocus', '--sync', id, 'key', '--clearmodifiers', 'Return'], { env, stdio: 'ignore', timeout: 5000 });
        } catch { /* gone meanwhile */ }
      }
      return null;
    }, 120000);
    assert.equal(opened.trim(), webview2Url);
    assert.equal(installedVersion(), product.version, 'installed all the same');
  } finally {
    installer.kill();
    endAll();
  }
});
