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
  kIdCase = 25,      // kw_case
  kIdDefault = 26,   // kw_default
  kIdDoMacro = 28,   // doloop_macro: a do loop's foot made by a macro (-m)
  kIdComment = 41,   // cmt_open, cmt_close
  kIdLineComment = 42,  // cmt_line, cmt_slash
  kIdCharQuote = 43,
  kIdStringQuote = 44,
  kIdText = 48,      // plain text: blank, '=', '(', ')', ';', cond_end, skip_brace
  kIdTab = 49,
  kIdDirective = 50,  // hash: the '#' that begins a directive
};

}  // namespace kelt
