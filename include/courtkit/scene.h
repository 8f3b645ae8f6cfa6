#pragma once
// scene: the small scene graph that layouts build.
//
// Nodes hold their properties and can be inspected; nothing is drawn. There are eight kinds:
// the plain node, the sprite, and six widgets (panel, image view, text, button, text field,
// slider). Every property a layout sets can be read back.
//
// Ownership: a node owns its children through shared references and knows its parent through a
// plain back pointer, which the parent clears when it lets a child go or is destroyed. A layout
// result holds the same shared references, so no entry can dangle.
//
// Numbering: children are counted from 0.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace courtkit::scene {

struct Vec2 {
  double x = 0, y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Size {
  double width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Color3 {
  std::uint8_t r = 255, g = 255, b = 255;
  friend bool operator==(const Color3&, const Color3&) = default;
};

// The centre rectangle of a nine-slice image, in image pixels.
struct Insets {
  double x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Insets&, const Insets&) = default;
};

// OpenGL blend factor values.
struct BlendFunc {
  std::uint32_t src = 1, dst = 771;
  friend bool operator==(const BlendFunc&, const BlendFunc&) = default;
};

enum class Kind : std::uint8_t {
  node,
  sprite,
  panel,
  image_view,
  text,
  button,
  text_field,
  slider
};
std::string_view to_string(Kind k) noexcept;

class Node;
using NodeRef = std::shared_ptr<Node>;
using ClickHandler = std::function<void(Node& sender)>;

// The relative-layout component bound to a node. Every member is unset until a layout sets it;
// a value set to 0 is told apart from one never set.
struct LayoutComponent {
  std::optional<Size> size;
  std::optional<double> left, right, top, bottom;  // margins
  std::optional<Vec2> percent_position;
  std::optional<Size> percent_size;
  // On: the percent position places the node in both axes.
  bool percent_position_enabled = false;
  friend bool operator==(const LayoutComponent&, const LayoutComponent&) = default;
};

// Measures a string for an auto-size text: the size of `text` at `font_size`.
using TextMeasurer = std::function<Size(std::string_view text, double font_size)>;

// The default measurer: deterministic, needing no font. Each line is as wide as the sum of its
// code points, where a code point below U+0080 counts half the font size and any other a whole
// font size; the size is the widest line by the number of lines (split at '\n') times the font
// size. The empty string measures 0 by 0.
Size measure_text(std::string_view text, double font_size);
// The measurer of every text without one of its own (initially measure_text). Returns the
// previous one. A null measurer restores measure_text.
TextMeasurer set_default_text_measurer(TextMeasurer m);

class Node : public std::enable_shared_from_this<Node> {
 public:
  static NodeRef create();
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Kind kind() const noexcept { return kind_; }
  bool is_widget() const noexcept { return kind_ >= Kind::panel; }

  const std::string& name() const noexcept { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  std::optional<std::int32_t> tag() const noexcept { return tag_; }
  void set_tag(std::int32_t t) noexcept { tag_ = t; }

  Vec2 position() const noexcept { return position_; }
  void set_position(Vec2 p) noexcept { position_ = p; }
  Vec2 anchor() const noexcept { return anchor_; }
  void set_anchor(Vec2 a) noexcept { anchor_ = a; }
  Vec2 scale() const noexcept { return scale_; }
  void set_scale(Vec2 s) noexcept { scale_ = s; }
  Vec2 rotation_skew() const noexcept { return skew_; }  // x and y, in degrees
  void set_rotation_skew(Vec2 r) noexcept { skew_ = r; }
  bool flip_x() const noexcept { return flip_x_; }
  void set_flip_x(bool f) noexcept { flip_x_ = f; }
  // The node's size; for a widget, the size it keeps; for a sprite, its image's size.
  Size size() const noexcept { return size_; }
  virtual void set_size(Size s) { size_ = s; }

  Color3 color() const noexcept { return color_; }
  void set_color(Color3 c) noexcept { color_ = c; }
  std::uint8_t opacity() const noexcept { return opacity_; }
  void set_opacity(std::uint8_t o) noexcept { opacity_ = o; }
  bool cascade_color() const noexcept { return cascade_color_; }
  void set_cascade_color(bool on) noexcept { cascade_color_ = on; }
  bool cascade_opacity() const noexcept { return cascade_opacity_; }
  void set_cascade_opacity(bool on) noexcept { cascade_opacity_ = on; }
  // The colour and opacity the node is drawn with: its own, multiplied by each ancestor's as
  // far up as the chain of cascading switches reaches.
  Color3 displayed_color() const noexcept;
  std::uint8_t displayed_opacity() const noexcept;

  bool visible() const noexcept { return visible_; }
  void set_visible(bool v) noexcept { visible_ = v; }

  // The layout component; none until one is bound.
  const std::optional<LayoutComponent>& layout() const noexcept { return layout_; }
  LayoutComponent& bind_layout();  // binds one if there is none, returns it
  void unbind_layout() noexcept { layout_.reset(); }

  // Children in adding (= drawing) order.
  const std::vector<NodeRef>& children() const noexcept { return children_; }
  Node* parent() const noexcept { return parent_; }
  // Adds `child` as the last child. Throws courtkit::error when the child is null, already has
  // a parent, or is this node or one of its ancestors.
  void add_child(NodeRef child);
  // Lets `child` go; false when it is not a child of this node.
  bool remove_child(const Node& child);
  // Leaves the parent; the returned reference keeps the node alive.
  NodeRef remove_from_parent();

  // The first child named `name` (the k-th of that name with `k`), or null.
  NodeRef find_child(std::string_view name, std::size_t k = 0) const;
  // The first node named `name` below this one, depth first in building order, or null.
  NodeRef find_descendant(std::string_view name) const;

 protected:
  explicit Node(Kind k) noexcept;

  Size size_;

 private:
  Kind kind_;
  bool flip_x_ = false;
  bool visible_ = true;
  bool cascade_color_ = false;
  bool cascade_opacity_ = false;
  std::uint8_t opacity_ = 255;
  Color3 color_;
  std::optional<std::int32_t> tag_;
  std::string name_;
  Vec2 position_, anchor_, scale_{1, 1}, skew_;
  std::optional<LayoutComponent> layout_;
  Node* parent_ = nullptr;
  std::vector<NodeRef> children_;
};

// A node that shows one whole image at the image's size.
class Sprite : public Node {
 public:
  static std::shared_ptr<Sprite> create(std::string image);
  const std::string& image() const noexcept { return image_; }
  BlendFunc blend() const noexcept { return blend_; }
  void set_blend(BlendFunc b) noexcept { blend_ = b; }
  // The blend factors of an image by its file kind: ".jpg" 770, 771; anything else 1, 771.
  static BlendFunc blend_for(std::string_view image) noexcept;

 protected:
  explicit Sprite(std::string image);

 private:
  std::string image_;
  BlendFunc blend_;
};

// What every widget shares.
class Widget : public Node {
 public:
  // Size kept: the widget keeps the size given to it rather than that of its content.
  bool keep_size() const noexcept { return keep_size_; }
  void set_keep_size(bool on) noexcept { keep_size_ = on; }
  bool relative_layout() const noexcept { return relative_layout_; }
  void set_relative_layout(bool on) noexcept { relative_layout_ = on; }
  bool touch_enabled() const noexcept { return touch_; }
  void set_touch_enabled(bool on) noexcept { touch_ = on; }

  // The callback name a layout gave the widget ("" for none).
  const std::string& callback_name() const noexcept { return callback_name_; }
  void set_callback_name(std::string n) { callback_name_ = std::move(n); }
  const ClickHandler& click_handler() const noexcept { return click_; }
  void set_click_handler(ClickHandler h) { click_ = std::move(h); }
  // Runs the click handler as a click on this widget would; false when it has none.
  bool click();

 protected:
  Widget(Kind k, bool touch) noexcept : Node(k), touch_(touch) {}

 private:
  bool keep_size_ = false;
  bool relative_layout_ = false;
  bool touch_;
  std::string callback_name_;
  ClickHandler click_;
};

// A container. Its background opacity belongs to the background fill only: the node's own
// opacity stays as it is, so the panel's descendants are not faded.
class Panel : public Widget {
 public:
  static std::shared_ptr<Panel> create();
  bool clipping() const noexcept { return clipping_; }
  void set_clipping(bool on) noexcept { clipping_ = on; }
  // The solid background colour; none when the panel draws no background.
  const std::optional<Color3>& background_color() const noexcept { return bg_color_; }
  void set_background_color(std::optional<Color3> c) noexcept { bg_color_ = c; }
  std::uint8_t background_opacity() const noexcept { return bg_opacity_; }
  void set_background_opacity(std::uint8_t o) noexcept { bg_opacity_ = o; }

 protected:
  Panel();

 private:
  bool clipping_ = false;
  std::uint8_t bg_opacity_ = 255;
  std::optional<Color3> bg_color_;
};

// Shows one image, scaled to the node's size, or nine-slice stretched with insets.
class ImageView : public Widget {
 public:
  static std::shared_ptr<ImageView> create();
  const std::string& image() const noexcept { return image_; }
  void set_image(std::string path) { image_ = std::move(path); }
  const std::optional<Insets>& slice() const noexcept { return slice_; }
  void set_slice(std::optional<Insets> s) noexcept { slice_ = s; }

 protected:
  ImageView();

 private:
  std::string image_;
  std::optional<Insets> slice_;
};

struct Outline {
  Color3 color;
  double width = 0;
  friend bool operator==(const Outline&, const Outline&) = default;
};

enum class Align : std::uint8_t { start, center };

// A text label. Auto-size (the default) follows its string; with an area (a box) it keeps the
// area and wraps inside it.
class Text : public Widget {
 public:
  static std::shared_ptr<Text> create();
  const std::string& string() const noexcept { return string_; }
  // Sets the string; an auto-size text takes the size of the new string from its measurer.
  void set_string(std::string s);
  const std::string& font_file() const noexcept { return font_file_; }
  void set_font_file(std::string f) { font_file_ = std::move(f); }
  double font_size() const noexcept { return font_size_; }
  void set_font_size(double s) noexcept { font_size_ = s; }
  // The label's own text colour; it does not cascade. None: the label's default (white).
  const std::optional<Color3>& text_color() const noexcept { return text_color_; }
  void set_text_color(std::optional<Color3> c) noexcept { text_color_ = c; }
  const std::optional<Outline>& outline() const noexcept { return outline_; }
  void set_outline(std::optional<Outline> o) noexcept { outline_ = o; }
  Align h_align() const noexcept { return h_align_; }
  Align v_align() const noexcept { return v_align_; }
  void set_align(Align h, Align v) noexcept { h_align_ = h, v_align_ = v; }
  // The box; none in auto-size mode. Setting one switches size keeping on and takes its size.
  const std::optional<Size>& area() const noexcept { return area_; }
  void set_area(std::optional<Size> a);
  bool auto_size() const noexcept { return !area_; }
  // The measurer of this text; null: the default measurer.
  void set_measurer(TextMeasurer m) { measurer_ = std::move(m); }

 protected:
  Text();

 private:
  std::string string_;
  std::string font_file_;
  double font_size_ = 10;
  std::optional<Color3> text_color_;
  std::optional<Outline> outline_;
  Align h_align_ = Align::start, v_align_ = Align::start;
  std::optional<Size> area_;
  TextMeasurer measurer_;
};

// A pressable widget with up to three state images and a title.
class Button : public Widget {
 public:
  static std::shared_ptr<Button> create();
  // The state images; an unset state has no image.
  const std::optional<std::string>& normal_image() const noexcept { return normal_; }
  const std::optional<std::string>& pressed_image() const noexcept { return pressed_; }
  const std::optional<std::string>& disabled_image() const noexcept { return disabled_; }
  void set_images(std::optional<std::string> normal, std::optional<std::string> pressed,
                  std::optional<std::string> disabled);
  const std::optional<Insets>& slice() const noexcept { return slice_; }
  void set_slice(std::optional<Insets> s) noexcept { slice_ = s; }
  const std::string& title() const noexcept { return title_; }
  void set_title(std::string t) { title_ = std::move(t); }
  const std::string& title_font_file() const noexcept { return title_font_file_; }
  void set_title_font_file(std::string f) { title_font_file_ = std::move(f); }
  double title_font_size() const noexcept { return title_font_size_; }
  void set_title_font_size(double s) noexcept { title_font_size_ = s; }
  Color3 title_color() const noexcept { return title_color_; }
  void set_title_color(Color3 c) noexcept { title_color_ = c; }

 protected:
  Button();

 private:
  std::optional<std::string> normal_, pressed_, disabled_;
  std::optional<Insets> slice_;
  std::string title_, title_font_file_;
  double title_font_size_ = 14;
  Color3 title_color_{65, 65, 70};
};

// A text input.
class TextField : public Widget {
 public:
  static std::shared_ptr<TextField> create();
  const std::string& string() const noexcept { return string_; }
  // Sets the string; with a maximum length on, only its first max_length() code points are kept
  // (never a part of a code point).
  void set_string(std::string s);
  const std::string& placeholder() const noexcept { return placeholder_; }
  void set_placeholder(std::string p) { placeholder_ = std::move(p); }
  const std::string& font_file() const noexcept { return font_file_; }
  void set_font_file(std::string f) { font_file_ = std::move(f); }
  double font_size() const noexcept { return font_size_; }
  void set_font_size(double s) noexcept { font_size_ = s; }
  const std::optional<Color3>& text_color() const noexcept { return text_color_; }
  void set_text_color(std::optional<Color3> c) noexcept { text_color_ = c; }
  // The maximum length in code points; none when the limit is off.
  const std::optional<std::size_t>& max_length() const noexcept { return max_length_; }
  void set_max_length(std::optional<std::size_t> n);
  bool break_without_spaces() const noexcept { return break_any_; }
  void set_break_without_spaces(bool on) noexcept { break_any_ = on; }

 protected:
  TextField();

 private:
  std::string string_, placeholder_, font_file_;
  double font_size_ = 10;
  std::optional<Color3> text_color_;
  std::optional<std::size_t> max_length_;
  bool break_any_ = false;
};

// A value bar with a thumb.
class Slider : public Widget {
 public:
  static std::shared_ptr<Slider> create();
  // The image of the bar's filled part, and the thumb's normal and pressed images.
  const std::string& bar_image() const noexcept { return bar_; }
  void set_bar_image(std::string p) { bar_ = std::move(p); }
  const std::string& thumb_image() const noexcept { return thumb_; }
  const std::string& thumb_pressed_image() const noexcept { return thumb_pressed_; }
  void set_thumb_images(std::string normal, std::string pressed);
  int percent() const noexcept { return percent_; }
  void set_percent(int p) noexcept;  // clamped to 0..100

 protected:
  Slider();

 private:
  std::string bar_, thumb_, thumb_pressed_;
  int percent_ = 0;
};

// Checked downcast: the node as `T`, or null when it is of another kind.
template <class T>
std::shared_ptr<T> as(const NodeRef& n) {
  return std::dynamic_pointer_cast<T>(n);
}

// ---- timelines ----

enum class FrameKind : std::uint8_t { position, scale, rotation_skew };
std::string_view to_string(FrameKind k) noexcept;

struct Frame {
  int index = 0;
  bool tween = true;
  int tween_type = 0;  // 0: linear
  Vec2 value;
  friend bool operator==(const Frame&, const Frame&) = default;
};

// Frames of one kind of value, bound to one target node.
class KeyframeTimeline {
 public:
  explicit KeyframeTimeline(FrameKind k) noexcept : kind_(k) {}
  FrameKind kind() const noexcept { return kind_; }
  const std::vector<Frame>& frames() const noexcept { return frames_; }
  void add_frame(const Frame& f) { frames_.push_back(f); }
  const NodeRef& target() const noexcept { return target_; }
  void bind(NodeRef n) noexcept { target_ = std::move(n); }

 private:
  FrameKind kind_;
  std::vector<Frame> frames_;
  NodeRef target_;
};
using KeyframeTimelineRef = std::shared_ptr<KeyframeTimeline>;

// A layout's timeline: it holds the keyframe timelines in the order they were added. Made but
// never started by a layout.
class LayoutTimeline {
 public:
  int duration() const noexcept { return duration_; }
  void set_duration(int d) noexcept { duration_ = d; }
  double time_speed() const noexcept { return speed_; }
  void set_time_speed(double s) noexcept { speed_ = s; }
  const std::vector<KeyframeTimelineRef>& timelines() const noexcept { return timelines_; }
  void add(KeyframeTimelineRef t) { timelines_.push_back(std::move(t)); }
  bool playing() const noexcept { return playing_; }
  void set_playing(bool on) noexcept { playing_ = on; }
  // Shows frame `index`: each bound timeline sets its target's value from its latest frame at or
  // before `index` (no tweening between frames). Timelines with no such frame set nothing.
  void goto_frame(int index) const;

 private:
  int duration_ = 0;
  double speed_ = 1.0;
  bool playing_ = false;
  std::vector<KeyframeTimelineRef> timelines_;
};
using LayoutTimelineRef = std::shared_ptr<LayoutTimeline>;

}  // namespace courtkit::scene
