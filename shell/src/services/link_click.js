// Link clicks that leave the window, in the page's own world: a primary
// click (no Meta/Alt) on a link that opens a new tab (target "_blank", or
// Ctrl/Shift held) to an http, https, mailto or tel address goes to the
// URL opener's command instead of the webview.
// Called with its settings as a JSON value:
//   command: the URL opener's command name.
(function (config) {
  'use strict';
  if (window !== window.top) return;
  var shell = window.__SHELL_INTERNALS__;
  if (!shell) return;
  var URLCtor = URL;
  var EXTERNAL = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = event.composedPath();
    var link = null;
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node && typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A') {
        link = node;
        break;
      }
    }
    if (!link) return;
    // An SVG link carries its addresses as animated strings.
    var href = link.href;
    if (href && typeof href === 'object') href = href.animVal;
    if (!href) return;
    var target = link.target;
    if (target && typeof target === 'object') target = target.animVal;
    if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var address;
    try {
      address = new URLCtor(href, document.baseURI);
    } catch (e) {
      return;
    }
    if (EXTERNAL.indexOf(address.protocol) < 0) return;
    event.preventDefault();
    try {
      shell.invoke(config.command, { url: address.href }).catch(function () {});
    } catch (e) { /* the click stays claimed */ }
  });
})
