// The script of a kelt site: the search over function names and the marks
// between a structogram's boxes and their source lines. The pages show
// everything without it.
(function () {
  'use strict';
  var root = document.body.getAttribute('data-root') || '';
  // results shown at once, and added each time the list is scrolled to its end
  var PAGE = 50;

  // ---- search: the index comes in pieces, each a script (file:// allows no
  // fetch). A piece keeps its rows as one string, "name TAB page TAB anchor
  // TAB line" each (an empty anchor is the name), searched with indexOf in
  // its lower-case copy: no object per name.
  var table = null;        // [[first key, last key, bytes], ...], sorted
  var pieces = [];         // number -> {rows, lower, pages, paths}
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
    pieces[n] = { rows: rows, lower: rows.toLowerCase(), pages: pages, paths: [] };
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

  // A page's path for the reader: each run of escapes that is UTF-8 decoded,
  // every other byte (a name that is no UTF-8) kept as its escape.
  function decodeRun(run) {
    try { return decodeURIComponent(run); } catch (e) { /* byte by byte below */ }
    var out = '';
    for (var i = 0, n = run.length / 3; i < n;) {
      var b = parseInt(run.substr(i * 3 + 1, 2), 16);
      var len = b < 0x80 ? 1 : b >= 0xc2 && b < 0xe0 ? 2 : b >= 0xe0 && b < 0xf0 ? 3 : b >= 0xf0 && b < 0xf5 ? 4 : 0;
      if (len > 0 && i + len <= n) {
        try { out += decodeURIComponent(run.substr(i * 3, len * 3)); i += len; continue; } catch (e) { /* kept below */ }
      }
      out += run.substr(i * 3, 3);
      i++;
    }
    return out;
  }

  function decodePath(s) { return s.replace(/(?:%[0-9A-Fa-f]{2})+/g, decodeRun); }

  function pathOf(piece, k) {
    var p = piece.paths[k];
    if (p === undefined) p = piece.paths[k] = decodePath(piece.pages[k].replace(/\.html$/, ''));
    return p;
  }

  var form = document.querySelector('.kelt-search');
  var field = document.getElementById('kelt-search-field');
  var results = document.getElementById('kelt-search-results');
  var statusLine = document.getElementById('kelt-search-status');
  var current = null;      // the search going on or done
  var shown = 0;           // hits in the list
  var shownFirst = 0;      // hits that come first, when the list was last filled
  var selected = -1;

  function status(text) { if (statusLine) statusLine.textContent = text; }

  // The query: words holding a '/' narrow the paths, the others the name.
  function parse(text) {
    var q = { name: [], path: [] };
    text.toLowerCase().split(/\s+/).forEach(function (w) {
      if (w) (w.indexOf('/') >= 0 ? q.path : q.name).push(w);
    });
    return q;
  }

  // A hit is a row: the piece and the offset where the row begins. Those
  // whose name begins with the query, or one of whose macro arguments does,
  // come first; each kind in the order of the index.
  function Search(q) {
    this.q = q;
    this.first = [];   // piece, offset, piece, offset, ...
    this.rest = [];
    this.pages = {};   // page -> true
    this.files = 0;
    this.next = 0;     // the next piece to search
    this.done = false;
  }

  Search.prototype.count = function () { return (this.first.length + this.rest.length) / 2; };

  Search.prototype.hit = function (i) {
    var a = this.first.length / 2 > i ? this.first : this.rest;
    var k = a === this.first ? i : i - this.first.length / 2;
    return [a[2 * k], a[2 * k + 1]];
  };

  // Whether w stands at the start of name or of one of its macro arguments.
  function atWordStart(name, w) {
    for (var i = name.indexOf(w); i >= 0; i = name.indexOf(w, i + 1)) {
      if (i === 0 || name.charAt(i - 1) === '(' || name.charAt(i - 1) === ',') return true;
    }
    return false;
  }

  Search.prototype.take = function (n, piece, at, nameEnd) {
    var lower = piece.lower, q = this.q;
    var pageEnd = lower.indexOf('\t', nameEnd + 1);
    var k = +lower.slice(nameEnd + 1, pageEnd);
    var path = q.path.length ? pathOf(piece, k).toLowerCase() : '';
    for (var i = 0; i < q.path.length; i++) if (path.indexOf(q.path[i]) < 0) return;
    var name = lower.slice(at, nameEnd);
    for (i = 1; i < q.name.length; i++) if (name.indexOf(q.name[i]) < 0) return;
    var word = q.name.length === 0 || atWordStart(name, q.name[0]);
    (word ? this.first : this.rest).push(n, at);
    var page = piece.pages[k];
    if (!this.pages[page]) { this.pages[page] = true; this.files++; }
  };

  // Every row of piece n whose name holds the query's first name word.
  Search.prototype.scan = function (n) {
    var piece = pieces[n], lower = piece.lower, word = this.q.name[0] || '';
    for (var from = 0; from < lower.length;) {
      var at = word ? lower.indexOf(word, from) : from;
      if (at < 0) break;
      var rowStart = lower.lastIndexOf('\n', at - 1) + 1;
      var nameEnd = lower.indexOf('\t', rowStart);
      if (at + word.length <= nameEnd) this.take(n, piece, rowStart, nameEnd);
      var rowEnd = lower.indexOf('\n', at);
      from = rowEnd < 0 ? lower.length : rowEnd + 1;
    }
  };

  function plural(n, one) { return n + ' ' + one + (n === 1 ? '' : 's'); }

  function report(s) {
    var n = s.count();
    if (!s.done) status(plural(n, 'function') + ' found so far; searching the rest of the index…');
    else if (n === 0) status('No function found.');
    else status(plural(n, 'function') + ' in ' + plural(s.files, 'file'));
  }

  function resultItem(s, i) {
    var h = s.hit(i), piece = pieces[h[0]], rows = piece.rows, at = h[1];
    var f = rows.slice(at, rows.indexOf('\n', at)).split('\t');
    var li = document.createElement('li');
    li.setAttribute('role', 'none');
    var a = document.createElement('a');
    a.href = root + piece.pages[+f[1]] + '#' + (f[2] || f[0]);
    a.id = 'kelt-result-' + i;
    a.setAttribute('role', 'option');
    a.appendChild(document.createTextNode(f[0]));
    var where = document.createElement('span');
    where.className = 'kelt-where';
    where.textContent = pathOf(piece, +f[1]) + ':' + f[3];
    a.appendChild(where);
    li.appendChild(a);
    return li;
  }

  function clearList() {
    results.textContent = '';
    shown = shownFirst = 0;
    selected = -1;
    field.removeAttribute('aria-activedescendant');
    expanded();
  }

  // The combobox says whether its list shows.
  function expanded() {
    field.setAttribute('aria-expanded', !results.hidden && shown > 0 ? 'true' : 'false');
  }

  // The list holds the hits up to upto (more as it is scrolled); hits that
  // come first, found after later ones were shown, are put in their places.
  function show(upto) {
    var s = current, firsts = s ? s.first.length / 2 : 0;
    if (!s || upto < shown || (firsts > shownFirst && shown > shownFirst)) clearList();
    var want = Math.min(s ? s.count() : 0, Math.max(upto, PAGE));
    for (; shown < want; shown++) results.appendChild(resultItem(s, shown));
    shownFirst = firsts;
    expanded();
  }

  // Every piece not yet here is asked for at once: they arrive in any order
  // and are searched in theirs.
  function loadAll() {
    for (var n = 0; n < table.length; n++) if (!pieces[n] && !waiting[n]) withPiece(n, function () {});
  }

  function search(s) {
    loadAll();
    function next() {
      if (s !== current) return;
      if (s.next < table.length && !pieces[s.next]) return withPiece(s.next, next);
      var before = s.first.length;
      while (s.next < table.length && pieces[s.next]) s.scan(s.next++);
      s.done = s.next >= table.length;
      if (s.first.length !== before || shown < PAGE) show(shown);
      report(s);
      if (!s.done) withPiece(s.next, next);
    }
    next();
  }

  function onInput() {
    var q = parse(field.value.trim());
    if (!q.name.length && !q.path.length) {
      current = null;
      show(0);
      status('');
      return;
    }
    status('Searching…');
    var s = current = new Search(q);
    clearList();
    results.hidden = false;
    withTable(function () { search(s); });
  }

  function more() { if (current && shown < current.count()) show(shown + PAGE); }

  function select(i) {
    var links = results.querySelectorAll('a');
    if (links.length === 0) return;
    if (i >= links.length && current && shown < current.count()) {
      more();
      links = results.querySelectorAll('a');
    }
    selected = (i + links.length) % links.length;
    links.forEach(function (a, k) { a.setAttribute('aria-selected', k === selected ? 'true' : 'false'); });
    field.setAttribute('aria-activedescendant', links[selected].id);
    links[selected].scrollIntoView({ block: 'nearest' });
  }

  function close() { results.hidden = true; expanded(); }

  if (form && field) {
    form.hidden = false;
    // the ARIA combobox: the field owns the list of results, each an option
    field.setAttribute('role', 'combobox');
    field.setAttribute('aria-autocomplete', 'list');
    results.setAttribute('role', 'listbox');
    results.setAttribute('aria-label', 'Functions found');
    expanded();
    field.addEventListener('input', onInput);
    field.addEventListener('focus', function () { if (current) { results.hidden = false; expanded(); } });
    field.addEventListener('keydown', function (ev) {
      if (ev.key === 'ArrowDown') { select(selected + 1); ev.preventDefault(); }
      else if (ev.key === 'ArrowUp') { select(selected - 1); ev.preventDefault(); }
      else if (ev.key === 'Escape') { field.value = ''; onInput(); }
    });
    results.addEventListener('scroll', function () {
      if (results.scrollTop + results.clientHeight >= results.scrollHeight - 40) more();
    });
    // a result followed, or the focus gone from the search, closes the list
    results.addEventListener('click', function (ev) { if (ev.target.closest('a')) close(); });
    form.addEventListener('focusout', function (ev) {
      if (!ev.relatedTarget || !form.contains(ev.relatedTarget)) close();
    });
    // Enter opens the result chosen with the arrow keys, else the first
    form.addEventListener('submit', function (ev) {
      ev.preventDefault();
      var links = results.querySelectorAll('a');
      if (links.length === 0) return;
      close();
      window.location.href = links[Math.max(selected, 0)].href;
    });
  }

  // ---- marks: a box or a text line of a picture (an element with its source
  // lines) and those lines; one mark on the page at a time
  function lineRange(el) {
    return [+el.getAttribute('data-line'), +el.getAttribute('data-end')];
  }

  function clearMarks() {
    document.querySelectorAll('.kelt-marked').forEach(function (el) { el.classList.remove('kelt-marked'); });
    document.body.classList.add('kelt-marking');
  }

  // The bottom of the sticky bar, which covers the top of the window.
  function barBottom() {
    var bar = document.querySelector('.kelt-bar');
    return bar ? Math.max(0, bar.getBoundingClientRect().bottom) : 0;
  }

  // Scrolls the window so that the lines from first to last stand below the
  // bar; when they do not fit, the first stands right below it.
  function showRange(first, last) {
    var top = first.getBoundingClientRect().top, bottom = last.getBoundingClientRect().bottom;
    var room = window.innerHeight - barBottom(), gap = 8;
    var by = 0;
    if (bottom - top + 2 * gap > room) by = top - barBottom() - gap;
    else if (top < barBottom() + gap) by = top - barBottom() - gap;
    else if (bottom > window.innerHeight - gap) by = bottom - window.innerHeight + gap;
    if (by !== 0) window.scrollBy(0, by);
  }

  function markLines(from, to, scroll) {
    var first = null, last = null;
    for (var n = from; n <= to; n++) {
      var line = document.getElementById('L' + n);
      if (!line) continue;
      line.classList.add('kelt-marked');
      if (!first) first = line;
      last = line;
    }
    if (first && scroll) showRange(first, last);
  }

  // The anchor of the marked lines, to be kept or passed on: #L12, #L12-L20.
  function keepAnchor(from, to) {
    var hash = '#L' + from + (to > from ? '-L' + to : '');
    if (window.location.hash !== hash && window.history.replaceState)
      window.history.replaceState(null, '', hash);
  }

  function markElement(el) {
    clearMarks();
    el.classList.add('kelt-marked');
    var r = lineRange(el);
    markLines(r[0], r[1], true);
    keepAnchor(r[0], r[1]);
  }

  // The smallest text or box of the picture that holds line n: of those
  // that do, the one of the shortest range, the last (the innermost) of
  // equal ones.
  function markOfLine(svg, n) {
    var best = null, width = Infinity;
    svg.querySelectorAll('[data-line]').forEach(function (el) {
      var r = lineRange(el);
      if (r[0] <= n && n <= r[1] && r[1] - r[0] <= width) { best = el; width = r[1] - r[0]; }
    });
    return best;
  }

  // A picture's element in view within its own column, and the column in
  // the window.
  function showInPicture(el) {
    var figure = el.closest('.kelt-picture');
    var box = el.getBoundingClientRect();
    if (figure && figure.scrollWidth > figure.clientWidth) {
      var f = figure.getBoundingClientRect();
      if (box.left < f.left || box.right > f.right) figure.scrollLeft += box.left - f.left - 16;
    }
    if (box.bottom < barBottom() || box.top > window.innerHeight) el.scrollIntoView({ block: 'nearest' });
  }

  // A click on the text of a source line (not on a link in it) marks it,
  // and the smallest text or box of the picture that holds it.
  function markSourceLine(svg, n) {
    clearMarks();
    markLines(n, n, false);
    keepAnchor(n, n);
    var el = svg && markOfLine(svg, n);
    if (el) {
      el.classList.add('kelt-marked');
      showInPicture(el);
    }
  }

  // ---- the keyboard: one stop of the tab order per source block and per
  // picture; within one, the arrow keys move a current line or item and
  // Enter marks it. The line numbers stay links for the address, out of the
  // tab order.
  // How far each key moves: in the source (left and right scroll its long
  // lines) and in a picture (in the order of its boxes and statements).
  var LINE_KEYS = { ArrowDown: 1, ArrowUp: -1, PageDown: 20, PageUp: -20 };
  var ITEM_KEYS = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1 };

  // The index that key moves i to among n, or -1 for a key of no move.
  function moved(keys, key, i, n) {
    if (key === 'Home') return 0;
    if (key === 'End') return n - 1;
    return keys[key] ? Math.max(0, Math.min(n - 1, i + keys[key])) : -1;
  }

  // A key of a roving focus at i of n: Enter or Space marks, a key of keys
  // moves to the place it names; any other, or one held with Ctrl, Alt or
  // Meta, is the browser's.
  function rove(ev, keys, i, n, mark, move) {
    if (ev.ctrlKey || ev.altKey || ev.metaKey) return;
    if (ev.key === 'Enter' || ev.key === ' ') {
      mark();
    } else {
      var k = moved(keys, ev.key, i, n);
      if (k < 0) return;
      move(k);
    }
    ev.preventDefault();
  }

  function linesText(from, to) { return from === to ? 'line ' + from : 'lines ' + from + ' to ' + to; }

  function sourceBlock(pre, svg, name) {
    var lines = pre.getElementsByClassName('kelt-line');
    if (lines.length === 0) return;
    var first = +lines[0].id.slice(1), last = +lines[lines.length - 1].id.slice(1);
    var current = -1;
    // a read-only text of many lines, the current one its active descendant
    pre.setAttribute('role', 'textbox');
    pre.setAttribute('aria-readonly', 'true');
    pre.setAttribute('aria-multiline', 'true');
    pre.setAttribute('aria-label', 'Source' + (name ? ' of ' + name : '') + ', ' + linesText(first, last));
    for (var i = 0; i < lines.length; i++) lines[i].firstElementChild.tabIndex = -1;
    function setCurrent(k, scroll) {
      if (current >= 0) lines[current].classList.remove('kelt-current');
      current = k;
      lines[k].classList.add('kelt-current');
      pre.setAttribute('aria-activedescendant', lines[k].id);
      if (scroll) showRange(lines[k], lines[k]);
    }
    pre.addEventListener('focus', function () { if (current < 0) setCurrent(0, false); });
    pre.addEventListener('keydown', function (ev) {
      rove(ev, LINE_KEYS, current, lines.length,
           function () { if (current >= 0) markSourceLine(svg, +lines[current].id.slice(1)); },
           function (k) { setCurrent(k, true); });
    });
    pre.addEventListener('click', function (ev) {
      var line = ev.target.closest('.kelt-line');
      if (!line || ev.target.closest('a')) return;
      setCurrent([].indexOf.call(lines, line), false);
      markSourceLine(svg, +line.id.slice(1));
    });
  }

  // ---- the pictures for the keyboard and a screen reader: a box is a
  // group named by its kind, its header and its lines ("if (ret), lines 12
  // to 20"), a statement by its text, shortened; of the blocks, only a
  // function's body and the branches of an if or a switch are named, the
  // others (a block within a block of its lines) are passed over.
  var SHORT = 60;  // the longest statement text or header said whole

  function shortened(t) {
    t = t.replace(/\s+/g, ' ').trim();
    return t.length > SHORT ? t.slice(0, SHORT - 1).trimEnd() + '\u2026' : t;
  }

  // The boxes by their classes: whether their blocks are branches.
  var BOXES = { 'nsd-if': true, 'nsd-switch': true, 'nsd-loop': false, 'nsd-do': false };

  function hasClass(el, c) { return el.classList.contains(c); }
  function boxOf(el) { return [].filter.call(el.classList, function (c) { return c in BOXES; })[0]; }

  // The words of a box's own headers, shortened: "if (ret)", "do (Loop)
  // while (n > 3)".
  function headerOf(box) {
    var words = [];
    for (var c = box.firstElementChild; c; c = c.nextElementSibling) {
      if (!hasClass(c, 'nsd-header')) continue;
      c.querySelectorAll('text:not(.nsd-case)').forEach(function (t) { words.push(t.textContent); });
    }
    return shortened(words.join(' '));
  }

  // A branch of an if or a switch by the label over its column.
  function branchOf(block, box) {
    var k = [].indexOf.call(box.querySelectorAll(':scope > .nsd-block'), block);
    if (hasClass(box, 'nsd-if')) return (k === 0 ? 'then' : 'else') + ' branch of ' + headerOf(box);
    var cases = box.querySelectorAll(':scope > .nsd-header > .nsd-case');
    var label = cases[k] ? cases[k].textContent : '';
    return label === 'F' ? 'default of ' + headerOf(box) : 'case ' + label;
  }

  // What an element of the picture is said as, or '' for none said.
  function itemName(el) {
    var parent = el.parentNode;
    if (el.tagName === 'text') return parent && hasClass(parent, 'nsd-header') ? '' : shortened(el.textContent);
    if (boxOf(el)) return headerOf(el);
    if (parent.tagName === 'svg') return 'body';
    return BOXES[boxOf(parent)] ? branchOf(el, parent) : '';
  }

  function pictureItems(svg) {
    var items = [];
    svg.querySelectorAll('[data-line]').forEach(function (el) {
      var name = itemName(el);
      if (!name) return;
      var r = lineRange(el);
      el.setAttribute('aria-label', name + ', ' + linesText(r[0], r[1]));
      if (el.tagName === 'g') el.setAttribute('role', 'group');
      el.setAttribute('tabindex', '-1');
      items.push(el);
    });
    return items;
  }

  function pictureKeys(svg) {
    var items = pictureItems(svg);
    if (items.length === 0) return;
    var at = 0;
    items[0].setAttribute('tabindex', '0');
    // the picture itself no stop: the browser would take it for a scroller
    svg.setAttribute('tabindex', '-1');
    function take(i) {
      items[at].setAttribute('tabindex', '-1');
      at = i;
      items[at].setAttribute('tabindex', '0');
    }
    svg.addEventListener('focusin', function (ev) {
      var i = items.indexOf(ev.target);
      if (i >= 0 && i !== at) take(i);
    });
    svg.addEventListener('keydown', function (ev) {
      var i = items.indexOf(ev.target);
      if (i < 0) return;
      rove(ev, ITEM_KEYS, i, items.length, function () { markElement(items[i]); }, function (k) {
        take(k);
        items[k].focus({ preventScroll: true });
        showInPicture(items[k]);
      });
    });
    // a click on a text line marks its statement, elsewhere the box around
    svg.addEventListener('click', function (ev) {
      var el = ev.target.closest('[data-line]');
      if (el && svg.contains(el)) markElement(el);
    });
  }

  document.querySelectorAll('pre.kelt-source').forEach(function (pre) {
    var section = pre.closest('.kelt-function');
    var svg = section && section.querySelector('svg');
    var heading = section && section.querySelector('h2');
    sourceBlock(pre, svg, heading && heading.firstChild.nodeValue.trim());
  });
  document.querySelectorAll('.kelt-function svg').forEach(pictureKeys);

  // ---- layout: the bar's height for the anchors and the sticky picture; a
  // picture wider than its column gets a control that fits it; a page with
  // a wide one prints on landscape pages.
  var PORTRAIT = 900;  // the widest picture whose text prints at 7.9 points on a portrait page
  function measureBar() {
    var bar = document.querySelector('.kelt-bar');
    // the bar without the search's results, which stand in its flow while shown
    if (results && results.offsetHeight > 0) return;
    if (bar) document.documentElement.style.setProperty('--kelt-bar', Math.ceil(bar.getBoundingClientRect().height) + 'px');
  }

  function fitControl(figure) {
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'kelt-fit';
    function label() {
      var fitted = figure.classList.contains('kelt-fitted');
      button.textContent = fitted ? 'Actual size' : 'Fit to width';
      button.setAttribute('aria-pressed', fitted ? 'true' : 'false');
    }
    button.addEventListener('click', function () { figure.classList.toggle('kelt-fitted'); label(); });
    label();
    // above the picture, where it stays while the picture scrolls
    figure.insertBefore(button, figure.firstChild);
  }

  document.querySelectorAll('.kelt-picture').forEach(function (figure) {
    var svg = figure.querySelector('svg');
    var w = svg ? +svg.getAttribute('width') : 0;
    if (!(w > 0)) return;
    figure.style.setProperty('--kelt-w', String(w));
    if (w > PORTRAIT) document.body.classList.add('kelt-wide');
    if (w > figure.clientWidth) fitControl(figure);
  });
  measureBar();
  window.addEventListener('resize', measureBar);

  // A range of lines in the address, #L120-L140: marked and shown.
  // A link followed within the page: its target is the mark.
  function markAnchor() {
    clearMarks();
    document.body.classList.remove('kelt-marking');
    var m = /^#L(\d+)-L(\d+)$/.exec(window.location.hash);
    if (!m) return;
    var from = Math.min(+m[1], +m[2]), to = Math.max(+m[1], +m[2]);
    markLines(from, to, true);
  }
  window.addEventListener('hashchange', markAnchor);
  markAnchor();
  // ---- directory pages: the table of functions sorts by a click on a
  // column's heading, in the browser; again the same column, the other way.
  // Numbers sort as numbers, "-" (not measured) below every number.
  function sortKey(cell, numeric) {
    var t = cell.textContent;
    if (!numeric) return t.toLowerCase();
    return t === '-' ? -1 : +t;
  }

  function sortTable(table, col, th) {
    var numeric = th.classList.contains('kelt-num');
    var fresh = th.getAttribute('aria-sort') !== (numeric ? 'descending' : 'ascending');
    var body = table.tBodies[0];
    var rows = Array.prototype.map.call(body.rows, function (row, i) {
      return { row: row, key: sortKey(row.cells[col], numeric), at: i };
    });
    var dir = (numeric ? fresh : !fresh) ? -1 : 1;
    rows.sort(function (a, b) {
      if (a.key < b.key) return -dir;
      if (a.key > b.key) return dir;
      return a.at - b.at;
    });
    table.querySelectorAll('th[aria-sort]').forEach(function (h) { h.removeAttribute('aria-sort'); });
    th.setAttribute('aria-sort', dir < 0 ? 'descending' : 'ascending');
    var frag = document.createDocumentFragment();
    rows.forEach(function (r) { frag.appendChild(r.row); });
    body.appendChild(frag);
  }

  document.querySelectorAll('table[data-kelt-sort]').forEach(function (table) {
    table.querySelectorAll('thead th').forEach(function (th, col) {
      var button = document.createElement('button');
      button.type = 'button';
      button.className = 'kelt-sort';
      while (th.firstChild) button.appendChild(th.firstChild);
      th.appendChild(button);
      button.addEventListener('click', function () { sortTable(table, col, th); });
    });
  });
  // ---- end of directory pages

  // ---- links: the page's piece of the cross-reference (_kelt/x/<page>.js)
  // names, for each function, the names it calls and its callers, and for
  // each name the definitions it links to (more than one: a list). Names are
  // linked in the source lines and the pictures' texts; not inside comments
  // and literals (their own spans), nor behind `.`, `->`, struct, union, enum
  // or goto.
  var SVG = 'http://www.w3.org/2000/svg';
  var WORD = /[A-Za-z0-9_$]/;

  // The names of text to link: [start, end] each; before is the text that
  // stands in front of it on its line.
  function namesIn(text, before, wanted) {
    var all = before + text, found = [], i = before.length;
    var re = /\/\*[\s\S]*?(\*\/|$)|\/\/.*|"(\\.|[^"\\])*("|$)|'(\\.|[^'\\])*('|$)|[A-Za-z_$][A-Za-z0-9_$]*|[0-9][A-Za-z0-9_$.]*/g;
    re.lastIndex = i;
    for (var m; (m = re.exec(all));) {
      var w = m[0];
      if (!/^[A-Za-z_$]/.test(w) || !wanted[w] || (m.index > 0 && WORD.test(all[m.index - 1]))) continue;
      var lead = all.slice(0, m.index).replace(/\s+$/, '');
      if (/(\.|->)$/.test(lead) || /(^|[^A-Za-z0-9_$])(struct|union|enum|goto)$/.test(lead)) continue;
      found.push([m.index - before.length, m.index - before.length + w.length]);
    }
    return found;
  }

  function setOf(names) {
    var set = Object.create(null);
    names.split(' ').forEach(function (n) { if (n) set[n] = true; });
    return set;
  }

  // Replaces the names of a text node by links that make(name) gives.
  function linkNode(node, before, wanted, make) {
    var text = node.nodeValue, found = namesIn(text, before, wanted);
    if (!found.length) return;
    var parts = document.createDocumentFragment(), at = 0;
    found.forEach(function (f) {
      if (f[0] > at) parts.appendChild(document.createTextNode(text.slice(at, f[0])));
      parts.appendChild(make(text.slice(f[0], f[1])));
      at = f[1];
    });
    if (at < text.length) parts.appendChild(document.createTextNode(text.slice(at)));
    node.parentNode.replaceChild(parts, node);
  }

  // The text nodes of a source line outside its spans, each with what
  // stands before it.
  function lineTexts(line) {
    var texts = [], before = '';
    line.childNodes.forEach(function (n) {
      if (n.nodeType === 3) texts.push([n, before]);
      if (!(n.nodeType === 1 && n.classList.contains('kelt-ln'))) before += n.textContent;
    });
    return texts;
  }

  // The text nodes of a picture's texts, comments left out.
  function pictureTexts(svg) {
    var texts = [];
    svg.querySelectorAll('text').forEach(function (t) {
      var before = '';
      t.childNodes.forEach(function (n) {
        var node = n.nodeType === 3 ? n : n.nodeName === 'tspan' && !n.classList.contains('nsd-comment') ? n.firstChild : null;
        if (node && node.nodeType === 3) texts.push([node, before]);
        before += n.textContent;
      });
    });
    return texts;
  }

  window.kelt_xref = function (pages, names, calls, callers, outside) {
    function href(def) { return root + pages[def[0]] + '#' + encodeURIComponent(def[1]); }
    function where(def) { return decodePath(pages[def[0]].replace(/\.html$/, '')); }
    function link(name, svg) {
      var defs = names[name];
      var a = svg ? document.createElementNS(SVG, 'a') : document.createElement('a');
      a.setAttribute('href', href(defs[0]));
      a.setAttribute('class', 'kelt-x');
      if (defs.length > 1) {
        a.setAttribute('data-name', name);
        a.setAttribute('aria-haspopup', 'dialog');
      }
      a.textContent = name;
      return a;
    }
    function linkAll(texts, wanted, svg) {
      texts.forEach(function (t) { linkNode(t[0], t[1], wanted, function (n) { return link(n, svg); }); });
    }
    function linkLines(root, wanted) {
      root.querySelectorAll('.kelt-line').forEach(function (line) {
        if (!line.querySelector('.p')) linkAll(lineTexts(line), wanted, false);
      });
    }
    function list(label, items) {
      var p = document.createElement('p');
      p.className = 'kelt-calls';
      p.appendChild(document.createTextNode(label + ' (' + items.length + '): '));
      items.forEach(function (item, k) {
        if (k > 0) p.appendChild(document.createTextNode(', '));
        p.appendChild(item);
      });
      return p;
    }
    function callerLink(c) {
      var a = document.createElement('a');
      a.href = href(c);
      a.textContent = c[2];
      var span = document.createElement('span');
      span.appendChild(a);
      span.appendChild(document.createTextNode(' (' + where(c) + ')'));
      return span;
    }
    document.querySelectorAll('.kelt-function').forEach(function (section, i) {
      if (calls[i] === undefined) return;
      var wanted = setOf(calls[i]), svg = section.querySelector('svg');
      linkLines(section, wanted);
      if (svg) linkAll(pictureTexts(svg), wanted, true);
      var head = section.querySelector('h2'), after = head.nextSibling;
      var called = Object.keys(wanted).map(function (n) { return link(n, false); });
      section.insertBefore(list('calls', called), after);
      section.insertBefore(list('called from', callers[i].map(callerLink)), after);
    });
    var between = setOf(outside);
    document.querySelectorAll('.kelt-between').forEach(function (b) { linkLines(b, between); });
    xrefNames = names;
    xrefWhere = where;
    xrefHref = href;
  };

  // A name of several definitions: the list of them, beside the name.
  var xrefNames = {}, xrefWhere = null, xrefHref = null, popup = null;
  function closeList() {
    if (popup) popup.remove();
    popup = null;
  }
  function openList(a) {
    closeList();
    var name = a.getAttribute('data-name'), defs = xrefNames[name];
    popup = document.createElement('div');
    popup.className = 'kelt-defs';
    popup.setAttribute('role', 'dialog');
    popup.setAttribute('aria-label', defs.length + ' definitions of ' + name);
    var title = document.createElement('p');
    title.textContent = defs.length + ' definitions of ' + name + ':';
    var ul = document.createElement('ul');
    defs.forEach(function (d) {
      var li = document.createElement('li'), link = document.createElement('a');
      link.href = xrefHref(d);
      link.textContent = xrefWhere(d) + ', line ' + d[2];
      li.appendChild(link);
      ul.appendChild(li);
    });
    popup.appendChild(title);
    popup.appendChild(ul);
    var box = a.getBoundingClientRect();
    popup.style.left = Math.max(0, box.left + window.scrollX) + 'px';
    popup.style.top = (box.bottom + window.scrollY + 2) + 'px';
    document.body.appendChild(popup);
    ul.querySelector('a').focus();
  }
  // a link of the cross-reference is followed, not taken as a click that marks
  document.addEventListener('click', function (ev) {
    var a = ev.target.closest && ev.target.closest('.kelt-x');
    // the list goes with a click outside it, and once one of its links is followed
    if (popup && !(ev.target.closest && ev.target.closest('.kelt-defs'))) closeList();
    else if (popup && ev.target.closest('a')) setTimeout(closeList, 0);
    if (!a) return;
    ev.stopPropagation();
    if (a.hasAttribute('data-name')) {
      ev.preventDefault();
      openList(a);
    }
  }, true);
  document.addEventListener('keydown', function (ev) { if (ev.key === 'Escape') closeList(); });
  // ---- end of links
})();
