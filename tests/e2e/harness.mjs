// The whole-program test harness: runs inside sandbox.sh (see run.sh) and
// gives each test a display, the fake service on 127.0.0.1:443 and the real
// program, and takes all of them down again on every path.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, readlinkSync, writeFileSync } from 'node:fs';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';

const here = dirname(fileURLToPath(import.meta.url));
export const repoRoot = resolve(here, '../..');
export const programPath = process.env.BRIVANE_BINARY
  || join(repoRoot, 'build/release/shell/app/brivane-desktop');

const sandboxDir = process.env.BRIVANE_E2E_DIR;
const children = new Set();

// Whatever happens to the test process, nothing it started outlives it.
process.on('exit', () => {
  for (const child of children) {
    try { child.kill('SIGKILL'); } catch { /* already gone */ }
  }
});

export function requireSandbox() {
  if (!sandboxDir) {
    throw new Error('whole-program tests run inside tests/e2e/sandbox.sh: use tests/e2e/run.sh');
  }
}

function track(child) {
  children.add(child);
  child.exited = new Promise((resolveExit) => {
    child.once('exit', (code, signal) => { children.delete(child); resolveExit({ code, signal }); });
  });
  return child;
}

async function stop(child, graceMs = 3000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  const done = await Promise.race([child.exited, sleep(graceMs).then(() => null)]);
  if (!done) {
    child.kill('SIGKILL');
    await child.exited;
  }
}

export async function waitFor(what, probe, { timeoutMs = 60000, intervalMs = 100 } = {}) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(intervalMs);
  }
}

function readLines(file) {
  if (!existsSync(file)) return [];
  return readFileSync(file, 'utf8').split('\n').filter(Boolean);
}

let worldCount = 0;

// One display, one fake service and a fresh webview profile.
export class World {
  // `serviceOptions`: more of the fake service's options, as its command line takes them.
  static async start({ name = 'world', redirects = [], mounts = [], cookies = [], serviceOptions = [] } = {}) {
    requireSandbox();
    const world = new World(join(sandboxDir, `${name}-${++worldCount}`));
    try {
      await world.#startDisplay();
      await world.#startService(redirects, mounts, cookies, serviceOptions);
    } catch (error) {
      await world.close();
      throw error;
    }
    return world;
  }

  constructor(dir) {
    this.dir = dir;
    mkdirSync(dir, { recursive: true });
    this.records = join(dir, 'reports.jsonl');
    this.requestLog = join(dir, 'requests.jsonl');
    this.profile = join(dir, 'profile');
    this.processes = [];
  }

  async #startDisplay() {
    // -noreset: when its last client goes (a program that ended) the server
    // would reset, and a program started in that moment could not connect.
    const xvfb = track(spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp', '-noreset'],
      { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] }));
    this.processes.push(xvfb);
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => { text += chunk; });
    await waitFor('Xvfb to report its display', () => /\d+\n/.test(text), { timeoutMs: 10000 });
    this.display = `:${text.trim()}`;
  }

  async #startService(redirects, mounts, cookies, serviceOptions) {
    this.serviceArgs = [join(repoRoot, 'tests/fake-service/server.mjs'), '--port', '443', '--host', '127.0.0.1',
      '--cert', process.env.BRIVANE_E2E_CERT, '--key', process.env.BRIVANE_E2E_KEY,
      '--record', this.records, '--log-requests', this.requestLog];
    for (const m of mounts) this.serviceArgs.push('--mount', m);
    for (const r of redirects) this.serviceArgs.push('--redirect', r);
    for (const c of cookies) this.serviceArgs.push('--set-cookie', c);  // "/path=name=value; attributes"
    this.serviceArgs.push(...serviceOptions);
    await this.startService();
  }

  // The fake service goes down (its port refuses connections) and comes back
  // with the same pages, redirects and records, as an outage would look.
  async stopService() {
    await stop(this.service);
    this.service = null;
  }

  async startService() {
    if (this.service) throw new Error('the fake service is already running');
    const server = track(spawn(process.execPath, this.serviceArgs, { stdio: ['ignore', 'pipe', 'inherit'] }));
    this.service = server;
    this.processes.push(server);
    let out = '';
    server.stdout.on('data', (chunk) => { out += chunk; });
    await waitFor('the fake service to listen', () => out.includes('listening'), { timeoutMs: 10000 });
  }

  // The environment every program in this world sees: its display and its
  // own webview profile (data and cache homes); the URL handlers and the
  // session bus come from the sandbox. No engine or toolkit variable: the
  // program starts as in a person's session and picks its renderer itself.
  env(extra = {}) {
    return {
      ...process.env,
      DISPLAY: this.display,
      XDG_DATA_HOME: join(this.profile, 'data'),
      XDG_CACHE_HOME: join(this.profile, 'cache'),
      ...extra,
    };
  }

  // Starts the program (or `command`); resolves once it has been spawned.
  startProgram({ command = programPath, args = [], env = {} } = {}) {
    const fullEnv = this.env(env);
    for (const dir of [fullEnv.XDG_DATA_HOME, fullEnv.XDG_CACHE_HOME]) mkdirSync(dir, { recursive: true });
    const child = track(spawn(command, args, { env: fullEnv, stdio: ['ignore', 'pipe', 'pipe'] }));
    child.stdoutText = '';
    child.stderrText = '';
    child.stdout.on('data', (c) => { child.stdoutText += c; });
    child.stderr.on('data', (c) => { child.stderrText += c; });
    // Kept beside the run's other records for a look after a failure.
    const n = this.processes.length;
    child.once('close', () => writeFileSync(join(this.dir, `program-${n}.stderr`), child.stderrText));
    this.processes.push(child);
    return child;
  }

  // Bounded: `xdotool windowfocus --sync` waits for ever on a window whose
  // program has died meanwhile.
  x(tool, args) {
    return execFileSync(tool, args, { env: this.env(), encoding: 'utf8', timeout: 30000 }).trim();
  }

  async waitForWindow(title = 'Brivane', timeoutMs = 60000) {
    return waitFor(`a window titled ${title}`, () => {
      try {
        // Mapped windows only: the toolkit's hidden group leader window is
        // named after the application too.
        return this.x('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).split('\n')[0] || null;
      } catch {
        return null;  // xdotool exits 1 while there is no match
      }
    }, { timeoutMs });
  }

  geometry(windowId) {
    const out = this.x('xdotool', ['getwindowgeometry', '--shell', windowId]);
    const values = Object.fromEntries(out.split('\n').map((l) => l.split('=')));
    return { x: Number(values.X), y: Number(values.Y), width: Number(values.WIDTH), height: Number(values.HEIGHT) };
  }

  windowName(windowId) {
    return this.x('xdotool', ['getwindowname', windowId]);
  }

  focus(windowId) {
    this.x('xdotool', ['windowfocus', '--sync', windowId]);
  }

  // Keys as xdotool names them ("ctrl+plus").
  key(windowId, ...keys) {
    this.focus(windowId);
    this.x('xdotool', ['key', '--clearmodifiers', ...keys]);
  }

  // A wheel turn (button 4 up, 5 down) with modifiers held, over the window's middle.
  wheel(windowId, button, modifiers = []) {
    const g = this.geometry(windowId);
    this.focus(windowId);
    this.x('xdotool', ['mousemove', String(g.x + Math.floor(g.width / 2)), String(g.y + Math.floor(g.height / 2))]);
    for (const m of modifiers) this.x('xdotool', ['keydown', m]);
    this.x('xdotool', ['click', String(button)]);
    for (const m of modifiers.reverse()) this.x('xdotool', ['keyup', m]);
  }

  // A left click at (x, y) of the page: the window's own coordinates, below
  // the menu bar, which sits at the top of the window.
  clickInPage(windowId, x, y) {
    this.focus(windowId);
    const g = this.geometry(windowId);
    const top = this.pageTop(windowId);
    this.x('xdotool', ['mousemove', '--sync', String(g.x + x), String(g.y + top + y)]);
    this.x('xdotool', ['click', '1']);
  }

  // Where the page area starts in the window: below the menu bar.
  pageTop(windowId) {
    return this.geometry(windowId).height - this.pageHeight(windowId);
  }

  // The height of the page area, as the last report of the page told it.
  pageHeight(windowId) {
    const height = (r) => r.body?.innerHeight ?? r.body?.data?.innerHeight;
    const last = [...this.reports()].reverse().find((r) => typeof height(r) === 'number');
    if (!last) throw new Error(`no page of window ${windowId} has told its height`);
    return height(last);
  }

  // Watches the screen from now on, up to `durationMs`, and resolves with the
  // pictures it saw change ({ ms, marked }: when, in Date.now() time, and
  // how many samples showed the colour `marker`, "RRGGBB"); it ends early at
  // the first picture with `enough` marker samples. Start it before what it
  // should see.
  watchScreen(marker, { durationMs = 30000, enough = 20 } = {}) {
    const child = track(spawn(screenWatchTool(), [String(durationMs), '20', marker, String(enough)],
      { env: this.env(), stdio: ['ignore', 'pipe', 'inherit'] }));
    this.processes.push(child);
    let text = '';
    child.stdout.on('data', (c) => { text += c; });
    return child.exited.then(() => text.split('\n').filter((l) => l.startsWith('frame ')).map((l) => {
      const [, ms, , marked] = l.split(' ');
      return { ms: Number(ms), marked: Number(marked) };
    }));
  }

  screenshot(file, windowId = 'root') {
    this.x('import', ['-window', windowId, file]);
    return file;
  }

  // The pixel colour at (x, y) of a screenshot, as "#RRGGBB".
  pixel(file, x, y) {
    const out = execFileSync('convert', [file, '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-'], { encoding: 'utf8' });
    const match = out.match(/#[0-9A-Fa-f]{6}/);
    return match ? match[0].toUpperCase() : null;
  }

  // The share of dark pixels (below a quarter of full brightness) in a box of
  // a screenshot, 0 to 1.
  darkShare(file, { x, y, width, height }) {
    const out = execFileSync('convert', [file, '-crop', `${width}x${height}+${x}+${y}`, '+repage',
      '-colorspace', 'Gray', '-threshold', '25%', '-format', '%[fx:mean]', 'info:'], { encoding: 'utf8' });
    return 1 - Number(out);
  }

  // The real close request, as the window manager sends it for the close
  // button (WM_DELETE_WINDOW), not a destruction of the window from outside.
  requestClose(windowId) {
    execFileSync(closeRequestTool(), [windowId], { env: this.env() });
  }

  reports() {
    return readLines(this.records).map((l) => JSON.parse(l));
  }

  requests() {
    return readLines(this.requestLog).map((l) => JSON.parse(l));
  }

  async waitForReport(what, predicate, timeoutMs = 60000) {
    return waitFor(what, () => this.reports().find(predicate), { timeoutMs });
  }

  // A notification server on the session bus that records what it is asked
  // to show (tools/notification_recorder.py); returns a function giving the
  // notifications so far.
  async startNotificationServer() {
    const dir = join(this.dir, 'notifications');
    mkdirSync(dir, { recursive: true });
    const record = join(dir, 'shown.jsonl');
    const server = this.startProgram({
      command: '/usr/bin/python3', args: [join(repoRoot, 'tests/e2e/tools/notification_recorder.py'), record],
    });
    await waitFor('the notification server', () => server.stdoutText.includes('ready'), { timeoutMs: 20000 });
    return () => readLines(record).map((l) => JSON.parse(l));
  }

  // A sound server whose only microphone is a silent virtual source.
  async startSoundServer(home) {
    const server = this.startProgram({
      command: 'pulseaudio',
      args: ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no', '--log-target=stderr',
        '-L', 'module-native-protocol-unix', '-L', 'module-null-source source_name=brivane_test_microphone'],
      env: { HOME: home },
    });
    await waitFor('the sound server socket',
      () => existsSync(join(process.env.XDG_RUNTIME_DIR, 'pulse/native')), { timeoutMs: 20000 });
    return server;
  }

  async close() {
    for (const child of this.processes.reverse()) await stop(child);
    this.processes = [];
  }
}

// Addresses the system's default handler was given, in order.
export function openedAddresses() {
  return readLines(process.env.BRIVANE_E2E_OPENED);
}

let closeTool = null;
function closeRequestTool() {
  if (!closeTool) {
    closeTool = join(sandboxDir, 'close_request');
    if (!existsSync(closeTool)) {
      execFileSync('cc', ['-O2', '-o', closeTool, join(here, 'tools/close_request.c'), '-lX11']);
    }
  }
  return closeTool;
}

let watchTool = null;
function screenWatchTool() {
  if (!watchTool) {
    watchTool = join(sandboxDir, 'screen_watch');
    if (!existsSync(watchTool)) {
      execFileSync('cc', ['-O2', '-o', watchTool, join(repoRoot, 'bench/startup/screen_watch.c'), '-lX11', '-lXext']);
    }
  }
  return watchTool;
}

// Processes in this sandbox that run the program's executable (a restarted
// instance is the program's own child, not the test's).
export function programProcesses() {
  const pids = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) === programPath) pids.push(Number(entry));
    } catch { /* gone, or not ours to read */ }
  }
  return pids;
}

// The engine's processes below the program (the web processes sit inside
// the engine's sandbox, a few levels down).
export function engineProcesses(root, name) {
  const all = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const [, pid, comm, rest] = stat.match(/^(\d+) \((.*)\) (.*)$/s);
      const fields = rest.split(' ');
      const rss = Number((readFileSync(`/proc/${entry}/status`, 'utf8').match(/VmRSS:\s+(\d+)/) || [])[1] || 0);
      all.push({ pid: Number(pid), comm, ppid: Number(fields[1]), rss });
    } catch { /* gone meanwhile */ }
  }
  const below = [];
  const queue = [root];
  while (queue.length) {
    const parent = queue.shift();
    for (const child of all.filter((p) => p.ppid === parent)) { below.push(child); queue.push(child.pid); }
  }
  return below.filter((p) => p.comm.startsWith(name));
}
