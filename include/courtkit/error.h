#pragma once
// The one exception type that courtkit's loaders and lookups throw.

#include <stdexcept>
#include <string>

namespace courtkit {

class error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace courtkit
