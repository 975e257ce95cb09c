// The passes of the generation and the rules each lays its columns out by.
// The text drawing always takes the page layout; the picture takes the
// reading layout, which a measuring pass over the same records sizes first,
// unless -G asks for the picture of the page layout.
#pragma once

#include <cstdint>

namespace kelt {

enum class Layout : uint8_t { kPage, kMeasure, kReading };

// Whether a pass draws the picture (when one is asked for).
enum class PictureRule : uint8_t { kWithPageOption, kNever, kAlways };

struct LayoutRules {
  PictureRule picture;
  bool uncut;        // a text line is never broken: its whole width is measured
  bool measured;     // the widths of the boxes come from the measuring pass
  bool whole_words;  // a line too wide breaks between tokens (line_breaker.h)
};

// ORDER Layout
inline constexpr LayoutRules kLayoutRules[] = {
    {PictureRule::kWithPageOption, false, false, false},  // kPage: the columns of the printed page
    {PictureRule::kNever, true, false, false},            // kMeasure: each box's widest line
    {PictureRule::kAlways, false, true, true},            // kReading: widths the contents need
};

inline const LayoutRules& rules_of(Layout l) { return kLayoutRules[static_cast<int>(l)]; }

// A text line of the reading layout wider than this many columns wraps.
inline constexpr int64_t kReadingLineLimit = 100;
// The condition of an if or switch wraps at this many columns, and its
// box is half as wide again, so that the header's triangle stays low.
inline constexpr int64_t kConditionLimit = 60;

}  // namespace kelt
