// The command surface in the real program: what a service page may ask of
// the shell, what reaches the system's URL handler, a call without this
// run's key, and the restart.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { World, repoRoot, openedAddresses, programProcesses, waitFor } from './harness.mjs';

const fixtures = `/e2e-cmds=${join(repoRoot, 'tests/e2e/commands-fixtures')}`;
let world = null;

// One world at a time: each owns the fake service's port.
async function startWorld(name, action) {
  await world?.close();
  world = await World.start({
    name,
    mounts: [fixtures],
    redirects: [`/chat=/e2e-cmds/calls.html?do=${action}`],
  });
  return world;
}

after(async () => { await world?.close(); });

const refusal = (text) => ({ error: text });

test('a service page: open_url reaches the system handler only with safe addresses; the rest is refused', async () => {
  await startWorld('commands', 'calls');
  const program = world.startProgram();
  const { body } = await world.waitForReport('the calls page', (r) => r.body.event === 'calls', 40000);
  const replies = Object.fromEntries(body.results.map((r) => [`${r.cmd} ${JSON.stringify(r.args)}`, r]));
  const reply = (cmd, args) => {
    const { value, error, pending } = replies[`${cmd} ${JSON.stringify(args)}`];
    return pending ? { pending } : error !== undefined ? { error } : { value };
  };
  assert.deepEqual(reply('open_url', { url: 'https://example.com/from-page?q=1#top', with: null }), { value: null });
  assert.deepEqual(reply('open_url', { url: 'mailto:help@brivane.ai?subject=Hello' }), { value: null });
  assert.deepEqual(reply('open_url', { url: 'tel:+41441234567' }), { value: null });
  assert.deepEqual(reply('open_url', { url: 'http://example.com/' }),
    refusal('Not allowed to open url http://example.com/'));
  assert.deepEqual(reply('open_url', { url: 'file:///etc/passwd' }),
    refusal('Not allowed to open url file:///etc/passwd'));
  assert.deepEqual(reply('open_url', { url: 'https://user@example.com/' }),
    refusal('Not allowed to open url https://user@example.com/'));
  assert.deepEqual(reply('open_url', { url: 'https://example.com/', with: 'sh' }),
    refusal('Not allowed to open url https://example.com/ with sh'));
  assert.deepEqual(reply('window|is_maximized', {}), refusal('Command window|is_maximized not allowed by ACL'));
  assert.deepEqual(reply('brivane_no_such_command', {}),
    refusal('Command brivane_no_such_command not allowed by ACL'));
  assert.deepEqual(reply('Brivane_restart', {}), refusal('Command Brivane_restart not allowed by ACL'));

  // Calls without this run's key are never answered; one line each on
  // standard error, and this run's key appears in no output.
  assert.deepEqual(body.forged, [{ pending: true }, { pending: true }]);
  const expected = [
    'https://example.com/from-page?q=1#top',
    'mailto:help@brivane.ai?subject=Hello',
    'tel:+41441234567',
    'https://example.com/clicked',
  ];
  await waitFor('the system handler to record four addresses', () => openedAddresses().length >= expected.length);
  assert.deepEqual(openedAddresses().sort(), [...expected].sort());

  const wrongKeyLines = () => program.stderrText.split('\n').filter((l) => l.includes('wrong key'));
  await waitFor('two wrong-key lines', () => wrongKeyLines().length === 2);
  assert.deepEqual(wrongKeyLines(), [
    'ipc: dropped a call with a wrong key "forged-key"',
    'ipc: dropped a call with a wrong key ""',
  ]);
  assert.doesNotMatch(program.stderrText + program.stdoutText, /[0-9a-f]{64}/);
  assert.equal(program.exitCode, null, 'the program is still running');
});

test('brivane_restart: the old process exits 0 unanswered and exactly one new instance runs', async () => {
  await startWorld('restart', 'restart');
  const first = world.startProgram();
  await world.waitForReport('the page to ask for the restart', (r) => r.body.event === 'restarting', 40000);
  const { code, signal } = await first.exited;
  assert.equal(signal, null, first.stderrText);
  assert.equal(code, 0, first.stderrText);

  await world.waitForReport('the new instance to load the page', (r) => r.body.event === 'second-run', 40000);
  const running = programProcesses();
  assert.equal(running.length, 1, `instances: ${running}`);
  assert.ok(!running.includes(first.pid));
  assert.equal(world.reports().filter((r) => r.body.event === 'restart-settled').length, 0,
    'the old page\'s promise was settled');

  // The new instance is the program's own child, not ours: close its window.
  const windowId = await world.waitForWindow('Brivane');
  world.requestClose(windowId);
  await waitFor('the new instance to end', () => programProcesses().length === 0);
});
