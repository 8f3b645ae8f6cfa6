// The builder: walks a plan and builds the tree, and the layout result's lookups.

#include <charconv>

#include "courtkit/layout.h"
#include "plan.h"

namespace courtkit::layout {

using detail::kNone;
using detail::Plan;
using detail::PlanNode;
using scene::Kind;

namespace {

// Only a sprite takes its image at creation; the other kinds get theirs in configure(). The caller
// dereferences the result without a check, so a new Kind needs its own case here.
scene::NodeRef construct(const PlanNode& p) {
  switch (p.kind) {
    case Kind::node:
      return scene::Node::create();
    case Kind::sprite:
      return scene::Sprite::create(p.image);
    case Kind::panel:
      return scene::Panel::create();
    case Kind::image_view:
      return scene::ImageView::create();
    case Kind::text:
      return scene::Text::create();
    case Kind::button:
      return scene::Button::create();
    case Kind::text_field:
      return scene::TextField::create();
    case Kind::slider:
      return scene::Slider::create();
  }
  return nullptr;
}

// The node's own properties and the common ones of every node but the root.
void configure(scene::Node& n, const PlanNode& p) {
  n.set_name(p.name);
  // The tag is an optional, but the compiler's resolve() refuses any node below the root without
  // one, and create() does not pass the root through here.
  n.set_tag(*p.tag);
  n.set_cascade_color(true);
  n.set_cascade_opacity(true);
  n.set_position(p.position);
  n.set_anchor(p.anchor);
  n.set_scale(p.scale);
  n.set_rotation_skew(p.skew);
  n.set_flip_x(p.flip_x);
  n.set_visible(!p.hidden);
  // A sprite is not a widget, so its size and blend are set here and the widget part below is
  // skipped.
  if (p.kind == Kind::sprite) {
    auto& s = static_cast<scene::Sprite&>(n);
    s.set_size(p.size);
    s.set_blend(p.blend);
    return;
  }
  if (!n.is_widget()) return;
  auto& w = static_cast<scene::Widget&>(n);
  // Every widget keeps its size, but for the auto-size text, which follows its string.
  w.set_keep_size(p.kind != Kind::text || p.box.has_value());
  w.set_relative_layout(true);
  w.set_touch_enabled(p.touch);
  w.set_callback_name(p.callback);
  switch (p.kind) {
    case Kind::panel: {
      auto& x = static_cast<scene::Panel&>(n);
      x.set_clipping(p.clip);
      x.set_background_color(p.fill);
      x.set_background_opacity(p.bg_opacity);
      break;
    }
    case Kind::image_view: {
      auto& x = static_cast<scene::ImageView&>(n);
      x.set_image(p.image);
      x.set_slice(p.slice);
      if (p.tint) x.set_color(*p.tint);
      break;
    }
    case Kind::text: {
      auto& x = static_cast<scene::Text&>(n);
      x.set_font_file(detail::kFontFile);
      // Without font= the optional stays empty and the node keeps the font size it was created
      // with.
      if (p.font) x.set_font_size(*p.font);
      x.set_text_color(p.color);
      x.set_outline(p.outline);
      x.set_align(p.h_align, p.v_align);
      if (p.box) x.set_area(p.box);
      x.set_string(p.text);
      break;
    }
    case Kind::button: {
      auto& x = static_cast<scene::Button&>(n);
      x.set_images(p.normal, p.pressed, p.disabled);
      x.set_slice(p.slice);
      x.set_title(p.title);
      if (!p.title.empty()) x.set_title_font_file(detail::kFontFile);
      x.set_title_font_size(p.title_font);
      x.set_title_color(p.title_color);
      break;
    }
    case Kind::text_field: {
      auto& x = static_cast<scene::TextField&>(n);
      x.set_font_file(detail::kFontFile);
      if (p.font) x.set_font_size(*p.font);
      x.set_text_color(p.color);
      x.set_placeholder(p.placeholder);
      x.set_max_length(p.max_length);
      x.set_break_without_spaces(p.wrap_any);
      x.set_string(p.text);
      break;
    }
    case Kind::slider: {
      auto& x = static_cast<scene::Slider&>(n);
      x.set_bar_image(p.bar);
      x.set_thumb_images(p.thumb, p.thumb_pressed);
      x.set_percent(p.percent);
      break;
    }
    default:
      break;
  }
  // The size last: it is the size the widget keeps (for an auto-size text, the measure of its
  // placeholder in the layout editor).
  n.set_size(p.size);
}

}  // namespace

// Each call builds a new tree from the same const plan. The Result shares ownership of that plan,
// because its name lookups read it, so it may outlive the Module.
Result Module::create(const Provider& provider) const {
  if (!plan_) throw error("a layout Module made by default holds no layout to build");
  const Plan& plan = *plan_;
  Result r;
  r.plan_ = plan_;
  // One slot for each distinct name, not for each node; the index is the one slot_of gives for the
  // name.
  r.slots_.resize(plan.names.size());
  // Plain pointers indexed like plan.nodes, so parent and target indices can be used directly. The
  // tree under root_ owns the nodes.
  std::vector<scene::Node*> built(plan.nodes.size());

  // The root: its name and nothing else.
  const PlanNode& rp = plan.nodes[0];
  r.root_ = scene::Node::create();
  r.root_->set_name(rp.name);
  r.slots_[rp.slot] = r.root_;
  built[0] = r.root_.get();

  for (std::size_t i = 1; i < plan.nodes.size(); ++i) {
    const PlanNode& p = plan.nodes[i];
    scene::NodeRef n = construct(p);
    // Nodes of the same name share a slot and the later one overwrites the earlier: if nodes 3 and
    // 7 are both "icon", find("icon") gives node 7. It must come before the move into add_child
    // below.
    r.slots_[p.slot] = n;
    configure(*n, p);
    // The cast to Widget holds because the compiler accepts callback= on widget kinds only. The
    // provider is asked after the node's own properties are set, but before it has a parent or
    // children.
    if (!p.callback.empty() && provider) {
      static_cast<scene::Widget&>(*n).set_click_handler(provider(plan.file_name, *n, p.callback));
    }
    n->bind_layout() = *p.layout;
    built[i] = n.get();
    // The plan lists a parent before its children, so built[p.parent] is already filled. The move
    // gives up the local reference; the slot and the parent keep the node.
    built[p.parent]->add_child(std::move(n));
  }

  r.animation_ = std::make_shared<scene::LayoutTimeline>();
  r.animation_->set_duration(0);
  r.animation_->set_time_speed(1.0);
  for (const auto& t : plan.timelines) {
    auto k = std::make_shared<scene::KeyframeTimeline>(t.kind);
    for (const auto& f : t.frames) k->add_frame(f);
    r.animation_->add(k);
    // Holds one timeline for each kind. When the plan has several of a kind, the last one stays
    // here, while all of them are in the animation.
    r.timelines_[static_cast<int>(t.kind)] = k;
    // Binding waits until the whole tree stands, because a target is a plan index and
    // shared_from_this() needs a node that is already owned.
    k->bind(built[t.target]->shared_from_this());
  }
  return r;
}

// A Module or Result made by default holds no plan: empty names, no node.
namespace {
// The name getters return references, so the empty answer needs a string that lives as long as the
// program.
const std::string kNoName;
}

const std::string& Module::name() const noexcept { return plan_ ? plan_->module : kNoName; }
const std::string& Module::file_name() const noexcept {
  return plan_ ? plan_->file_name : kNoName;
}
std::size_t Module::node_count() const noexcept { return plan_ ? plan_->nodes.size() : 0; }

// ---- Result ----

const std::string& Result::module() const noexcept { return plan_ ? plan_->module : kNoName; }
const std::string& Result::file_name() const noexcept {
  return plan_ ? plan_->file_name : kNoName;
}

// The indices must agree with the numeric values of FrameKind, by which create() fills timelines_.
// An unknown key gives null.
scene::KeyframeTimelineRef Result::timeline(std::string_view key) const {
  if (key == "PositionTimeline") return timelines_[0];
  if (key == "ScaleTimeline") return timelines_[1];
  if (key == "RotationSkewTimeline") return timelines_[2];
  return nullptr;
}

// "root" gives the root node whatever name the plan has for it. Other names go through the plan's
// slots without walking the tree, so a node renamed after the build is still found by its written
// name.
scene::NodeRef Result::find(std::string_view name) const {
  if (name == "root" || !plan_) return name == "root" ? root_ : nullptr;
  auto it = plan_->slot_of.find(name);
  return it == plan_->slot_of.end() ? nullptr : slots_[it->second];
}

std::string Result::owner() const { return "layout " + module(); }

// ---- Extension ----

scene::Node& Extension::get(std::string_view name) const {
  auto n = find(name);
  if (!n) throw error(owner() + ": no node named " + quote(name));
  return *n;
}

std::string Extension::kind_error(std::string_view name) const {
  auto n = find(name);
  if (!n) return owner() + ": no node named " + quote(name);
  return owner() + ": the node " + quote(name) + " is a " +
         std::string(scene::to_string(n->kind())) + ", not of the kind asked for";
}

// Follows segments such as "list/item[1]" down from the root, where the index picks among children
// of the same name and counts from 0. An empty path gives the root, and a missing step or a
// malformed index gives null.
scene::NodeRef Extension::find_path(std::string_view path) const {
  scene::NodeRef cur = root();
  while (cur && !path.empty()) {
    auto k = path.find('/');
    std::string_view seg = path.substr(0, k);
    path = k == std::string_view::npos ? std::string_view{} : path.substr(k + 1);
    std::size_t nth = 0;
    if (auto b = seg.find('['); b != std::string_view::npos) {
      if (seg.back() != ']') return nullptr;
      // Takes what stands between the brackets: in "item[12]" the size is 8 and b is 4, so 8 - 4 -
      // 2 = 2 digits are read. Empty brackets fail in from_chars, and "1x" fails because not all
      // of it is read.
      auto digits = seg.substr(b + 1, seg.size() - b - 2);
      auto [e, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), nth);
      if (ec != std::errc() || e != digits.data() + digits.size()) return nullptr;
      seg = seg.substr(0, b);
    }
    cur = cur->find_child(seg, nth);
  }
  return cur;
}

scene::Node& Extension::get_path(std::string_view path) const {
  auto n = find_path(path);
  if (!n) throw error(owner() + ": no node at " + quote(path));
  return *n;
}

// Walks the live tree, root included and parents before children, so it also finds the namesakes
// that share one slot in find().
std::vector<scene::NodeRef> Extension::find_all(std::string_view name) const {
  std::vector<scene::NodeRef> out;
  // A lambda cannot name itself, so it takes itself as a parameter to recurse.
  auto walk = [&](auto& self, const scene::NodeRef& n) -> void {
    if (n->name() == name) out.push_back(n);
    for (const auto& c : n->children()) self(self, c);
  };
  if (root()) walk(walk, root());
  return out;
}

// The names are views into the plan, so they stay valid only while something still holds it. The
// order is that in which names first appear, and a name used twice has one entry.
std::vector<std::pair<std::string_view, scene::NodeRef>> Result::entries() const {
  std::vector<std::pair<std::string_view, scene::NodeRef>> out;
  out.reserve(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) out.emplace_back(plan_->names[i], slots_[i]);
  return out;
}

}  // namespace courtkit::layout
