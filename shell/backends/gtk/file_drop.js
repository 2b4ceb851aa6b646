// Hands files a person dropped from the desktop to the page as a browser's
// drop carries them: at the point of the drop the page's own dragenter,
// dragover and drop handlers get a DataTransfer holding the files. Runs in
// the shell's world, so nothing the page defined is called; the page sees
// only the events. As in a browser, a page that leaves dragover there
// uncancelled gets no drop, and a file field there gets the files itself.
// Called with the number of files, their names, types and contents (base64)
// keyed "0", "1", ..., the point in CSS pixels and the address of the page
// they were dropped on; a document that has replaced that page meanwhile
// gets nothing.
(function (count, names, types, contents, x, y, page) {
  'use strict';
  if (new URL(page).origin !== location.origin) return 'replaced';
  function bytes(text) {
    if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
    var raw = atob(text);
    var out = new Uint8Array(raw.length);
    for (var k = 0; k < raw.length; k++) out[k] = raw.charCodeAt(k);
    return out;
  }
  var files = [];
  for (var i = 0; i < count; i++) files.push(new File([bytes(contents[i])], names[i], { type: types[i] }));
  function transfer(list) {
    var data = new DataTransfer();
    list.forEach(function (file) { data.items.add(file); });
    data.effectAllowed = 'copy';
    return data;
  }
  var target = document.elementFromPoint(x, y);
  if (!target) return 'nowhere';
  var data = transfer(files);
  var init = { bubbles: true, cancelable: true, composed: true, view: window,
    clientX: x, clientY: y, dataTransfer: data };
  target.dispatchEvent(new DragEvent('dragenter', init));
  if (!target.dispatchEvent(new DragEvent('dragover', init))) {
    target.dispatchEvent(new DragEvent('drop', init));
    return 'dropped';
  }
  target.dispatchEvent(new DragEvent('dragleave', init));
  if (target instanceof HTMLInputElement && target.type === 'file' && !target.disabled) {
    target.files = (target.multiple ? data : transfer(files.slice(0, 1))).files;
    target.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
    target.dispatchEvent(new Event('change', { bubbles: true }));
    return 'chosen';
  }
  return 'refused';
})
