// One program per user and clean exits: a second start hands over to the
// running window and ends with 0; a restart leaves exactly one new instance;
// what the engine was about to write when the program went (a restart) is
// there for the next run. (On Linux the update hand-off leaves the program
// running: the update test shows that road.)
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { World, repoRoot, programProcesses, waitFor } from './harness.mjs';

const fixtureDir = join(repoRoot, 'tests/e2e/instance-fixtures');
const signIn = '/e2e-inst/sign-in.txt=e2e_signin=yes; Max-Age=86400; Secure; HttpOnly; SameSite=Lax';
let world = null;

after(async () => { await world?.close(); });

// One world at a time: each owns the fake service's port. `then` is what the
// chat page asks for right after signing in, in its first run.
async function startWorld(name, { then = '', mounts = [] } = {}) {
  await world?.close();
  world = await World.start({
    name,
    mounts: [`/e2e-inst=${fixtureDir}`, ...mounts],
    redirects: [`/chat=/e2e-inst/session.html${then ? `?then=${then}` : ''}`],
    cookies: [signIn],
  });
  return world;
}

// The first run ended with 0; the next one was sent the sign-in cookie
// (HttpOnly, so only the request shows it) and the cookie the page set in the
// same moment as it asked to go, and finds the page's storage entry.
async function assertKeptAcrossExit(first) {
  const { code, signal } = await first.exited;
  assert.equal(signal, null, first.stderrText);
  assert.equal(code, 0, first.stderrText);
  const second = await world.waitForReport('the next run', loaded(2));
  const pageRequests = world.requests().filter((r) => r.path.startsWith('/e2e-inst/session.html'));
  assert.equal(pageRequests.length, 2, JSON.stringify(pageRequests));
  assert.equal(pageRequests[0].cookie, null);
  assert.match(pageRequests[1].cookie ?? '', /(^|; )e2e_signin=yes(;|$)/);
  assert.match(pageRequests[1].cookie ?? '', /(^|; )e2e_page=set-before-exit(;|$)/);
  assert.match(second.body.cookie, /e2e_page=set-before-exit/);
  assert.equal(second.body.stored, 'written-before-exit');
}

const loaded = (run) => (r) => r.body.event === 'loaded' && r.body.run === run;
const windows = () => {
  try {
    return world.x('xdotool', ['search', '--onlyvisible', '--name', '^Brivane$']).split('\n').filter(Boolean);
  } catch {
    return [];  // no match
  }
};

const focused = () => world.x('xdotool', ['getwindowfocus', '-f']);

test('a second start hands over: the running window comes to the front and the second process ends with 0', async () => {
  await startWorld('second-start');
  const first = world.startProgram();
  const windowId = await world.waitForWindow('Brivane');
  await world.waitForReport('the chat page', loaded(1));
  // The focus goes to the screen itself, away from the window.
  const root = world.x('xwininfo', ['-root']).match(/Window id: (0x[0-9a-f]+)/)[1];
  world.x('xdotool', ['windowfocus', '--sync', String(Number(root))]);
  assert.notEqual(focused(), windowId);

  const second = world.startProgram();
  const { code, signal } = await second.exited;
  assert.equal(signal, null, second.stderrText);
  assert.equal(code, 0, second.stderrText);
  await waitFor('the running window to take the focus', () => focused() === windowId, { timeoutMs: 10000 });
  assert.deepEqual(windows(), [windowId]);
  assert.deepEqual(programProcesses(), [first.pid]);
  assert.equal(first.exitCode, null, 'the first instance still runs');
  // One page load only: the second start opened nothing.
  assert.equal(world.reports().filter((r) => r.body.event === 'loaded').length, 1);

  world.requestClose(windowId);
  assert.equal((await first.exited).code, 0, first.stderrText);
});

test('a restart right after a sign-in: the new instance sends the cookies, and it alone runs', async () => {
  await startWorld('restart-cookie', { then: 'restart' });
  const first = world.startProgram();
  await assertKeptAcrossExit(first);

  const running = programProcesses();
  assert.equal(running.length, 1, `instances: ${running}`);
  assert.ok(!running.includes(first.pid));
  assert.equal(windows().length, 1);
  // The new instance holds the name: a further start hands over to it.
  const third = world.startProgram();
  assert.equal((await third.exited).code, 0, third.stderrText);
  assert.equal(programProcesses().length, 1);
  // The new instance is the program's own child, not ours: close its window.
  world.requestClose(await world.waitForWindow('Brivane'));
  await waitFor('the new instance to end', () => programProcesses().length === 0);
});
