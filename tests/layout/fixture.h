#pragma once
// Small descriptions compiled from text, for the builder's and the compiler's tests.

#include <map>
#include <string>

#include "courtkit/layout.h"

namespace fixture {

inline courtkit::layout::Module compile(std::map<std::string, std::string> files,
                                        const std::string& main = "main.layout") {
  return courtkit::layout::Module::compile(
      main, [&files](std::string_view f) -> std::optional<std::string_view> {
        auto it = files.find(std::string(f));
        if (it == files.end()) return std::nullopt;
        return it->second;
      });
}

inline courtkit::layout::Module compile(const std::string& text) {
  return compile({{"main.layout", text}});
}

// The message of the error that compiling `text` throws ("" when it compiles).
inline std::string error_of(const std::string& text) {
  try {
    compile(text);
  } catch (const courtkit::error& e) {
    return e.what();
  }
  return "";
}

}  // namespace fixture
