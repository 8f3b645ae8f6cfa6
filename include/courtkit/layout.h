#pragma once
// layout: the layout modules and the one builder behind them.
//
// A layout module (`stu/chat/library`) is a description of a node tree (docs/layout-format.md)
// compiled into the library. `create(module, provider)` builds a fresh tree on every call and
// returns its Result: every node under its name (the last one built where names repeat), the
// root, the layout timeline and, where a layout has them, its keyframe timelines.
//
// Build order of each node: construct it by kind; store it under its name; set its own and the
// common properties; ask the provider for a click handler where it carries a callback name; bind
// its layout component; add it to the node that encloses it in the tree (chosen by place, never
// by name).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "courtkit/error.h"
#include "courtkit/scene.h"

namespace courtkit::layout {

// Asked once per control that carries a callback name, in build order, with the layout's file
// name, the control and the callback name; what it returns becomes the control's click handler.
// The control has its own properties but no layout component and no parent yet.
using Provider = std::function<scene::ClickHandler(std::string_view file_name, scene::Node& node,
                                                   std::string_view callback_name)>;

namespace detail {
struct Plan;
}

// The result keys that no node may bear.
inline constexpr std::string_view kReservedNames[] = {"root", "animation", "PositionTimeline",
                                                      "ScaleTimeline", "RotationSkewTimeline"};

// What every layout result inherits: helpers over its names and its tree. Quiet lookups
// (`find*`) return null; loud ones (`get*`) throw courtkit::error naming what is missing.
class Extension {
 public:
  virtual ~Extension() = default;

  // The node a name holds.
  virtual scene::NodeRef find(std::string_view name) const = 0;
  // The top node of the tree.
  virtual const scene::NodeRef& root() const noexcept = 0;

  scene::Node& get(std::string_view name) const;
  template <class T>
  std::shared_ptr<T> find_as(std::string_view name) const {
    return scene::as<T>(find(name));
  }
  template <class T>
  T& get_as(std::string_view name) const {
    auto p = find_as<T>(name);
    if (!p) throw error(kind_error(name));
    return *p;
  }

  // A node by its place in the tree: names from below the root, separated by '/'; `name[k]` is
  // the k-th child of that name, counting from 0 (`panels/bg[2]`). The empty path is the root.
  scene::NodeRef find_path(std::string_view path) const;
  scene::Node& get_path(std::string_view path) const;

  // Every node of the tree that bears `name`, in building order: also those whose name a later
  // node took in the result.
  std::vector<scene::NodeRef> find_all(std::string_view name) const;

 protected:
  // Who is asking, for error messages ("layout stu/chat/library").
  virtual std::string owner() const = 0;

 private:
  std::string kind_error(std::string_view name) const;
};

// What `create` returns: every node under its name (the last one built where names repeat),
// `root`, `animation` and the keyframe timelines by kind.
class Result : public Extension {
 public:
  const scene::NodeRef& root() const noexcept override { return root_; }
  const scene::LayoutTimelineRef& animation() const noexcept { return animation_; }
  // "PositionTimeline", "ScaleTimeline" or "RotationSkewTimeline": the last keyframe timeline
  // of that kind; null when the layout has none.
  scene::KeyframeTimelineRef timeline(std::string_view key) const;

  // The node a name holds ("root" included).
  scene::NodeRef find(std::string_view name) const override;

  // Every name in the order it was first stored, with the node it holds at the end.
  std::vector<std::pair<std::string_view, scene::NodeRef>> entries() const;

  const std::string& module() const noexcept;
  const std::string& file_name() const noexcept;

 protected:
  std::string owner() const override;

 private:
  friend class Module;

  std::shared_ptr<const detail::Plan> plan_;
  std::vector<scene::NodeRef> slots_;  // by name slot of the plan
  scene::NodeRef root_;
  scene::LayoutTimelineRef animation_;
  scene::KeyframeTimelineRef timelines_[3];  // by scene::FrameKind
};

// A compiled layout description. One made by default holds none: its names are empty, it has no
// node, and create() throws courtkit::error.
class Module {
 public:
  // Returns the text of a description file by its name, or nothing when there is none. The
  // text need only live until compile returns.
  using Reader = std::function<std::optional<std::string_view>(std::string_view file)>;

  // Compiles the description whose main file is `main_file`; includes are read through `read`.
  // Throws courtkit::error with "file:line:col: what" for a malformed description.
  static Module compile(std::string_view main_file, const Reader& read);

  const std::string& name() const noexcept;
  const std::string& file_name() const noexcept;
  std::size_t node_count() const noexcept;

  // Builds a fresh tree. Without a provider no click handler is registered.
  Result create(const Provider& provider = {}) const;

 private:
  std::shared_ptr<const detail::Plan> plan_;
};

// The layout modules compiled into the library, by name ("stu/chat/library").
const Module* find_module(std::string_view name);
const Module& get_module(std::string_view name);  // throws for an unknown name
std::vector<std::string_view> module_names();

inline Result create(std::string_view module, const Provider& provider = {}) {
  return get_module(module).create(provider);
}

// The JSON form of a built layout (docs/layout.md). `indent` below 0: one line.
std::string to_json(const Result& r, int indent = -1);

}  // namespace courtkit::layout
