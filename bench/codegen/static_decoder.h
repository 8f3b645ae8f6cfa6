#pragma once
// The generated baseline decoder (bench/codegen/static_decoder.cpp writes its source).

#include <cstddef>
#include <cstdint>

namespace static_decoder {

enum class Status { decoded, unknown, fault };

// Decodes the body of one frame of (mod, act) into the reply's slot.
Status decode(std::int32_t mod, std::int32_t act, const std::uint8_t* body, std::size_t size);

}  // namespace static_decoder
