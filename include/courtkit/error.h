#pragma once
// The one exception type that courtkit's loaders and lookups throw, and the one way their
// messages quote a text and name a place in it.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace courtkit {

class error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text as a message shows it: its control bytes, '"' and '\\' escaped as JSON escapes them
// (json::write_escaped), so that a message is one line, holds no terminal escapes and shows every
// byte of the text, a NUL too. Every text that a message takes from a file, a frame or a caller
// goes through it.
std::string escaped(std::string_view text);
// The same between quotes: 'text' by default.
std::string quote(std::string_view text, char open = '\'', char close = '\'');

// A place in a text: "file:line:col" (lines and columns from 1), the file's name escaped.
inline std::string text_place(std::string_view file, std::size_t line, std::size_t col) {
  return escaped(file) + ":" + std::to_string(line) + ":" + std::to_string(col);
}

// An error at a place in a text: "file:line:col: what".
inline error error_at(std::string_view file, std::size_t line, std::size_t col,
                      std::string_view what) {
  return error(text_place(file, line, col) + ": " + std::string(what));
}

}  // namespace courtkit
