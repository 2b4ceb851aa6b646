// Hands a newly committed document its key, in the shell's own script world.
// The document-start script may not have run yet; then the key waits for it.
// Called with the key and the channel's settings as JSON values.
(function (key, config) {
  'use strict';
  var take = window[config.keyFunction];
  if (typeof take === 'function') take(key);
  else window[config.pendingKey] = key;
})
