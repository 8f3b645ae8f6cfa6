#pragma once
// The guard of the recursive walks over a value (json::write, deep_copy): each record or array
// the walk enters is a Level on the C++ stack, linked to the level above it, so that a walk
// deeper than max_depth stops with an error that tells a cycle from a deep chain.

#include "courtkit/quil.h"

namespace courtkit::quil::detail {

class Level {
 public:
  // Enters `r` (or `a`) below `up` (null at the top). `walk` names the walk in the error.
  Level(const Record* r, const Level* up, const char* walk) : Level(r, nullptr, up, walk) {}
  Level(const Array* a, const Level* up, const char* walk) : Level(nullptr, a, up, walk) {}

 private:
  Level(const Record* r, const Array* a, const Level* up, const char* walk)
      : record_(r), array_(a), up_(up), depth_(up ? up->depth_ + 1 : 1) {
    if (depth_ > max_depth) refuse(walk);
  }
  const void* node() const noexcept {
    return record_ ? static_cast<const void*>(record_) : static_cast<const void*>(array_);
  }
  [[noreturn]] void refuse(const char* walk) const;

  const Record* record_;
  const Array* array_;
  const Level* up_;
  std::size_t depth_;
};

}  // namespace courtkit::quil::detail
