// What reaches the screen without any input: from a page's load event to its
// first frame the X server shows, after the launcher's hand-over to the chat
// page, after a recovery reload, on the launcher's own offline screen, and
// with another process keeping a core busy. The program runs as in a
// person's session (no engine variable set), on a machine without a render
// node like the test machines. A second is a generous bound for a page that
// is on screen; one that never reaches it (the window keeps the launcher's
// last frame) fails it by seconds.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { World, waitFor, engineProcesses } from './harness.mjs';

const runs = 3;
const boundMs = 1000;

let world;
after(async () => { await world?.close(); });

// Runs `body` in a world of its own, taken down again whatever happened.
async function inWorld(options, body) {
  world = await World.start(options);
  try {
    await body();
  } finally {
    await world.close();
    world = null;
  }
}

// Colours only the awaited picture shows in solid blocks: the chat page's
// dark sidebar in the desktop presentation, and the dark box of the notice
// a reloaded page shows (also the launcher's Try again button).
const sidebar = '1a1a18';
const darkBox = '1b1b18';

const chatLoads = () => world.reports().filter((r) => r.body?.kind === 'loaded' && r.body.page === '/chat');

// The time of the first picture with the marker, at or after `since`.
function firstShown(frames, since, enough) {
  return frames.find((f) => f.ms >= since && f.marked >= enough)?.ms ?? null;
}

async function endProgram(program, windowId) {
  if (windowId) {
    try { world.requestClose(windowId); } catch { /* already gone */ }
  }
  const ended = await Promise.race([program.exited, new Promise((r) => setTimeout(r, 5000, null))]);
  if (!ended) { program.kill('SIGKILL'); await program.exited; }
}

// One start of the program up to the chat page on screen: the delay from
// the page's load event to its first frame.
async function handOver(label) {
  for (const file of [world.records, world.requestLog]) writeFileSync(file, '');
  const screen = world.watchScreen(sidebar, { durationMs: 45000 });
  await new Promise((r) => setTimeout(r, 100));  // the watcher has the display first
  const program = world.startProgram();
  let windowId;
  try {
    windowId = await world.waitForWindow('Brivane');
    const loaded = await waitFor(`the chat page to load (${label})`, () => chatLoads()[0], { timeoutMs: 60000 });
    const shown = firstShown(await screen, 0, 20);
    return shown === null ? null : shown - loaded.time;
  } finally {
    await endProgram(program, windowId);
  }
}

// Each delay, or null for a page that did not reach the screen while watched.
function checkAll(t, groups) {
  for (const [what, delays] of groups) {
    t.diagnostic(`${what}: load event to first frame ${delays.map((d) => (d === null ? 'never' : `${d} ms`)).join(', ')}`);
  }
  for (const [what, delays] of groups) {
    for (const d of delays) assert.ok(d !== null && d <= boundMs, `${what}: on screen ${d ?? 'never'} ms after the load event`);
  }
}

test('the chat page reaches the screen right after its load event, on a quiet machine and beside a busy one', async (t) => {
  await inWorld({ name: 'screen' }, async () => {
    const quiet = [];
    for (let i = 0; i < runs; i++) quiet.push(await handOver(`quiet ${i + 1}`));

    // A process that keeps one of the cores busy the whole time.
    const busy = spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' });
    const loaded = [];
    try {
      for (let i = 0; i < runs; i++) loaded.push(await handOver(`busy ${i + 1}`));
    } finally {
      busy.kill('SIGKILL');
    }
    checkAll(t, [['after the hand-over', quiet], ['after the hand-over, a core busy beside it', loaded]]);
  });
});

test('a page loaded again after its web process ended reaches the screen at once', async (t) => {
  await inWorld({ name: 'screen-recovery' }, async () => {
    const delays = [];
    // A fresh program each time: three endings within a minute would open the
    // launcher's error screen instead.
    for (let i = 0; i < runs; i++) {
      for (const file of [world.records, world.requestLog]) writeFileSync(file, '');
      const program = world.startProgram();
      let windowId;
      try {
        windowId = await world.waitForWindow('Brivane');
        await waitFor('the chat page', () => chatLoads().length === 1);
        const screen = world.watchScreen(darkBox, { enough: 10 });
        await new Promise((r) => setTimeout(r, 200));
        const web = engineProcesses(program.pid, 'WebKitWebProces');
        const page = web.reduce((a, b) => (b.rss > a.rss ? b : a));
        const killedAt = Date.now();
        process.kill(page.pid, 'SIGKILL');
        const loaded = await waitFor('the chat page loaded again', () => chatLoads()[1], { timeoutMs: 30000 });
        const shown = firstShown(await screen, killedAt, 10);
        delays.push(shown === null ? null : shown - loaded.time);
      } finally {
        await endProgram(program, windowId);
      }
    }
    checkAll(t, [['after a recovery reload', delays]]);
  });
});

test('the launcher\'s offline screen reaches the screen right after the launcher has loaded', async (t) => {
  // The service answers, but the launcher's probe gets no image: the offline screen.
  await inWorld({ name: 'screen-offline', redirects: ['/assets/brivane-star-v8-48.png=/no-such-image'] }, async () => {
    const delays = [];
    for (let i = 0; i < runs; i++) {
      for (const file of [world.records, world.requestLog]) writeFileSync(file, '');
      const screen = world.watchScreen(darkBox, { enough: 6 });
      await new Promise((r) => setTimeout(r, 100));
      const program = world.startProgram();
      let windowId;
      try {
        windowId = await world.waitForWindow('Brivane');
        // The probe fails at once, and with it ends the launcher's load: its
        // request is the latest sign of the load event from outside.
        const probe = await waitFor('the launcher\'s probe', () => world.requests()
          .find((r) => r.path.startsWith('/assets/brivane-star')), { timeoutMs: 60000 });
        const shown = firstShown(await screen, 0, 6);
        delays.push(shown === null ? null : shown - probe.time);
      } finally {
        await endProgram(program, windowId);
      }
    }
    checkAll(t, [['the launcher\'s offline screen', delays]]);
  });
});
