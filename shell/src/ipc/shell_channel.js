// The shell's half of the page-to-shell channel. It runs in a script world of
// the shell's own: the page's scripts can neither see nor change anything in
// it, and only this world can reach the transport to the shell. This
// document's key arrives from the shell after the document is committed and
// lives only here, so no page script and no sub-frame can send a call that
// the shell would take for this document's, and a document that has been
// replaced cannot speak for its successor.
//
// Calls come from the page-facing object (page_channel.js) as "<id>\n<JSON>"
// in DOM events; answers go back as "<id>\n1<JSON>" or "<id>\n0<JSON>".
// Called with the channel's settings as a JSON value:
//   transport: the global the backend's transport is found under;
//   keyFunction, pendingKey: where the shell's key delivery finds this script;
//   callEvent, replyEvent: the names of the two DOM events;
//   maxCallLength: the longest call text sent on, in characters;
//   maxCalls: how many calls may wait for an answer at once.
(function (config) {
  'use strict';
  if (window !== window.top) return;
  var post = window[config.transport];
  if (typeof post !== 'function') return;
  var key = typeof window[config.pendingKey] === 'string' ? window[config.pendingKey] : null;
  var waiting = [];  // calls made before this document's key arrived
  var open = 0;      // calls sent and not yet answered

  function answer(id, text) {
    var detail = id === '' ? '' : id + '\n' + text;
    document.dispatchEvent(new CustomEvent(config.replyEvent, { detail: detail }));
  }

  function refuse(id, message) {
    answer(id, '0' + JSON.stringify(message));
  }

  function send(id, body) {
    var settled = false;
    function done(text) {
      if (settled) return;
      settled = true;
      open--;
      answer(id, text);
    }
    function failed(error) {
      done('0' + JSON.stringify(String(error && error.message ? error.message : error)));
    }
    open++;
    var sent;
    try {
      sent = post(key + '\n' + body);
    } catch (error) {
      failed(error);
      return;
    }
    Promise.resolve(sent).then(function (text) { done(String(text)); }, failed);
  }

  window[config.keyFunction] = function (value) {
    key = value;
    var queued = waiting;
    waiting = [];
    for (var i = 0; i < queued.length; i++) send(queued[i][0], queued[i][1]);
  };

  document.addEventListener(config.callEvent, function (event) {
    var detail = event.detail;
    if (typeof detail !== 'string') return;
    if (detail === '') {
      answer('', '');  // the page-facing side started after this one
      return;
    }
    var cut = detail.indexOf('\n');
    if (cut <= 0) return;
    var id = detail.slice(0, cut);
    var body = detail.slice(cut + 1);
    if (body.length > config.maxCallLength) {
      refuse(id, 'Invalid command call: longer than ' + config.maxCallLength + ' characters');
      return;
    }
    if (open + waiting.length >= config.maxCalls) {
      refuse(id, 'Too many calls at once: ' + config.maxCalls + ' are waiting for an answer');
      return;
    }
    // A lone surrogate becomes U+FFFD, so the text is valid Unicode.
    if (typeof body.toWellFormed === 'function') body = body.toWellFormed();
    if (key === null) waiting.push([id, body]);
    else send(id, body);
  });

  answer('', '');  // ready, for a page-facing side that started first
})
