// Renders the stand-in service's pages (the ones the demo and the whole-program
// tests show) with the shell's injection script and writes screenshots of the
// desktop look into <build dir>/screenshots.
//
//   BRIVANE_BUILD_DIR=build/release node tests/web/screenshots.mjs [name ...]
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startHarness, showOfflineBanner, showUpdatePrompt, buildDir, settle } from './harness.mjs';

const out = join(buildDir, 'screenshots');
mkdirSync(out, { recursive: true });

const openSettings = (tab) => async (page) => {
  await page.evaluate(() => { document.getElementById('settingsModal').hidden = false; });
  await page.click(`#setNav .st[data-p="${tab}"]`);
};
const collapse = (page) => page.evaluate(() => document.getElementById('app').classList.add('collapsed'));
const nothing = async () => {};

// name, path, options (window size, theme, platform), preparation
const shots = [
  ['chat-light', '/chat', {}, nothing],
  ['chat-dark', '/chat', { theme: 'dark' }, nothing],
  ['chat-empty', '/chat', {}, (p) => p.click('#newChat')],
  ['settings', '/chat', {}, openSettings('general')],
  ['settings-dark', '/chat', { theme: 'dark' }, openSettings('general')],
  ['settings-small', '/chat', { width: 900, height: 600 }, openSettings('general')],
  ['settings-confirm', '/chat', {}, async (p) => {
    await openSettings('subscription')(p);
    await p.click('[data-confirm="cancelSubModal"]');
  }],
  ['signin', '/login', {}, nothing],
  ['signin-dark', '/login', { theme: 'dark' }, nothing],
  ['offline-banner', '/chat', {}, showOfflineBanner],
  ['update-prompt', '/chat', {}, (p) => showUpdatePrompt(p, '1.2.0')],
  ['update-prompt-dark', '/chat', { theme: 'dark' }, (p) => showUpdatePrompt(p, '1.2.0')],
  ['chat-macos', '/chat', { platform: 'macos' }, nothing],
  ['chat-macos-collapsed', '/chat', { platform: 'macos' }, collapse],
  ['chat-860', '/chat', { width: 860 }, collapse],
];

const look = await startHarness();
try {
  const wanted = process.argv.slice(2);
  for (const [name, path, options, prepare] of shots) {
    if (wanted.length && !wanted.includes(name)) continue;
    const page = await look.open(path, options);
    await prepare(page);
    await settle(page);
    await page.screenshot({ path: join(out, `${name}.png`) });
    await page.close();
    console.log(join(out, `${name}.png`));
  }
} finally {
  await look.close();
}
