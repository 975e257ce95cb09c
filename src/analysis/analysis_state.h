// The state of the source analysis: everything its routines read and write,
// passed to them as their first argument; the parts of the run (its buffers,
// settings, console and files) it reaches through run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "analysis/nest_entry.h"
#include "analysis/syntax_graph.h"
#include "base/context.h"
#include "files/run.h"
#include "workfile/function_index.h"
#include "workfile/workfile.h"

namespace kelt {

struct Analysis;
using Watch = uint16_t (*)(Analysis& a);

// The source passes through this block, read in large pieces, so that a
// line is found and copied run by run instead of character by character.
struct SourceBlock {
  static constexpr size_t kSize = 64 * 1024;
  char bytes[kSize];
  const char* pos = bytes;
  const char* end = bytes;
};

// #if groups with -m: open ones read in their first branch; the depth of
// the skipped branch being read (0: none); whether that skipped branch
// (depth 1) is the first one of an '#if 0' group, whose next branch is read.
struct CondGroups {
  int64_t read = 0;
  int64_t skip = 0;
  bool zero = false;
};

// How far a statement has come for the control macros: nothing yet; its
// first token is a name (and nothing follows it yet); the label of a case,
// up to its colon; a default label, whose colon may follow; anything else,
// which needs no more looking at.
enum class Stmt : uint8_t { kFresh, kName, kCase, kDefault, kOther };

inline constexpr int64_t kMacroTextMax = kLineBufSize - kHeaderSize;

// The control macro search (-m) through one statement.
struct MacroScan {
  // true while control macros are looked for, and while the statement's
  // text has to be looked at for them
  bool on = false;
  bool text_due = false;
  Stmt stmt = Stmt::kFresh;
  int64_t parens = 0;  // the statement's open parentheses
  // the statement's first token, a name, held in the workfile's pending
  // text: its length and line
  int64_t name_len = 0;
  int64_t name_line = 0;
  // the arguments of a name at its '(', from the name on: they run from
  // args_at to rest_at; whether they hold a ';'
  bool in_args = false;
  bool args_semi = false;
  // the statement follows the '}' of a do loop's block: a name, its
  // arguments and a ';' end the loop as its while does
  bool do_foot = false;
  uint8_t saved_flags = 0;   // stmt_flags at the ')', given back to a non-macro
  Watch handover = nullptr;  // the watch a ';' installed while this one ran
  // a control macro found: its text from the name on, taken from the
  // workfile, the token that told, held back as the successor list matched
  // it, and the line marks before its head
  char text[kMacroTextMax] = {};
  int64_t text_len = 0;
  int64_t args_at = 0;
  int64_t rest_at = 0;
  SynNode* held = nullptr;
  uint8_t line_marks = 0;
};

// Parenthesis depths whose names the function scan keeps; a group deeper
// down names nothing.
inline constexpr int64_t kNamedDepth = 15;

struct ScanName {
  char text[kFunctionNameMax + 1] = {};
};

// The first character of a statement: its workfile offset and its line, and
// the offset of the comment directly above it, or -1.
struct ScanStart {
  bool set = false;
  int64_t pos = 0;
  int64_t line = 0;
  int64_t doc_pos = -1;

  int64_t from() const { return doc_pos >= 0 ? doc_pos : pos; }
};

// A comment on the outermost level that began its line, with no statement
// token since it: the workfile offset of its first character and its last
// line. Comments on consecutive lines make one.
struct ScanDoc {
  bool set = false;
  int64_t pos = 0;
  int64_t last_line = 0;
};

// The comment being copied: where it began, whether only blanks and tabs
// stand before it on its line, and whether it began in a directive.
struct ScanComment {
  int64_t pos = 0;
  int64_t line = 0;
  bool alone = false;
  bool in_directive = false;
};

// The last token of the outermost level that counts.
enum class Prev : uint8_t { kNone, kWord, kClose, kSemicolon, kOther };

// A header made by a macro, 'NAME(args) {' with no other token: the
// statement's first token NAME, then one group, then the body. Its plain
// arguments (one identifier each, no keyword) join the name.
struct MacroHeader {
  bool on = false;      // the statement so far has that form
  bool closed = false;  // its group has closed
  int64_t args = 0;     // arguments read
  int64_t plain = 0;    // of them, plain ones
  int64_t arg_tokens = 0;
  ScanName arg_word;    // the first token of the argument being read
  ScanName first;       // the first two plain arguments
  ScanName second;
};

// The function scan through the branches that the analysis reads.
struct FunctionScan {
  int64_t depth = 0;  // of parentheses
  // By group depth g, counted from 1 for a group at the outermost level:
  // callee[g], the name that the open group of depth g belongs to (the
  // identifier before its '(', or, behind a ')', the inner name of the group
  // just closed); last_call[g], that name of the last group closed at depth
  // g; last_inner[g], the name of the last group closed inside that one.
  ScanName callee[kNamedDepth + 2];
  ScanName last_call[kNamedDepth + 2];
  ScanName last_inner[kNamedDepth + 2];
  Prev prev = Prev::kNone;
  ScanName word;  // the last token, when it is an identifier
  // behind the group of a declarator: a name beginning with two underscores
  // was just read (annotation), or the group it opens is being read
  // (in_annotation, with the names it hides)
  bool annotation = false;
  bool in_annotation = false;
  ScanName hidden_call;
  ScanName hidden_inner;
  ScanStart stmt;  // the statement going on
  int64_t stmt_tokens = 0;
  MacroHeader macro;
  bool in_init = false;  // behind a '=' of the statement
  // old-style parameter declarations follow the declarator of knr_name
  bool knr = false;
  ScanName knr_name;
  ScanStart knr_start;
  // directive lines
  int64_t last_line = 0;
  bool in_directive = false;
  int64_t directive_line = 0;
  bool continued = false;  // the directive's line ended in a backslash so far
  ScanDoc doc;
  ScanComment comment;
  // the scan's own depth of braces: the outermost level is where it is 0,
  // whatever structures the analysis has open
  int64_t braces = 0;
  // the function whose body is open; expect_body until the analysis opened
  // the body's block, body_done once the scan read its closing brace
  bool pending = false;
  bool expect_body = false;
  bool body_done = false;
  bool wide_before = false;  // a structure too wide was reported before it
  FunctionEntry entry;
};

// The functions of the branches that -m does not read, for the site: there
// braces are text, counted here, and the name is the identifier before the
// last group opened outside parentheses. Only branches on the outermost
// level count.
struct UnreadScan {
  int64_t braces = 0;
  int64_t depth = 0;  // of parentheses
  bool in_init = false;
  bool word_last = false;   // the last token is an identifier
  bool group_last = false;  // it is the ')' of a group opened outside parentheses
  ScanName word;
  ScanName name;
  ScanStart stmt;
  bool pending = false;
  FunctionEntry entry;
};

// The analysis of one source: its own fields, and the parts of the run it
// reaches through run. The fields the main loop reads at every token come
// first, the large buffers last.
struct Analysis {
  explicit Analysis(Run& run) : run(run) {}
  Analysis(const Analysis&) = delete;
  Analysis& operator=(const Analysis&) = delete;
  // Releases the pools of the entries still open.
  ~Analysis();

  // the next character of the source line in the run's line buffer
  char* src_pos = nullptr;
  // the node matched last, or the one a handler put in its place
  SynNode* cur_node = nullptr;
  // the list the source is matched against: code_list, or one of the
  // directive lists inside a directive
  SynNode* const* succ_list = nullptr;
  // the list that code is matched against; modern_list with -m
  SynNode* const* code_list = kelt::succ_list;
  // the innermost open structure
  NestEntry* nest_top = nullptr;
  // modern C (-m): the nodes' modern handlers and flags are in force
  bool modern = false;
  // the function scan (options -f and -l) runs while fscan_on
  bool fscan_on = false;
  uint8_t src_eof = 0;
  uint8_t line_marks = 0;
  int16_t text_state = 0;
  int64_t line_no = 0;
  // the successor-list node the last match found, before its redirect, and
  // the end of the text it matched
  SynNode* match_node = nullptr;
  char* match_end = nullptr;
  // the hook that watches each token while hook_flags say so
  Watch hook_fn = nullptr;
  uint8_t hook_flags = 0;
  uint8_t stmt_flags = 0;
  // whether syn_match_close found the pattern of end_node, which closes the
  // comment or literal being copied
  uint8_t close_found = 0;
  SynNode* end_node = nullptr;
  // the node copy_text was called with
  SynNode* copy_node = nullptr;
  int64_t init_braces = 0;
  // the post-action that a node put into cur_node runs in place of its own
  SynNode* after_node = nullptr;
  Handler after_fn = nullptr;
  // the last slot of the pool that holds nest_top
  NestEntry* nest_limit = nullptr;
  // by node position, the node that each redirecting node (kRedirect) stands
  // for, as its predicate chose it last
  std::array<SynNode*, kNodeCount> redirect{};
  // the form that the ')' which closed a condition (cond_end) goes on with
  SynNode* cond_next = nullptr;
  // the token the else watch held back while the ends it brought about run
  // outward (fi_end_semi_2 stands for them), null while none waits
  SynNode* held_token = nullptr;
  CondGroups cond;
  // The outermost entry of the nesting stack; it has no parent and no node.
  NestEntry nest_root;
  MacroScan macro;
  FunctionScan scan;
  UnreadScan unread;
  SourceBlock block;

  Run& run;
};

// The place of the node a redirecting node n stands for.
inline SynNode*& redirect_of(Analysis& a, const SynNode& n) {
  return a.redirect[static_cast<size_t>(&n - syn_nodes)];
}

// The node a match on n stands for: the one its predicate chose when it
// redirects.
inline SynNode* resolved(const Analysis& a, SynNode* n) {
  if (!(n->match_flags & kRedirect)) return n;
  SynNode* to = a.redirect[static_cast<size_t>(n - syn_nodes)];
  return to != nullptr ? to : n;
}

// The handler of n in force: with -m its modern one where it has one.
inline Handler handler_of(const Analysis& a, const SynNode& n) {
  Handler modern = a.modern ? modern_handlers[static_cast<size_t>(&n - syn_nodes)] : nullptr;
  return modern != nullptr ? modern : n.handler;
}

// The match flags of n in force: with -m "*/" closes a comment wherever it
// stands.
inline uint8_t match_flags_of(const Analysis& a, const SynNode& n) {
  bool unbounded = a.modern && &n == &syn_nodes[kCmtClose];
  return unbounded ? static_cast<uint8_t>(n.match_flags & ~kBounded) : n.match_flags;
}

}  // namespace kelt
