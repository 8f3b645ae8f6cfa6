#pragma once
// The one exception type that courtkit's loaders and lookups throw, and the one form of a place
// in a text that their messages use.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace courtkit {

class error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A place in a text: "file:line:col" (lines and columns from 1).
inline std::string text_place(std::string_view file, std::size_t line, std::size_t col) {
  return std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(col);
}

// An error at a place in a text: "file:line:col: what".
inline error error_at(std::string_view file, std::size_t line, std::size_t col,
                      std::string_view what) {
  return error(text_place(file, line, col) + ": " + std::string(what));
}

}  // namespace courtkit
