#include "site/complex_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "generate/svg_style.h"
#include "site/breadcrumb.h"
#include "site/html.h"
#include "site/page_file.h"
#include "site/site_dir.h"
#include "site/site_paths.h"
#include "site/source_page.h"
#include "site/template.h"

namespace kelt {
namespace {

const std::string kThumbDir = "_kelt/complex";

struct Complex {
  const SourceRecord* r;
  const SiteFunction* f;
};

// Whether a is the more complex: more decisions, then deeper, then the
// earlier path and line.
bool more_complex(const Complex& a, const Complex& b) {
  if (a.f->decisions != b.f->decisions) return a.f->decisions > b.f->decisions;
  if (a.f->depth != b.f->depth) return a.f->depth > b.f->depth;
  if (a.r->rel != b.r->rel) return a.r->rel < b.r->rel;
  return a.f->line < b.f->line;
}

// The most complex functions with a decision, most complex first; only as many as
// are kept are held, in a heap whose top is the least of them.
std::vector<Complex> most_complex(const std::vector<SourceRecord>& records) {
  std::vector<Complex> heap;
  for (const SourceRecord& r : records) {
    for (const SiteFunction& f : r.functions) {
      if (f.decisions <= 0) continue;  // a function without a decision is not complex
      Complex c{&r, &f};
      if (heap.size() == kComplexCount && !more_complex(c, heap.front())) continue;
      heap.push_back(c);
      std::push_heap(heap.begin(), heap.end(), more_complex);
      if (heap.size() > kComplexCount) {
        std::pop_heap(heap.begin(), heap.end(), more_complex);
        heap.pop_back();
      }
    }
  }
  std::sort(heap.begin(), heap.end(), more_complex);
  return heap;
}

// The picture of the function whose heading has the id anchor on the page
// at path, as the page holds it, read piece by piece; empty when it has none.
std::string picture_on_page(const std::string& path, const std::string& anchor) {
  const std::string marks[] = {"id=\"" + html(anchor) + '"', "<svg", "</svg>"};
  const std::string section_end = "</section>";
  std::ifstream in(path, std::ios::binary);
  std::string buf;
  std::string svg;
  size_t stage = 0;
  char chunk[64 * 1024];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    buf.append(chunk, static_cast<size_t>(in.gcount()));
    for (;;) {
      size_t at = buf.find(marks[stage]);
      size_t end = stage == 1 ? buf.find(section_end) : std::string::npos;
      if (end < at) return "";  // the function's section has no picture
      if (at == std::string::npos) {
        size_t keep = std::min(buf.size(), std::max(marks[stage].size(), section_end.size()));
        if (stage == 2) svg.append(buf, 0, buf.size() - keep);
        buf.erase(0, buf.size() - keep);
        break;
      }
      if (stage == 2) return svg.append(buf, 0, at + marks[2].size());
      buf.erase(0, stage == 0 ? at + marks[0].size() : at);
      ++stage;
    }
  }
  return "";
}

// The value of the attribute name in the picture's root element, or "".
std::string root_attribute(const std::string& svg, const std::string& name) {
  size_t close = svg.find('>');
  size_t at = svg.find(' ' + name + "=\"");
  if (at == std::string::npos || at > close) return "";
  at += name.size() + 3;
  return svg.substr(at, svg.find('"', at) - at);
}

// The picture of a page as a file of its own: the page's style sheet gave
// it its namespace, style and ground, which it now holds itself.
std::string standing_alone(const std::string& svg) {
  size_t head = svg.find('>');
  if (svg.rfind("<svg", 0) != 0 || head == std::string::npos) return svg;
  std::string out = "<svg xmlns=\"";
  out += kSvgNamespace;
  out += '"';
  out.append(svg, 4, head + 1 - 4);
  out += '\n';
  out += kPictureStyle;
  return out.append(svg, head + 1);
}

bool write_thumbnail(const SiteState& st, const std::string& dir, size_t n,
                     const std::string& svg) {
  std::string file = dir + '/' + kThumbDir + '/' + std::to_string(n) + ".svg";
  return write_if_changed(st, file, standing_alone(svg));
}

// The thumbnails beyond those of this run are left from an earlier one.
void remove_thumbnails_from(const std::string& dir, size_t n) {
  for (; n < kComplexCount; ++n)
    ::unlink((dir + '/' + kThumbDir + '/' + std::to_string(n) + ".svg").c_str());
}

std::string count_text(int64_t n, const char* what) {
  return std::to_string(n) + ' ' + what + (n == 1 ? "" : "s");
}

void put_row(std::string& out, const Complex& c, const std::string& svg, size_t n) {
  const SiteFunction& f = *c.f;
  std::string thumb = "complex/" + std::to_string(n) + ".svg";
  put_template(out, fragment(svg.empty() ? "complex-row-bare" : "complex-row"),
               {{"href", html(url_path("../" + c.r->page)) + '#' + html(f.anchor)},
                {"name", html(f.name)},
                {"file", html(c.r->rel)},
                {"line", std::to_string(f.line)},
                {"decisions", count_text(f.decisions, "decision")},
                {"depth", std::to_string(f.depth)},
                {"lines", std::to_string(f.lines)},
                {"thumb", html(thumb)},
                {"width", html(root_attribute(svg, "width"))},
                {"height", html(root_attribute(svg, "height"))}});
}

}  // namespace

bool write_complex_page(const SiteState& st, const std::string& dir,
                        const std::vector<SourceRecord>& records, const std::string& site,
                        std::string& failed) {
  std::vector<Complex> top = most_complex(records);
  bool thumbs = !through_link(dir, kThumbDir + "/0.svg") &&
                (::mkdir((dir + '/' + kThumbDir).c_str(), 0777) == 0 || errno == EEXIST);
  PageFile page;
  failed = dir + '/' + kComplexPage;
  if (!page.open(st, failed)) return false;
  std::string& out = page.out();
  put_page_start(out, "The most complex functions \u2013 " + site, "../", site);
  put_breadcrumb(out, site, "The most complex functions", kComplexPage, "../");
  put_template(out, fragment("complex-head"),
               {{"count", std::to_string(top.size())}, {"site", html(site)}});
  size_t n = 0;
  for (const Complex& c : top) {
    std::string svg;
    if (thumbs && c.f->width > 0) svg = picture_on_page(dir + '/' + c.r->page, c.f->anchor);
    if (!svg.empty() && !write_thumbnail(st, dir, n, svg)) {
      failed = dir + '/' + kThumbDir + '/' + std::to_string(n) + ".svg";
      return false;
    }
    put_row(out, c, svg, n);
    n += svg.empty() ? 0 : 1;
    page.spill();
  }
  out += fragment("complex-tail");
  put_page_end(out);
  if (thumbs) remove_thumbnails_from(dir, n);
  return page.close();
}

}  // namespace kelt
