// The launcher in the real window through an outage: the service is down when
// the program starts, the offline screen offers the status page and a retry,
// and once the service is back the retry opens the chat page for good:
// going back from there never returns to the launcher.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { World, waitFor, openedAddresses } from './harness.mjs';

let world;
let program;
let windowId;

before(async () => {
  world = await World.start({ name: 'launcher' });
  await world.stopService();
  program = world.startProgram();
  windowId = await world.waitForWindow('Brivane');
});

after(async () => { await world?.close(); });

const chatLoads = () => world.reports().filter((r) => r.body?.kind === 'loaded');
const probes = () => world.requests().filter((r) => r.path.includes('desktop_probe='));

async function pressUntil(key, what, done) {
  for (let attempt = 1; ; attempt++) {
    world.key(windowId, key);
    try {
      return await waitFor(what, done, { timeoutMs: 4000 });
    } catch (error) {
      if (attempt === 5) throw error;
    }
  }
}

// The offline screen is the only state of the painted launcher with the dark
// Try again button in the band below the status line.
function offlineScreenShown(shot) {
  const g = world.geometry(windowId);
  world.screenshot(shot, windowId);
  if (world.pixel(shot, 20, g.height - 20) !== '#F5F2EA') return false;  // not painted yet
  const band = { x: Math.floor(g.width / 2) - 130, y: Math.floor(g.height / 2) + 80, width: 260, height: 40 };
  return world.darkShare(shot, band) > 0.1;
}

test('with the service down the offline screen shows; View status opens the status page in the system handler', async () => {
  await waitFor('the offline screen', () => offlineScreenShown(join(world.dir, 'offline.png')));
  const already = openedAddresses().length;

  world.key(windowId, 'Tab', 'Tab', 'Return');  // Try again, then View status
  const opened = await waitFor('the status page at the handler',
    () => { const got = openedAddresses().slice(already); return got.length > 0 && got; });
  assert.deepEqual(opened, ['https://status.brivane.ai']);
  assert.equal(chatLoads().length, 0);
  assert.equal(program.exitCode, null, program.stderrText);
});

test('Try again after the service is back opens the chat page, leaving no history entry', async () => {
  await world.startService();
  world.key(windowId, 'shift+Tab', 'Return');  // back to Try again
  const chat = await world.waitForReport('the chat page', (r) => r.body?.kind === 'loaded');
  assert.equal(chat.body.data.url, 'https://chat.brivane.ai/chat?app=desktop');
  assert.equal(chat.body.data.historyLength, 1);
  assert.equal(probes().length, 1);
});

test('going back from the chat page stops at it and never returns to the launcher', async () => {
  const chat = chatLoads()[0].body.data;
  world.clickInPage(windowId, chat.convoLink.x, chat.convoLink.y);
  await waitFor('the conversation page', () => chatLoads().length === 2);
  assert.equal(chatLoads()[1].body.data.url, 'https://chat.brivane.ai/chat?c=1&app=desktop');

  // A click into the conversation, as a person would make before going back:
  // the engine skips entries made without the person's interaction until the
  // page has seen one, and learns of the click a moment after it.
  world.clickInPage(windowId, 700, 400);
  await pressUntil('alt+Left', 'the chat page again', () => chatLoads().length === 3);
  assert.equal(chatLoads()[2].body.data.url, 'https://chat.brivane.ai/chat?app=desktop');

  // Once more back: there is nothing before the chat page. Had the launcher
  // been in the history, it would probe the service again and move on.
  world.key(windowId, 'alt+Left');
  world.x('xdotool', ['click', '8']);  // the mouse's back button
  await sleep(3000);
  assert.equal(probes().length, 1);
  assert.equal(chatLoads().length, 3);

  // Forward still works, so the keys above were not simply ignored.
  await pressUntil('alt+Right', 'the conversation page again', () => chatLoads().length === 4);
  assert.equal(chatLoads()[3].body.data.url, 'https://chat.brivane.ai/chat?c=1&app=desktop');

  world.requestClose(windowId);
  assert.equal((await program.exited).code, 0, program.stderrText);
});
