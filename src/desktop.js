// Desktop bridge: runs at document start in every page of the main window and
// adapts the service's own pages to the desktop shell. It acts only on pages of
// the service host; everywhere else it returns at once.
(function () {
  'use strict';

  // Product values; they must match product.json (a test checks them).
  var SERVICE_ORIGIN = 'https://chat.brivane.ai';
  var STATUS_PAGE_URL = 'https://status.brivane.ai';
  var APP_VERSION = '1.1.1';

  var STYLE_ID = 'brivane-desktop-style';
  var BANNER_ID = 'desktopNetworkBanner';
  var TOAST_ID = 'brivane-update-toast';
  var ACCOUNT_ENTRY = '.menu-item[data-set="account"]';
  var GENERAL_TAB = '#setNav .st[data-p="general"]';
  var UPGRADE_CONTROLS = '#miUpgrade, #seePlans';
  var FIRST_CHECK_DELAY = 8000;
  var CHECK_INTERVAL = 6 * 60 * 60 * 1000;
  var ZOOM_MIN = 0.8;
  var ZOOM_MAX = 1.3;

  function noop() {}

  function safely(step) {
    try { step(); } catch (error) { /* a failing step leaves the page as it was */ }
  }

  // 1. Host gate: the service host itself or any subdomain of it.
  var serviceHost;
  try { serviceHost = new URL(SERVICE_ORIGIN).hostname; } catch (error) { return; }
  var host = String(location.hostname || '').toLowerCase();
  if (host !== serviceHost && host.slice(-(serviceHost.length + 1)) !== '.' + serviceHost) return;

  // 2. One-time guard: later runs in this document only re-assign the style text.
  if (window.__BRIVANE_DESKTOP_BRIDGE_LOADED__) return;
  try {
    Object.defineProperty(window, '__BRIVANE_DESKTOP_BRIDGE_LOADED__', { value: true });
  } catch (error) {
    return;
  }

  // 3. Platform.
  var userAgent = String(navigator.userAgent || '');
  var platform = /Macintosh|Mac OS X/i.test(userAgent) ? 'macos'
    : /Windows/i.test(userAgent) ? 'windows' : 'linux';

  function tagRoot() {
    var root = document.documentElement;
    if (!root) return false;
    root.setAttribute('data-brivane-desktop', '');
    root.setAttribute('data-brivane-platform', platform);
    return true;
  }

  function installStyle() {
    if (!tagRoot()) return;
    var style = document.getElementById(STYLE_ID);
    if (!style) {
      var css = window.__BRIVANE_DESKTOP_CSS__;
      style = document.createElement('style');
      style.id = STYLE_ID;
      style.textContent = css == null ? '' : String(css);
    }
    var head = document.head;
    var parent = head || document.documentElement;
    if (style.parentNode !== parent) {
      parent.appendChild(style);
    } else if (head && head.lastElementChild !== style) {
      head.appendChild(style);
    }
  }

  // 4. Root tagging; before the parser has made the root, wait for it.
  if (!tagRoot()) {
    safely(function () {
      var watcher = new MutationObserver(function () {
        if (!tagRoot()) return;
        watcher.disconnect();
        safely(installStyle);
      });
      watcher.observe(document, { childList: true, subtree: true });
    });
  }

  // 5. Address rewriting: keep the service's desktop gate on the chat page,
  // drop the web-only guest mode, and mark sign-ins as started from the desktop.
  safely(function () {
    var url = new URL(location.href);
    var path = url.pathname;
    if (path.slice(-5) === '.html') path = path.slice(0, -5);
    var params = url.searchParams;
    var before = params.toString();
    if (path === '/chat') {
      params.set('app', 'desktop');
      params.delete('guest');
    } else if (path === '/login' && params.get('from') !== 'desktop') {
      params.set('from', 'desktop');
    } else {
      return;
    }
    var after = params.toString();
    if (after !== before) history.replaceState(null, '', url.pathname + '?' + after + url.hash);
  });

  // 6. The site's service worker can turn a failed chat load into its marketing
  // home page; inside the shell the launcher and the banner handle being offline.
  safely(function () {
    if (!('serviceWorker' in navigator)) return;
    var workers = navigator.serviceWorker;
    if (!workers) return;
    safely(function () {
      workers.register = function () { return Promise.resolve(); };
    });
    workers.getRegistrations().then(function (registrations) {
      registrations.forEach(function (registration) {
        safely(function () { Promise.resolve(registration.unregister()).catch(noop); });
      });
    }).catch(noop);
  });
  safely(function () {
    if (!window.caches) return;
    caches.keys().then(function (names) {
      names.forEach(function (name) {
        if (/^brivane-/i.test(name)) {
          safely(function () { caches.delete(name).catch(noop); });
        }
      });
    }).catch(noop);
  });

  // 7. Style installation.
  safely(installStyle);

  // Opening outside the window.
  function allowedExternalUrl(raw) {
    try {
      var url = new URL(String(raw), location.href);
      if (url.protocol === 'https:' || url.protocol === 'mailto:' || url.protocol === 'tel:') return url.href;
    } catch (error) { /* not an address */ }
    return '';
  }

  function openExternal(raw) {
    var url = allowedExternalUrl(raw);
    if (!url) return Promise.reject(new Error('Unsupported link'));
    try {
      var shell = window.__SHELL_INTERNALS__;
      if (shell && typeof shell.invoke === 'function') {
        return Promise.resolve(shell.invoke('open_url', { url: url, with: null }));
      }
    } catch (error) { /* fall through */ }
    return Promise.reject(new Error('Native link handler is unavailable'));
  }

  function invoke(cmd, args) {
    try {
      var shell = window.__SHELL_INTERNALS__;
      if (shell && typeof shell.invoke === 'function') {
        return Promise.resolve(shell.invoke(cmd, args || {}));
      }
    } catch (error) {
      return Promise.reject(error);
    }
    return Promise.reject(new Error('not running in the desktop shell'));
  }

  // 8. window.open: pop-ups for "_blank" become a stand-in window whose later
  // location assignment opens in the system browser (the payment portal opens a
  // blank pop-up first and fills in its address once fetched).
  safely(function () {
    var pageOpen = typeof window.open === 'function' ? window.open.bind(window) : null;
    window.open = function (raw, target, features) {
      if (target !== '_blank') return pageOpen ? pageOpen.apply(null, arguments) : null;
      var closed = false;
      var proxy = {};
      Object.defineProperty(proxy, 'closed', { enumerable: true, get: function () { return closed; } });
      proxy.focus = noop;
      proxy.close = function () { closed = true; };
      Object.defineProperty(proxy, 'location', {
        enumerable: true,
        configurable: false,
        get: function () { return ''; },
        set: function (value) {
          if (!closed) openExternal(value).catch(noop);
        },
      });
      if (raw) proxy.location = raw;
      return proxy;
    };
  });

  // Page controls.
  function click(selector) {
    var element = document.querySelector(selector);
    if (!element) return false;
    if (typeof element.click === 'function') {
      element.click();
    } else {
      element.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, view: window }));
    }
    return true;
  }

  function focusSearch() {
    var field = document.getElementById('convoSearch');
    if (!field) return false;
    field.focus();
    if (typeof field.select === 'function') field.select();
    return true;
  }

  function openSettings() {
    if (!click(ACCOUNT_ENTRY)) return;
    // The dialog reopens on whatever page was last shown; one frame later its
    // navigation exists and General can be chosen.
    requestAnimationFrame(function () { safely(function () { click(GENERAL_TAB); }); });
  }

  var desktopZoom = 1;

  function applyDesktopZoom(next) {
    desktopZoom = Math.max(ZOOM_MIN, Math.min(ZOOM_MAX, next));
    // String() gives the shortest decimal that reads back as the same double.
    document.documentElement.style.setProperty('zoom', String(desktopZoom));
  }

  function installShortcuts() {
    window.addEventListener('keydown', function (event) {
      var commandKey = platform === 'macos' ? event.metaKey : event.ctrlKey;
      if (!commandKey || event.altKey) return;
      switch (String(event.key || '').toLowerCase()) {
        case 'n':
          if (click('#newChat')) event.preventDefault();
          break;
        case 'k':
          if (focusSearch()) event.preventDefault();
          break;
        case ',':
          if (document.querySelector(ACCOUNT_ENTRY)) {
            event.preventDefault();
            openSettings();
          }
          break;
        case '\\':
          if (click('#openSb')) event.preventDefault();
          break;
        default:
          break;
      }
    }, true);
  }

  var menuActions = {
    'new-chat': function () { click('#newChat'); },
    'search': focusSearch,
    'settings': openSettings,
    'toggle-sidebar': function () { click('#openSb'); },
    'reload': function () { location.reload(); },
    'zoom-in': function () { applyDesktopZoom(desktopZoom + 0.1); },
    'zoom-out': function () { applyDesktopZoom(desktopZoom - 0.1); },
    'actual-size': function () { applyDesktopZoom(1); },
    'help': function () { openExternal(SERVICE_ORIGIN + '/help').catch(noop); },
    'privacy': function () { openExternal(SERVICE_ORIGIN + '/privacy').catch(noop); },
    'status': function () { openExternal(STATUS_PAGE_URL).catch(noop); },
  };

  function installMenuActions() {
    window.addEventListener('brivane:native-menu', function (event) {
      var action = event.detail;
      if (typeof action !== 'string' || !Object.prototype.hasOwnProperty.call(menuActions, action)) return;
      safely(menuActions[action]);
    });
  }

  function staysInWindow(url) {
    if (url.origin !== location.origin) return false;
    var path = url.pathname;
    if (path.slice(-5) === '.html') path = path.slice(0, -5);
    return path === '/chat' || path === '/login';
  }

  function installLinkRouting() {
    document.addEventListener('click', function (event) {
      if (event.defaultPrevented || event.button !== 0) return;
      var target = event.target;
      var element = target && target.nodeType === 1 ? target : target && target.parentElement;
      if (!element || typeof element.closest !== 'function') return;

      if (element.closest(UPGRADE_CONTROLS)) {
        event.preventDefault();
        event.stopImmediatePropagation();
        openExternal(SERVICE_ORIGIN + '/pricing').catch(noop);
        return;
      }

      var anchor = element.closest('a[href]');
      if (!anchor) return;
      var raw = anchor.getAttribute('href') || '';
      if (raw === '' || raw.charAt(0) === '#' || raw.indexOf('javascript:') === 0) return;
      // Downloads are the engine's: a download link, or a blob: or data:
      // address the page made, is saved by the shell's download rules. The
      // system browser would have no session for it, and no blob at all.
      if (anchor.hasAttribute('download')) return;
      var destination;
      try {
        destination = new URL(typeof anchor.href === 'string' ? anchor.href : raw, location.href);
      } catch (error) {
        return;
      }
      if (destination.protocol === 'blob:' || destination.protocol === 'data:') return;
      var newWindow = anchor.getAttribute('target') === '_blank' ||
        event.metaKey || event.ctrlKey || event.shiftKey || event.altKey;
      if (!newWindow && staysInWindow(destination)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      openExternal(destination.href).catch(noop);
    }, true);
  }

  // Update prompt.
  function showRestartPrompt(version) {
    if (document.getElementById(TOAST_ID) || !document.body) return;
    var toast = document.createElement('div');
    toast.id = TOAST_ID;
    toast.setAttribute('role', 'status');

    var copy = document.createElement('div');
    copy.className = 'sud-copy';
    var title = document.createElement('strong');
    title.textContent = 'Brivane ' + version + ' is ready';
    var detail = document.createElement('span');
    detail.textContent = 'Restart to finish updating.';
    copy.appendChild(title);
    copy.appendChild(detail);

    var restart = document.createElement('button');
    restart.type = 'button';
    restart.className = 'sud-go';
    restart.textContent = 'Restart now';
    restart.addEventListener('click', function () {
      restart.textContent = 'Restarting\u2026';
      invoke('brivane_restart').catch(noop);
    });

    var later = document.createElement('button');
    later.type = 'button';
    later.className = 'sud-later';
    later.setAttribute('aria-label', 'Later');
    later.textContent = 'Later';
    later.addEventListener('click', function () { toast.remove(); });

    toast.appendChild(copy);
    toast.appendChild(restart);
    toast.appendChild(later);
    document.body.appendChild(toast);
  }

  // Download first, prompt second, so that the restart itself is immediate.
  function runUpdateCheck() {
    return invoke('brivane_check_update').then(function (version) {
      if (!version) return undefined;
      return invoke('brivane_install_update').then(function (installed) {
        if (installed === true) showRestartPrompt(String(version));
      });
    }).catch(noop);
  }

  function installUpdates() {
    setTimeout(runUpdateCheck, FIRST_CHECK_DELAY);
    setInterval(runUpdateCheck, CHECK_INTERVAL);
  }

  // Offline banner.
  var bannerTexts = {
    en: "You're offline. Brivane will reconnect when your connection returns.",
    de: 'Du bist offline. Brivane verbindet sich wieder, sobald deine Verbindung zur\u00fcck ist.',
    fr: 'Vous \u00eates hors ligne. Brivane se reconnectera d\u00e8s que votre connexion reviendra.',
  };

  function addNetworkBanner() {
    if (!document.body || document.getElementById(BANNER_ID)) return;
    var banner = document.createElement('div');
    banner.id = BANNER_ID;
    banner.setAttribute('role', 'status');
    banner.setAttribute('aria-live', 'polite');
    var root = document.documentElement;
    var language = String((root && root.lang) || navigator.language || 'en').toLowerCase();
    banner.textContent = language.indexOf('de') === 0 ? bannerTexts.de
      : language.indexOf('fr') === 0 ? bannerTexts.fr : bannerTexts.en;
    document.body.appendChild(banner);

    function sync() {
      var offline = navigator.onLine === false;
      banner.classList.toggle('show', offline);
      if (document.documentElement) document.documentElement.classList.toggle('brivane-offline', offline);
    }
    sync();
    window.addEventListener('online', sync);
    window.addEventListener('offline', sync);
  }

  function syncThemeColor() {
    var meta = document.querySelector('meta[name="theme-color"]');
    if (!meta) return;
    var dark = document.documentElement.getAttribute('data-theme') === 'dark';
    meta.setAttribute('content', dark ? '#1b1b18' : '#f5f2ea');
  }

  function finishSetup() {
    safely(installStyle);
    safely(function () { document.title = 'Brivane'; });
    safely(function () { document.documentElement.setAttribute('data-brivane-desktop-ready', ''); });
    safely(function () {
      window.BRIVANE_DESKTOP_VERSION = APP_VERSION;
      if (typeof window.applyVersionLabels === 'function') {
        window.applyVersionLabels();
      } else {
        var label = document.getElementById('menuVer');
        if (label) label.textContent = 'Brivane Desktop ' + APP_VERSION;
      }
    });
    safely(function () {
      ['.topbar', '.sb-top', '.brand-panel'].forEach(function (selector) {
        var handle = document.querySelector(selector);
        if (handle) handle.setAttribute('data-shell-drag-region', '');
      });
    });
    safely(function () {
      syncThemeColor();
      new MutationObserver(function () { safely(syncThemeColor); })
        .observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
    });
    safely(addNetworkBanner);
    safely(installShortcuts);
    safely(installLinkRouting);
    safely(installUpdates);
    safely(installMenuActions);
  }

  // 9. Set-up once the document is parsed.
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', finishSetup, { once: true });
  } else {
    finishSetup();
  }
})();
