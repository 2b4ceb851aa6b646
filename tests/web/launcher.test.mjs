// The packaged launcher page: probe, minimum display time, time-out, offline
// state, retry, status link, languages and the error screen after repeated
// failures underneath. Time runs on a paused fake clock.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  startHarness, routeLauncher, launcherUrl, serviceOrigin, statusPageUrl, shellCalls, repoRoot,
} from './harness.mjs';

let harness;
before(async () => { harness = await startHarness(); });
after(async () => { await harness?.close(); });

const probePattern = `${serviceOrigin}/assets/brivane-star-v8-48.png?*`;
const OFFLINE_EN = "Brivane couldn't connect. Check your internet connection, then try again.";

// Records every text the status line is given, from document start on.
const recordStatusTexts = () => {
  window.__statusTexts = [];
  new MutationObserver((records) => {
    for (const r of records) {
      if (r.target.id === 'status') window.__statusTexts.push(r.target.textContent);
    }
  }).observe(document, { childList: true, subtree: true });
};

async function until(page, predicate, arg) {
  for (let i = 0; i < 100; i++) {
    if (await page.evaluate(predicate, arg)) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`timed out waiting for ${predicate}`);
}

// A launcher page whose probe requests are held until the test answers them.
async function openLauncher(options = {}) {
  const page = await harness.newPage({ clock: true, before: [recordStatusTexts], ...options });
  const probes = [];
  let arrived = () => {};
  await page.route(probePattern, (route) => { probes.push(route); arrived(); });
  page.nextProbe = async (index) => {
    while (probes.length <= index) await new Promise((r) => { arrived = r; });
    return probes[index];
  };
  await routeLauncher(page);
  await page.goto(launcherUrl, { waitUntil: 'domcontentloaded' });
  return page;
}

const statusText = (page) => page.evaluate(() => document.getElementById('status').textContent);

test('the probe answer opens the chat page after the minimum display time, without a history entry', async (t) => {
  for (const [name, answerAfter, reducedMotion, navigateAfter] of [
    ['answer after 100 ms', 100, 'no-preference', 750],
    ['answer after 2 s', 2000, 'no-preference', 0],
    ['reduced motion', 100, 'reduce', 0],
  ]) {
    await t.test(name, async () => {
      const page = await openLauncher({ reducedMotion });
      const probe = await page.nextProbe(0);
      assert.equal(probe.request().url(),
        `${serviceOrigin}/assets/brivane-star-v8-48.png?desktop_probe=${await page.evaluate(() => Date.now())}`);
      const historyLength = await page.evaluate(() => history.length);
      await page.clock.runFor(answerAfter);
      await probe.continue(); // the real image from the fake service
      await until(page, () => document.getElementById('status').textContent === 'Ready');
      if (navigateAfter > 0) {
        await page.clock.runFor(navigateAfter - 1);
        await new Promise((r) => setTimeout(r, 100));
        assert.equal(page.url(), launcherUrl, 'still showing the launcher');
      }
      await Promise.all([page.waitForURL(`${serviceOrigin}/chat?app=desktop`), page.clock.runFor(1)]);
      assert.equal(await page.evaluate(() => history.length), historyLength, 'the launcher entry was replaced');
      await page.close();
    });
  }
});

test('a probe error shows the offline state once; Retry starts a new attempt and its own minimum time', async () => {
  const page = await openLauncher();
  await (await page.nextProbe(0)).abort('connectionrefused');
  await until(page, () => document.getElementById('launcher').classList.contains('is-offline'));
  await page.clock.runFor(8000); // the attempt's time-out passes
  const texts = await page.evaluate(() => window.__statusTexts);
  assert.equal(texts.filter((text) => text === OFFLINE_EN).length, 1);
  assert.equal(await statusText(page), OFFLINE_EN);
  assert.ok(await page.isVisible('#retry') && await page.isVisible('#statusPage'));
  assert.ok(!(await page.isVisible('.progress')));

  // Not a service page: the style text is there, but the bridge stays out.
  assert.deepEqual(await page.evaluate(() => [
    typeof window.__BRIVANE_DESKTOP_CSS__, document.documentElement.hasAttribute('data-brivane-desktop'),
  ]), ['string', false]);

  await page.click('#statusPage');
  assert.deepEqual(await shellCalls(page), [{ cmd: 'open_url', args: { url: statusPageUrl, with: null } }]);

  await page.click('#retry');
  assert.equal(await statusText(page), 'Opening your workspace...');
  assert.ok(!(await page.isVisible('#retry')));
  const second = await page.nextProbe(1);
  assert.notEqual(second.request().url(), (await page.nextProbe(0)).request().url());
  await second.continue();
  await until(page, () => document.getElementById('status').textContent === 'Ready');
  await page.clock.runFor(849);
  await new Promise((r) => setTimeout(r, 100));
  assert.equal(page.url(), launcherUrl, 'the minimum time counts from the click');
  await Promise.all([page.waitForURL(`${serviceOrigin}/chat?app=desktop`), page.clock.runFor(1)]);
  await page.close();
});

test('a probe that answers after its time-out does not navigate', async () => {
  const page = await openLauncher();
  const probe = await page.nextProbe(0);
  await page.clock.runFor(6999);
  assert.equal(await statusText(page), 'Opening your workspace...');
  await page.clock.runFor(1);
  assert.equal(await statusText(page), OFFLINE_EN);
  const loaded = page.waitForEvent('requestfinished');
  await probe.continue();
  await loaded;
  await new Promise((r) => setTimeout(r, 200));
  await page.clock.runFor(2000);
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(page.url(), launcherUrl);
  assert.equal(await statusText(page), OFFLINE_EN);
  await page.close();
});

test('the status button is silent outside the shell', async () => {
  const page = await openLauncher({ bridge: false });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await (await page.nextProbe(0)).abort('failed');
  await until(page, () => document.getElementById('launcher').classList.contains('is-offline'));
  await page.click('#statusPage');
  await new Promise((r) => setTimeout(r, 100));
  assert.deepEqual(errors, []);
  await page.close();
});

test('texts follow the browser language, not the page language', async (t) => {
  const emptyLanguage = () => {
    Object.defineProperty(Navigator.prototype, 'language', { get: () => '', configurable: true });
  };
  for (const [locale, extra, expected] of [
    ['de-CH', [], ['Dein Arbeitsbereich wird geöffnet...',
      'Brivane konnte keine Verbindung herstellen. Prüfe deine Internetverbindung und versuche es erneut.',
      'Erneut versuchen', 'Status ansehen']],
    ['fr-CA', [], ['Ouverture de votre espace de travail...',
      "Brivane n'a pas pu se connecter. Vérifiez votre connexion Internet, puis réessayez.",
      'Réessayer', 'Voir le statut']],
    ['es', [], ['Opening your workspace...', OFFLINE_EN, 'Try again', 'View status']],
    ['empty', [emptyLanguage], ['Opening your workspace...', OFFLINE_EN, 'Try again', 'View status']],
  ]) {
    await t.test(locale, async () => {
      const page = await openLauncher({ locale: locale === 'empty' ? 'en-US' : locale, before: [recordStatusTexts, ...extra] });
      const opening = await statusText(page);
      await (await page.nextProbe(0)).abort('failed');
      await until(page, () => document.getElementById('launcher').classList.contains('is-offline'));
      const [offline, retry, status] = await page.evaluate(() =>
        ['status', 'retry', 'statusPage'].map((id) => document.getElementById(id).textContent));
      assert.deepEqual([opening, offline, retry, status], expected);
      await page.close();
    });
  }
});

test('reduced motion shows the brand at rest; the dark scheme swaps the tokens', async () => {
  const page = await openLauncher({ reducedMotion: 'reduce', colorScheme: 'dark' });
  await (await page.nextProbe(0)).abort('failed');
  await until(page, () => document.getElementById('launcher').classList.contains('is-offline'));
  assert.deepEqual(await page.evaluate(() => {
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    return {
      // The whole product name is shown, whatever the font.
      word: (() => { const w = document.querySelector('.word'); return w.scrollWidth <= w.clientWidth + 1; })(),
      // At rest or after its 1 ms intro: fully shown, no visible transform.
      mark: [style('.mark').opacity, style('.mark').transform.replace('matrix(1, 0, 0, 1, 0, 0)', 'none')],
      canvas: style('body').backgroundColor,
      retry: [style('#retry').backgroundColor, style('#retry').color],
      status: style('#statusPage').backgroundColor,
    };
  }), {
    word: true, mark: ['1', 'none'], canvas: 'rgb(27, 27, 24)',
    retry: ['rgb(244, 240, 229)', 'rgb(27, 27, 24)'], status: 'rgb(37, 36, 31)',
  });
  await page.close();
});

test('the error screen the shell opens after repeated failures: its own text, no probe, Try again starts over', async (t) => {
  for (const [locale, wrong, retry, ready] of [
    ['en-US', 'Something went wrong. Brivane stopped working several times in a row.', 'Try again', 'Ready'],
    ['de-DE', 'Etwas ist schiefgelaufen. Brivane hat mehrmals hintereinander nicht mehr funktioniert.',
      'Erneut versuchen', 'Bereit'],
    ['fr-FR', 'Un problème est survenu. Brivane a cessé de fonctionner plusieurs fois de suite.', 'Réessayer', 'Prêt'],
  ]) {
    await t.test(locale, async () => {
      const page = await harness.newPage({ clock: true, locale });
      const probes = [];
      await page.route(probePattern, (route) => { probes.push(route); });
      const body = readFileSync(join(repoRoot, 'src', 'index.html'));
      await page.route(`${launcherUrl}?problem=crashed`, (route) =>
        route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body }));
      await page.goto(`${launcherUrl}?problem=crashed`, { waitUntil: 'domcontentloaded' });

      assert.equal(await statusText(page), wrong);
      assert.equal(await page.evaluate(() => document.getElementById('retry').textContent), retry);
      assert.ok(await page.isVisible('#retry') && await page.isVisible('#statusPage'));
      assert.ok(!(await page.isVisible('.progress')));
      await page.clock.runFor(8000);
      await new Promise((r) => setTimeout(r, 100));
      assert.equal(probes.length, 0, 'the error screen waits for the person');
      assert.equal(await statusText(page), wrong, 'no probe time-out replaces the text');

      await page.click('#retry');
      for (let i = 0; i < 100 && probes.length === 0; i++) await new Promise((r) => setTimeout(r, 50));
      assert.equal(probes.length, 1);
      assert.notEqual(await statusText(page), wrong);
      await probes[0].continue();
      await until(page, (text) => document.getElementById('status').textContent === text, ready);
      await Promise.all([page.waitForURL(`${serviceOrigin}/chat?app=desktop`), page.clock.runFor(1000)]);
      await page.close();
    });
  }
});
