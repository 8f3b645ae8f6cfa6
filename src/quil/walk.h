#pragma once
// What the walks over a value (json::write, deep_copy) share: the path of records and arrays
// from the top of the walk down to where it is, kept in a stack of frames of its own rather than
// in nested calls, so that a walk to max_depth takes no more of the thread's stack than a
// shallow one; and the guard that stops a walk deeper than max_depth with an error that tells a
// cycle from a deep chain.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "courtkit/quil.h"

namespace courtkit::quil::detail {

// A record or an array a walk is in.
struct Node {
  const Record* record;
  const Array* array;
};

// Throws courtkit::error, naming the walk: `path` goes from the top of the walk to a record or
// array one level deeper than max_depth.
[[noreturn]] void refuse_walk(const char* walk, const std::vector<Node>& path);

// The frames of a walk, one for each record or array it is in, the innermost on top. `Frame` has
// a `Node node`. The first frames stand in the Path itself; a deeper walk moves them to the heap.
template <class Frame>
class Path {
  static_assert(std::is_trivially_copyable_v<Frame>);

 public:
  explicit Path(const char* walk) noexcept : walk_(walk) {}
  Path(const Path&) = delete;
  Path& operator=(const Path&) = delete;

  bool empty() const noexcept { return size_ == 0; }
  Frame& top() noexcept { return data_[size_ - 1]; }

  // Enters the record or array of `f` below the top frame. Throws courtkit::error where that is
  // deeper than max_depth. References to frames do not survive it.
  void push(const Frame& f) {
    if (size_ == cap_) [[unlikely]]
      grow(f.node);
    data_[size_++] = f;
  }
  void pop() noexcept { --size_; }

 private:
  static constexpr std::size_t kHeld = 32;
  static_assert(kHeld <= max_depth);

  void grow(Node below) {
    if (size_ == max_depth) {
      std::vector<Node> path;
      for (std::size_t i = 0; i < size_; ++i) path.push_back(data_[i].node);
      path.push_back(below);
      refuse_walk(walk_, path);
    }
    const std::size_t cap = std::min(2 * cap_, max_depth);
    auto more = std::make_unique<Frame[]>(cap);
    std::copy(data_, data_ + size_, more.get());
    heap_ = std::move(more);
    data_ = heap_.get();
    cap_ = cap;
  }

  Frame held_[kHeld];
  std::unique_ptr<Frame[]> heap_;
  Frame* data_ = held_;
  std::size_t size_ = 0;
  std::size_t cap_ = kHeld;
  const char* walk_;
};

}  // namespace courtkit::quil::detail
