// The window never stays blank when what runs underneath fails: the chat
// page's web process killed (once, and three times within a minute), the
// network process killed, a process of the engine that cannot start at all,
// a web process over its memory limit, and the profile on a full disk.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, readlinkSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { World, repoRoot, waitFor, engineProcesses } from './harness.mjs';

const shots = join(resolve(repoRoot, process.env.BRIVANE_BUILD_DIR || 'build/release'), 'screenshots');

let world;
after(async () => { await world?.close(); });

// The web process that shows the page. The engine keeps a spare web process
// warm for the next navigation; it has loaded nothing, so the page's own
// process is the one holding far more memory.
function pageProcess(program) {
  const web = engineProcesses(program.pid, 'WebKitWebProces');
  assert.ok(web.length > 0, 'the program has a web process');
  return web.reduce((a, b) => (b.rss > a.rss ? b : a));
}

const chatLoads = () => world.reports().filter((r) => r.body?.kind === 'loaded' && r.body.page === '/chat');
const chatRequests = () => world.requests().filter((r) => r.path === '/chat?app=desktop');

// The notice sits at the top centre of the page area: a dark box there.
function noticeShare(windowId, shot) {
  const { width } = world.geometry(windowId);
  world.screenshot(shot, windowId);
  return world.darkShare(shot, { x: Math.floor(width / 2) - 60, y: world.pageTop(windowId) + 18, width: 120, height: 14 });
}

// The chat page painted: its dark sidebar fills the left of the page area.
function chatShown(windowId, shot) {
  return world.darkShare(shot, { x: 10, y: world.pageTop(windowId) + 300, width: 200, height: 100 }) > 0.5;
}

// An error screen in the window: the launcher's canvas colour, and a share
// of dark pixels (the Try again button) in the box `boxOf` gives for the
// window's size.
function darkButtonOnCanvas(windowId, shot, boxOf, share) {
  const g = world.geometry(windowId);
  world.screenshot(shot, windowId);
  if (world.pixel(shot, 20, g.height - 20) !== '#F5F2EA') return false;
  return world.darkShare(shot, boxOf(g)) > share;
}

// The launcher's offline-style screen, with the dark Try again button in the
// band below the status line.
const errorScreenShown = (windowId, shot) => darkButtonOnCanvas(windowId, shot, (g) =>
  ({ x: Math.floor(g.width / 2) - 130, y: Math.floor(g.height / 2) + 80, width: 260, height: 40 }), 0.1);

// Kills the page's web process; resolves with the time it took until the
// chat page was asked for again.
async function killChatPage(program) {
  const before = chatRequests().length;
  const linesBefore = program.stderrText.split('\n').length;
  const victim = pageProcess(program);
  const killedAt = Date.now();
  process.kill(victim.pid, 'SIGKILL');
  let noticedAfter = null;
  const again = await waitFor('the chat page asked for again', () => {
    if (noticedAfter === null && program.stderrText.split('\n').length > linesBefore) noticedAfter = Date.now() - killedAt;
    return chatRequests()[before];
  }, { timeoutMs: 15000, intervalMs: 20 });
  return { took: again.time - killedAt, noticedAfter };
}

// A program a test left running (it failed on the way) is ended.
async function endIfRunning(program) {
  if (program.exitCode === null && program.signalCode === null) {
    program.kill('SIGKILL');
    await program.exited;
  }
}

// Runs `body` with a program on the chat page, from fresh records, and
// makes sure the program is gone afterwards whatever happened.
async function withChat(name, body) {
  for (const file of [world.records, world.requestLog]) writeFileSync(file, '');
  const program = world.startProgram();
  try {
    const windowId = await world.waitForWindow('Brivane');
    await waitFor(`the chat page (${name})`, () => chatLoads().length > 0);
    await body({ program, windowId });
    world.requestClose(windowId);
    assert.equal((await program.exited).code, 0, program.stderrText);
  } finally {
    await endIfRunning(program);
  }
}

test('a killed web process: the chat page is loaded again at once and shows with a notice', async (t) => {
  world = await World.start({ name: 'recovery' });
  await withChat('first start', async ({ program, windowId }) => {
    const { took, noticedAfter } = await killChatPage(program);
    t.diagnostic(`asked for again ${took} ms after the kill; the program reloaded after ${noticedAfter} ms`);
    // The service sees the new request for the page, not only the program
    // ordering it: the engine has to start a new web process in between.
    assert.ok(took < 3000, `the chat page was asked for again ${took} ms after the kill`);
    await waitFor('the chat page loaded again', () => chatLoads().length === 2);
    assert.equal(chatLoads()[1].body.data.url, 'https://chat.brivane.ai/chat?app=desktop');
    assert.equal(chatLoads()[1].body.data.desktop, true, 'the desktop presentation is back');
    // On screen again: the chat page with the notice at the top. The
    // picture is kept with the other screenshots.
    const shot = join(world.dir, 'recovered.png');
    await waitFor('the chat page and the notice on screen',
      () => noticeShare(windowId, shot) > 0.5 && chatShown(windowId, shot), { timeoutMs: 5000 });
    mkdirSync(shots, { recursive: true });
    copyFileSync(shot, join(shots, 'window-recovered.png'));
    await waitFor('the notice gone again', () => noticeShare(windowId, join(world.dir, 'after-notice.png')) < 0.3,
      { timeoutMs: 10000 });
    assert.match(program.stderrText,
      /^the page of window main crashed; loading https:\/\/chat\.brivane\.ai\/chat\?app=desktop again$/m);
  });
});

test('three kills within a minute: the error screen, and Try again opens the chat page', async () => {
  await withChat('second start', async ({ program, windowId }) => {
    for (let round = 1; round <= 2; round++) {
      await killChatPage(program);
      await waitFor(`the chat page back after kill ${round}`, () => chatLoads().length === round + 1);
    }
    const before = world.requests().length;
    process.kill(pageProcess(program).pid, 'SIGKILL');
    await waitFor('the error screen', () => errorScreenShown(windowId, join(world.dir, 'error-screen.png')),
      { timeoutMs: 15000 });
    await waitFor('one line saying so', () => /crashed 3 times within a minute; showing the error screen/
      .test(program.stderrText), { timeoutMs: 5000 });
    const meanwhile = world.requests().slice(before);
    assert.equal(meanwhile.filter((r) => r.host === 'chat.brivane.ai' && r.path !== '/__report').length, 0,
      `the error screen waits for the person: ${JSON.stringify(meanwhile)}`);

    world.key(windowId, 'Tab', 'Return');  // Try again
    await waitFor('the chat page after Try again', () => chatLoads().length === 4);
    const probes = world.requests().slice(before).filter((r) => r.path.includes('desktop_probe='));
    assert.equal(probes.length, 1, 'Try again starts over with the connectivity probe');

    // Starting over means a later crash is recovered by reloading again.
    await killChatPage(program);
    await waitFor('the chat page back after a later kill', () => chatLoads().length === 5);
  });
});

test('a killed network process: the next navigation still works', async () => {
  await withChat('third start', async ({ program, windowId }) => {
    const [network] = engineProcesses(program.pid, 'WebKitNetworkPr');
    assert.ok(network, 'the program has a network process');
    process.kill(network.pid, 'SIGKILL');
    await waitFor('the network process gone', () =>
      !engineProcesses(program.pid, 'WebKitNetworkPr').some((p) => p.pid === network.pid));

    const chat = chatLoads()[0].body.data;
    world.clickInPage(windowId, chat.convoLink.x, chat.convoLink.y);
    await waitFor('the conversation page', () => chatLoads().length === 2);
    assert.equal(chatLoads()[1].body.data.url, 'https://chat.brivane.ai/chat?c=1&app=desktop');
    assert.ok(engineProcesses(program.pid, 'WebKitNetworkPr').length > 0, 'the engine started a new one');
  });
  await world.close();
  world = null;
});

// The windows titled Brivane that are on screen now.
function shownWindows() {
  try {
    return world.x('xdotool', ['search', '--onlyvisible', '--name', '^Brivane$']).split('\n').filter(Boolean);
  } catch {
    return [];  // xdotool exits 1 while there is none
  }
}

// Processes of the engine still running anywhere in the test's own process
// namespace, orphans and all; ended ones not yet reaped count too.
function liveEngineProcesses() {
  return engineProcesses(1, '').filter((p) => /^(WebKit|bwrap|xdg-dbus-proxy)/.test(p.comm)).length;
}

// The program's own error screen, drawn without the engine, with its Try
// again button below the middle.
const nativeErrorScreenShown = (windowId, shot) => darkButtonOnCanvas(windowId, shot, (g) =>
  ({ x: Math.floor(g.width / 2) - 30, y: Math.floor(g.height / 2) + 35, width: 60, height: 20 }), 0.5);

// A process of the engine that cannot start: its program file made
// impossible to run, the running ones killed. The engine wants one again for
// the next load (the network process for a click on a link; a web process at
// once, as the program loads the page again), cannot start it, and would end
// the program; the program puts its own error screen in the window's place
// instead, in the same process.
const cannotStart = [
  {
    what: 'a network process',
    program: 'WebKitNetworkProcess',
    victims: (program) => engineProcesses(program.pid, 'WebKitNetworkPr'),
    next: (windowId) => {
      const chat = chatLoads()[0].body.data;
      world.clickInPage(windowId, chat.convoLink.x, chat.convoLink.y);
    },
    reason: /Unable to spawn a new child process: .*WebKitNetworkProcess.*\(Permission denied\)/,
  },
  {
    what: 'a web process',
    program: 'WebKitWebProcess',
    // The spare one the engine keeps warm too, or the reload would take it.
    victims: (program) => engineProcesses(program.pid, 'WebKitWebProces'),
    next: () => {},
    reason: /readPIDFromPeer: /,
  },
];

for (const [n, c] of cannotStart.entries()) {
  test(`${c.what} that cannot start again: the program stays, shows the error screen, and Try again starts over`, async () => {
    world = await World.start({ name: `cannot-start-${n}` });
    for (const file of [world.records, world.requestLog]) writeFileSync(file, '');
    const program = world.startProgram();
    const alive = () => {
      if (program.exitCode !== null || program.signalCode !== null) {
        assert.fail(`the program ended (${program.signalCode ?? program.exitCode}):\n${program.stderrText}`);
      }
    };
    let binary = null;
    try {
      const windowId = await world.waitForWindow('Brivane');
      await waitFor('the chat page', () => chatLoads().length > 0);
      const [network] = engineProcesses(program.pid, 'WebKitNetworkPr');
      binary = join(dirname(readlinkSync(`/proc/${network.pid}/exe`)), c.program);
      const stub = join(world.dir, 'not-a-program');
      writeFileSync(stub, '', { mode: 0o644 });
      execFileSync('mount', ['--bind', stub, binary]);
      const victims = c.victims(program);
      assert.ok(victims.length > 0, `the program has ${c.what}`);
      for (const victim of victims) process.kill(victim.pid, 'SIGKILL');
      await waitFor('the killed processes gone', () =>
        !c.victims(program).some((p) => victims.some((v) => v.pid === p.pid)));

      c.next(windowId);
      await waitFor('the program saying so', () => { alive(); return /showing the error screen/.test(program.stderrText); },
        { timeoutMs: 15000 });
      // A new window (the X server may give it the old one's id).
      const shot = join(world.dir, 'cannot-start.png');
      const screenId = await waitFor('the error screen', () => {
        alive();
        try {
          return shownWindows().find((id) => nativeErrorScreenShown(id, shot));
        } catch {
          return null;  // the old window went while it was looked at
        }
      }, { timeoutMs: 15000 });
      mkdirSync(shots, { recursive: true });
      copyFileSync(shot, join(shots, 'window-engine-failure.png'));
      assert.deepEqual(shownWindows(), [screenId], 'the old window went with the engine');
      const lines = program.stderrText.split('\n').filter((l) => l.startsWith('the engine cannot start'));
      assert.equal(lines.length, 1, program.stderrText);
      assert.match(lines[0], /^the engine cannot start a process of its own \(.*\); showing the error screen$/);
      assert.match(lines[0], c.reason);
      assert.doesNotMatch(program.stderrText, /ERROR \*\*/, 'GLib did not end the program');
      await waitFor('nothing of the engine left behind the screen', () => { alive(); return liveEngineProcesses() === 0; });
      // The screen is the one instance: a second start hands itself over.
      const second = world.startProgram();
      assert.equal((await second.exited).code, 0, second.stderrText);
      assert.deepEqual(shownWindows(), [screenId], 'no second window');

      // The engine's file back in place: Try again starts the program anew,
      // and it opens the chat page.
      execFileSync('umount', [binary]);
      binary = null;
      const chatsBefore = chatRequests().length;
      world.key(screenId, 'Return');
      await waitFor('the chat page after Try again', () => { alive(); return chatLoads().length > 1 && chatRequests().length > chatsBefore; });
      const [again] = shownWindows();
      await waitFor('the chat page on screen', () =>
        chatShown(again, world.screenshot(join(world.dir, 'started-over.png'), again)), { timeoutMs: 15000 });
      world.requestClose(again);
      assert.equal((await program.exited).code, 0, program.stderrText);
    } finally {
      await endIfRunning(program);
      await world.close();
      world = null;
      if (binary) execFileSync('umount', ['--lazy', binary]);
    }
  });
}

test('a page over the memory limit is ended and loaded again', async () => {
  // The machine as the program reads it: 2 GiB, so a web process may use 1 GiB.
  world = await World.start({
    name: 'memory',
    mounts: [`/e2e-recovery=${join(repoRoot, 'tests/e2e/recovery-fixtures')}`],
    redirects: ['/chat=/e2e-recovery/hog.html'],
  });
  const meminfo = join(world.dir, 'meminfo');
  writeFileSync(meminfo, readFileSync('/proc/meminfo', 'utf8').replace(/^MemTotal:.*$/m, 'MemTotal:        2097152 kB'));
  execFileSync('mount', ['--bind', meminfo, '/proc/meminfo']);
  try {
    const program = world.startProgram();
    await world.waitForWindow('Brivane');
    const hogs = () => world.reports().filter((r) => r.body?.kind === 'hog');
    await waitFor('the runaway page', () => hogs().length > 0);
    await waitFor('the page loaded again', () => hogs().length > 1, { timeoutMs: 60000 });
    assert.deepEqual(hogs().map((r) => r.body.data.again), [false, true]);
    assert.equal(hogs()[1].body.data.url, 'https://chat.brivane.ai/e2e-recovery/hog.html');
    assert.match(program.stderrText, /^the page of window main went over its memory limit; loading https:\/\/chat\.brivane\.ai\/e2e-recovery\/hog\.html again$/m);
    assert.equal(world.reports().filter((r) => r.body?.kind === 'hog-done').length, 0, 'ended before it took 3 GiB');
  } finally {
    // The engine keeps the file open while it runs, and its sandboxed
    // processes can outlive the program by a moment: detach the file now,
    // so the next program reads the machine's own.
    await world.close();
    world = null;
    execFileSync('umount', ['--lazy', '/proc/meminfo']);
  }
});

test('the profile on a full disk: the chat page still shows and one line says what could not be written', async () => {
  world = await World.start({ name: 'disk' });
  const disk = join(world.dir, 'full');
  mkdirSync(disk);
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=256k', 'tmpfs', disk]);
  try {
    mkdirSync(join(disk, 'data'));
    mkdirSync(join(disk, 'cache'));
    try {
      execFileSync('dd', ['if=/dev/zero', `of=${join(disk, 'filler')}`, 'bs=4k'], { stdio: 'ignore' });
    } catch { /* dd ends with "No space left on device": the disk is full */ }
    const program = world.startProgram({ env: { XDG_DATA_HOME: join(disk, 'data'), XDG_CACHE_HOME: join(disk, 'cache') } });
    const windowId = await world.waitForWindow('Brivane');
    await waitFor('the chat page', () => chatLoads().length > 0);
    await waitFor('the chat page on screen',
      () => chatShown(windowId, world.screenshot(join(world.dir, 'full-disk.png'), windowId)), { timeoutMs: 15000 });
    const lines = program.stderrText.split('\n').filter((l) => l.startsWith('cannot write to '));
    assert.equal(lines.length, 1, program.stderrText);
    assert.match(lines[0], new RegExp(`${join(disk, 'data', 'ai.brivane.desktop')}: No space left on device`));
    assert.match(lines[0], /graphics shader cache is off/);
    world.requestClose(windowId);
    assert.equal((await program.exited).code, 0, program.stderrText);
  } finally {
    await world.close();
    world = null;
    execFileSync('umount', [disk]);
  }
});

// The engine's processes inherit the environment the program starts them
// with, so a web process shows what the program decided about the renderer.
function webProcessEnvironment(program) {
  const [web] = engineProcesses(program.pid, 'WebKitWebProces');
  const pairs = readFileSync(`/proc/${web.pid}/environ`, 'utf8').split('\0');
  return Object.fromEntries(pairs.filter(Boolean).map((p) => [p.slice(0, p.indexOf('=')), p.slice(p.indexOf('=') + 1)]));
}

test('with the NVIDIA module loaded the engine starts without the DMA-BUF renderer, unless the person chose', async () => {
  world = await World.start({ name: 'renderer' });
  // The machine as the program sees it: only the nvidia module is loaded.
  execFileSync('mount', ['-t', 'tmpfs', 'tmpfs', '/sys/module']);
  try {
    mkdirSync('/sys/module/nvidia');
    for (const [chosen, expected] of [[undefined, '1'], ['0', '0']]) {
      const program = world.startProgram({ env: { WEBKIT_DISABLE_DMABUF_RENDERER: chosen } });
      try {
        await world.waitForWindow('Brivane');
        await waitFor('a web process', () => engineProcesses(program.pid, 'WebKitWebProces').length > 0);
        assert.equal(webProcessEnvironment(program).WEBKIT_DISABLE_DMABUF_RENDERER, expected, `person chose ${chosen}`);
      } finally {
        program.kill('SIGKILL');
        await program.exited;
      }
    }
  } finally {
    await world.close();
    world = null;
    execFileSync('umount', ['/sys/module']);
  }
});
