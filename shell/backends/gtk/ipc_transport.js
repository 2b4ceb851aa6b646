// The backend's transport, in the shell's own script world: the engine's
// message handler for the channel, as the function the channel's script
// there posts a call's text through. Answers travel as text: "1" + JSON for
// a result, "0" + JSON for a rejection; the channel's script reads them.
// Called with its settings as a JSON value:
//   channel: the message handler's name; global: where the function goes.
(function (config) {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[config.channel];
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  window[config.global] = function (text) { return post(String(text)); };
})
