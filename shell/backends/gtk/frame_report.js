// Tells the program, from a script world of its own that no page script can
// reach, which document this is and when the person clicks or types in it.
// Runs at the start of every document of every frame: the engine does not
// say which frame asks for a permission, a download or a pop-up, so the
// program judges by these reports. The origins are the document's own and
// its ancestors', as the engine knows them (not as a page could state them).
(function (handlerName, popupMark) {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers[handlerName];
  if (!handler) return;
  var origins = [location.origin];
  var ancestors = location.ancestorOrigins;
  if (ancestors) {
    for (var i = 0; i < ancestors.length; i++) origins.push(ancestors[i]);
  } else if (window !== window.top) {
    origins.push('null');  // ancestors unknown: judged as foreign
  }
  var popup = navigator.userAgent.indexOf(popupMark) >= 0;
  function send(kind) {
    handler.postMessage(JSON.stringify({ kind: kind, origins: origins, popup: popup }));
  }
  send('document');
  ['keydown', 'mousedown', 'pointerdown', 'pointerup', 'touchend'].forEach(function (type) {
    window.addEventListener(type, function (event) {
      if (event.isTrusted) send('activation');
    }, true);
  });
})
