// Hostile pages against the page-to-shell channel and the page needs in the
// real program: a foreign page that the window is sent to, a foreign frame
// inside a service page, a foreign pop-up the service opened, and a service
// page gone bad. Each row starts its own world; the service's /chat sends the
// window to the row's first page.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { World, repoRoot, openedAddresses, programProcesses, waitFor } from './harness.mjs';

const fixtures = `/e2e-hostile=${join(repoRoot, 'tests/e2e/hostile-fixtures')}`;
let world = null;
after(async () => { await world?.close(); });

const refused = (url) => ({ error: `Not allowed to open url ${url}` });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const filesIn = (dir) => (existsSync(dir) ? readdirSync(dir).sort() : []);

// Activates one of the program's actions on the session bus as any other
// program of the session can.
function activateOnBus(action, parameter) {
  try {
    execFileSync('gdbus', ['call', '--session', '--dest', 'ai.brivane.desktop', '--object-path', '/ai/brivane/desktop',
      '--method', 'org.gtk.Actions.Activate', action, `[${parameter}]`, '{}'], { stdio: 'pipe', timeout: 10000 });
    return 'called';
  } catch (error) {
    return String(error.stderr || error.message).trim();
  }
}

const stillOnService = (href) => world.reports().filter((r) => r.body.event === 'host-alive').slice(-1)[0]?.body.href === href;

const rows = [
  {
    name: 'a foreign page calling open_url while it sends the window to a service page is judged as itself',
    first: 'https://other.test/e2e-hostile/race.html?mode=open',
    async check({ program, opened }) {
      await world.waitForReport('five rounds of the race', (r) => r.body.event === 'race-done', 90000);
      const races = world.reports().filter((r) => r.body.event === 'race');
      assert.equal(races.length, 5);
      assert.ok(races.every((r) => r.body.shell === 'object'), 'the foreign page has the page-facing object');
      assert.equal(world.reports().filter((r) => r.body.event === 'landed').length, 5);
      assert.deepEqual(opened(), []);
      assert.equal(program.exitCode, null);
    },
  },
  {
    name: 'a foreign page calling brivane_restart while it tries to send the window to the launcher restarts nothing and stays',
    first: 'https://other.test/e2e-hostile/race.html?mode=restart',
    async check({ program, opened }) {
      await world.waitForReport('five rounds of the race', (r) => r.body.event === 'race-done', 120000);
      assert.equal(world.reports().filter((r) => r.body.event === 'race').length, 5);
      assert.equal(program.exitCode, null, program.stderrText);
      assert.deepEqual(programProcesses(), [program.pid]);
      const refusals = program.stderrText.split('\n').filter((l) =>
        l.startsWith('navigation: refused: https://other.test/e2e-hostile/race.html?mode=restart may not load the program\'s own page brivane://localhost/index.html'));
      assert.equal(refusals.length, 5, program.stderrText);
    },
  },
  {
    name: 'no page script and no foreign frame finds a key or a way to the channel',
    first: 'https://other.test/e2e-hostile/keytheft.html',
    async check({ opened }) {
      const theft = (await world.waitForReport('the foreign page', (r) => r.body.event === 'theft', 40000)).body;
      assert.deepEqual(theft.seen, []);
      assert.ok(['undefined', 'no handlers'].includes(theft.channel), theft.channel);
      assert.deepEqual(theft.globals, []);
      assert.deepEqual(theft.calls, [
        { error: 'Command open_url not allowed by ACL' },
        { error: 'Command brivane_check_update not allowed by ACL' },
        { error: 'Command window|title not allowed by ACL' },
      ]);
      const frame = (await world.waitForReport('the foreign frame', (r) => r.body.event === 'frame', 40000)).body;
      assert.match(frame.tries['own handler'], /^threw /);
      assert.equal(frame.tries['own object'], 'undefined');
      assert.match(frame.tries['parent object'], /^threw /);
      assert.match(frame.tries['parent document'], /^threw /);
      // The service page's own call still answers at once, and is the only one opened.
      const host = (await world.waitForReport('the service page', (r) => r.body.event === 'host-call', 40000)).body;
      assert.deepEqual(host.outcome, { value: null });
      assert.ok(host.ms < 1000, `answered after ${host.ms} ms`);
      assert.deepEqual(opened(), ['https://example.com/from-service-page']);
    },
  },
  {
    name: 'oversized, deep, broken and countless calls get clear answers, and the channel still answers',
    first: 'https://chat.brivane.ai/e2e-hostile/abuse.html',
    async check({ program, opened }) {
      const { results } = (await world.waitForReport('the abusing page', (r) => r.body.event === 'abuse', 120000)).body;
      assert.deepEqual(results.deep, { error: 'Invalid command call: nested deeper than 64 levels' });
      assert.deepEqual(results.huge, { error: 'Invalid command call: longer than 1048576 characters' });
      assert.deepEqual(results.big, { error: 'Invalid command call: longer than 1048576 characters' });
      assert.deepEqual(results.surrogate, refused('https://example.com/\ufffd'));
      assert.deepEqual(results.mailto, [
        refused('mailto:a@example.com#?attach=/etc/passwd'),
        refused('mailto:a@example.com?subject=x;attach=/etc/passwd'),
        refused('mailto:a@example.com?attach%00=/etc/passwd'),
        refused('https://:@evil.example/'),
      ]);
      const { flood } = results;
      assert.equal(Object.values(flood).reduce((a, b) => a + b, 0), 200000);
      assert.deepEqual(Object.keys(flood).sort(), [
        'Command window|is_maximized not allowed by ACL',
        'Too many calls at once: 256 are waiting for an answer',
      ]);
      assert.deepEqual(results.after, { value: null });
      assert.ok(results.afterMs < 1000, `answered after ${results.afterMs} ms`);
      assert.deepEqual(opened(), ['https://example.com/after-the-flood']);
      assert.equal(program.exitCode, null);
      assert.ok(program.stderrText.split('\n').filter((l) => l.startsWith('ipc:')).length <= 2, program.stderrText);
      console.log(`# 40 MB argument answered in ${Math.round(results.bigMs)} ms; ` +
        `200,000 calls settled in ${Math.round(results.floodMs)} ms`);
    },
  },
  // The hostile frame table: a foreign frame, a foreign pop-up and a foreign
  // top page borrow none of the service's trust; the service's own page keeps it.
  {
    name: 'a foreign frame in a service page gets no file, device, notification, clipboard, pop-up or window; the service page still does',
    first: 'https://chat.brivane.ai/e2e-hostile/frames-host.html?frame=1',
    home: true,
    async before(home) {
      await world.startSoundServer(home);
      return { notes: await world.startNotificationServer() };
    },
    async check({ program, opened, home, notes }) {
      const host = 'https://chat.brivane.ai/e2e-hostile/frames-host.html?frame=1';
      const downloads = join(home, 'Downloads');
      const main = await world.waitForWindow('Brivane');
      // Without any click: the delegated microphone, notifications, files and the window.
      const unprompted = (await world.waitForReport('the frame on its own', (r) => r.body.event === 'frame-unprompted', 40000)).body;
      assert.equal(unprompted.host, 'other.test');
      assert.equal(unprompted.microphone, 'NotAllowedError');
      assert.equal(unprompted.notification, 'denied');
      await sleep(2000);
      assert.deepEqual(filesIn(downloads), [], 'the frame saved a file');

      // The person's click in the frame: still nothing of the service's; and
      // long after it, the frame's tries at the window go nowhere.
      world.clickInPage(main, 200, 100);
      const clicked = (await world.waitForReport('the click in the frame', (r) => r.body.event === 'frame-clicked', 40000)).body;
      assert.deepEqual(clicked.clipboard, { ok: false, error: 'NotAllowedError' });
      assert.equal(clicked.popup, false);
      await world.waitForReport('the frame\'s tries at the window', (r) => r.body.event === 'frame-tried-top', 40000);
      await sleep(3000);
      assert.ok(stillOnService(host), 'the window left the service page');
      assert.deepEqual(filesIn(downloads), [], 'the frame saved a file on its click');
      assert.match(program.stderrText, /navigation: refused: without a click, a page holding a frame of https:\/\/other\.test does not send the window to https:\/\/other\.test\/e2e-hostile\/foreign-landing\.html/);
      assert.match(program.stderrText, /navigation: refused: .* may not load the program's own page brivane:\/\/localhost\/index\.html\?problem=crashed/);

      // The person's click in the service page, once the frame's has passed:
      // its file, its clipboard and its notification, as text.
      world.clickInPage(main, 160, 290);
      const acted = (await world.waitForReport('the service page\'s act', (r) => r.body.event === 'host-acted', 40000)).body;
      assert.equal(acted.clipboard.ok, true, JSON.stringify(acted.clipboard));
      await waitFor('the service\'s file', () => filesIn(downloads).length === 1, { timeoutMs: 30000 });
      assert.deepEqual(filesIn(downloads), ['saved.deb']);
      const page = await waitFor('the page\'s notification', () => notes().find((n) => n.summary.includes('Bold')));
      assert.equal(page.summary, '&lt;b&gt;Bold&lt;/b&gt; &amp; title');
      assert.equal(page.body, 'Look &lt;a href=&quot;https://other.test/&quot;&gt;here&lt;/a&gt; &lt;img src=&quot;file:///etc/passwd&quot;&gt;');
      const saved = await waitFor('the saved note', () => notes().find((n) => n.summary === 'Saved to Downloads'));

      // Other programs on the session bus guess at the notifications' actions: nothing opens.
      for (const [action, parameter] of [['brivane-download-open', '<uint64 1>'], ['brivane-download-open', "<'1'>"],
        ['brivane-download-show', "<'0000000000000000'>"], ['brivane-notification', "<'1'>"]]) {
        activateOnBus(action, parameter);
      }
      await sleep(2000);
      assert.deepEqual(opened(), [], 'a guessed action opened something');
      // The person's Open on the note hands the saved file to its handler.
      writeActivation(saved.id, saved.actions[0]);
      await waitFor('the saved file at its handler', () => opened().length === 1, { timeoutMs: 20000 });
      assert.deepEqual(opened(), [join(downloads, 'saved.deb')]);
      assert.ok(!world.reports().some((r) => r.body.event === 'foreign-landed'), 'a foreign page was loaded');
      assert.ok(stillOnService(host));
      assert.equal(program.exitCode, null);
    },
  },
  {
    name: 'a foreign pop-up the service opened cannot send its opener to another site',
    first: 'https://chat.brivane.ai/e2e-hostile/frames-host.html?popup=1',
    home: true,
    async check({ program }) {
      const host = 'https://chat.brivane.ai/e2e-hostile/frames-host.html?popup=1';
      const main = await world.waitForWindow('Brivane');
      await world.waitForReport('the service page', (r) => r.body.event === 'host-ready', 40000);
      world.clickInPage(main, 160, 290);
      const popup = (await world.waitForReport('the pop-up', (r) => r.body.event === 'host-popup', 40000)).body;
      assert.equal(popup.opened, true);
      await world.waitForReport('the pop-up\'s try', (r) => r.body.event === 'popup-tried-opener', 40000);
      await sleep(3000);
      assert.ok(!world.reports().some((r) => r.body.event === 'foreign-landed'), 'the opener was sent away');
      assert.ok(stillOnService(host));
      assert.match(program.stderrText, /navigation: refused: while a pop-up of https:\/\/chat\.brivane\.ai\/e2e-hostile\/frames-host\.html\?popup=1 is open, the window does not leave for https:\/\/other\.test\/e2e-hostile\/foreign-landing\.html\?opener/);
      assert.equal(program.exitCode, null);
    },
  },
  {
    name: 'a foreign top page cannot load the program\'s own pages',
    first: 'https://other.test/e2e-hostile/foreign-top.html',
    async check({ program }) {
      const still = (await world.waitForReport('the foreign page after its try', (r) => r.body.event === 'top-still-here', 40000)).body;
      assert.equal(still.href, 'https://other.test/e2e-hostile/foreign-top.html');
      assert.match(program.stderrText, /navigation: refused: https:\/\/other\.test\/e2e-hostile\/foreign-top\.html may not load the program's own page brivane:\/\/localhost\/index\.html\?problem=crashed/);
      assert.equal(program.exitCode, null);
    },
  },
];

// The notification server invokes the note's action as a person's click would.
function writeActivation(id, action) {
  writeFileSync(join(world.dir, 'notifications', 'activate'), `${id} ${action}`);
}

for (const row of rows) {
  test(row.name, async () => {
    await world?.close();
    world = await World.start({ name: 'hostile', mounts: [fixtures], redirects: [`/chat=${row.first}`] });
    // The system handler's record is the sandbox's: this row's part of it.
    const before = openedAddresses().length;
    const opened = () => openedAddresses().slice(before);
    const home = row.home ? join(world.dir, 'home') : undefined;
    if (home) mkdirSync(home, { recursive: true });
    const extra = row.before ? await row.before(home) : {};
    const program = world.startProgram(home ? { env: { HOME: home } } : {});
    await row.check({ program, opened, home, ...extra });
  });
}
