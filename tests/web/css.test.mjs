// The desktop style sheet, measured in Chromium on the stand-in service's pages
// at the real service origin. The sheet comes from the shell's injection script
// and is installed as the bridge installs it; the root markers are set here.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  startHarness, markDesktop, settle, settleInPage, computed, showOfflineBanner, showUpdatePrompt,
} from './harness.mjs';

let look;
let chat;

before(async () => {
  look = await startHarness();
  // The cookie choice stays open: the sheet moves it out of the composer's way.
  chat = await look.open('/chat?cookies=ask');
});

after(async () => {
  await look?.close();
});

// Puts the shared chat page back to a known state: wide window, light theme,
// Linux, nothing open.
async function resetChat({ width = 1220, height = 820, platform = 'linux' } = {}) {
  await chat.setViewportSize({ width, height });
  await chat.emulateMedia({ reducedMotion: 'no-preference' });
  await chat.evaluate(() => {
    document.documentElement.setAttribute('data-theme', 'light');
    document.getElementById('app').classList.remove('collapsed');
    document.getElementById('sidebar').classList.remove('peek');
    document.querySelectorAll('.modal').forEach((m) => { m.hidden = true; });
  });
  await markDesktop(chat, { platform });
}

function rect(page, selector) {
  return page.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  }, selector);
}

const tokens = [
  ['canvas', '#f5f2ea', '#1b1b18'],
  ['panel', '#fbf9f4', '#20201d'],
  ['panel-strong', '#ffffff', '#262622'],
  ['sidebar', '#1a1a18', '#121210'],
  ['sidebar-hover', '#242420', '#1d1d1a'],
  ['sidebar-active', '#2d2c27', '#292824'],
  ['sidebar-text', '#f4f0e6', '#f2eee4'],
  ['sidebar-muted', '#9e9a90', '#99958b'],
  ['text', '#20201e', '#eeeae1'],
  ['muted', '#77736a', '#a5a097'],
  ['line', 'rgba(32, 32, 30, 0.12)', 'rgba(238, 234, 225, 0.11)'],
  ['line-strong', 'rgba(32, 32, 30, 0.2)', 'rgba(238, 234, 225, 0.19)'],
  ['brass', '#b4862c', '#c69a43'],
  ['brass-deep', '#8e671d', '#d6ad5a'],
  ['brass-soft', 'rgba(180, 134, 44, 0.12)', 'rgba(198, 154, 67, 0.14)'],
  ['danger', '#bb3f39', '#e16a63'],
  ['shadow-sm', '0 1px 2px rgba(24, 23, 20, 0.06), 0 8px 22px rgba(24, 23, 20, 0.04)',
    '0 1px 2px rgba(0, 0, 0, 0.16), 0 10px 28px rgba(0, 0, 0, 0.12)'],
  ['shadow-lg', '0 30px 90px rgba(23, 22, 19, 0.22), 0 4px 16px rgba(23, 22, 19, 0.1)',
    '0 32px 100px rgba(0, 0, 0, 0.48), 0 5px 18px rgba(0, 0, 0, 0.26)'],
];

test('tokens: the light set, and the dark set as soon as data-theme turns dark', async () => {
  await resetChat();
  await showOfflineBanner(chat);
  await showUpdatePrompt(chat);
  const read = () => chat.evaluate((names) => {
    const root = getComputedStyle(document.documentElement);
    const look = (s, p) => getComputedStyle(document.querySelector(s)).getPropertyValue(p);
    return {
      tokens: names.map((n) => root.getPropertyValue(`--desktop-${n}`).trim().toLowerCase()),
      scheme: root.colorScheme,
      body: look('body', 'background-color'),
      sidebar: look('.sidebar', 'background-color'),
      banner: look('#desktopNetworkBanner', 'background-color'),
      prompt: look('#brivane-update-toast', 'background-color'),
    };
  }, tokens.map(([name]) => name));

  const light = await read();
  await chat.evaluate(() => document.documentElement.setAttribute('data-theme', 'dark'));
  await settle(chat);
  const dark = await read();

  assert.deepEqual(light.tokens, tokens.map(([, l]) => l));
  assert.deepEqual(dark.tokens, tokens.map(([, , d]) => d));
  assert.deepEqual([light.scheme, dark.scheme], ['light', 'dark']);
  // The body follows the canvas over the site's own background; the sidebar,
  // the banner and the prompt stay dark in both themes.
  assert.deepEqual([light.body, dark.body], ['rgb(245, 242, 234)', 'rgb(27, 27, 24)']);
  assert.deepEqual([light.sidebar, dark.sidebar], ['rgb(26, 26, 24)', 'rgb(18, 18, 16)']);
  assert.equal(light.banner, 'rgb(36, 35, 31)');
  assert.equal(dark.banner, light.banner);
  assert.equal(light.prompt, 'rgb(27, 28, 25)');
  assert.equal(dark.prompt, light.prompt);
  await chat.evaluate(() => {
    document.getElementById('desktopNetworkBanner').classList.remove('show');
    document.getElementById('brivane-update-toast').remove();
  });
});

test('application frame: grid, sidebar, top bar and conversation values', async () => {
  await resetChat();
  const table = [
    ['.app', 'grid-template-columns', '252px 968px'],
    ['.sidebar', 'padding-top', '10px'],
    ['.sidebar', 'row-gap', '6px'],
    ['.sb-top', 'min-height', '38px'],
    ['.sb-top', '-webkit-app-region', 'drag'],
    ['.sb-brand', 'pointer-events', 'none'],
    ['.sb-brand', 'width', '22px', '::before'],
    ['.sb-brand .beta', 'display', 'none'],
    ['.newchat', 'justify-content', 'flex-start'],
    ['.newchat svg', 'color', 'rgb(180, 134, 44)'],
    ['.convo.active', 'box-shadow', 'rgb(180, 134, 44) 2px 0px 0px 0px inset'],
    ['.avatar', 'background-color', 'rgb(180, 134, 44)'],
    ['.topbar', 'min-height', '52px'],
    ['.topbar', 'padding', '7px 14px'],
    ['.topbar', 'border-bottom', '1px solid rgba(32, 32, 30, 0.12)'],
    ['.topbar', 'background-color', 'color(srgb 0.960784 0.94902 0.917647 / 0.92)'],
    ['.topbar', 'backdrop-filter', 'blur(18px) saturate(1.05)'],
    ['.topbar', '-webkit-app-region', 'drag'],
    ['.topbar .icon-btn', '-webkit-app-region', 'no-drag'],
    ['.model-pick .dot', 'display', 'none'],
    ['.menu', 'box-shadow', 'rgba(23, 22, 19, 0.22) 0px 30px 90px 0px, rgba(23, 22, 19, 0.1) 0px 4px 16px 0px'],
    ['.menu', 'backdrop-filter', 'none'],
    ['.msg.user', 'justify-content', 'flex-end'],
    ['.msg.user .body', 'border-bottom-right-radius', '3px'],
    ['.msg.user .body', 'border-bottom-left-radius', '12px'],
    ['.msg .ava', 'display', 'none'],
    ['.composer-inner', 'border-radius', '15px'],
    ['.send', 'background-color', 'rgb(180, 134, 44)'],
    ['#onboard', 'display', 'none'],
    ['#helpModal a[href="/download"]', 'display', 'none'],
    ['#helpModal a[href="https://chat.brivane.ai/download"]', 'display', 'none'],
    ['#helpModal a[href="/help"]', 'display', 'block'],
  ];
  const values = await computed(chat, table.map(([selector, property, , pseudo]) => [selector, property, pseudo]));
  table.forEach(([selector, property, expected, pseudo], i) => {
    assert.equal(values[i], expected, `${selector}${pseudo || ''} ${property}`);
  });

  // The cookie choice moves to the bottom right instead of covering the composer.
  const cookie = await rect(chat, '.ck-dialog');
  assert.deepEqual([cookie.width, cookie.right, cookie.bottom], [420, 1220 - 18, 820 - 18]);

  // Site hover effects that move controls are overridden.
  for (const selector of ['.newchat', '.convo:nth-child(3)', '.topbar .icon-btn:last-child']) {
    await chat.hover(selector);
    await settle(chat);
    assert.equal((await computed(chat, [[selector, 'transform']]))[0], 'none', selector);
  }
  await chat.mouse.move(600, 400);
});

test('offline banner: hidden until shown, then centred at the top above the page', async () => {
  await resetChat();
  // The bridge's banner while online (or one like it where the bridge has none).
  await chat.evaluate(() => {
    if (document.getElementById('desktopNetworkBanner')) return;
    const banner = document.createElement('div');
    banner.id = 'desktopNetworkBanner';
    banner.textContent = "You're offline. Brivane will reconnect when your connection returns.";
    document.body.appendChild(banner);
  });
  assert.equal((await computed(chat, [['#desktopNetworkBanner', 'display']]))[0], 'none');
  await showOfflineBanner(chat);
  const [display, position, z] = await computed(chat, [
    ['#desktopNetworkBanner', 'display'], ['#desktopNetworkBanner', 'position'], ['#desktopNetworkBanner', 'z-index'],
  ]);
  assert.deepEqual([display, position, z], ['block', 'fixed', '120']);
  const box = await rect(chat, '#desktopNetworkBanner');
  assert.equal(box.top, 12);
  assert.ok(Math.abs((box.left + box.right) / 2 - 610) <= 0.5, `centred: ${box.left}..${box.right}`);
  assert.ok(box.width <= 520);
  await chat.evaluate(() => {
    document.getElementById('desktopNetworkBanner').classList.remove('show');
    document.documentElement.classList.remove('brivane-offline');
  });
});

test('update prompt: bottom right, above everything, buttons at the end', async () => {
  await resetChat();
  await showUpdatePrompt(chat);
  const box = await rect(chat, '#brivane-update-toast');
  const later = await rect(chat, '#brivane-update-toast .sud-later');
  const [z, display] = await computed(chat, [
    ['#brivane-update-toast', 'z-index'], ['#brivane-update-toast', 'display'],
  ]);
  assert.deepEqual([box.right, box.bottom], [1220 - 18, 820 - 18]);
  assert.ok(box.width <= 420);
  assert.deepEqual([z, display], ['2147483000', 'flex']);
  assert.equal(box.right - later.right, 15, 'the last button sits at the right padding');
  // It is what a click in that corner reaches, even over the cookie choice.
  const hit = await chat.evaluate(({ x, y }) => document.elementFromPoint(x, y).closest('#brivane-update-toast') !== null,
    { x: box.left + 4, y: box.top + 4 });
  assert.ok(hit);
  await chat.evaluate(() => document.getElementById('brivane-update-toast').remove());
});

test('site buttons: hover tints the plain ones, filled ones keep their colour', async () => {
  await resetChat();
  const plain = '.ck-dialog .ubtn:not(.p)';
  const primary = '.ck-dialog .ubtn.p';
  const [plainAtRest, primaryAtRest] = await computed(chat, [[plain, 'background-color'], [primary, 'background-color']]);
  await chat.hover(plain);
  await settle(chat);
  const [plainHovered] = await computed(chat, [[plain, 'background-color']]);
  await chat.hover(primary);
  await settle(chat);
  const [primaryHovered] = await computed(chat, [[primary, 'background-color']]);
  await chat.mouse.move(600, 400);
  assert.equal(plainAtRest, 'rgb(255, 255, 255)');
  assert.notEqual(plainHovered, plainAtRest);
  assert.deepEqual([primaryAtRest, primaryHovered], ['rgb(180, 134, 44)', 'rgb(180, 134, 44)']);
});

test('platform offsets apply on macOS only', async () => {
  const cases = [
    ['macos', { sidebar: '38px', topbar: '86px', peek: '38px' }],
    ['windows', { sidebar: '10px', topbar: '14px', peek: '10px' }],
    ['linux', { sidebar: '10px', topbar: '14px', peek: '10px' }],
  ];
  for (const [platform, expected] of cases) {
    await resetChat({ platform });
    const [sidebar] = await computed(chat, [['.sidebar', 'padding-top']]);
    await chat.evaluate(() => document.getElementById('app').classList.add('collapsed'));
    const [topbar] = await computed(chat, [['.topbar', 'padding-left']]);
    await chat.evaluate(() => document.getElementById('sidebar').classList.add('peek'));
    const [peek] = await computed(chat, [['.sidebar', 'padding-top']]);
    assert.deepEqual({ sidebar, topbar, peek }, expected, platform);
  }
});

test('collapsed sidebar: the desktop layout from 861 px, the site\'s own below', async () => {
  const cases = [
    [860, { column: '1', macTopbar: '14px' }],
    [861, { column: '2', macTopbar: '86px' }],
    [1220, { column: '2', macTopbar: '86px' }],
  ];
  for (const [width, expected] of cases) {
    await resetChat({ width, platform: 'macos' });
    await chat.evaluate(() => document.getElementById('app').classList.add('collapsed'));
    const [column, macTopbar] = await computed(chat, [['.main', 'grid-column-start'], ['.topbar', 'padding-left']]);
    assert.deepEqual({ column, macTopbar }, expected, `${width} px`);
    // Either way the conversation takes the whole window.
    const main = await rect(chat, '.main');
    assert.deepEqual([main.left, main.width], [0, width], `${width} px`);
  }
});

test('settings: tab order and groups', async () => {
  await resetChat();
  await chat.evaluate(() => document.getElementById('settingsModal').hidden = false);
  const tabs = await chat.evaluate(() => [...document.querySelectorAll('#setNav .st')]
    .map((t) => ({ p: t.dataset.p, top: t.getBoundingClientRect().top, bottom: t.getBoundingClientRect().bottom }))
    .sort((a, b) => a.top - b.top));
  // general and personalization are not in the desktop order, so they keep the
  // site's order at the top.
  const expected = [
    ['general', 2], ['personalization', 2], ['voice', 2], ['notifications', 2],
    ['data', 14], ['security', 2], ['subscription', 14], ['billing', 2], ['account', 14], ['admin', 2],
  ];
  assert.deepEqual(tabs.map((t) => t.p), expected.map(([p]) => p));
  for (let i = 1; i < tabs.length; i++) {
    assert.equal(tabs[i].top - tabs[i - 1].bottom, expected[i][1], `space above ${tabs[i].p}`);
  }
  const [heading] = await computed(chat, [['#setNav', 'content', '::before']]);
  assert.equal(heading, '"Settings"');
});

test('settings: panel size in a large and in small windows', async () => {
  const cases = [
    [1220, 820, 1040, 720],
    [1600, 1000, 1040, 720],
    [900, 600, 808, 532],
    [700, 500, 608, 432],
  ];
  for (const [width, height, panelWidth, panelHeight] of cases) {
    await resetChat({ width, height });
    await chat.evaluate(() => document.getElementById('settingsModal').hidden = false);
    await settle(chat);
    const panel = await rect(chat, '#settingsModal > .settings');
    assert.deepEqual(
      [panel.width, panel.height, panel.left, panel.top],
      [panelWidth, panelHeight, (width - panelWidth) / 2, (height - panelHeight) / 2],
      `${width}×${height}`);
  }
});

test('settings: nested destructive confirmations show above the settings', async () => {
  for (const id of ['cancelSubModal', 'pwConfirmModal']) {
    await resetChat();
    await chat.evaluate((id) => {
      document.getElementById('settingsModal').hidden = false;
      document.getElementById(id).hidden = false;
    }, id);
    const dialog = await rect(chat, `#${id} .dlg`);
    const onTop = await chat.evaluate(({ id, x, y }) => document.elementFromPoint(x, y).closest(`#${id}`) !== null,
      { id, x: dialog.left + dialog.width / 2, y: dialog.top + dialog.height / 2 });
    assert.ok(onTop, id);
  }
});

test('reduced motion ends transitions at once, only when asked for', async () => {
  await resetChat();
  await showUpdatePrompt(chat);
  const probes = [
    ['.convo', 'transition-duration'],
    ['.sw2 span', 'transition-duration', '::after'],
    ['#brivane-update-toast .sud-go', 'transition-duration'],
    ['html', 'scroll-behavior'],
  ];
  const normal = await computed(chat, probes);
  await chat.emulateMedia({ reducedMotion: 'reduce' });
  await settle(chat);
  const reduced = await computed(chat, probes);
  assert.deepEqual(normal, ['0.2s, 0.2s', '0.2s', '0.15s, 0.15s', 'smooth']);
  assert.deepEqual(reduced, ['1e-05s', '1e-05s', '1e-05s', 'auto']);
  const [iterations] = await computed(chat, [['.convo', 'animation-iteration-count']]);
  assert.equal(iterations, '1');
  await chat.evaluate(() => document.getElementById('brivane-update-toast').remove());
});

test('without the marker the sheet changes nothing but the update prompt', async () => {
  await resetChat();
  await showOfflineBanner(chat);
  await showUpdatePrompt(chat);
  await chat.evaluate(() => document.getElementById('settingsModal').hidden = false);

  // Every property the sheet declares, computed for every element and its
  // ::before and ::after, with the sheet switched off and on.
  const changedBySheet = () => chat.evaluate(async (settleSource) => {
    const settle = new Function(`return (${settleSource})`)();
    const sheet = document.getElementById('brivane-desktop-style').sheet;
    const properties = new Set();
    const collect = (rules) => {
      for (const rule of rules) {
        if (rule.style) for (let i = 0; i < rule.style.length; i++) properties.add(rule.style[i]);
        if (rule.cssRules) collect(rule.cssRules);
      }
    };
    collect(sheet.cssRules);
    const elements = [...document.querySelectorAll('*')];
    const snapshot = () => elements.map((el) => [null, '::before', '::after'].map((pseudo) => {
      const cs = getComputedStyle(el, pseudo);
      return [...properties].map((p) => cs.getPropertyValue(p)).join(';');
    }).join('|'));
    sheet.disabled = true;
    await settle();
    const off = snapshot();
    sheet.disabled = false;
    await settle();
    const on = snapshot();
    return elements.filter((_, i) => off[i] !== on[i]).map((el) => ({
      name: el.tagName.toLowerCase() + (el.id ? `#${el.id}` : '')
        + (typeof el.className === 'string' && el.className ? `.${el.className.split(' ').join('.')}` : ''),
      inPrompt: el.closest('#brivane-update-toast') !== null,
    }));
  }, settleInPage.toString());

  await markDesktop(chat, { marker: false });
  await chat.evaluate(() => document.documentElement.removeAttribute('data-brivane-platform'));
  const inert = await changedBySheet();
  assert.deepEqual(inert.filter((c) => !c.inPrompt).map((c) => c.name), []);
  assert.ok(inert.some((c) => c.name === 'div#brivane-update-toast'), 'the prompt is styled anyway');

  // The same comparison does see the sheet once the marker is there.
  await markDesktop(chat);
  const marked = (await changedBySheet()).map((c) => c.name);
  for (const name of ['body', 'aside#sidebar.sidebar', 'div#desktopNetworkBanner.show']) {
    assert.ok(marked.includes(name), name);
  }
  await chat.evaluate(() => {
    document.getElementById('desktopNetworkBanner').classList.remove('show');
    document.getElementById('brivane-update-toast').remove();
  });
});

test('sign-in surface: narrow dark brand column, centred card, narrow-window padding', async () => {
  const login = await look.open('/login');
  const cases = [
    // width, platform, theme → expected
    [1220, 'linux', 'light', { columns: '88px 1132px', brand: 'rgb(26, 26, 24)', brandTop: '26px', panelX: '56px', card: '30px' }],
    [1220, 'macos', 'dark', { columns: '88px 1132px', brand: 'rgb(18, 18, 16)', brandTop: '54px', panelX: '56px', card: '30px' }],
    [901, 'windows', 'light', { columns: '88px 813px', brand: 'rgb(26, 26, 24)', brandTop: '26px', panelX: '56px', card: '30px' }],
    [900, 'windows', 'light', { columns: '88px 812px', brand: 'rgb(26, 26, 24)', brandTop: '26px', panelX: '34px', card: '25px' }],
  ];
  for (const [width, platform, theme, expected] of cases) {
    await login.setViewportSize({ width, height: 760 });
    await markDesktop(login, { platform, theme });
    const [columns, brand, brandTop, panelX, card] = await computed(login, [
      ['.wrap', 'grid-template-columns'], ['.brand-panel', 'background-color'], ['.brand-panel', 'padding-top'],
      ['.panel', 'padding-left'], ['.panel .card', 'padding-top'],
    ]);
    assert.deepEqual({ columns, brand, brandTop, panelX, card }, expected, `${width} ${platform} ${theme}`);
  }

  await login.setViewportSize({ width: 1220, height: 760 });
  await markDesktop(login, { theme: 'light' });
  const hidden = await computed(login, [
    ['.brand-panel .hero', 'display'], ['.brand-panel .points', 'display'], ['.wordmark', 'display'],
    ['.brand-panel', 'display', '::after'],
  ]);
  assert.deepEqual(hidden, ['none', 'none', 'none', 'none']);
  const [body] = await computed(login, [['body', 'background-color']]);
  assert.equal(body, 'rgb(245, 242, 234)');
  const card = await rect(login, '.panel .card');
  assert.equal(card.width, 400);
  assert.ok(Math.abs((card.left + card.right) / 2 - (88 + 1132 / 2)) <= 0.5, 'card centred in its column');
  // Centred in the panel's content box (44 px above, 58 px below).
  assert.ok(Math.abs((card.top + card.bottom) / 2 - (44 + 760 - 58) / 2) <= 0.5, 'card centred vertically');
  await login.close();
});
