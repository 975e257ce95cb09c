#include "site/template.h"

#include <cstdio>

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

}  // namespace

void put_template(std::string& out, std::string_view tmpl, std::initializer_list<Fill> values) {
  size_t at = 0;
  while (at < tmpl.size()) {
    size_t open = tmpl.find(kOpen, at);
    if (open == std::string_view::npos) break;
    size_t close = tmpl.find(kClose, open + kOpen.size());
    if (close == std::string_view::npos) break;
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
  out.append(tmpl.substr(std::min(at, tmpl.size())));
}

std::string_view fragment(std::string_view name) {
  return fragment_in(asset(Asset::kFragments), name);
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
  return page.substr(page.find(kBody) + kBody.size());
}

}  // namespace kelt
