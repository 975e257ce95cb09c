// The script of a kelt site: the search over function names and the marks
// between a structogram's boxes and their source lines. The pages show
// everything without it.
(function () {
  'use strict';
  var root = document.body.getAttribute('data-root') || '';
  var MAX_RESULTS = 50;
  // pieces fetched at once by a substring search before it asks to go on
  var PIECE_BUDGET = 1 << 20;

  // ---- search: the index comes in pieces, each a script (file:// allows no fetch)
  var table = null;        // [[first key, last key, bytes], ...], sorted
  var pieces = {};         // number -> [{key, name, page, anchor, line}]
  var waiting = {};        // number -> [callbacks]
  var tableWaiting = [];

  function loadScript(src, onerror) {
    var s = document.createElement('script');
    s.src = src;
    s.onerror = onerror;
    document.head.appendChild(s);
  }

  window.kelt_search_table = function (t) {
    table = t;
    var w = tableWaiting;
    tableWaiting = [];
    w.forEach(function (f) { f(); });
  };

  window.kelt_search_piece = function (n, pages, rows) {
    var list = [];
    rows.split('\n').forEach(function (row) {
      if (!row) return;
      var f = row.split('\t');
      list.push({ key: f[0].toLowerCase(), name: f[0], page: pages[+f[1]], anchor: f[2], line: f[3] });
    });
    pieces[n] = list;
    var w = waiting[n] || [];
    delete waiting[n];
    w.forEach(function (f) { f(); });
  };

  function withTable(f) {
    if (table) return f();
    tableWaiting.push(f);
    if (tableWaiting.length === 1)
      loadScript(root + '_kelt/search.js', function () { status('The search index could not be loaded.'); });
  }

  function withPiece(n, f) {
    if (pieces[n]) return f();
    if (waiting[n]) return waiting[n].push(f);
    waiting[n] = [f];
    loadScript(root + '_kelt/search-' + n + '.js', function () { status('A piece of the search index could not be loaded.'); });
  }

  var form = document.querySelector('.kelt-search');
  var field = document.getElementById('kelt-search-field');
  var results = document.getElementById('kelt-search-results');
  var statusLine = document.getElementById('kelt-search-status');
  var query = '';
  var found = [];
  var selected = -1;

  function status(text) { if (statusLine) statusLine.textContent = text; }

  function show() {
    results.textContent = '';
    found.slice(0, MAX_RESULTS).forEach(function (e, i) {
      var li = document.createElement('li');
      var a = document.createElement('a');
      a.href = root + e.page + '#' + e.anchor;
      a.id = 'kelt-result-' + i;
      a.setAttribute('role', 'option');
      a.appendChild(document.createTextNode(e.name));
      var where = document.createElement('span');
      where.className = 'kelt-where';
      where.textContent = decodeURI(e.page.replace(/\.html$/, '')) + ':' + e.line;
      a.appendChild(where);
      li.appendChild(a);
      results.appendChild(li);
    });
    selected = -1;
  }

  // The pieces whose keys may begin with q: prefix hits come from these alone.
  function prefixPieces(q) {
    var list = [];
    table.forEach(function (p, i) {
      if (p[1] >= q && p[0] <= q + '\uffff') list.push(i);
    });
    return list;
  }

  function collect(q, list, into, seen) {
    list.forEach(function (n) {
      pieces[n].forEach(function (e) {
        var id = e.page + '#' + e.anchor;
        if (e.key.indexOf(q) >= 0 && !seen[id]) { seen[id] = true; into.push(e); }
      });
    });
  }

  // Prefix hits first, then substring hits, piece after piece within the budget.
  function search(q, budget) {
    var seen = {};
    var prefix = prefixPieces(q);
    var pending = prefix.length;
    var hits = [];
    function rank() {
      hits.sort(function (a, b) {
        var pa = a.key.lastIndexOf(q, 0) === 0 ? 0 : 1, pb = b.key.lastIndexOf(q, 0) === 0 ? 0 : 1;
        return pa - pb || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0);
      });
    }
    function substrings() {
      if (q !== query) return;
      var n = 0, spent = 0;
      function next() {
        if (q !== query) return;
        while (n < table.length && (pieces[n] || prefix.indexOf(n) >= 0)) {
          if (prefix.indexOf(n) < 0) collect(q, [n], hits, seen);
          n++;
        }
        rank();
        found = hits;
        show();
        if (n >= table.length || hits.length >= MAX_RESULTS) {
          status(hits.length === 0 ? 'No function found.' : hits.length > MAX_RESULTS ?
                 'The first ' + MAX_RESULTS + ' functions found.' : hits.length + ' found.');
          return;
        }
        if (spent >= budget) {
          status(hits.length + ' found so far; press Enter on the field to search the rest of the index.');
          return;
        }
        spent += table[n][2];
        withPiece(n, next);
      }
      next();
    }
    if (pending === 0) return substrings();
    prefix.forEach(function (n) {
      withPiece(n, function () {
        if (--pending > 0 || q !== query) return;
        collect(q, prefix, hits, seen);
        substrings();
      });
    });
  }

  function onInput(budget) {
    query = field.value.trim().toLowerCase();
    if (!query) { found = []; show(); status(''); return; }
    status('Searching…');
    var q = query;
    withTable(function () { if (q === query) search(q, budget); });
  }

  function select(i) {
    var links = results.querySelectorAll('a');
    if (links.length === 0) return;
    selected = (i + links.length) % links.length;
    links.forEach(function (a, k) { a.setAttribute('aria-selected', k === selected ? 'true' : 'false'); });
    field.setAttribute('aria-activedescendant', links[selected].id);
    links[selected].scrollIntoView({ block: 'nearest' });
  }

  if (form && field) {
    form.hidden = false;
    results.setAttribute('role', 'listbox');
    field.addEventListener('input', function () { onInput(PIECE_BUDGET); });
    field.addEventListener('keydown', function (ev) {
      if (ev.key === 'ArrowDown') { select(selected + 1); ev.preventDefault(); }
      else if (ev.key === 'ArrowUp') { select(selected - 1); ev.preventDefault(); }
      else if (ev.key === 'Escape') { field.value = ''; onInput(0); }
    });
    form.addEventListener('submit', function (ev) {
      ev.preventDefault();
      var links = results.querySelectorAll('a');
      if (links.length > 0 && (selected >= 0 || found.length > 0)) {
        window.location.href = links[Math.max(selected, 0)].href;
      } else {
        onInput(Infinity);
      }
    });
  }

  // ---- marks: a box of a picture (a group with its source lines) and its lines
  function lineRange(el) {
    return [+el.getAttribute('data-line'), +el.getAttribute('data-end')];
  }

  function clearMarks(section) {
    section.querySelectorAll('.kelt-marked').forEach(function (el) { el.classList.remove('kelt-marked'); });
  }

  function markLines(from, to, scroll) {
    var first = null;
    for (var n = from; n <= to; n++) {
      var line = document.getElementById('L' + n);
      if (!line) continue;
      line.classList.add('kelt-marked');
      if (!first) first = line;
    }
    if (first && scroll) first.scrollIntoView({ block: 'nearest' });
  }

  function markBox(section, box) {
    clearMarks(section);
    box.classList.add('kelt-marked');
    var r = lineRange(box);
    markLines(r[0], r[1], true);
  }

  // The innermost box that holds line n: of those that do, the one of the
  // shortest range, the deepest of equal ones.
  function boxOfLine(section, n) {
    var best = null, width = Infinity;
    section.querySelectorAll('svg g[data-line]').forEach(function (el) {
      var r = lineRange(el);
      if (r[0] <= n && n <= r[1] && r[1] - r[0] <= width) { best = el; width = r[1] - r[0]; }
    });
    return best;
  }

  document.querySelectorAll('.kelt-function').forEach(function (section) {
    var svg = section.querySelector('svg');
    if (!svg) return;
    svg.querySelectorAll('g[data-line]').forEach(function (box) {
      box.setAttribute('tabindex', '0');
      box.setAttribute('role', 'button');
      var r = lineRange(box);
      box.setAttribute('aria-label', r[0] === r[1] ? 'Source line ' + r[0] : 'Source lines ' + r[0] + ' to ' + r[1]);
    });
    svg.addEventListener('click', function (ev) {
      var box = ev.target.closest('g[data-line]');
      if (box) markBox(section, box);
    });
    svg.addEventListener('keydown', function (ev) {
      var box = ev.target.closest('g[data-line]');
      if (box && (ev.key === 'Enter' || ev.key === ' ')) { markBox(section, box); ev.preventDefault(); }
    });
    section.querySelectorAll('.kelt-line').forEach(function (line) {
      line.addEventListener('click', function (ev) {
        if (ev.target.closest('a')) return;
        var n = +line.id.slice(1);
        clearMarks(section);
        markLines(n, n, false);
        var box = boxOfLine(section, n);
        if (box) {
          box.classList.add('kelt-marked');
          box.scrollIntoView({ block: 'nearest' });
        }
      });
    });
  });
})();
