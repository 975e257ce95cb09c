/*
 * Fills the {{name}} marks of templates and cuts named pieces out of the site's assets. The pieces
 * and the two halves of the page are views into the asset texts; text is copied when put_template
 * appends it to the caller's string. A piece that cannot be found ends in asset_fault, which does
 * not return, so callers need no result for that case.
 */
#include "site/template.h"

#include <cstdio>
#include <unordered_map>

#include "base/exit_codes.h"
#include "base/failure.h"
#include "site/assets.h"

namespace kelt {
namespace {

constexpr std::string_view kOpen = "{{";
constexpr std::string_view kClose = "}}";
constexpr std::string_view kBody = "{{body}}";

[[noreturn]] void asset_fault(std::string_view what) {
  std::fprintf(stderr, "kelt: the site's assets lack %.*s\n", static_cast<int>(what.size()),
               what.data());
  fail_run(kExitFatal);
}

constexpr std::string_view kMarkOpen = "<!--{";
constexpr std::string_view kMarkClose = "}-->";
constexpr std::string_view kPieceEnd = "<!--{/}-->";

// Every piece of an asset of fragments by its name.
std::unordered_map<std::string_view, std::string_view> pieces_of(std::string_view all) {
  std::unordered_map<std::string_view, std::string_view> pieces;
  for (size_t at = all.find(kMarkOpen); at != std::string_view::npos;
       at = all.find(kMarkOpen, at)) {
    size_t name = at + kMarkOpen.size();
    size_t close = all.find(kMarkClose, name);
    if (close == std::string_view::npos) break;
    size_t from = close + kMarkClose.size();
    size_t to = all.find(kPieceEnd, from);
    if (to == std::string_view::npos) break;
    // An end mark also begins with kMarkOpen and reads as the key "/". Such a stray one is stepped
    // over; behind a real piece the search goes on past its end mark, so a mark inside a piece is
    // not found. Of two pieces with one name, emplace keeps the first.
    std::string_view key = all.substr(name, close - name);
    if (key != "/") pieces.emplace(key, all.substr(from, to - from));
    at = key == "/" ? from : to + kPieceEnd.size();
  }
  return pieces;
}

}  // namespace

void put_template(std::string& out, std::string_view tmpl, std::initializer_list<Fill> values) {
  size_t at = 0;
  while (at < tmpl.size()) {
    size_t open = tmpl.find(kOpen, at);
    if (open == std::string_view::npos) break;
    size_t close = tmpl.find(kClose, open + kOpen.size());
    if (close == std::string_view::npos) break;
    // For "a{{x}}b", open is 1 and close 4: "a" goes out, the name is the one character at 3, and
    // at becomes 6, which leaves "b" for the tail. Values are not searched for marks, so a "{{" in
    // one stays text.
    out.append(tmpl.substr(at, open - at));
    std::string_view name = tmpl.substr(open + kOpen.size(), close - open - kOpen.size());
    for (const Fill& f : values) {
      if (f.first == name) {
        out.append(f.second);
        break;
      }
    }
    at = close + kClose.size();
  }
  // Also copies a "{{" that is never closed, as it stands.
  out.append(tmpl.substr(std::min(at, tmpl.size())));
}

std::string_view fragment(std::string_view name) {
  // the pieces of fragments.html by name, found once: a page of a big
  // directory asks for them for every row
  static const std::unordered_map<std::string_view, std::string_view> pieces =
      pieces_of(asset(Asset::kFragments));
  auto it = pieces.find(name);
  if (it == pieces.end()) asset_fault(name);
  return it->second;
}

std::string_view fragment_in(std::string_view all, std::string_view name) {
  std::string mark = "<!--{" + std::string(name) + "}-->";
  size_t from = all.find(mark);
  if (from == std::string_view::npos) asset_fault(name);
  from += mark.size();
  size_t to = all.find("<!--{/}-->", from);
  if (to == std::string_view::npos) asset_fault(name);
  return all.substr(from, to - from);
}

std::string_view page_before_body() {
  std::string_view page = asset(Asset::kPage);
  size_t at = page.find(kBody);
  if (at == std::string_view::npos) asset_fault(kBody);
  return page.substr(0, at);
}

std::string_view page_after_body() {
  std::string_view page = asset(Asset::kPage);
  // Relies on the mark being there; page_before_body checks that on the same asset.
  return page.substr(page.find(kBody) + kBody.size());
}

}  // namespace kelt
