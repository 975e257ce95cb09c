// What the site keeps of one source: its place in the site, its content
// hash, how its run ended, its console lines and its functions. The same
// text form carries it from the run of the source to the index and into
// the manifest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelt {

// ORDER STATES: the index counts them in this order.
enum class SourceState : uint8_t { kDrawn, kOpen, kError, kNoStructure, kUnread, kNoPage };
inline constexpr int kStateCount = 6;

// A function that has no picture for a cause of its own keeps the cause in
// place of its width (and no pages).
inline constexpr int64_t kWidthOpen = -1;    // its body did not close
inline constexpr int64_t kWidthUnread = -2;  // it stands in a branch -m does not read

struct SiteFunction {
  std::string name;
  std::string anchor;  // the id of its heading on the page
  int64_t line = 0;
  int64_t width = 0;
  int64_t pages = 0;
  // its measures (generate/function_measures.h); lines 0: not measured, as
  // in the manifest of an earlier version
  int64_t lines = 0;
  int64_t depth = -1;
  int64_t decisions = -1;
};

struct SourceRecord {
  std::string rel;   // the source's path in the site
  std::string page;  // the file of its page
  std::string stem;  // its drawing and picture are stem + ".nas" and ".svg"
  uint64_t hash = 0;
  // outputs of a run that may not have ended: drawn anew by the next run
  bool pending = false;
  SourceState state = SourceState::kUnread;
  int64_t at_line = 0;  // of the first console line that names one, or 0
  int exit_code = 0;
  std::vector<std::string> console;
  std::vector<SiteFunction> functions;
};

// How a run ended, from its exit code and console lines.
void set_state(SourceRecord& r, int exit_code);
// The line number that begins an analysis message ("12 : 'if' ..."), or 0.
int64_t message_line(std::string_view text);
// "drawn", "left open at line 12", ...
std::string state_text(const SourceRecord& r);

// The record as lines: "P <hash> <rel>" ("-" for the hash of a pending
// record), "N <page> <stem>" where they are not rel's own, "S <state>
// <line> <exit>", one "C <text>" per console line and one "F <line> <width>
// <pages> <anchor> <name>" per function, each measured one followed by its
// measures, "M <lines> <depth> <decisions>"; names and texts are encoded so
// that none can end its line or its field.
void put_record(std::string& out, const SourceRecord& r);
// Reads one such line into r ("P" starts a new record); false for a line
// that is none of them. Lines that are not encoded are those of the
// manifests of earlier versions.
bool read_record_line(SourceRecord& r, std::string_view line, bool encoded = true);
// Whether every name of the record stays inside the site: no absolute path,
// no empty, "." or ".." component.
bool inside_site(const SourceRecord& r);
// Whether every function of the record has its measures.
bool measured(const SourceRecord& r);

}  // namespace kelt
