// The message box's attach: files dropped on the composer are attached, as
// the real site does it, and reported by name and size.
(function () {
  'use strict';
  var composer = document.querySelector('.composer');
  if (!composer) return;
  var attached = [];
  // Where the composer sits, for a test that drops a file on it.
  window.addEventListener('load', function () {
    var box = composer.getBoundingClientRect();
    var input = document.getElementById('chatInput');
    var field = input ? input.getBoundingClientRect() : box;
    if (window.siteReport) window.siteReport('composer', { x: Math.round(box.left), y: Math.round(box.top),
      width: Math.round(box.width), height: Math.round(box.height), innerHeight: window.innerHeight,
      input: { x: Math.round(field.left), y: Math.round(field.top), width: Math.round(field.width),
        height: Math.round(field.height) } });
  });
  var message = document.getElementById('chatInput');
  if (message && window.siteReport) {
    message.addEventListener('input', function () { window.siteReport('message', { value: message.value }); });
  }
  composer.addEventListener('dragover', function (event) {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  composer.addEventListener('drop', function (event) {
    event.preventDefault();
    var files = Array.prototype.slice.call(event.dataTransfer.files);
    var names = files.map(function (file) { return file.name; });
    attached = attached.concat(names);
    var input = document.getElementById('chatInput');
    if (input) input.placeholder = 'Attached: ' + attached.join(', ');
    if (window.siteReport) window.siteReport('drop', { files: names, sizes: files.map(function (file) { return file.size; }),
      types: Array.prototype.slice.call(event.dataTransfer.types), text: event.dataTransfer.getData('text/plain') });
  });
})();
