// Test helpers for the generation: workfiles built by hand, record by record,
// and a generation run on one of them in a child process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "analysis/syntax_graph.h"
#include "base/messages.h"
#include "base/options.h"
#include "base/settings.h"
#include "e2e/harness.h"
#include "files/run.h"
#include "files/run_parts.h"
#include "files/run_files.h"

namespace kelt::test {

// Appends workfile records; structure records return their offset, so that a
// case chain can be linked afterwards.
class WorkfileBuilder {
 public:
  // the outermost record: node 0, link -1
  WorkfileBuilder& root(uint16_t i, uint16_t b, uint16_t e);
  int64_t structure(NodeName node, uint16_t i, uint16_t b, uint16_t e);
  WorkfileBuilder& text(const std::string& text);
  WorkfileBuilder& element(uint8_t kind, NodeName structure, NodeName elem);
  WorkfileBuilder& record(uint8_t type, const std::string& payload);
  WorkfileBuilder& end();
  // Sets the link_pos of the structure record at offset from.
  WorkfileBuilder& link(int64_t from, int64_t to);
  const std::string& bytes() const { return bytes_; }

 private:
  int64_t structure_ref(uint16_t ref, int32_t link, uint16_t i, uint16_t b, uint16_t e);
  std::string bytes_;
};

struct GenOptions {
  int page_width = 40;
  bool controls = false;  // false: as with -x
  uint8_t out_flags = 0;
  // runs page_split on the closed output after the generation
  bool split = false;
  // false: the text drawing is laid out, as for a site's picture, but not written
  bool text_written = true;
  // the picture, with kPicture, is drawn by gen_run itself, as with -G
  bool page_picture = true;
  // called in the child right before gen_run (resource limits and the like),
  // on the run's parts
  std::function<void(Run& run)> before;
};

// Runs the generation in a child inside the sandbox on the workfile prog.wrk,
// writing prog.nas. The child prints, after whatever the generation printed,
// the line "gen_run=R pages=P status=S".
RunResult run_generation(const Sandbox& sandbox, const std::string& workfile,
                         const GenOptions& options);

// The parts of one source's run, made in the test process as the driver of
// a run makes them: settings of pages page_width columns wide (without the
// control strings unless controls), a console, the shared record with its
// buffers and the run's files.
struct LocalRun : RunParts {
  explicit LocalRun(int page_width, bool controls = false);
  ~LocalRun();
};

// Runs step in a child; a failure that ends the run ends the child with its
// exit code, as the caller of a run does.
void exit_on_failure(const std::function<void()>& step);

// The closing line run_generation's child prints.
std::string summary(int result, long long pages, int status);

}  // namespace kelt::test
