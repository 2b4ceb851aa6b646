// Drag regions, in the page's own world: on elements marked
// `data-shell-drag-region`, a primary press starts dragging the window and a
// double press toggles its maximized state, through the window service.
// Called with its settings as a JSON value:
//   startDragging, toggleMaximize: the window service's command names.
(function (config) {
  'use strict';
  if (window !== window.top) return;
  var shell = window.__SHELL_INTERNALS__;
  if (!shell) return;
  var ElementCtor = Element;
  var ATTRIBUTE = 'data-shell-drag-region';
  var CLICKABLE_TAGS = ['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY'];
  var CLICKABLE_ROLES = ['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch',
                         'option'];
  var mac = /mac/i.test(navigator.platform || '');

  function clickable(el) {
    if (CLICKABLE_TAGS.indexOf(el.tagName) >= 0) return true;
    var editable = el.getAttribute('contenteditable');
    if (editable !== null && editable !== 'false') return true;
    var tabindex = el.getAttribute('tabindex');
    if (tabindex !== null && tabindex !== '-1') return true;
    var role = el.getAttribute('role');
    return role !== null && CLICKABLE_ROLES.indexOf(role) >= 0;
  }

  // Walks from the press target outward; true when the press is on a drag region.
  function onDragRegion(event) {
    var path = event.composedPath();
    var target = path[0];
    for (var i = 0; i < path.length; i++) {
      var el = path[i];
      if (!(el instanceof ElementCtor)) continue;
      var value = el.getAttribute(ATTRIBUTE);
      if (value === null) {
        if (clickable(el)) return false;
        continue;
      }
      if (value === 'false') return false;
      if (value === 'deep') return true;
      if (value === '' || value === 'true') {
        if (el === target) return true;
        continue;
      }
    }
    return false;
  }

  function send(cmd) {
    try {
      shell.invoke(cmd).catch(function () {});
    } catch (e) { /* nothing to do */ }
  }

  var pressedAt = null;
  document.addEventListener('mousedown', function (event) {
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
    if (!onDragRegion(event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.detail === 1) {
      send(config.startDragging);
    } else if (mac) {
      pressedAt = { x: event.clientX, y: event.clientY };
    } else {
      send(config.toggleMaximize);
    }
  });
  // On macOS the toggle waits for the release of the second press, and only
  // when the pointer stayed put and the release is again on a drag region.
  document.addEventListener('mouseup', function (event) {
    if (!pressedAt || event.button !== 0) return;
    var still = pressedAt.x === event.clientX && pressedAt.y === event.clientY;
    pressedAt = null;
    if (still && onDragRegion(event)) send(config.toggleMaximize);
  });
})
