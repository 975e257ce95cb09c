#include "site/content_hash.h"

#include <unistd.h>

#include <cstring>

namespace kelt {
namespace {

constexpr uint64_t kBasis = 14695981039346656037ull;
constexpr uint64_t kPrime = 1099511628211ull;
constexpr size_t kLanes = 4;
constexpr size_t kBlock = kLanes * sizeof(uint64_t);

uint64_t mix(uint64_t h, uint64_t word) {
  h = (h ^ word) * kPrime;
  return h ^ (h >> 29);
}

// Four lanes of 8-byte words, each word multiplied into its own lane, so
// that the lanes go on side by side: many bytes a cycle where a hash of one
// byte at a time takes several cycles a byte.
class LaneHash {
 public:
  void blocks(const char* bytes, size_t n) {
    for (size_t at = 0; at + kBlock <= n; at += kBlock) {
      for (size_t i = 0; i < kLanes; ++i) {
        uint64_t word;
        std::memcpy(&word, bytes + at + i * sizeof word, sizeof word);
        lanes_[i] = mix(lanes_[i], word);
      }
    }
    length_ += n;
  }
  // The bytes after the last whole block, and the length, folded in.
  uint64_t end(const char* rest, size_t n) {
    for (size_t i = 0; i < n; ++i) lanes_[0] = (lanes_[0] ^ static_cast<unsigned char>(rest[i])) * kPrime;
    uint64_t h = mix(kBasis, length_ + n);
    for (uint64_t lane : lanes_) h = mix(h, lane);
    return h;
  }

 private:
  uint64_t lanes_[kLanes] = {kBasis, kBasis + 1, kBasis + 2, kBasis + 3};
  uint64_t length_ = 0;
};

}  // namespace

bool hash_content(int fd, uint64_t& hash) {
  char buf[64 * 1024];
  size_t held = 0;  // bytes read, not yet a whole block
  LaneHash h;
  ssize_t n;
  while ((n = ::read(fd, buf + held, sizeof buf - held)) > 0) {
    held += static_cast<size_t>(n);
    size_t whole = held / kBlock * kBlock;
    h.blocks(buf, whole);
    std::memmove(buf, buf + whole, held - whole);
    held -= whole;
  }
  hash = h.end(buf, held);
  return n == 0;
}

}  // namespace kelt
