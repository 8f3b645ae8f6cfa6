// The layout modules compiled into the library: their description files, embedded at build
// time, and the plans compiled from them on first use.

#include <cstddef>
#include <mutex>

#include "courtkit/layout.h"

extern const char courtkit_layout_library_frame[];
extern const std::size_t courtkit_layout_library_frame_size;
extern const char courtkit_layout_library_buttons[];
extern const std::size_t courtkit_layout_library_buttons_size;
extern const char courtkit_layout_library_items[];
extern const std::size_t courtkit_layout_library_items_size;
extern const char courtkit_layout_library_panels[];
extern const std::size_t courtkit_layout_library_panels_size;
extern const char courtkit_layout_library_ui[];
extern const std::size_t courtkit_layout_library_ui_size;
extern const char courtkit_layout_library_timelines[];
extern const std::size_t courtkit_layout_library_timelines_size;

namespace courtkit::layout {

namespace {

struct File {
  std::string_view name;
  const char* data;
  const std::size_t* size;
};

struct Entry {
  std::string_view module;
  std::string_view main_file;
  std::vector<File> files;
  Module compiled;
  std::once_flag once;
};

std::vector<Entry>& registry() {
  static std::vector<Entry> r = [] {
    std::vector<Entry> v(1);
    v[0].module = "stu/chat/library";
    v[0].main_file = "frame.layout";
    v[0].files = {
        {"frame.layout", courtkit_layout_library_frame, &courtkit_layout_library_frame_size},
        {"buttons.layout", courtkit_layout_library_buttons, &courtkit_layout_library_buttons_size},
        {"items.layout", courtkit_layout_library_items, &courtkit_layout_library_items_size},
        {"panels.layout", courtkit_layout_library_panels, &courtkit_layout_library_panels_size},
        {"ui.layout", courtkit_layout_library_ui, &courtkit_layout_library_ui_size},
        {"timelines.layout", courtkit_layout_library_timelines,
         &courtkit_layout_library_timelines_size},
    };
    return v;
  }();
  return r;
}

}  // namespace

const Module* find_module(std::string_view name) {
  for (auto& e : registry()) {
    if (e.module != name) continue;
    std::call_once(e.once, [&e] {
      e.compiled = Module::compile(e.main_file, [&e](std::string_view f) {
        for (const auto& file : e.files) {
          if (file.name == f) return std::optional<std::string_view>({file.data, *file.size});
        }
        return std::optional<std::string_view>();
      });
    });
    return &e.compiled;
  }
  return nullptr;
}

const Module& get_module(std::string_view name) {
  if (auto m = find_module(name)) return *m;
  throw error("no layout module '" + std::string(name) + "'");
}

std::vector<std::string_view> module_names() {
  std::vector<std::string_view> out;
  for (const auto& e : registry()) out.push_back(e.module);
  return out;
}

}  // namespace courtkit::layout
