// The heavy chat page: renders the whole conversation from Markdown, then
// streams one long answer, re-rendering the growing message at each piece
// that arrives, and measures itself. What it measured goes to the fake
// service (POST /__report) as:
//   heavy-rendered   navigation → conversation on screen (the second frame
//                    after the conversation went into the document)
//   heavy-stream     the answer started arriving
//   heavy-done       each re-render's duration, the frames during the
//                    stream, and each key press with the frame after it
// Times are the page's own clock (performance.now) and, where the bench
// compares them with its own, wall time (performance.timeOrigin + now).
(function () {
  'use strict';
  var settings = window.heavySettings;
  var thread = document.getElementById('thread');
  var state = document.getElementById('state');
  var composer = document.getElementById('composer');
  var wall = function (t) { return performance.timeOrigin + t; };

  function report(kind, data) {
    fetch('/__report', {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ page: '/chat', kind: kind, data: data }), keepalive: kind !== 'heavy-done',
    }).catch(function () {});
  }

  // $…$ and $$ … $$ (on lines of their own) through KaTeX. A formula whose
  // closing mark has not arrived yet stays text, as in a streaming answer.
  function mathInline(s, silent) {
    if (s.src.charCodeAt(s.pos) !== 0x24) return false;
    var end = s.src.indexOf('$', s.pos + 1);
    if (end < 0 || end === s.pos + 1) return false;
    if (!silent) s.push('math_inline', 'math', 0).content = s.src.slice(s.pos + 1, end);
    s.pos = end + 1;
    return true;
  }
  function lineText(s, line) { return s.src.slice(s.bMarks[line] + s.tShift[line], s.eMarks[line]).trim(); }
  function mathBlock(s, start, endLine, silent) {
    if (lineText(s, start) !== '$$') return false;
    var next = start + 1;
    while (next < endLine && lineText(s, next) !== '$$') next++;
    if (next >= endLine) return false;
    if (silent) return true;
    var token = s.push('math_block', 'math', 0);
    token.block = true;
    token.content = s.getLines(start + 1, next, s.tShift[start], false);
    token.map = [start, next + 1];
    s.line = next + 1;
    return true;
  }
  var md = window.markdownit({
    linkify: true,
    highlight: function (text, lang) {
      if (lang && window.hljs.getLanguage(lang)) {
        try { return window.hljs.highlight(text, { language: lang, ignoreIllegals: true }).value; } catch (e) { /* plain */ }
      }
      return '';
    },
  });
  md.inline.ruler.after('escape', 'math_inline', mathInline);
  md.block.ruler.before('fence', 'math_block', mathBlock, { alt: ['paragraph', 'reference', 'blockquote', 'list'] });
  md.renderer.rules.math_inline = function (tokens, i) {
    return window.katex.renderToString(tokens[i].content, { throwOnError: false });
  };
  md.renderer.rules.math_block = function (tokens, i) {
    return window.katex.renderToString(tokens[i].content, { throwOnError: false, displayMode: true });
  };

  function messageHtml(m) {
    return '<article class="msg ' + m.role + '"><div>' + md.render(m.text) + '</div></article>';
  }

  var keys = [];
  document.addEventListener('keydown', function (event) {
    var key = { key: event.key, downWall: wall(performance.now()), frameWall: null };
    keys.push(key);
    requestAnimationFrame(function () { key.frameWall = wall(performance.now()); });
  }, true);

  function stream() {
    var article = document.createElement('article');
    article.className = 'msg assistant';
    var body = document.createElement('div');
    article.appendChild(body);
    thread.appendChild(article);
    var text = '';
    var renders = [];
    var renderTimes = [];
    var frames = [];
    var streaming = true;
    (function frame() {
      frames.push(performance.now());
      if (streaming) requestAnimationFrame(frame);
    })();
    var started = null;
    state.textContent = 'answering';
    return fetch('/heavy/stream').then(function (response) {
      var reader = response.body.getReader();
      var decoder = new TextDecoder();
      function next() {
        return reader.read().then(function (piece) {
          if (piece.done) return;
          if (started === null) {
            started = performance.now();
            report('heavy-stream', { startWall: wall(started) });
          }
          text += decoder.decode(piece.value, { stream: true });
          var t0 = performance.now();
          body.innerHTML = md.render(text);
          thread.scrollTop = thread.scrollHeight;
          renders.push(performance.now() - t0);
          renderTimes.push(t0 - started);
          return next();
        });
      }
      return next();
    }).then(function () {
      var ended = performance.now();
      streaming = false;
      state.textContent = 'done';
      var during = frames.filter(function (t) { return t >= started && t <= ended; });
      var worst = 0;
      var worstAt = null;
      for (var i = 1; i < during.length; i++) {
        if (during[i] - during[i - 1] > worst) { worst = during[i] - during[i - 1]; worstAt = during[i - 1] - started; }
      }
      report('heavy-done', {
        startWall: wall(started), endWall: wall(ended), streamMs: ended - started, characters: text.length,
        renders: renders.map(function (r) { return Math.round(r * 100) / 100; }),
        frames: during.length, framesPerSecond: during.length > 1 ? ((during.length - 1) * 1000) / (during[during.length - 1] - during[0]) : 0,
        worstGapMs: worst, worstGapAtMs: worstAt, keys: keys,
        longestRender: renders.reduce(function (best, r, i) { return r > best.ms ? { ms: r, atMs: renderTimes[i] } : best; }, { ms: 0, atMs: null }),
      });
    });
  }

  fetch('/heavy/conversation.json').then(function (r) { return r.json(); }).then(function (messages) {
    thread.innerHTML = messages.map(messageHtml).join('');
    thread.scrollTop = thread.scrollHeight;
    composer.focus();
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        var rendered = performance.now();
        performance.mark('conversation-rendered');
        state.textContent = 'rendered';
        report('heavy-rendered', { renderedMs: rendered, navigationWall: performance.timeOrigin, renderedWall: wall(rendered),
          messages: messages.length, innerHeight: window.innerHeight });
        setTimeout(stream, settings.idle);
      });
    });
  }).catch(function (error) { report('heavy-error', { message: String(error && error.stack || error) }); });
})();
