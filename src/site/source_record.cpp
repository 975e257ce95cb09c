#include "site/source_record.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <utility>

#include "run/run_files.h"

namespace kelt {
namespace {

// The state of a source by the exit code of its run, as the driver ends it;
// any other code is an error.
constexpr std::pair<int, SourceState> kStateOfExit[] = {
    {0, SourceState::kDrawn},
    {2, SourceState::kUnread},  // a file could not be opened or created
    {3, SourceState::kNoStructure},
    {4, SourceState::kOpen},
};

}  // namespace

int64_t message_line(std::string_view text) {
  int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() ||
      text.substr(static_cast<size_t>(end - text.data())).substr(0, 3) != " : ")
    return 0;
  return n;
}

namespace {

int64_t read_int(std::string_view& rest) {
  int64_t n = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  rest.remove_prefix(static_cast<size_t>(end - rest.data()));
  if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
  return ec == std::errc() ? n : 0;
}

std::string_view read_word(std::string_view& rest) {
  size_t blank = rest.find(' ');
  std::string_view word = rest.substr(0, blank);
  rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
  return word;
}

}  // namespace

void set_state(SourceRecord& r, int exit_code) {
  r.exit_code = exit_code;
  r.at_line = 0;
  for (const std::string& line : r.console) {
    if ((r.at_line = message_line(line)) != 0) break;
  }
  r.state = SourceState::kError;
  for (const auto& [code, state] : kStateOfExit) {
    if (code == exit_code) r.state = state;
  }
}

std::string state_text(const SourceRecord& r) {
  std::string at = r.at_line > 0 ? " at line " + std::to_string(r.at_line) : "";
  switch (r.state) {
    case SourceState::kDrawn:
      return r.at_line > 0 ? "drawn, with an error" + at : "drawn";
    case SourceState::kOpen:
      return "left open" + at;
    case SourceState::kError:
      return "an error" + at;
    case SourceState::kNoStructure:
      return "no structure";
    case SourceState::kUnread:
      return "could not be read";
  }
  return "";
}

void put_record(std::string& out, const SourceRecord& r) {
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(r.hash));
  out += "P ";
  out += hash;
  out += ' ' + r.rel + '\n';
  out += "S " + std::to_string(static_cast<int>(r.state)) + ' ' + std::to_string(r.at_line) + ' ' +
         std::to_string(r.exit_code) + '\n';
  for (const std::string& line : r.console) out += "C " + line + '\n';
  for (const SiteFunction& f : r.functions) {
    out += "F " + std::to_string(f.line) + ' ' + std::to_string(f.width) + ' ' +
           std::to_string(f.pages) + ' ' + f.anchor + ' ' + f.name + '\n';
  }
}

bool read_record_line(SourceRecord& r, std::string_view line) {
  if (line.size() < 2 || line[1] != ' ') return false;
  std::string_view rest = line.substr(2);
  switch (line[0]) {
    case 'P': {
      r = SourceRecord{};
      std::string_view hex = read_word(rest);
      auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), r.hash, 16);
      r.rel = rest;
      return ec == std::errc() && end == hex.data() + hex.size() && !r.rel.empty();
    }
    case 'S': {
      int64_t state = read_int(rest);
      if (state < 0 || state >= kStateCount) return false;
      r.state = static_cast<SourceState>(state);
      r.at_line = read_int(rest);
      r.exit_code = static_cast<int>(read_int(rest));
      return true;
    }
    case 'C':
      r.console.emplace_back(rest);
      return true;
    case 'F': {
      SiteFunction f;
      f.line = read_int(rest);
      f.width = read_int(rest);
      f.pages = read_int(rest);
      f.anchor = read_word(rest);
      f.name = rest;
      if (f.anchor.empty() || f.name.empty()) return false;
      r.functions.push_back(std::move(f));
      return true;
    }
    default:
      return false;
  }
}

bool hash_file(const std::string& path, uint64_t& hash) {
  // a pipe opened without a writer, or a device, would not end
  int fd = open_regular(path);
  if (fd < 0) return false;
  uint64_t h = 14695981039346656037ull;
  char buf[64 * 1024];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(buf[i])) * 1099511628211ull;
  }
  ::close(fd);
  hash = h;
  return n == 0;
}

}  // namespace kelt
