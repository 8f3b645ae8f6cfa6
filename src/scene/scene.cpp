/*
 * Keeps a tree of nodes and the widget state that hangs on it. A parent holds its children by
 * shared reference while a child points back with a plain pointer, so attaching, detaching and
 * destruction must keep both sides in step. Displayed colour and opacity are worked out on request
 * by walking up those back pointers. Text sizes come from the text's own measurer or a shared
 * default, unless a fixed area is set. Timelines act on the tree from outside, writing keyframe
 * values into their target nodes.
 */
#include "courtkit/scene.h"

#include <algorithm>

#include "courtkit/error.h"

namespace courtkit::scene {

std::string_view to_string(Kind k) noexcept {
  switch (k) {
    case Kind::node:
      return "node";
    case Kind::sprite:
      return "sprite";
    case Kind::panel:
      return "panel";
    case Kind::image_view:
      return "image_view";
    case Kind::text:
      return "text";
    case Kind::button:
      return "button";
    case Kind::text_field:
      return "text_field";
    case Kind::slider:
      return "slider";
  }
  // Reached by a value that no case names, such as one cast from an integer.
  return "?";
}

std::string_view to_string(FrameKind k) noexcept {
  switch (k) {
    case FrameKind::position:
      return "position";
    case FrameKind::scale:
      return "scale";
    case FrameKind::rotation_skew:
      return "rotation_skew";
  }
  return "?";
}

// ---- text measuring ----

namespace {

// Length of the UTF-8 sequence that starts with byte `c` (1 for a stray byte, so that every
// byte is consumed once).
std::size_t utf8_length(unsigned char c) noexcept {
  if (c >= 0xF0 && c < 0xF8) return 4;
  // Bytes from 0xF8 up miss the first test and count as 1 here; continuation bytes 0x80 to 0xBF
  // reach the last return.
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}

// Built on first use, so it is ready even during static initialisation elsewhere. It starts empty,
// and its users fall back to measure_text.
TextMeasurer& default_measurer() {
  static TextMeasurer m;
  return m;
}

}  // namespace

// Single-byte characters are half of font_size wide, longer sequences the full size. At size 20,
// "abc", a line break and one three-byte character give lines of 30 and 20, hence {30, 40}. A
// trailing line break still adds a line.
Size measure_text(std::string_view text, double font_size) {
  if (text.empty()) return {};
  double width = 0, line = 0;
  int lines = 1;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      width = std::max(width, line);
      line = 0;
      ++lines;
      ++i;
      continue;
    }
    // A sequence cut short by the end of the text must not carry i past it.
    const std::size_t n = std::min(utf8_length(c), text.size() - i);
    line += n == 1 ? font_size / 2 : font_size;
    i += n;
  }
  return {std::max(width, line), lines * font_size};
}

TextMeasurer set_default_text_measurer(TextMeasurer m) {
  TextMeasurer old = std::move(default_measurer());
  default_measurer() = std::move(m);
  // The caller gets something callable to restore later, even if no default was set.
  if (!old) old = measure_text;
  return old;
}

// ---- Node ----

Node::Node(Kind k) noexcept : kind_(k) {}

// Children may outlive this node through references held elsewhere; their back pointers must not
// dangle.
Node::~Node() {
  for (auto& c : children_) c->parent_ = nullptr;
}

NodeRef Node::create() { return NodeRef(new Node(Kind::node)); }

namespace {

// The product is computed as int, so it cannot overflow, and the division rounds down: 128 with
// 128 gives 64, and 255 leaves the other factor unchanged.
std::uint8_t mul(std::uint8_t a, std::uint8_t b) noexcept {
  return static_cast<std::uint8_t>(a * b / 255);
}

}  // namespace

// Each node's own flag decides whether its parent's colour is taken in; the first node with the
// flag off ends the walk, so colours further up have no effect.
Color3 Node::displayed_color() const noexcept {
  Color3 c = color_;
  for (const Node* n = this; n->cascade_color_ && n->parent_; n = n->parent_) {
    const Color3 p = n->parent_->color_;
    c = {mul(c.r, p.r), mul(c.g, p.g), mul(c.b, p.b)};
  }
  return c;
}

std::uint8_t Node::displayed_opacity() const noexcept {
  std::uint8_t o = opacity_;
  for (const Node* n = this; n->cascade_opacity_ && n->parent_; n = n->parent_) {
    o = mul(o, n->parent_->opacity_);
  }
  return o;
}

LayoutComponent& Node::bind_layout() {
  if (!layout_) layout_.emplace();
  return *layout_;
}

// The checks all come before the first change, so a refused child leaves the tree as it was. A
// child must be detached before it can move to another parent.
void Node::add_child(NodeRef child) {
  if (!child) throw error("scene: add_child of a null node to " + quote(name_));
  if (child->parent_) {
    throw error("scene: node " + quote(child->name_) + " already has the parent " +
                quote(child->parent_->name_));
  }
  // Starts at this node itself, so adding a node to itself is refused along with adding one of its
  // ancestors.
  for (const Node* n = this; n; n = n->parent_) {
    if (n == child.get()) {
      throw error("scene: node " + quote(child->name_) + " cannot be added below itself");
    }
  }
  child->parent_ = this;
  children_.push_back(std::move(child));
}

bool Node::remove_child(const Node& child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const NodeRef& c) { return c.get() == &child; });
  if (it == children_.end()) return false;
  (*it)->parent_ = nullptr;
  // This may drop the last reference and destroy `child`, which is why its parent pointer is
  // cleared first.
  children_.erase(it);
  return true;
}

NodeRef Node::remove_from_parent() {
  // Taken before detaching, since the parent may hold the only other reference. The node must
  // already be owned by a shared_ptr.
  NodeRef self = shared_from_this();
  if (parent_) parent_->remove_child(*this);
  return self;
}

NodeRef Node::find_child(std::string_view name, std::size_t k) const {
  for (const auto& c : children_) {
    // `k` drops only on a name match: with children a, b, a, the name a and k = 1 give the third.
    if (c->name_ == name && k-- == 0) return c;
  }
  return nullptr;
}

// Depth first: a match deep below the first child wins over a direct second child.
NodeRef Node::find_descendant(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name_ == name) return c;
    if (auto d = c->find_descendant(name)) return d;
  }
  return nullptr;
}

// ---- Sprite ----

Sprite::Sprite(std::string image)
    : Node(Kind::sprite), image_(std::move(image)), blend_(blend_for(image_)) {
  set_anchor({0.5, 0.5});
}

std::shared_ptr<Sprite> Sprite::create(std::string image) {
  return std::shared_ptr<Sprite>(new Sprite(std::move(image)));
}

BlendFunc Sprite::blend_for(std::string_view image) noexcept {
  // The length test keeps substr from throwing inside a noexcept function. The match is
  // case-sensitive.
  if (image.size() >= 4 && image.substr(image.size() - 4) == ".jpg") return {770, 771};
  return {1, 771};
}

// ---- widgets ----

bool Widget::click() {
  if (!click_) return false;
  click_(*this);
  return true;
}

Panel::Panel() : Widget(Kind::panel, true) {}
std::shared_ptr<Panel> Panel::create() { return std::shared_ptr<Panel>(new Panel()); }

ImageView::ImageView() : Widget(Kind::image_view, false) { set_anchor({0.5, 0.5}); }
std::shared_ptr<ImageView> ImageView::create() {
  return std::shared_ptr<ImageView>(new ImageView());
}

Text::Text() : Widget(Kind::text, false) { set_anchor({0.5, 0.5}); }
std::shared_ptr<Text> Text::create() { return std::shared_ptr<Text>(new Text()); }

void Text::set_string(std::string s) {
  string_ = std::move(s);
  // With a fixed area, new text leaves the size alone.
  if (area_) return;
  const TextMeasurer& m = measurer_ ? measurer_ : default_measurer();
  size_ = m ? m(string_, font_size_) : measure_text(string_, font_size_);
}

void Text::set_area(std::optional<Size> a) {
  area_ = a;
  if (a) {
    set_keep_size(true);
    size_ = *a;
  }
}

Button::Button() : Widget(Kind::button, true) { set_anchor({0.5, 0.5}); }
std::shared_ptr<Button> Button::create() { return std::shared_ptr<Button>(new Button()); }

void Button::set_images(std::optional<std::string> normal, std::optional<std::string> pressed,
                        std::optional<std::string> disabled) {
  normal_ = std::move(normal);
  pressed_ = std::move(pressed);
  disabled_ = std::move(disabled);
}

TextField::TextField() : Widget(Kind::text_field, true) { set_anchor({0.5, 0.5}); }
std::shared_ptr<TextField> TextField::create() {
  return std::shared_ptr<TextField>(new TextField());
}

namespace {

// Cuts `s` after its first `n` code points.
void truncate_code_points(std::string& s, std::size_t n) {
  // With n = 2, "a", a three-byte character and "b" are cut to 4 bytes; a larger n than the text
  // has keeps it whole.
  std::size_t i = 0;
  for (; i < s.size() && n > 0; --n) {
    i += std::min(utf8_length(static_cast<unsigned char>(s[i])), s.size() - i);
  }
  s.resize(i);
}

}  // namespace

void TextField::set_string(std::string s) {
  if (max_length_) truncate_code_points(s, *max_length_);
  string_ = std::move(s);
}

// Cuts the present text at once; lifting the limit later does not bring back what was cut.
void TextField::set_max_length(std::optional<std::size_t> n) {
  max_length_ = n;
  if (n) truncate_code_points(string_, *n);
}

Slider::Slider() : Widget(Kind::slider, true) { set_anchor({0.5, 0.5}); }
std::shared_ptr<Slider> Slider::create() { return std::shared_ptr<Slider>(new Slider()); }

void Slider::set_thumb_images(std::string normal, std::string pressed) {
  thumb_ = std::move(normal);
  thumb_pressed_ = std::move(pressed);
}

void Slider::set_percent(int p) noexcept { percent_ = std::clamp(p, 0, 100); }

// ---- timelines ----

void LayoutTimeline::goto_frame(int index) const {
  for (const auto& t : timelines_) {
    if (!t->target()) continue;
    const Frame* at = nullptr;
    for (const auto& f : t->frames()) {
      // Frames need not be sorted: with frames at 0, 10 and 20, index 15 picks 10, its value held
      // without interpolation. Among equal indexes the later entry wins.
      if (f.index <= index && (!at || f.index >= at->index)) at = &f;
    }
    // Before its first keyframe, a timeline leaves the target untouched.
    if (!at) continue;
    Node& n = *t->target();
    switch (t->kind()) {
      case FrameKind::position:
        n.set_position(at->value);
        break;
      case FrameKind::scale:
        n.set_scale(at->value);
        break;
      case FrameKind::rotation_skew:
        n.set_rotation_skew(at->value);
        break;
    }
  }
}

}  // namespace courtkit::scene
