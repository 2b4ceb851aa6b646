// The notice a page loaded again after its process ended shows for a few
// seconds, in the page's main world like the bridge's own notices. Styled
// inline so it needs nothing from the page's or the program's style sheets,
// and it never takes a click from the page.
(function () {
  'use strict';
  var texts = {
    en: 'This page stopped working and was loaded again.',
    de: 'Diese Seite funktionierte nicht mehr und wurde neu geladen.',
    fr: 'Cette page a cess\u00e9 de fonctionner et a \u00e9t\u00e9 recharg\u00e9e.'
  };
  try {
    var root = document.documentElement;
    var host = document.body || root;
    if (!host || document.getElementById('brivane-recovery-notice')) return;
    var language = String((root && root.lang) || navigator.language || 'en').toLowerCase();
    var text = language.indexOf('de') === 0 ? texts.de
      : language.indexOf('fr') === 0 ? texts.fr : texts.en;
    var notice = document.createElement('div');
    notice.id = 'brivane-recovery-notice';
    notice.setAttribute('role', 'status');
    notice.textContent = text;
    notice.style.cssText = 'position:fixed;top:14px;left:50%;transform:translateX(-50%);' +
      'z-index:2147483647;max-width:min(520px,90vw);padding:9px 16px;border-radius:10px;' +
      'background:#1b1b18;color:#fffdf7;font:600 13px/1.4 Inter,ui-sans-serif,sans-serif;' +
      'box-shadow:0 6px 24px rgba(0,0,0,.18);pointer-events:none;text-align:center';
    host.appendChild(notice);
    setTimeout(function () { if (notice.parentNode) notice.parentNode.removeChild(notice); }, 6000);
  } catch (error) { /* a page without a document body shows no notice */ }
})();
