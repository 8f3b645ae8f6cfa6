#pragma once
// The compiled form of a layout description: a flat vector of nodes in build order, each with
// the index of its parent and every value resolved (defaults filled in, layout component values
// computed), plus the keyframe timelines. The builder only walks it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "courtkit/scene.h"

namespace courtkit::layout::detail {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
inline constexpr const char* kFontFile = "assetsRes/xtzt.ttf";

struct PlanNode {
  scene::Kind kind = scene::Kind::node;
  std::uint32_t parent = kNone;  // index in Plan::nodes; kNone for the root
  std::uint32_t slot = 0;        // index in Plan::names
  std::optional<std::int32_t> tag;
  std::string name;

  // Every node.
  scene::Vec2 position, anchor, scale{1, 1}, skew;
  scene::Size size;
  bool hidden = false, flip_x = false;
  std::optional<scene::LayoutComponent> layout;

  // Widgets.
  bool touch = false;
  std::string callback;

  // Sprite, image view.
  std::string image;
  scene::BlendFunc blend;
  std::optional<scene::Insets> slice;  // image view, button
  std::optional<scene::Color3> tint;

  // Panel.
  bool clip = false;
  std::optional<scene::Color3> fill;
  std::uint8_t bg_opacity = 102;

  // Text, text field.
  std::string text;
  std::optional<double> font;
  std::optional<scene::Color3> color;
  std::optional<scene::Outline> outline;
  std::optional<scene::Size> box;
  scene::Align h_align = scene::Align::start, v_align = scene::Align::start;
  std::string placeholder;
  std::optional<std::size_t> max_length;
  bool wrap_any = false;

  // Button.
  std::optional<std::string> normal, pressed, disabled;
  std::string title;
  double title_font = 14;
  scene::Color3 title_color{65, 65, 70};

  // Slider.
  std::string bar, thumb, thumb_pressed;
  int percent = 0;
};

struct PlanTimeline {
  scene::FrameKind kind = scene::FrameKind::position;
  std::uint32_t target = kNone;  // index in Plan::nodes
  std::vector<scene::Frame> frames;
};

struct Plan {
  std::string module, file_name;
  std::vector<PlanNode> nodes;  // build order; nodes[0] is the root
  std::vector<PlanTimeline> timelines;
  std::vector<std::string> names;                             // by slot, in first-store order
  std::map<std::string, std::uint32_t, std::less<>> slot_of;  // name -> slot
};

}  // namespace courtkit::layout::detail
