// The byte reader of the message stream.

#include <algorithm>

#include "courtkit/gen.h"

namespace courtkit::gen {

void ByteArrayErl::writeBuf(std::span<const std::uint8_t> bytes) noexcept {
  // Keeps the span and not the bytes, so the caller's buffer must outlive the reading.
  bytes_ = bytes;
  pos_ = 0;
  limit_ = bytes.size();
  failed_ = false;
}

void ByteArrayErl::setPos(std::size_t pos) noexcept {
  // Positions are 1-based: 1 is the first byte and size + 1 the end. A bad position leaves pos_
  // alone; a good one also lifts the limit and clears a failure.
  if (pos == 0 || pos - 1 > bytes_.size()) {
    failed_ = true;
    return;
  }
  pos_ = pos - 1;
  limit_ = bytes_.size();
  failed_ = false;
}

void ByteArrayErl::clear() noexcept {
  bytes_ = {};
  pos_ = limit_ = 0;
  failed_ = false;
}

void ByteArrayErl::set_limit(std::size_t n) noexcept {
  // Clamped to the buffer: with 10 bytes and pos_ 4, n = 3 gives limit 7 and n = 20 gives 10.
  limit_ = pos_ + std::min(n, bytes_.size() - pos_);
}

bool ByteArrayErl::take(std::size_t n) noexcept {
  // Failure sticks: later reads give zero or an empty string until writeBuf, setPos or clear.
  // Subtracting, instead of adding n to pos_, cannot overflow.
  if (failed_ || limit_ - pos_ < n) {
    failed_ = true;
    return false;
  }
  return true;
}

std::uint8_t ByteArrayErl::readByte() noexcept {
  if (!take(1)) return 0;
  return bytes_[pos_++];
}

std::uint16_t ByteArrayErl::readShort() noexcept {
  if (!take(2)) return 0;
  const std::uint8_t* p = bytes_.data() + pos_;
  pos_ += 2;
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::int32_t ByteArrayErl::readInt() noexcept {
  if (!take(4)) return 0;
  const std::uint8_t* p = bytes_.data() + pos_;
  pos_ += 4;
  // Big-endian, widened to unsigned before shifting; FF FF FF FE becomes -2.
  const std::uint32_t u = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                          (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
  return static_cast<std::int32_t>(u);
}

std::int64_t ByteArrayErl::readLongLong() noexcept {
  if (!take(8)) return 0;
  const std::uint8_t* p = bytes_.data() + pos_;
  pos_ += 8;
  std::uint64_t u = 0;
  for (int k = 0; k < 8; ++k) u = (u << 8) | p[k];
  return static_cast<std::int64_t>(u);
}

std::string ByteArrayErl::readStringUInt() {
  if (!take(4)) return {};
  const std::uint8_t* p = bytes_.data() + pos_;
  const std::size_t n = (std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) |
                        (std::size_t{p[2]} << 8) | std::size_t{p[3]};
  // take(4) has shown that four bytes remain, so the subtraction cannot wrap. pos_ has not moved
  // yet, so a string cut short leaves it at the length prefix.
  if (limit_ - pos_ - 4 < n) {
    failed_ = true;
    return {};
  }
  pos_ += 4;
  std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
  pos_ += n;
  return s;
}

}  // namespace courtkit::gen
