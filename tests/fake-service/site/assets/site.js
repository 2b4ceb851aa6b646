// Behaviour of the stand-in service pages: just enough of the real site for the
// desktop layer to drive (account menu, settings dialog, sidebar, theme, worker).
// Everything the page sees is kept in window.siteEvents and reported to the
// server (POST /__report), so whole-program tests can read it from outside.
(function () {
  'use strict';

  var events = [];
  window.siteEvents = events;

  function report(kind, data) {
    try {
      fetch('/__report', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ page: location.pathname, kind: kind, data: data }),
        keepalive: true,
      }).catch(function () {});
    } catch (e) { /* reporting is best effort */ }
  }
  window.siteReport = report;

  function note(name, detail) {
    events.push({ name: name, detail: detail === undefined ? null : detail });
    report('event', { name: name, detail: detail === undefined ? null : detail });
  }

  function $(selector) { return document.querySelector(selector); }
  // Where a person would click an element, in the page's own coordinates.
  function centreOf(element) {
    if (!element) return null;
    var box = element.getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
  }
  function on(selector, type, handler) {
    var element = $(selector);
    if (element) element.addEventListener(type, handler);
  }

  // What the desktop layer did to this page, once it has loaded.
  window.addEventListener('load', function () {
    var root = document.documentElement;
    var meta = $('meta[name="theme-color"]');
    var head = document.head;
    report('loaded', {
      url: location.href,
      title: document.title,
      desktop: root.hasAttribute('data-brivane-desktop'),
      platform: root.getAttribute('data-brivane-platform'),
      ready: root.hasAttribute('data-brivane-desktop-ready'),
      styles: document.querySelectorAll('#brivane-desktop-style').length,
      styleLast: !!(head && head.lastElementChild && head.lastElementChild.id === 'brivane-desktop-style'),
      version: window.BRIVANE_DESKTOP_VERSION || null,
      menuVer: ($('#menuVer') || $('#loginVer') || {}).textContent || null,
      dragRegions: Array.prototype.map.call(document.querySelectorAll('[data-shell-drag-region]'),
        function (el) { return el.className; }),
      themeColor: meta ? meta.getAttribute('content') : null,
      banner: !!document.getElementById('desktopNetworkBanner'),
      zoom: root.style.zoom || '',
      historyLength: history.length,
      innerHeight: window.innerHeight,
      convoLink: centreOf($('a.convo')),
      dark: window.matchMedia('(prefers-color-scheme: dark)').matches,
    });
  });

  // A page brought back from the back/forward cache fires no load event.
  window.addEventListener('pageshow', function (event) {
    if (event.persisted) report('restored', { url: location.href, historyLength: history.length });
  });

  // The connection as the page sees it, and whether the desktop layer's
  // banner says so: read after every listener of the event has run.
  function reportNetwork() {
    setTimeout(function () {
      var banner = document.getElementById('desktopNetworkBanner');
      report('network', { onLine: navigator.onLine, banner: !!(banner && banner.classList.contains('show')) });
    }, 0);
  }
  window.addEventListener('online', reportNetwork);
  window.addEventListener('offline', reportNetwork);

  // Every menu action that reaches the page, every change of its zoom, and
  // what a copy took.
  window.addEventListener('brivane:native-menu', function (event) { report('menu', { action: event.detail }); });
  new MutationObserver(function () { report('zoom', { zoom: document.documentElement.style.zoom }); })
    .observe(document.documentElement, { attributes: true, attributeFilter: ['style'] });
  document.addEventListener('copy', function () { report('copy', { text: String(window.getSelection()) }); });

  // Keyboard: the page has shortcuts of its own and wants to see every key.
  document.addEventListener('keydown', function (event) {
    if (event.ctrlKey || event.metaKey) {
      note('key', { key: event.key, prevented: event.defaultPrevented });
    }
  });

  // ---- Chat page ----
  on('#newChat', 'click', function () {
    var empty = $('#empty');
    document.querySelectorAll('#messages .msg').forEach(function (m) { m.remove(); });
    if (empty) empty.hidden = false;
    note('new-chat');
  });

  on('#openSb', 'click', function () {
    var app = $('#app');
    app.classList.toggle('collapsed');
    note('toggle-sidebar', app.classList.contains('collapsed'));
  });

  on('#acct', 'click', function () {
    var menu = $('#acctMenu');
    menu.hidden = !menu.hidden;
    $('#acct').setAttribute('aria-expanded', String(!menu.hidden));
  });

  on('#miUpgrade', 'click', function () { note('upgrade-handler'); });
  on('#seePlans', 'click', function () { note('see-plans-handler'); });

  // ---- Settings dialog: reopens on the page it was opened for ----
  function showSettingsPage(page) {
    document.querySelectorAll('#setNav .st').forEach(function (tab) {
      tab.classList.toggle('on', tab.getAttribute('data-p') === page);
    });
    document.querySelectorAll('#setPages .set-page').forEach(function (section) {
      section.hidden = section.getAttribute('data-p') !== page;
    });
    note('settings-page', page);
  }

  document.querySelectorAll('.menu-item[data-set]').forEach(function (item) {
    item.addEventListener('click', function () {
      $('#acctMenu').hidden = true;
      $('#settingsModal').hidden = false;
      note('settings-open', item.getAttribute('data-set'));
      showSettingsPage(item.getAttribute('data-set'));
    });
  });

  document.querySelectorAll('#setNav .st').forEach(function (tab) {
    tab.addEventListener('click', function () { showSettingsPage(tab.getAttribute('data-p')); });
  });

  on('.set-close', 'click', function () { $('#settingsModal').hidden = true; });

  on('#themeToggle', 'click', function () {
    var root = document.documentElement;
    var dark = root.getAttribute('data-theme') !== 'dark';
    root.setAttribute('data-theme', dark ? 'dark' : 'light');
    $('#themeToggle').setAttribute('aria-checked', String(dark));
    try { localStorage.setItem('theme', dark ? 'dark' : 'light'); } catch (e) {}
    note('theme', dark ? 'dark' : 'light');
  });

  // ---- Sign-in page ----
  on('#signIn', 'submit', function (event) {
    event.preventDefault();
    note('sign-in');
    location.href = '/chat';
  });

  // ---- Offline support of the website ----
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('/sw.js').then(function (registration) {
      note('sw-register', registration ? 'registered' : 'none');
    }, function () {
      note('sw-register', 'failed');
    });
  }
})();
