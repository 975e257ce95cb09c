/*
 * Encodes workfile records into a byte string and runs the generation on it in a child process.
 * Records pass through one writer, which puts a little-endian length and a type byte before the
 * payload; offsets of structure records come back so that their links can be patched later. The
 * child opens workfile and output before gen_run, and prints the closing line only when no failure
 * ended the step early.
 */
#include "workfile/workfile.h"
#include "generate/gen_harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "base/failure.h"
#include "generate/generate.h"
#include "base/context.h"
#include "files/run.h"
#include "generate/page_split.h"
#include "base/settings.h"

namespace kelt::test {
namespace {

void put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void put32(std::string& out, int32_t v) {
  // Shifting the unsigned form keeps negative values well defined: link -1 goes out as FF FF FF
  // FF.
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

int open_or_die(const char* name, int flags) {
  int fd = ::open(name, flags, 0600);
  if (fd < 0) {
    std::perror(name);
    std::_Exit(125);
  }
  return fd;
}

}  // namespace

WorkfileBuilder& WorkfileBuilder::root(uint16_t i, uint16_t b, uint16_t e) {
  structure_ref(0, -1, i, b, e);
  return *this;
}

int64_t WorkfileBuilder::structure(NodeName node_name, uint16_t i, uint16_t b, uint16_t e) {
  return structure_ref(node_ref(&node(node_name)), 0, i, b, e);
}

int64_t WorkfileBuilder::structure_ref(uint16_t ref, int32_t link, uint16_t i, uint16_t b,
                                       uint16_t e) {
  // Taken before the append, so it is the offset of the record's length field: after a root at 0,
  // whose record has 3 + 12 bytes, the next one starts at 15.
  int64_t at = static_cast<int64_t>(bytes_.size());
  std::string payload;
  put16(payload, ref);
  put32(payload, link);
  put16(payload, i);
  put16(payload, b);
  put16(payload, e);
  record(2, payload);
  return at;
}

WorkfileBuilder& WorkfileBuilder::text(const std::string& text) { return record(1, text); }

WorkfileBuilder& WorkfileBuilder::element(uint8_t kind, NodeName structure, NodeName elem) {
  std::string payload(1, static_cast<char>(kind));
  put16(payload, node_ref(&node(structure)));
  put16(payload, node_ref(&node(elem)));
  return record(3, payload);
}

WorkfileBuilder& WorkfileBuilder::record(uint8_t type, const std::string& payload) {
  // The length counts its own two bytes and the type byte: "x;" gives 5, an empty payload 3. A
  // payload must stay within 65532 bytes to fit.
  put16(bytes_, static_cast<uint16_t>(payload.size() + 3));
  bytes_ += static_cast<char>(type);
  bytes_ += payload;
  return *this;
}

WorkfileBuilder& WorkfileBuilder::end() { return record(0, ""); }

WorkfileBuilder& WorkfileBuilder::link(int64_t from, int64_t to) {
  std::string value;
  put32(value, static_cast<int32_t>(to));
  // The link lies behind length (2), type (1) and node reference (2). Four bytes replace four, so
  // offsets already handed out stay valid; the target is not checked, so a case can link to itself
  // or past the end.
  bytes_.replace(static_cast<size_t>(from) + 5, 4, value);
  return *this;
}

RunResult run_generation(const Sandbox& sandbox, const std::string& workfile,
                         const GenOptions& options) {
  sandbox.write("prog.wrk", workfile);
  return sandbox.run_child([&] {
    exit_on_failure([&] {
      LocalRun t(options.page_width, options.controls);
      t.opt.page_picture = options.page_picture;
      RunCtx& ctx = t.run.ctx;
      ctx.out_flags = options.out_flags;
      ctx.src_name = "prog.c";
      ctx.nas_name = "prog.nas";
      t.run.files.workfile.handle = open_or_die("prog.wrk", O_RDWR);
      ::close(open_or_die("prog.nas", O_WRONLY | O_CREAT | O_TRUNC));
      ctx.nas_handle = open_or_die("prog.nas", O_WRONLY);
      // Both files are already open, so a file size limit or a swapped nas_handle meets gen_run
      // and not the setup.
      if (options.before) options.before(t.run);
      Generation generation{t.run};
      generation.canvas.written = options.text_written;
      int result = gen_run(generation);
      ::close(ctx.nas_handle);
      if (options.split) page_split(generation);
      std::printf("%s\n", summary(result, static_cast<long long>(ctx.page_count), ctx.run_status)
                              .c_str());
    });
  });
}

LocalRun::LocalRun(int page_width, bool controls) {
  settings.page_width = static_cast<int16_t>(page_width);
  if (!controls) {
    settings.ctl_table[kCtlStart] = "";
    settings.ctl_table[kCtlEnd] = "";
  }
  if (ctx_init(run) != 0) throw std::runtime_error("ctx_init failed");
}

LocalRun::~LocalRun() {
  std::free(ctx.line_buf);
  std::free(files->workfile.wbuf.base);
}

void exit_on_failure(const std::function<void()>& step) {
  try {
    step();
  } catch (const RunFailure& failure) {
    // The step's locals are already unwound here, and exit flushes stdio, so buffered output is
    // not lost. Other exceptions pass through.
    std::exit(failure.exit_code);
  }
}

std::string summary(int result, long long pages, int status) {
  return "gen_run=" + std::to_string(result) + " pages=" + std::to_string(pages) +
         " status=" + std::to_string(status);
}

}  // namespace kelt::test
