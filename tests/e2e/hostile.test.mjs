// Hostile pages against the page-to-shell channel in the real program: a
// foreign page that the window is sent to, a foreign frame inside a service
// page, and a service page gone bad. Each row starts its own world; the
// service's /chat sends the window to the row's first page.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { World, repoRoot, openedAddresses, programProcesses } from './harness.mjs';

const fixtures = `/e2e-hostile=${join(repoRoot, 'tests/e2e/hostile-fixtures')}`;
let world = null;
after(async () => { await world?.close(); });

const refused = (url) => ({ error: `Not allowed to open url ${url}` });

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
    name: 'a foreign page calling brivane_restart while it sends the window to the launcher restarts nothing',
    first: 'https://other.test/e2e-hostile/race.html?mode=restart',
    async check({ program, opened }) {
      await world.waitForReport('five rounds of the race', (r) => r.body.event === 'race-done', 120000);
      assert.equal(world.reports().filter((r) => r.body.event === 'race').length, 5);
      assert.equal(program.exitCode, null, program.stderrText);
      assert.deepEqual(programProcesses(), [program.pid]);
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
];

for (const row of rows) {
  test(row.name, async () => {
    await world?.close();
    world = await World.start({ name: 'hostile', mounts: [fixtures], redirects: [`/chat=${row.first}`] });
    // The system handler's record is the sandbox's: this row's part of it.
    const before = openedAddresses().length;
    const opened = () => openedAddresses().slice(before);
    const program = world.startProgram();
    await row.check({ program, opened });
  });
}
