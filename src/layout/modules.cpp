// The layout modules compiled into the library, and the plans compiled from them on first use.

#include <memory>
#include <mutex>

#include "courtkit/layout.h"
#include "registry.h"

namespace courtkit::layout {

namespace {

using detail::kModuleSourceCount;
using detail::kModuleSources;
using detail::ModuleSource;

// A once_flag can be neither copied nor moved, so these live in a plain array that never grows.
struct Compiled {
  Module module;
  std::once_flag once;
};

// Slot i belongs to kModuleSources[i]; the two arrays must be indexed alike.
Compiled* compiled() {
  static const std::unique_ptr<Compiled[]> c(new Compiled[kModuleSourceCount]);
  return c.get();
}

}  // namespace

const Module* find_module(std::string_view name) {
  for (std::size_t i = 0; i < kModuleSourceCount; ++i) {
    const ModuleSource& src = kModuleSources[i];
    if (src.module != name) continue;
    Compiled& c = compiled()[i];
    // Threads that ask for the same module wait here until one has compiled it. If compile throws,
    // the flag stays unset and the next call tries again.
    std::call_once(c.once, [&] {
      // Compilation starts from the first file and asks for others by name through this callback,
      // which answers nullopt for a name the module does not list.
      c.module = Module::compile(src.files[0].name, [&src](std::string_view f) {
        for (const auto& file : src.files) {
          if (file.name == f) return std::optional<std::string_view>({file.data, *file.size});
        }
        return std::optional<std::string_view>();
      });
    });
    return &c.module;
  }
  return nullptr;
}

const Module& get_module(std::string_view name) {
  if (auto m = find_module(name)) return *m;
  throw error("no layout module " + quote(name));
}

std::vector<std::string_view> module_names() {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < kModuleSourceCount; ++i) out.push_back(kModuleSources[i].module);
  return out;
}

}  // namespace courtkit::layout
