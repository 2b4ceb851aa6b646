// The page-facing side of the page-to-shell channel, in the page's own script
// world: window.__SHELL_INTERNALS__.invoke(cmd, args, options) returns a
// promise of the shell's answer. It holds no secret and cannot reach the shell
// by itself: each call goes as text in a DOM event to the shell's own script
// world, which alone holds this document's key and the transport, and the
// answer comes back the same way. A page that tampers with this object or
// the globals it uses spoils only its own calls; what it relies on is taken
// before the page's scripts run all the same.
//
// Called with the channel's settings as a JSON value:
//   callEvent, replyEvent: the names of the two DOM events.
(function (config) {
  'use strict';
  if (window !== window.top) return;
  var doc = document;
  var apply = Reflect.apply;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var listen = EventTarget.prototype.addEventListener;
  var indexOf = String.prototype.indexOf;
  var slice = String.prototype.slice;
  var EventCtor = CustomEvent;
  var PromiseCtor = Promise;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var freeze = Object.freeze;
  var pending = Object.create(null);  // call id -> its resolve and reject
  var nextId = 1;
  // The two worlds' scripts start in no fixed order: each announces itself
  // with an empty event, and calls wait until the shell's side has answered.
  var ready = false;
  var early = [];

  function post(detail) {
    apply(dispatch, doc, [new EventCtor(config.callEvent, { detail: detail })]);
  }

  // An answer is "<id>\n1<JSON value>" for a result, "<id>\n0<JSON value>"
  // for a rejection. Each call settles once.
  apply(listen, doc, [config.replyEvent, function (event) {
    var detail = event.detail;
    if (typeof detail !== 'string') return;
    if (detail === '') {
      if (ready) return;
      ready = true;
      for (var i = 0; i < early.length; i++) post(early[i]);
      early = [];
      return;
    }
    var cut = apply(indexOf, detail, ['\n']);
    if (cut <= 0) return;
    var id = apply(slice, detail, [0, cut]);
    var call = pending[id];
    if (!call) return;
    delete pending[id];
    var value;
    try {
      value = parse(apply(slice, detail, [cut + 2]));
    } catch (error) {
      call.reject(error);
      return;
    }
    if (detail[cut + 1] === '1') call.resolve(value);
    else call.reject(value);
  }]);

  function invoke(cmd, args, options) {
    return new PromiseCtor(function (resolve, reject) {
      var text;
      try {
        text = stringify({
          cmd: cmd,
          args: args === undefined ? {} : args,
          options: options === undefined ? null : options
        });
      } catch (error) {
        reject(error);
        return;
      }
      var id = '' + nextId++;
      pending[id] = { resolve: resolve, reject: reject };
      if (ready) post(id + '\n' + text);
      else early.push(id + '\n' + text);
    });
  }

  post('');

  Object.defineProperty(window, '__SHELL_INTERNALS__', {
    value: freeze({ invoke: invoke }),
    configurable: false,
    enumerable: false,
    writable: false
  });
})
