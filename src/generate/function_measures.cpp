#include "generate/function_measures.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "analysis/node_ids.h"
#include "analysis/syntax_graph.h"
#include "workfile/function_index.h"
#include "workfile/line_map.h"
#include "workfile/workfile.h"

namespace kelt {
namespace {

// What a structure's node counts for. ORDER: none of these ids repeats.
struct NodeMeasure {
  uint8_t id;
  bool nests;     // a box of its own that others stand in
  bool decision;  // a point where the flow branches or loops
};

constexpr NodeMeasure kNodeMeasures[] = {
    {kIdIf, true, true},    {kIdSwitch, true, false}, {kIdFor, true, true},
    {kIdWhile, true, true}, {kIdDo, true, true},      {kIdMacro, true, true},
    {kIdElsif, false, true}, {kIdCase, false, true},
};

const NodeMeasure* measure_of(uint16_t ref) {
  const SynNode* n = node_at(ref);
  if (n == nullptr) return nullptr;
  for (const NodeMeasure& m : kNodeMeasures) {
    if (m.id == n->id) return &m;
  }
  return nullptr;
}

// The records of the workfile from one offset to another, read in windows of
// the file with positioned reads, so that the generation's reader stays
// where it is.
class RecordScan {
 public:
  RecordScan(int handle, char* window) : handle_(handle), window_(window) {}

  // The record at pos: its type, its length and the first payload bytes
  // (up to kPeek); false at the end of what can be read.
  bool at(int64_t pos, uint8_t& type, int64_t& len, const char*& payload) {
    if (!holds(pos, kHeaderSize + kPeek) && !fill(pos)) return false;
    const unsigned char* p = reinterpret_cast<unsigned char*>(window_ + (pos - start_));
    len = p[0] | (p[1] << 8);
    type = p[2];
    payload = window_ + (pos - start_) + kHeaderSize;
    return len >= kHeaderSize && holds(pos, std::min<int64_t>(len, kHeaderSize + kPeek));
  }

  static constexpr int64_t kSize = 64 * 1024;
  static constexpr int64_t kPeek = 6;

 private:
  bool holds(int64_t from, int64_t n) const { return from >= start_ && from + n <= start_ + len_; }
  bool fill(int64_t pos) {
    ssize_t n = ::pread(handle_, window_, kSize, pos);
    start_ = pos;
    len_ = n > 0 ? n : 0;
    return len_ >= kHeaderSize;
  }

  int handle_;
  char* window_;
  int64_t start_ = 0;
  int64_t len_ = 0;
};

uint16_t get16(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(u[0] | (u[1] << 8));
}

// Depth and decisions of a closed body: a structure's begin record opens
// its box, the end element that names its node closes it.
void measure_body(RecordScan& scan, const FunctionEntry& e, FunctionMeasure& m) {
  int64_t depth = 0;
  m.depth = m.decisions = 0;
  uint8_t type;
  int64_t len;
  const char* payload;
  for (int64_t pos = e.begin_pos; pos < e.end_pos && scan.at(pos, type, len, payload);
       pos += len) {
    bool begins = type == kRecStruct;
    bool ends = type == kRecElement && static_cast<uint8_t>(payload[0]) == kElemEnd;
    const NodeMeasure* n = begins ? measure_of(get16(payload))
                           : ends ? measure_of(get16(payload + 1))
                                  : nullptr;
    if (n == nullptr) continue;
    if (begins && n->decision) ++m.decisions;
    if (!n->nests) continue;
    depth += begins ? 1 : -1;
    m.depth = std::max(m.depth, depth);
  }
}

}  // namespace

std::vector<FunctionMeasure> measure_functions(Run& run) {
  std::vector<FunctionMeasure> measures;
  if (!fidx_is_open(run.files.functions)) return measures;
  auto window = std::make_unique<char[]>(RecordScan::kSize);
  RecordScan scan(run.files.workfile.handle, window.get());
  fidx_rewind(run.files.functions);
  FunctionEntry e;
  while (fidx_next(run.files.functions, e)) {
    FunctionMeasure m;
    int64_t line = lmap_line(run.files.lines, e.header_pos);
    int64_t end = e.closed ? lmap_line(run.files.lines, e.end_pos - 1) : e.end_line;
    m.lines = std::max<int64_t>(end - line + 1, 1);
    if (e.closed) measure_body(scan, e, m);
    measures.push_back(m);
  }
  return measures;
}

}  // namespace kelt
