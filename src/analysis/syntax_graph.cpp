#include "analysis/syntax_graph.h"

#include <array>

#include "analysis/analysis_state.h"
#include "analysis/control_macro.h"
#include "analysis/handlers.h"
#include "analysis/node_ids.h"
#include "base/context.h"

namespace kelt {
namespace {

constexpr uint8_t B = kBounded;
constexpr uint8_t E = kNotAfterEscape;
constexpr uint8_t PR = kPredicate | kRedirect;
constexpr uint8_t P = kPostAction;

constexpr SynNode* to(NodeName name) { return const_cast<SynNode*>(&syn_nodes[name]); }

}  // namespace

// ORDER NODES. Fields: group, kind, id, match flags, act flags, pattern or
// label, target, handler.
constinit const SynNode syn_nodes[kNodeCount] = {
    // the successor list
    {kGroupBegin, kKindBlock, kIdBlock, PR, 0, "{", nullptr, test_brace_beg},
    {kGroupBegin, kKindIf, kIdIf, B, 0, "if", nullptr, nullptr},
    {kGroupBegin, kKindSwitch, kIdSwitch, B, 0, "switch", nullptr, nullptr},
    {kGroupBegin, kKindLoop, kIdFor, B, 0, "for", nullptr, nullptr},
    {kGroupBegin, kKindLoop, kIdWhile, B | PR, 0, "while", nullptr, test_while_beg},
    {kGroupForm, kKindLoop, kIdCycle, B | PR, 0, "do", nullptr, test_do_beg},
    {kGroupEnd, kKindBlock, kIdBlockEnd, PR, 0, "}", nullptr, test_brace_end},
    {kGroupForm, kKindIf, kIdElsif, B, 0, "elsif", to(kKwIf), nullptr},
    {kGroupForm, kKindIf, kIdElse, B, 0, "else", nullptr, nullptr},
    {kGroupForm, kKindSwitch, kIdCase, B, 0, "case", nullptr, nullptr},
    {kGroupForm, kKindSwitch, kIdDefault, B, 0, "default", nullptr, nullptr},
    {kGroupText, kKindText, kIdComment, 0, 0, "/*", to(kCmtClose), nullptr},
    {kGroupText, kKindText, kIdLineComment, 0, 0, ":*", nullptr, nullptr},
    {kGroupText, kKindText, kIdCharQuote, E, 0, "'", nullptr, nullptr},
    {kGroupText, kKindText, kIdStringQuote, E, 0, "\"", nullptr, nullptr},
    {kGroupText, kKindText, kIdTab, 0, 0, "\t", nullptr, nullptr},
    {kGroupText, kKindText, kIdText, kPredicate, 0, "=", nullptr, mark_assign},
    {kGroupText, kKindText, kIdText, kPredicate, 0, "(", nullptr, count_paren},
    {kGroupText, kKindText, kIdText, PR, 0, ")", nullptr, test_paren_end},
    {kGroupText, kKindText, kIdText, PR, 0, ";", nullptr, test_stme_end},
    {kGroupText, kKindText, kIdText, 0, 0, " ", nullptr, nullptr},
    // label nodes
    {kGroupBegin, kKindBlock, kIdBlock, 0, 0, "{ (Begin)", nullptr, nullptr},
    {kGroupSkip, kKindText, kIdText, 0, 0, " ", nullptr, nullptr},
    {kGroupEnd, kKindBlock, kIdBlockEnd, 0, P, "} (Bend)", nullptr, test_contx_end},
    {kGroupEnd, kKindBlock, kIdBlockEnd, 0, 0, "}  (unrel)", nullptr, nullptr},
    {kGroupText, kKindText, kIdText, 0, P, ")", nullptr, cont_cond},
    {kGroupForm, kKindIf, kIdThen, 0, 0, ") (Then)", nullptr, nullptr},
    {kGroupBegin, kKindLoop, kIdWhile, 0, 0, "while", nullptr, nullptr},
    {kGroupForm, kKindLoop, kIdCycle, 0, 0, "do (Cycle)", nullptr, nullptr},
    {kGroupEnd, kKindLoop, kIdLoopEnd, 0, P, "} (Do)", nullptr, test_contx_end},
    {kGroupEnd, kKindLoop, kIdLoopEnd, 0, P, "; (Do)", nullptr, test_contx_stme},
    {kGroupBegin, kKindDoLoop, kIdDo, 0, 0, "do (Loop)", nullptr, nullptr},
    {kGroupForm, kKindDoLoop, kIdDoWhile, 0, 0, "while", nullptr, nullptr},
    {kGroupEnd, kKindDoLoop, kIdDoEnd, 0, P, "; (Loop)", nullptr, test_contx_stme},
    {kGroupEnd, kKindSwitch, kIdSwitchEnd, 0, P, "} (Case)", nullptr, test_contx_end},
    {kGroupEnd, kKindSwitch, kIdSwitchEnd, 0, P, "; (Case)", nullptr, test_contx_end},
    {kGroupEnd, kKindIf, kIdIfEnd, 0, P, "} (Fi-1)", nullptr, test_nest_end},
    {kGroupEnd, kKindIf, kIdIfEnd, 0, P, "} (Fi-2)", nullptr, test_contx_end},
    {kGroupEnd, kKindIf, kIdIfEnd, 0, P, "} (Fi-3)", nullptr, test_nest_end},
    {kGroupEnd, kKindIf, kIdIfEnd, 0, P, "; (Fi)", nullptr, test_contx_stme},
    {kGroupEnd, kKindIf, kIdIfEnd, 0, P, "; (Fi-2)", nullptr, cont_fi},
    {kGroupText, kKindText, kIdComment, B, 0, "*/", nullptr, nullptr},
    // modern C: a line comment, a directive, and the blank and line end that
    // may end a directive
    {kGroupText, kKindText, kIdLineComment, 0, 0, "//", nullptr, nullptr},
    {kGroupText, kKindText, kIdDirective, kPredicate, 0, "#", nullptr, test_directive_beg},
    {kGroupText, kKindText, kIdText, kPredicate, 0, " ", nullptr, test_directive_end},
    {kGroupText, kKindText, kIdText, kPredicate, 0, "\n", nullptr, test_directive_end},
    // a control macro: its name and arguments head a loop
    {kGroupBegin, kKindLoop, kIdMacro, 0, P, "macro (Loop)", nullptr, cont_macro},
    {kGroupForm, kKindLoop, kIdCycle, 0, P, "do (Cycle)", nullptr, cont_macro_body},
    // the foot of a do loop made by a macro: its name stands for the while
    {kGroupForm, kKindDoLoop, kIdDoMacro, 0, P, "macro (While)", nullptr, cont_do_macro},
};

SynNode* const succ_list[kSuccCount + 1] = {
    to(kLbrace),    to(kKwIf),      to(kKwSwitch),   to(kKwFor),        to(kKwWhile),
    to(kKwDo),      to(kRbrace),    to(kKwElsif),    to(kKwElse),       to(kKwCase),
    to(kKwDefault), to(kCmtOpen),   to(kCmtLine),    to(kCharQuote),    to(kStringQuote),
    to(kTab),       to(kAssign),    to(kLparen),     to(kRparen),       to(kSemicolon),
    to(kBlank),     nullptr,
};

// The classic list with the line comment behind ":*" and the directive
// before the tab.
SynNode* const modern_list[kModernCount + 1] = {
    to(kLbrace),    to(kKwIf),      to(kKwSwitch),   to(kKwFor),        to(kKwWhile),
    to(kKwDo),      to(kRbrace),    to(kKwElsif),    to(kKwElse),       to(kKwCase),
    to(kKwDefault), to(kCmtOpen),   to(kCmtLine),    to(kCmtSlash),     to(kCharQuote),
    to(kStringQuote), to(kHash),    to(kTab),        to(kAssign),       to(kLparen),
    to(kRparen),    to(kSemicolon), to(kBlank),      nullptr,
};

// blank stays last: it is the fallback here too
SynNode* const dir_list[kDirCount + 1] = {
    to(kCmtOpen),   to(kCmtLine),   to(kCmtSlash),   to(kCharQuote),    to(kStringQuote),
    to(kTab),       to(kDirBlank),  to(kDirLineEnd), to(kBlank),        nullptr,
};

SynNode* const skip_list[kSkipCount + 1] = {
    to(kCmtOpen),   to(kCmtLine),   to(kCmtSlash),   to(kCharQuote),    to(kStringQuote),
    to(kHash),      to(kTab),       to(kDirBlank),   to(kDirLineEnd),   to(kBlank),
    nullptr,
};

namespace {

struct ModernHandler {
  NodeName name;
  Handler handler;
};

// The handlers of '}' and '=', and of '(', ')' and ';', which find control
// macros.
constexpr ModernHandler kModernHandlers[] = {
    {kRbrace, test_brace_end_modern},  {kAssign, mark_assign_modern},
    {kLparen, count_paren_macro},      {kRparen, test_paren_end_macro},
    {kSemicolon, test_stme_end_macro},
};

constexpr std::array<Handler, kNodeCount> make_modern_handlers() {
  std::array<Handler, kNodeCount> table{};
  for (const ModernHandler& m : kModernHandlers) table[m.name] = m.handler;
  return table;
}

}  // namespace

constinit const std::array<Handler, kNodeCount> modern_handlers = make_modern_handlers();

// Modern C changes no node: the state selects the modern handlers and the
// bound of "*/", and code is matched against its own list.
void syn_use_modern(Analysis& a) {
  a.modern = true;
  a.code_list = modern_list;
  macro_start(a);
}

namespace {

struct ClassRange {
  int first;
  int last;
  uint8_t entry;
};

// Word characters are letters, digits, '_', '#', '@' and '^'; every other
// byte, each one above 0x7F included, is a delimiter.
constexpr ClassRange kClassRanges[] = {
    {0x00, 0x1F, kClassDelimiter | kClassControl},  // control characters, tab and line end
    {0x20, 0x22, kClassDelimiter},  // blank ! "
    {0x23, 0x23, kClassWord | kClassLetter},  // #
    {0x24, 0x2F, kClassDelimiter},  // $ % & ' ( ) * + , - . /
    {0x30, 0x39, kClassWord | kClassDigit},  // digits
    {0x3A, 0x3F, kClassDelimiter},  // : ; < = > ?
    {0x40, 0x5A, kClassWord | kClassLetter},  // @ and A to Z
    {0x5B, 0x5D, kClassDelimiter},  // [ backslash ]
    {0x5E, 0x5F, kClassWord | kClassLetter},  // ^ _
    {0x60, 0x60, kClassDelimiter},  // `
    {0x61, 0x7A, kClassWord | kClassLetter},  // a to z
    {0x7B, 0xFF, kClassDelimiter},  // { | } ~ 0x7F and every byte from 0x80 on
};

constexpr std::array<uint8_t, 256> make_char_class() {
  std::array<uint8_t, 256> table{};
  for (const ClassRange& range : kClassRanges)
    for (int c = range.first; c <= range.last; ++c) table[c] = range.entry;
  return table;
}

}  // namespace

constinit const std::array<uint8_t, 256> char_class = make_char_class();

}  // namespace kelt
