// The update schedule and restart prompt, and the offline banner. Time runs on a
// paused fake clock; the stand-in shell answers the update commands.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, serviceOrigin, shellCalls } from './harness.mjs';

let harness;
before(async () => { harness = await startHarness(); });
after(async () => { await harness?.close(); });

const HOUR = 60 * 60 * 1000;
const settle = () => new Promise((r) => setTimeout(r, 150));

async function chatPage(replies, options = {}) {
  const page = await harness.newPage({ clock: true, replies, ...options });
  await page.goto(`${serviceOrigin}${options.path ?? '/chat'}`);
  await page.waitForLoadState('load');
  return page;
}

const commands = async (page) => (await shellCalls(page)).map((c) => c.cmd);
const toast = (page) => page.evaluate(() => {
  const all = document.querySelectorAll('#brivane-update-toast');
  if (all.length === 0) return null;
  const t = all[0];
  return {
    count: all.length,
    role: t.getAttribute('role'),
    title: t.querySelector('.sud-copy > strong').textContent,
    detail: t.querySelector('.sud-copy > span').textContent,
    markup: t.querySelectorAll('img').length,
    buttons: [...t.querySelectorAll('button')].map((b) =>
      [b.type, b.className, b.getAttribute('aria-label'), b.textContent]),
  };
});

test('the check runs 8 s, 6 h and 12 h after set-up', async () => {
  const page = await chatPage({ brivane_check_update: { value: null } });
  const checksAfter = async (ms) => {
    await page.clock.runFor(ms);
    await settle();
    return (await commands(page)).length;
  };
  assert.equal(await checksAfter(7999), 0);
  assert.equal(await checksAfter(1), 1);
  assert.equal(await checksAfter(6 * HOUR - 8000 - 1), 1);
  assert.equal(await checksAfter(1), 2);
  assert.equal(await checksAfter(6 * HOUR), 3);
  assert.equal(await checksAfter(HOUR), 3);
  assert.deepEqual((await shellCalls(page))[0], { cmd: 'brivane_check_update', args: {} });
  await page.close();
});

test('a prompt appears only when a found update was installed', async (t) => {
  for (const [name, replies, expected, prompt] of [
    ['no update', { brivane_check_update: { value: null } }, ['brivane_check_update'], false],
    ['empty version', { brivane_check_update: { value: '' } }, ['brivane_check_update'], false],
    ['check fails', { brivane_check_update: { error: 'network down' } }, ['brivane_check_update'], false],
    ['install answers false', { brivane_check_update: { value: '1.2.0' }, brivane_install_update: { value: false } },
      ['brivane_check_update', 'brivane_install_update'], false],
    ['install fails', { brivane_check_update: { value: '1.2.0' }, brivane_install_update: { error: 'bad signature' } },
      ['brivane_check_update', 'brivane_install_update'], false],
    ['install answers true', { brivane_check_update: { value: '1.2.0' }, brivane_install_update: { value: true } },
      ['brivane_check_update', 'brivane_install_update'], true],
  ]) {
    await t.test(name, async () => {
      const page = await chatPage(replies);
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      await page.clock.runFor(8000);
      await settle();
      assert.deepEqual(await commands(page), expected);
      assert.equal((await toast(page)) !== null, prompt);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

test('the restart prompt: one at a time, Later, Restart now', async () => {
  const version = '1.2.0-beta.1+<img src=x>';
  const page = await chatPage({
    brivane_check_update: { value: version },
    brivane_install_update: { value: true },
    brivane_restart: 'pending', // the process restarts; no answer ever comes
  });
  await page.clock.runFor(8000);
  await page.clock.runFor(6 * HOUR);
  await settle();
  assert.equal((await commands(page)).length, 4, 'two successful runs');
  assert.deepEqual(await toast(page), {
    count: 1, role: 'status', title: `Brivane ${version} is ready`, detail: 'Restart to finish updating.', markup: 0,
    buttons: [['button', 'sud-go', null, 'Restart now'], ['button', 'sud-later', 'Later', 'Later']],
  });

  await page.click('#brivane-update-toast .sud-later');
  assert.equal(await toast(page), null);
  await page.clock.runFor(6 * HOUR);
  await settle();
  assert.equal((await toast(page))?.count, 1, 'the next successful run shows it again');

  await page.click('#brivane-update-toast .sud-go');
  assert.equal((await toast(page)).buttons[0][3], 'Restarting\u2026', 'changed while the restart is unanswered');
  await page.click('#brivane-update-toast .sud-go');
  assert.deepEqual((await commands(page)).filter((c) => c === 'brivane_restart').length, 2);
  await page.close();
});

test('the offline banner speaks the page\'s language, else the browser\'s', async (t) => {
  const EN = "You're offline. Brivane will reconnect when your connection returns.";
  const DE = 'Du bist offline. Brivane verbindet sich wieder, sobald deine Verbindung zurück ist.';
  const FR = 'Vous êtes hors ligne. Brivane se reconnectera dès que votre connexion reviendra.';
  for (const [pageLanguage, locale, expected] of [
    ['de', 'en-US', DE],
    ['', 'fr-FR', FR],
    ['fr-CA', 'de-DE', FR],
    ['', 'de-AT', DE],
    ['', 'es', EN],
    ['en', 'de-DE', EN],
  ]) {
    await t.test(`page "${pageLanguage}", browser ${locale}`, async () => {
      const page = await chatPage({}, { locale, path: `/chat?hl=${pageLanguage}` });
      assert.deepEqual(await page.evaluate(() => {
        const b = document.getElementById('desktopNetworkBanner');
        return [b.textContent, b.getAttribute('role'), b.getAttribute('aria-live'), b.classList.contains('show')];
      }), [expected, 'status', 'polite', false]);
      await page.close();
    });
  }
});

test('the banner and the root class follow the browser\'s online flag', async () => {
  const page = await chatPage({});
  const state = () => page.evaluate(() => [
    document.querySelectorAll('#desktopNetworkBanner').length,
    document.getElementById('desktopNetworkBanner').classList.contains('show'),
    document.documentElement.classList.contains('brivane-offline'),
  ]);
  assert.deepEqual(await state(), [1, false, false]);
  for (const offline of [true, false, true, false]) {
    await page.context().setOffline(offline);
    await settle();
    assert.deepEqual(await state(), [1, offline, offline], `offline ${offline}`);
  }
  await page.close();
});
