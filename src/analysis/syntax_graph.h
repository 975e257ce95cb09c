// The syntax graph: the node table, the successor list the matcher walks,
// and the character class table. Both phases of a run share the node table.
#pragma once

#include <array>
#include <cstdint>

namespace kelt {

struct Analysis;
struct SynNode;
using Handler = uint16_t (*)(Analysis& a, SynNode& node);

// groups: how the main loop treats a node
enum Group : uint8_t {
  kGroupText = 1,
  kGroupBegin = 3,
  kGroupEnd = 4,
  kGroupForm = 5,
  kGroupSkip = 6,
};

// kinds: the structure a node belongs to (0 is the outermost level)
enum Kind : uint8_t {
  kKindRoot = 0,
  kKindBlock = 2,
  kKindIf = 3,
  kKindSwitch = 4,
  kKindLoop = 5,
  kKindDoLoop = 6,
  kKindText = 7,
};

// match flags
inline constexpr uint8_t kBounded = 0x80;
inline constexpr uint8_t kNotAfterEscape = 0x10;
inline constexpr uint8_t kRedirect = 0x08;
inline constexpr uint8_t kPredicate = 0x04;

// act flags
inline constexpr uint8_t kPostAction = 0x80;

// character class bits
inline constexpr uint8_t kClassDelimiter = 0x80;
inline constexpr uint8_t kClassWord = 0x40;
inline constexpr uint8_t kClassControl = 0x04;
inline constexpr uint8_t kClassLetter = 0x02;  // a word character other than a digit
inline constexpr uint8_t kClassDigit = 0x01;

inline constexpr int kNodeTextSize = 20;

// The escape character of literals and of a directive's line end.
inline constexpr char kEscape = '\\';

struct SynNode {
  uint8_t group;
  uint8_t kind;
  uint8_t id;
  uint8_t match_flags;
  uint8_t act_flags;
  char text[kNodeTextSize];
  // a fixed successor (the close of a comment, the if an elsif opens); the
  // node a redirect chooses during a run is in the analysis' state
  SynNode* target;
  Handler handler;
};

// ORDER NODES: the position of a node in syn_nodes; a workfile node
// reference is this position plus one, and 0 means no node.
enum NodeName : uint16_t {
  // the successor list, in matching order
  kLbrace,
  kKwIf,
  kKwSwitch,
  kKwFor,
  kKwWhile,
  kKwDo,
  kRbrace,
  kKwElsif,
  kKwElse,
  kKwCase,
  kKwDefault,
  kCmtOpen,
  kCmtLine,
  kCharQuote,
  kStringQuote,
  kTab,
  kAssign,
  kLparen,
  kRparen,
  kSemicolon,
  kBlank,
  // label nodes
  kBlockBeg,
  kSkipBrace,
  kBlockEnd,
  kUnrelEnd,
  kCondEnd,
  kThenForm,
  kLoopBeg,
  kLoopBody,
  kLoopEndBrace,
  kLoopEndSemi,
  kDoloopBeg,
  kDoloopWhile,
  kDoloopEndSemi,
  kSwitchEndBrace,
  kSwitchEndSemi,
  kFiEnd1,
  kFiEnd2,
  kFiEnd3,
  kFiEndSemi,
  kFiEndSemi2,
  kCmtClose,
  // modern C (-m); behind the others, so that the references of the
  // classic nodes stay as they are
  kCmtSlash,
  kHash,
  kDirBlank,
  kDirLineEnd,
  // a control macro (-m), drawn as a loop with the macro's name as label
  kMacroBeg,
  kMacroBody,
  // a name and its arguments behind a do loop's block (-m), in place of its
  // while and condition
  kDoloopMacro,
  kNodeCount
};

inline constexpr int kSuccCount = 21;
inline constexpr int kModernCount = 23;
inline constexpr int kDirCount = 9;
inline constexpr int kSkipCount = 10;

// The graph is constant: what changes during a run is the analysis' state.
extern const SynNode syn_nodes[kNodeCount];
// The successor list, ended by a null reference.
extern SynNode* const succ_list[kSuccCount + 1];
// The successor list of modern C (-m): line comments and directives too.
extern SynNode* const modern_list[kModernCount + 1];
// The successor list inside a preprocessor directive: comments, literals,
// tabs and blanks only, so that no structure token is recognised there.
extern SynNode* const dir_list[kDirCount + 1];
// The successor list of a skipped branch of an #if group: that of a
// directive, and the '#' that begins the next directive, since no line of a
// skipped branch continues another.
extern SynNode* const skip_list[kSkipCount + 1];
extern const std::array<uint8_t, 256> char_class;

// The phases keep their node pointers without const, so the accessors give
// the nodes so; no routine writes a node.
inline SynNode& node(NodeName name) { return const_cast<SynNode&>(syn_nodes[name]); }

// 16-bit node reference as the workfile carries it.
inline uint16_t node_ref(const SynNode* n) {
  return n ? static_cast<uint16_t>(n - syn_nodes + 1) : 0;
}
// The node of a reference; null for 0 and for a reference outside the table.
inline SynNode* node_at(uint16_t ref) {
  return ref >= 1 && ref <= kNodeCount ? &node(static_cast<NodeName>(ref - 1)) : nullptr;
}

// Modern C (-m): code is matched against modern_list, a '}' that closes no
// initializer brace ends the initializer, a '=' inside one keeps its brace
// count, and "*/" closes a block comment wherever it stands.
void syn_use_modern(Analysis& a);

// The handler a node has with -m in place of its own, by node position;
// null where it keeps its own.
extern const std::array<Handler, kNodeCount> modern_handlers;

inline uint8_t class_of(char c) { return char_class[static_cast<unsigned char>(c)]; }
// The two characters that stand between tokens without being text.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace kelt
