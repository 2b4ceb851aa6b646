// Keyboard shortcuts per platform, the native menu's actions and the page zoom.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startHarness, serviceOrigin, statusPageUrl, shellCalls, siteEvents, menuDispatch, userAgents,
} from './harness.mjs';

let harness;
before(async () => { harness = await startHarness(); });
after(async () => { await harness?.close(); });

// Every zoom text the page is given, whichever way it is written.
const recordZoomWrites = () => {
  window.__zoomWrites = [];
  const proto = CSSStyleDeclaration.prototype;
  const setProperty = proto.setProperty;
  proto.setProperty = function (name, value, priority) {
    if (name === 'zoom') window.__zoomWrites.push(value);
    return setProperty.call(this, name, value, priority);
  };
  const zoom = Object.getOwnPropertyDescriptor(proto, 'zoom');
  if (zoom && zoom.set) {
    Object.defineProperty(proto, 'zoom', {
      ...zoom, set(value) { window.__zoomWrites.push(value); zoom.set.call(this, value); },
    });
  }
};

async function chatPage(options = {}) {
  const page = await harness.newPage({ before: [recordZoomWrites], ...options });
  await page.goto(`${serviceOrigin}${options.path ?? '/chat'}`);
  await page.waitForLoadState('load');
  return page;
}

// What one key press did: the page's own actions and whether the page's key
// listener saw the default prevented.
async function press(page, keys) {
  const before = (await siteEvents(page)).length;
  await page.keyboard.press(keys);
  const events = (await siteEvents(page)).slice(before);
  const key = events.filter((e) => e.name === 'key').pop(); // the last key, after the modifiers
  return {
    actions: events.filter((e) => e.name !== 'key').map((e) => e.detail === null ? e.name : `${e.name}:${e.detail}`),
    prevented: key ? key.detail.prevented : null,
  };
}

const searchSelected = (page) => page.evaluate(() => {
  const field = document.getElementById('convoSearch');
  return document.activeElement === field && field.selectionStart === 0 && field.selectionEnd === field.value.length;
});

test('shortcuts use the platform\'s command key and leave Alt combinations alone', async (t) => {
  const newChat = { actions: ['new-chat'], prevented: true };
  const nothing = { actions: [], prevented: false };
  for (const [platform, cases] of [
    ['windows', [['Control+N', newChat], ['Control+Shift+N', newChat], ['Control+Alt+N', nothing],
      ['Meta+N', nothing], ['Control+J', nothing],
      ['Control+Backslash', { actions: ['toggle-sidebar:true'], prevented: true }]]],
    ['linux', [['Control+N', newChat], ['Meta+N', nothing]]],
    ['macos', [['Meta+N', newChat], ['Control+N', nothing], ['Meta+Alt+N', nothing],
      ['Meta+Backslash', { actions: ['toggle-sidebar:true'], prevented: true }]]],
  ]) {
    await t.test(platform, async () => {
      const page = await chatPage({ userAgent: userAgents[platform] });
      const command = platform === 'macos' ? 'Meta' : 'Control';
      assert.deepEqual(await press(page, `${command}+K`), { actions: [], prevented: true });
      assert.ok(await searchSelected(page), 'search field focused with its text selected');
      await page.evaluate(() => document.activeElement.blur());
      for (const [keys, expected] of cases) assert.deepEqual(await press(page, keys), expected, keys);
      await page.close();
    });
  }
});

test('a shortcut whose control is missing leaves the key to the page', async () => {
  const page = await chatPage({ path: '/pricing', userAgent: userAgents.windows });
  for (const keys of ['Control+N', 'Control+K', 'Control+Comma', 'Control+Backslash']) {
    assert.deepEqual(await press(page, keys), { actions: [], prevented: false }, keys);
  }
  await page.close();
});

test('settings open on General one animation frame after the account entry', async (t) => {
  for (const [name, open] of [
    ['menu', (page) => page.evaluate(menuDispatch('settings'))],
    ['Ctrl+comma', (page) => page.keyboard.press('Control+Comma')],
  ]) {
    await t.test(name, async () => {
      const page = await chatPage({ clock: true, userAgent: userAgents.windows });
      await open(page);
      const onTab = () => page.evaluate(() => document.querySelector('#setNav .st.on').getAttribute('data-p'));
      assert.equal(await page.isVisible('#settingsModal'), true);
      assert.equal(await onTab(), 'account', 'the site reopens the page it was asked for');
      await page.clock.runFor(20);
      assert.equal(await onTab(), 'general');
      await page.close();
    });
  }
});

test('menu actions', async (t) => {
  const page = await chatPage();
  const run = async (action) => {
    const events = (await siteEvents(page)).length;
    const calls = (await shellCalls(page)).length;
    await page.evaluate(menuDispatch(action));
    return {
      actions: (await siteEvents(page)).slice(events).map((e) => e.name),
      opened: (await shellCalls(page)).slice(calls).map((c) => c.args),
      zoom: await page.evaluate(() => document.documentElement.style.zoom),
    };
  };
  const none = { actions: [], opened: [], zoom: '' };
  await t.test('search', async () => {
    await page.evaluate(menuDispatch('search'));
    assert.ok(await searchSelected(page));
  });
  for (const [action, expected] of [
    ['new-chat', { ...none, actions: ['new-chat'] }],
    ['toggle-sidebar', { ...none, actions: ['toggle-sidebar'] }],
    ['help', { ...none, opened: [{ url: `${serviceOrigin}/help`, with: null }] }],
    ['privacy', { ...none, opened: [{ url: `${serviceOrigin}/privacy`, with: null }] }],
    ['status', { ...none, opened: [{ url: new URL(statusPageUrl).href, with: null }] }],
    ['Zoom-In', none],
    ['zoom-in ', none],
    ['copy', none],
    ['', none],
    ['toString', none],
  ]) {
    await t.test(JSON.stringify(action), async () => assert.deepEqual(await run(action), expected));
  }
  await t.test('a detail that is not text', async () => {
    await page.evaluate(() => window.dispatchEvent(new CustomEvent('brivane:native-menu', { detail: { toString: () => 'new-chat' } })));
    assert.deepEqual((await siteEvents(page)).filter((e) => e.name === 'new-chat').length, 1);
  });
  await t.test('reload starts the next document at zoom 1', async () => {
    await page.evaluate(menuDispatch('zoom-in'));
    await page.evaluate(() => { window.__beforeReload = true; });
    await Promise.all([page.waitForEvent('load'), page.evaluate(menuDispatch('reload'))]);
    assert.deepEqual(await page.evaluate(() => [window.__beforeReload, document.documentElement.style.zoom]), [undefined, '']);
  });
  await page.close();
});

test('zoom steps in double precision between 0.8 and 1.3', async () => {
  const page = await chatPage();
  const steps = async (action, count) => {
    const start = await page.evaluate(() => window.__zoomWrites.length);
    for (let i = 0; i < count; i++) await page.evaluate(menuDispatch(action));
    return page.evaluate((start) => window.__zoomWrites.slice(start), start);
  };
  assert.deepEqual(await steps('zoom-in', 4), ['1.1', '1.2000000000000002', '1.3', '1.3']);
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).zoom), '1.3');
  assert.deepEqual(await steps('zoom-out', 6),
    ['1.2', '1.0999999999999999', '0.9999999999999999', '0.8999999999999999', '0.8', '0.8']);
  assert.deepEqual(await steps('actual-size', 1), ['1']);
  assert.deepEqual(await steps('zoom-out', 1), ['0.9']);
  await page.close();
});
