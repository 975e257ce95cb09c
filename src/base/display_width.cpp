#include "base/display_width.h"

#include <algorithm>
#include <cstring>

#include "base/width_table.h"

namespace kelt {
namespace {

// C0 controls other than tab and line feed, DEL and the C1 controls.
bool is_control(uint32_t c) { return (c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c < 0xA0); }

int width_of(uint32_t c) {
  const WidthRange* end = kWidthRanges + kWidthRangeCount;
  const WidthRange* r =
      std::upper_bound(kWidthRanges, end, c, [](uint32_t v, const WidthRange& w) { return v < w.first; });
  return r != kWidthRanges && c <= r[-1].last ? r[-1].width : 1;
}

uint32_t decode(const unsigned char* p, int len) {
  static constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  uint32_t c = p[0] & kLeadBits[len];
  for (int i = 1; i < len; ++i) c = c << 6 | (p[i] & 0x3F);
  return c;
}

}  // namespace

// Blocks of 64 bytes first, whose bytes are or-ed together, then words of
// eight, then single bytes.
int64_t ascii_run_end(const char* p, int64_t i, int64_t end) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  constexpr int kBlock = 64;
  for (; i + kBlock <= end; i += kBlock) {
    unsigned char any = 0;
    for (int k = 0; k < kBlock; ++k) any |= static_cast<unsigned char>(p[i + k]);
    if (any & 0x80) break;
  }
  for (uint64_t word; i + 8 <= end; i += 8) {
    std::memcpy(&word, p + i, sizeof word);
    if (word & kHighBits) break;
  }
  while (i < end && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

int utf8_length(const unsigned char* p, int64_t n) {
  auto cont = [&](int i) { return i < n && (p[i] & 0xC0) == 0x80; };
  unsigned char c = p[0];
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90)) return 0;
    return 4;
  }
  return 0;
}

TextChar text_char(const char* p, int64_t n) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  if (u[0] < 0x80) return {1, 1, is_control(u[0])};
  int len = utf8_length(u, n);
  if (len == 0) return {1, 1, false};
  uint32_t c = decode(u, len);
  return {len, is_control(c) ? 1 : width_of(c), is_control(c)};
}

// Eight bytes at a time while none has its high bit set, is below a blank
// or is DEL; the bytes from there on, a tab among them, one by one.
bool is_plain(const char* p, int64_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  auto has_zero = [](uint64_t v) { return ((v - kOnes) & ~v & kHighBits) != 0; };
  int64_t i = 0;
  for (uint64_t w; i + 8 <= n; i += 8) {
    std::memcpy(&w, p + i, sizeof w);
    bool below_blank = ((w - kOnes * 0x20) & ~w & kHighBits) != 0;
    if ((w & kHighBits) != 0 || below_blank || has_zero(w ^ (kOnes * 0x7F))) break;
  }
  for (; i < n; ++i)
    if (!is_plain_byte(p[i])) return false;
  return true;
}

int64_t display_width(const char* p, int64_t n) {
  int64_t cols = 0;
  for (int64_t i = 0; i < n;) {
    if (static_cast<unsigned char>(p[i]) < 0x80) {
      ++cols;
      ++i;
      continue;
    }
    TextChar c = text_char(p + i, n - i);
    cols += c.width;
    i += c.len;
  }
  return cols;
}

int64_t bytes_within(const char* p, int64_t n, int64_t cols) {
  int64_t i = 0;
  while (i < n) {
    // bytes below 0x80 take one column each
    int64_t ascii_end = std::min(n, i + cols);
    int64_t start = i;
    i = ascii_run_end(p, i, ascii_end);
    cols -= i - start;
    if (i == n || static_cast<unsigned char>(p[i]) < 0x80) break;
    TextChar c = text_char(p + i, n - i);
    if (c.width > cols) break;
    cols -= c.width;
    i += c.len;
  }
  return i;
}

}  // namespace kelt
