// What the Windows program's tests under Wine share: the checkout and build
// they test, patient waits, and a desk for one test file — its own folder,
// its own copy of the build's Wine prefix, a virtual screen of its own, and a
// stand-in for the system's handler of web addresses (Wine hands them to
// xdg-open, which here writes down what it got in opened.txt).
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const build = path.resolve(process.env.BRIVANE_WINDOWS_BUILD || path.join(root, 'build/windows'));
export const wineRun = path.join(root, 'scripts/wine-run.sh');
export const product = JSON.parse(fs.readFileSync(path.join(root, 'product.json'), 'utf8'));

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// A deadline for a race: it keeps the test's process alive no longer than the race.
export const deadline = (ms, value) => new Promise((r) => setTimeout(r, ms, value).unref());

export async function until(what, check, ms = 60000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(250);
  }
}

// `extraEnv` joins the environment every Wine program of the desk runs in.
export async function openDesk(name, extraEnv = {}) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), `brivane-${name}-`));
  const prefix = path.join(work, 'prefix');
  // Wine's prefix is made once per build, beside the build's other files.
  fs.cpSync(path.join(build, 'wineprefix'), prefix, { recursive: true, verbatimSymlinks: true });
  fs.mkdirSync(path.join(work, 'bin'));
  fs.writeFileSync(path.join(work, 'bin/xdg-open'),
    `#!/bin/sh\nprintf '%s\\n' "$1" >> '${work}/opened.txt'\n`, { mode: 0o755 });
  let display = 90;
  while (fs.existsSync(`/tmp/.X11-unix/X${display}`) || fs.existsSync(`/tmp/.X${display}-lock`)) display++;
  const xvfb = spawn('Xvfb', [`:${display}`, '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
  const env = { ...process.env, DISPLAY: `:${display}`, PATH: `${path.join(work, 'bin')}:${process.env.PATH}`, ...extraEnv };
  await until('the X server', () => fs.existsSync(`/tmp/.X11-unix/X${display}`), 20000);
  return {
    work, prefix, env,
    // Ends what Wine still runs for this desk's own prefix, and nothing else;
    // then the screen and the folder.
    close() {
      try {
        execFileSync('wineserver', ['-k'], { env: { ...env, WINEPREFIX: prefix }, stdio: 'ignore' });
      } catch { /* no server left */ }
      xvfb.kill();
      fs.rmSync(work, { recursive: true, force: true });
    },
  };
}
