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
  }

  // The list holds the hits up to upto (more as it is scrolled); hits that
  // come first, found after later ones were shown, are put in their places.
  function show(upto) {
    var s = current, firsts = s ? s.first.length / 2 : 0;
    if (!s || upto < shown || (firsts > shownFirst && shown > shownFirst)) clearList();
    var want = Math.min(s ? s.count() : 0, Math.max(upto, PAGE));
    for (; shown < want; shown++) results.appendChild(resultItem(s, shown));
    shownFirst = firsts;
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

  function close() { results.hidden = true; }

  if (form && field) {
    form.hidden = false;
    results.setAttribute('role', 'listbox');
    field.addEventListener('input', onInput);
    field.addEventListener('focus', function () { if (current) results.hidden = false; });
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

  document.querySelectorAll('.kelt-function').forEach(function (section) {
    var svg = section.querySelector('svg');
    if (!svg) return;
    svg.querySelectorAll('g[data-line]').forEach(function (box) {
      box.setAttribute('tabindex', '0');
      box.setAttribute('role', 'button');
      var r = lineRange(box);
      box.setAttribute('aria-label', r[0] === r[1] ? 'Source line ' + r[0] : 'Source lines ' + r[0] + ' to ' + r[1]);
    });
    // a click on a text line marks its statement, elsewhere the box around
    svg.addEventListener('click', function (ev) {
      var el = ev.target.closest('[data-line]');
      if (el && svg.contains(el)) markElement(el);
    });
    svg.addEventListener('keydown', function (ev) {
      var box = ev.target.closest('g[data-line]');
      if (box && (ev.key === 'Enter' || ev.key === ' ')) { markElement(box); ev.preventDefault(); }
    });
    section.querySelectorAll('.kelt-line').forEach(function (line) {
      line.addEventListener('click', function (ev) {
        if (ev.target.closest('a')) return;
        var n = +line.id.slice(1);
        clearMarks();
        markLines(n, n, false);
        keepAnchor(n, n);
        var el = markOfLine(svg, n);
        if (el) {
          el.classList.add('kelt-marked');
          showInPicture(el);
        }
      });
    });
  });

  // ---- layout: the bar's height for the anchors and the sticky picture; a
  // picture wider than its column gets a control that fits it; a page with
  // a wide one prints on landscape pages.
  var PORTRAIT = 900;  // the widest picture whose text prints at 7.9 points on a portrait page
  function measureBar() {
    var bar = document.querySelector('.kelt-bar');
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
