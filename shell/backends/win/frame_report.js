// Tells the program which document this is and when the person clicks or
// types in it, as the Linux program's frame script does. WebView2 runs it at
// the start of every document of every frame, but in the page's own world
// (the engine has no script world of the program's own). So everything it
// needs is taken before any page script runs: the engine's posting function,
// the document's origins and the two finished reports; the run's secret key
// lives in this closure alone, and the program counts a report only with that
// key and only for the document the engine names as its sender.
(function (key) {
  'use strict';
  var webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessage !== 'function') return;
  var post = webview.postMessage.bind(webview);
  var origins = [location.origin];
  var ancestors = location.ancestorOrigins;
  if (ancestors) {
    for (var i = 0; i < ancestors.length; i++) origins.push(ancestors[i]);
  } else if (window !== window.top) {
    origins.push('null');  // ancestors unknown: judged as foreign
  }
  var documentReport = key + ' ' + JSON.stringify({ kind: 'document', origins: origins });
  var activationReport = key + ' ' + JSON.stringify({ kind: 'activation', origins: origins });
  post(documentReport);
  // The first listener on the window in the capturing phase: no page script
  // can stop the event before it; isTrusted cannot be forged.
  ['keydown', 'mousedown', 'pointerdown', 'pointerup', 'touchend'].forEach(function (type) {
    window.addEventListener(type, function (event) {
      if (event.isTrusted) post(activationReport);
    }, true);
  });
})
