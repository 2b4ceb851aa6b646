// What the service's pages need from their host, through the real window and
// engine: the microphone question (a native dialog, remembered for the run),
// desktop notifications on a real notification server of the session bus,
// downloads that never overwrite, a foreign page that gets nothing, and a
// named sign-in pop-up that talks to its opener and closes itself.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { World, repoRoot, waitFor, openedAddresses } from './harness.mjs';

const fixtures = `/pageneeds=${join(repoRoot, 'tests/e2e/pageneeds-fixtures')}`;
const shots = join(resolve(repoRoot, process.env.BRIVANE_BUILD_DIR || 'build/release'), 'screenshots');
const report = readFileSync(join(repoRoot, 'tests/e2e/pageneeds-fixtures/report.txt'), 'utf8');
let world = null;

after(async () => { await world?.close(); });

// One world at a time: each owns the fake service's port. `chat` is where
// the launcher's way to the chat page ends.
async function startWorld(name, chat) {
  await world?.close();
  world = await World.start({ name, mounts: [fixtures], redirects: [`/chat=${chat}`] });
  const home = join(world.dir, 'home');
  mkdirSync(home, { recursive: true });
  return home;
}

// Visible windows with this exact title, as X window ids.
function windowsTitled(title) {
  try {
    return world.x('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).split('\n').filter(Boolean);
  } catch {
    return [];  // xdotool exits 1 while there is no match
  }
}

async function waitForOtherWindow(title, main, what) {
  return waitFor(what, () => windowsTitled(title).find((id) => id !== main) || null, { timeoutMs: 30000 });
}

function filesIn(dir) {
  return existsSync(dir) ? readdirSync(dir).sort() : [];
}

test('the microphone: the person is asked once per run; Allow gives a live track, Don\'t allow NotAllowedError', async () => {
  const home = await startWorld('microphone', '/pageneeds/needs.html?do=microphone');
  await world.startSoundServer(home);
  mkdirSync(shots, { recursive: true });

  // First run: Allow, and the second request of the page gets the answer without a dialog.
  let program = world.startProgram({ env: { HOME: home } });
  let main = await world.waitForWindow('Brivane');
  let dialog = await waitForOtherWindow('Brivane', main, 'the microphone question');
  // The question paints a moment after it maps.
  await new Promise((r) => setTimeout(r, 1500));
  world.screenshot(join(shots, 'microphone-question.png'), dialog);
  world.key(dialog, 'alt+a');  // "Allow"
  const answers = () => world.reports().filter((r) => r.body.event === 'microphone');
  await waitFor('both answers of the first run', () => answers().length === 2);
  for (const { body } of answers()) {
    assert.deepEqual(body.result, { ok: true, tracks: [{ kind: 'audio', readyState: 'live', enabled: true }] },
      `attempt ${body.attempt}`);
  }
  assert.deepEqual(windowsTitled('Brivane').filter((id) => id !== main), [], 'a second dialog appeared');
  world.requestClose(main);
  assert.deepEqual(await program.exited, { code: 0, signal: null }, program.stderrText);

  // A new run asks again: Don't allow gives NotAllowedError.
  const before = answers().length;
  program = world.startProgram({ env: { HOME: home } });
  main = await world.waitForWindow('Brivane');
  dialog = await waitForOtherWindow('Brivane', main, 'the question of the second run');
  world.key(dialog, 'alt+d');
  const { body: denied } = await waitFor('the answer of the second run', () => answers()[before]);
  assert.deepEqual(denied.result, { ok: false, error: 'NotAllowedError' });
  assert.deepEqual(windowsTitled('Brivane').filter((id) => id !== main), [], 'the page was asked again');
  assert.deepEqual([program.exitCode, program.signalCode], [null, null], 'the program ended on its own');
  world.requestClose(main);
  assert.deepEqual(await program.exited, { code: 0, signal: null }, program.stderrText);
});

test('notifications: allowed for the service, shown on the desktop\'s notification server; a click reaches the page', async () => {
  const home = await startWorld('notifications', '/pageneeds/needs.html?do=notification');
  const shownNotes = await world.startNotificationServer();

  const program = world.startProgram({ env: { HOME: home } });
  const main = await world.waitForWindow('Brivane');
  const { body } = await world.waitForReport('the page\'s permission', (r) => r.body.event === 'notification-permission');
  assert.equal(body.permission, 'granted');
  const shown = await waitFor('the notification at the server', () => shownNotes()[0]);
  assert.equal(shown.summary, 'Your answer is ready');
  assert.equal(shown.body, 'Brivane finished the reply.');
  assert.ok(shown.actions.includes('default'), JSON.stringify(shown.actions));

  // A person clicks it: the page hears of it.
  writeFileSync(join(world.dir, 'notifications', 'activate'), String(shown.id));
  await world.waitForReport('the page to see the click', (r) => r.body.event === 'notification-clicked');
  world.requestClose(main);
  assert.deepEqual(await program.exited, { code: 0, signal: null }, program.stderrText);
});

test('downloads: on a click, into the download folder, the same name twice gives two files, a page\'s blob is saved, nothing hidden', async () => {
  const home = await startWorld('downloads', '/pageneeds/needs.html?do=downloads');
  // The desktop names its download folder; the URL handlers stay as the sandbox set them.
  const config = join(world.dir, 'config');
  mkdirSync(config, { recursive: true });
  copyFileSync(join(process.env.XDG_CONFIG_HOME, 'mimeapps.list'), join(config, 'mimeapps.list'));
  writeFileSync(join(config, 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Téléchargements"\n');
  const folder = join(home, 'Téléchargements');

  const notes = await world.startNotificationServer();
  const alreadyOpened = openedAddresses().length;

  const program = world.startProgram({ env: { HOME: home, XDG_CONFIG_HOME: config } });
  const main = await world.waitForWindow('Brivane');
  await world.waitForReport('the chat page', (r) => r.body.event === 'needs-ready');
  // Nothing is saved without the person; a click in the page starts them.
  await new Promise((r) => setTimeout(r, 1500));
  assert.deepEqual(filesIn(folder), []);
  world.clickInPage(main, 400, 300);
  await world.waitForReport('the downloads to start', (r) => r.body.event === 'downloads-started');
  const expected = ['answer.txt', 'report (1).txt', 'report.txt'];
  await waitFor('three saved files', () => filesIn(folder).length === 3 && filesIn(folder), { timeoutMs: 30000 });
  assert.deepEqual(filesIn(folder), expected);
  assert.equal(readFileSync(join(folder, 'report.txt'), 'utf8'), report);
  assert.equal(readFileSync(join(folder, 'report (1).txt'), 'utf8'), report);
  assert.equal(readFileSync(join(folder, 'answer.txt'), 'utf8'), 'made by the page\n');
  assert.deepEqual(filesIn(home), ['Téléchargements'], 'something was written beside the download folder');
  assert.deepEqual(openedAddresses().slice(alreadyOpened), [], 'a download went to the system browser');
  // Each saved file is announced, with its two actions.
  const saved = await waitFor('three notes', () => notes().length === 3 && notes());
  assert.deepEqual(saved.map((n) => n.body).sort(), expected);
  for (const note of saved) {
    assert.equal(note.summary, 'Saved to Downloads');
    assert.deepEqual(note.actions.filter((a, i) => i % 2 === 1), ['Open', 'Show in folder']);
  }
  world.requestClose(main);
  assert.deepEqual(await program.exited, { code: 0, signal: null }, program.stderrText);
});

test('a foreign page in the window: its downloads write nothing, its microphone request is denied without a question', async () => {
  const home = await startWorld('foreign', 'https://other.test/pageneeds/foreign.html');
  await world.startSoundServer(home);  // a microphone to refuse
  const program = world.startProgram({ env: { HOME: home } });
  const main = await world.waitForWindow('Brivane');
  const { body } = await world.waitForReport('the foreign page', (r) => r.body.event === 'foreign-ready');
  assert.equal(body.host, 'other.test');
  const { body: microphone } = await world.waitForReport('the microphone answer',
    (r) => r.body.event === 'foreign-microphone');
  assert.deepEqual(microphone, { event: 'foreign-microphone', ok: false, error: 'NotAllowedError' });
  // Time for a download to have landed, had it been let through.
  await new Promise((r) => setTimeout(r, 3000));
  assert.deepEqual(filesIn(home), [], 'the foreign page wrote into the home folder');
  assert.deepEqual(windowsTitled('Brivane').filter((id) => id !== main), [], 'a window or question opened');
  world.requestClose(main);
  assert.deepEqual(await program.exited, { code: 0, signal: null }, program.stderrText);
});

test('a named pop-up: a child window sharing the session, without the shell, talking to its opener, closing itself', async () => {
  const home = await startWorld('popup', '/pageneeds/needs.html');
  mkdirSync(shots, { recursive: true });
  const program = world.startProgram({ env: { HOME: home } });
  const main = await world.waitForWindow('Brivane');
  await world.waitForReport('the chat page', (r) => r.body.event === 'needs-ready');

  world.clickInPage(main, 160, 70);  // "Sign in"
  const { body: opened } = await world.waitForReport('window.open', (r) => r.body.event === 'popup-opened');
  assert.equal(opened.opened, true);
  const { body: ready } = await world.waitForReport('the child page', (r) => r.body.event === 'popup-ready');
  assert.deepEqual(ready.reach, {
    hasOpener: true, ipcPost: 'undefined', shell: 'undefined', desktop: false, bridge: 'undefined',
  });
  const { body: hello } = await world.waitForReport('the child\'s message to its opener',
    (r) => r.body.event === 'popup-message' && r.body.data?.hello);
  assert.deepEqual(hello.data, { hello: 'from the sign-in window' });

  const child = await waitFor('the child window', () => windowsTitled('Brivane sign-in')[0] || null);
  world.screenshot(join(shots, 'signin-popup.png'), child);
  assert.equal(windowsTitled('Brivane').length, 1, 'the child has a title of its own');

  // A _blank link in the child goes to the system browser, not to a window.
  world.focus(child);
  const g = world.geometry(child);
  world.x('xdotool', ['mousemove', '--sync', String(g.x + 120), String(g.y + 70)]);
  world.x('xdotool', ['click', '1']);
  await waitFor('the link at the system handler',
    () => openedAddresses().includes('https://status.brivane.ai/from-popup'));
  assert.ok(!world.requests().some((r) => r.path === '/from-popup'), 'the link opened inside the program');

  // The opener asks it to close; it closes itself with window.close().
  await world.waitForReport('the child to close itself', (r) => r.body.event === 'popup-closing');
  await waitFor('the child window to go', () => windowsTitled('Brivane sign-in').length === 0);
  assert.deepEqual(windowsTitled('Brivane'), [main]);
  assert.equal(program.exitCode, null, 'the program ended with the child');

  // Opened again and left open, it goes with the main window.
  world.clickInPage(main, 160, 70);
  await waitFor('the child window again', () => windowsTitled('Brivane sign-in')[0] || null);
  world.requestClose(main);
  assert.deepEqual(await program.exited, { code: 0, signal: null }, program.stderrText);
});
