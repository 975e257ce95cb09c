// The id numbers of the syntax-graph nodes, as the code that dispatches on
// ids sees them; several nodes share an id when they mean the same thing.
#pragma once

#include <cstdint>

namespace kelt {

enum NodeId : uint8_t {
  kIdRoot = 0,       // nest_root, which has no node
  kIdBlock = 11,     // lbrace, block_beg
  kIdIf = 12,        // kw_if
  kIdSwitch = 13,    // kw_switch
  kIdFor = 14,       // kw_for
  kIdWhile = 15,     // kw_while, loop_beg
  kIdDo = 16,        // doloop_beg
  kIdMacro = 17,     // macro_beg: a control macro (-m)
  kIdThen = 21,      // then_form
  kIdElse = 22,      // kw_else
  kIdElsif = 23,     // kw_elsif
  kIdCycle = 24,     // kw_do, loop_body, macro_body: the body of a loop
  kIdCase = 25,      // kw_case
  kIdDefault = 26,   // kw_default
  kIdDoWhile = 27,   // doloop_while
  kIdDoMacro = 28,   // doloop_macro: a do loop's foot made by a macro (-m)
  kIdBlockEnd = 31,  // rbrace, block_end, unrel_end
  kIdIfEnd = 32,     // fi_end1 to fi_end_semi2
  kIdSwitchEnd = 33,  // switch_end_brace, switch_end_semi
  kIdLoopEnd = 34,   // loop_end_brace, loop_end_semi
  kIdDoEnd = 35,     // doloop_end_semi
  kIdComment = 41,   // cmt_open, cmt_close
  kIdLineComment = 42,  // cmt_line, cmt_slash
  kIdCharQuote = 43,
  kIdStringQuote = 44,
  kIdText = 48,      // plain text: blank, '=', '(', ')', ';', cond_end, skip_brace
  kIdTab = 49,
  kIdDirective = 50,  // hash: the '#' that begins a directive
};

}  // namespace kelt
