/*
 * Builds the JavaScript that a document runs at its start. ipc_script() joins three fixed pieces
 * around the key and the name of the transport. In the page, invoke() gives each call two callback
 * ids, turns it into JSON text and returns a promise; the text is posted at once when the
 * transport is attached and waits in a queue otherwise.
 */
#include "ipc/ipc_script.hpp"

#include "ipc/url_opener.hpp"
#include "ipc/window_service.hpp"
#include "lib/injection.hpp"

namespace brivane::ipc {
namespace {

// The page's own scripts run after this one and may replace globals, so the
// script keeps its own references to what it relies on. The key lives only in
// this closure: it is never on the window, never in a sub-frame.
constexpr std::string_view kScriptHead = R"JS((function () {
  'use strict';
  if (window !== window.top) return;
  var KEY = )JS";

// Starts with the semicolon that ends the KEY assignment, and ends inside a quotation that the
// next piece closes.
constexpr std::string_view kScriptBody = R"JS(;
  var TRANSPORT = ')JS";

// Ids go up in pairs: the first call gets 1 and 2, the second 3 and 4. While the transport is
// missing, check() runs again every 50 ms, with `checking` keeping it to one timer, and then
// empties the queue in order. A new call is sent directly only when the queue is empty, so it
// can't overtake those waiting. Arguments that stringify refuses, such as a cyclic object, reject
// the promise and nothing is posted.
constexpr std::string_view kScriptTail = R"JS(';
  var PromiseCtor = Promise;
  var stringify = JSON.stringify;
  var setTimer = window.setTimeout.bind(window);
  var freeze = Object.freeze;
  var defineProperty = Object.defineProperty;
  var callbacks = new Map();
  var nextId = 1;
  var queue = [];
  var post = null;
  var checking = false;

  function attached() {
    if (post) return true;
    var candidate;
    try { candidate = window[TRANSPORT]; } catch (e) { return false; }
    if (typeof candidate !== 'function') return false;
    post = candidate;
    try { delete window[TRANSPORT]; } catch (e) { /* not ours to remove */ }
    return true;
  }

  function settle(id, value) {
    var callback = callbacks.get(id);
    if (!callback) return;
    callback(value);
  }

  // Two one-shot callbacks per call: the first to run fulfils or rejects the
  // promise and discards both.
  function register(resolve, reject) {
    var success = nextId++;
    var failure = nextId++;
    callbacks.set(success, function (value) {
      callbacks.delete(success);
      callbacks.delete(failure);
      resolve(value);
    });
    callbacks.set(failure, function (error) {
      callbacks.delete(success);
      callbacks.delete(failure);
      reject(error);
    });
    return [success, failure];
  }

  function send(call) {
    var answer;
    try {
      answer = post(call.text);
    } catch (error) {
      settle(call.failure, error);
      return;
    }
    PromiseCtor.resolve(answer).then(
      function (value) { settle(call.success, value); },
      function (error) { settle(call.failure, error); });
  }

  function check() {
    checking = false;
    if (!attached()) {
      schedule();
      return;
    }
    while (queue.length) send(queue.shift());
  }

  function schedule() {
    if (checking) return;
    checking = true;
    setTimer(check, 50);
  }

  function invoke(cmd, args, options) {
    return new PromiseCtor(function (resolve, reject) {
      var ids = register(resolve, reject);
      var text;
      try {
        text = stringify({
          key: KEY,
          cmd: cmd,
          args: args === undefined ? {} : args,
          options: options === undefined ? null : options,
          success: ids[0],
          failure: ids[1]
        });
      } catch (error) {
        settle(ids[1], error);
        return;
      }
      var call = { text: text, success: ids[0], failure: ids[1] };
      if (queue.length === 0 && attached()) {
        send(call);
      } else {
        queue.push(call);
        schedule();
      }
    });
  }

  defineProperty(window, '__SHELL_INTERNALS__', {
    value: freeze({ invoke: invoke }),
    configurable: false,
    enumerable: false,
    writable: false
  });
})();
)JS";

}  // namespace

std::string ipc_script(std::string_view key) {
    std::string out;
    out.reserve(kScriptHead.size() + key.size() + 2 + kScriptBody.size() +
                kTransportGlobal.size() + kScriptTail.size());
    out += kScriptHead;
    // Written as a quoted literal, which brings its own quotation marks; the 2 in the reserve
    // above counts them.
    out += json_string(key);
    out += kScriptBody;
    // Goes in as it is between single quotes, so the name must hold no quote, backslash or line
    // break.
    out += kTransportGlobal;
    out += kScriptTail;
    return out;
}

// The IPC script ends with a semicolon and a line break, so the script appended to it starts as a
// statement of its own.
std::string document_start_script(std::string_view key) {
    return ipc_script(key) + link_click_script() + drag_region_script();
}

}  // namespace brivane::ipc
