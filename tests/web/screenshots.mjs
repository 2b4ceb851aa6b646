// Renders the stand-in service's pages with the shell's injection script and
// writes screenshots of the desktop look into <build dir>/screenshots.
//
//   BRIVANE_BUILD_DIR=build/release node tests/web/screenshots.mjs
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { startLook, markDesktop, showOfflineBanner, showUpdatePrompt, buildDir, settle } from './css-harness.mjs';

const out = join(buildDir(), 'screenshots');
mkdirSync(out, { recursive: true });

const dropCookieChoice = (page) => page.evaluate(() => document.getElementById('cookieDialog')?.remove());
const openDialog = (id) => (page) => page.evaluate((id) => document.getElementById(id).classList.add('open'), id);
const collapse = (page) => page.evaluate(() => document.querySelector('.app').classList.add('collapsed'));

// name, path, options, preparation
const shots = [
  ['chat-light', '/chat', {}, async () => {}],
  ['chat-dark', '/chat', { theme: 'dark' }, dropCookieChoice],
  ['chat-empty', '/chat?new=1', {}, dropCookieChoice],
  ['settings', '/chat', {}, async (p) => { await dropCookieChoice(p); await openDialog('settingsModal')(p); }],
  ['settings-dark', '/chat', { theme: 'dark' }, async (p) => { await dropCookieChoice(p); await openDialog('settingsModal')(p); }],
  ['settings-small', '/chat', { width: 900, height: 600 }, async (p) => { await dropCookieChoice(p); await openDialog('settingsModal')(p); }],
  ['settings-confirm', '/chat', {}, async (p) => {
    await dropCookieChoice(p);
    await openDialog('settingsModal')(p);
    await p.click('#setNav .st[data-p="subscription"]');
    await openDialog('cancelSubModal')(p);
  }],
  ['signin', '/login', {}, async () => {}],
  ['signin-dark', '/login', { theme: 'dark' }, async () => {}],
  ['offline-banner', '/chat', {}, async (p) => { await dropCookieChoice(p); await showOfflineBanner(p); }],
  ['update-prompt', '/chat', {}, async (p) => { await dropCookieChoice(p); await showUpdatePrompt(p, '1.2.0'); }],
  ['update-prompt-dark', '/chat', { theme: 'dark' }, async (p) => { await dropCookieChoice(p); await showUpdatePrompt(p, '1.2.0'); }],
  ['chat-macos', '/chat', { platform: 'macos' }, dropCookieChoice],
  ['chat-macos-collapsed', '/chat', { platform: 'macos' }, async (p) => { await dropCookieChoice(p); await collapse(p); }],
  ['chat-860', '/chat', { width: 860 }, dropCookieChoice],
];

const look = await startLook();
try {
  for (const [name, path, options, prepare] of shots) {
    const page = await look.open(path, options);
    await markDesktop(page, options);
    await prepare(page);
    await settle(page);
    await page.screenshot({ path: join(out, `${name}.png`) });
    await page.close();
    console.log(join(out, `${name}.png`));
  }
} finally {
  await look.close();
}
