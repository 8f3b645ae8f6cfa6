// The JSON form of a built layout (docs/layout.md).

#include <unordered_map>

#include "courtkit/json.h"
#include "courtkit/layout.h"

namespace courtkit::layout {

namespace {

using scene::Kind;

using Out = json::Writer;

// Short arrays of numbers stay on one line.
void nums(Out& o, std::initializer_list<double> v) {
  // Forcing one_line keeps a pair such as {x, y} on a single line even when the writer indents
  // everything around it.
  o.begin_array(json::Wrap::one_line);
  for (double d : v) o.number(d);
  o.end_array();
}
void vec(Out& o, scene::Vec2 v) { nums(o, {v.x, v.y}); }
void size(Out& o, scene::Size v) { nums(o, {v.width, v.height}); }
void color(Out& o, scene::Color3 c) { nums(o, {double(c.r), double(c.g), double(c.b)}); }
void insets(Out& o, const scene::Insets& i) { nums(o, {i.x, i.y, i.width, i.height}); }
void place_path(Out& o, const std::vector<int>& p) {
  o.begin_array(json::Wrap::one_line);
  for (int i : p) o.number(std::int64_t{i});
  o.end_array();
}

// A newly made node of each kind: a property is written where a node differs from it.
const scene::Node& fresh(Kind k) {
  // The kind's numeric value is the index, so the entries must stand in the order of the Kind
  // enumerators, and a new kind needs its entry at its own position. The nodes are made once, on
  // the first call, and stay alive in the static array, which is what lets fresh() return a
  // reference.
  static const scene::NodeRef nodes[] = {scene::Node::create(),      scene::Sprite::create(""),
                                         scene::Panel::create(),     scene::ImageView::create(),
                                         scene::Text::create(),      scene::Button::create(),
                                         scene::TextField::create(), scene::Slider::create()};
  return *nodes[static_cast<int>(k)];
}

// T is deduced from the values and from the writer function together, so w must take its value by
// copy, as vec, size and color do. insets takes a reference and would not match, which is why
// slices go through opt_insets.
template <class T>
void member(Out& o, const char* key, const T& v, const T& def, void (*w)(Out&, T)) {
  if (v == def) return;
  o.key(key);
  w(o, v);
}

// Presence decides here, not content: an optional that holds an empty string is still written, so
// a reader can tell it from one that was never set.
void opt_str(Out& o, const char* key, const std::optional<std::string>& v) {
  if (!v) return;
  o.key(key);
  o.string(*v);
}
void str(Out& o, const char* key, const std::string& v, const std::string& def) {
  if (v == def) return;
  o.key(key);
  o.string(v);
}
// The comparison is exact, with no tolerance: 14.5 against a default of 14 is written, 14 against
// 14 is not.
void num(Out& o, const char* key, double v, double def) {
  if (v == def) return;
  o.key(key);
  o.number(v);
}
void flag(Out& o, const char* key, bool v, bool def) {
  if (v == def) return;
  o.key(key);
  o.boolean(v);
}
// There is no default to compare with: a colour that is set is written whatever its value.
void opt_color(Out& o, const char* key, const std::optional<scene::Color3>& c) {
  if (!c) return;
  o.key(key);
  color(o, *c);
}
void opt_insets(Out& o, const char* key, const std::optional<scene::Insets>& i) {
  if (!i) return;
  o.key(key);
  insets(o, *i);
}

// Called only for a node that has a component. The object is written even when no field is set, so
// an empty {} still says that the component exists.
void layout_component(Out& o, const scene::LayoutComponent& c) {
  o.key("layout");
  o.begin_object();
  // The comma runs left to right, so the key reaches the writer before its value. Swapping the two
  // halves would put a value where a key belongs.
  if (c.size) o.key("size"), size(o, *c.size);
  if (c.left) o.key("left").number(*c.left);
  if (c.right) o.key("right").number(*c.right);
  if (c.top) o.key("top").number(*c.top);
  if (c.bottom) o.key("bottom").number(*c.bottom);
  if (c.percent_position) o.key("percent_position"), vec(o, *c.percent_position);
  if (c.percent_size) o.key("percent_size"), size(o, *c.percent_size);
  // Written only when true, so a missing key means false.
  if (c.percent_position_enabled) o.key("percent_position_enabled").boolean(true);
  o.end_object();
}

// Writes into the object that tree() has opened, going from general to specific: what every node
// has, then sprites, then what all widgets share, then the fields of one widget kind. A missing
// key means that the node still has the value of a fresh node of its kind.
void properties(Out& o, const scene::Node& n) {
  const scene::Node& d = fresh(n.kind());
  member(o, "position", n.position(), d.position(), &vec);
  member(o, "anchor", n.anchor(), d.anchor(), &vec);
  member(o, "scale", n.scale(), d.scale(), &vec);
  member(o, "rotation_skew", n.rotation_skew(), d.rotation_skew(), &vec);
  flag(o, "flip_x", n.flip_x(), d.flip_x());
  member(o, "size", n.size(), d.size(), &size);
  member(o, "color", n.color(), d.color(), &color);
  num(o, "opacity", n.opacity(), d.opacity());
  flag(o, "cascade_color", n.cascade_color(), d.cascade_color());
  flag(o, "cascade_opacity", n.cascade_opacity(), d.cascade_opacity());
  flag(o, "visible", n.visible(), d.visible());

  if (auto s = dynamic_cast<const scene::Sprite*>(&n)) {
    str(o, "image", s->image(), "");
    // The blend factors are written for every sprite, without a comparison, even when they equal
    // those of a fresh one.
    o.key("blend");
    nums(o, {double(s->blend().src), double(s->blend().dst)});
  }
  // Nodes that are not widgets end here, so the code below may rely on the widget interface.
  auto w = dynamic_cast<const scene::Widget*>(&n);
  if (!w) return;
  // This cast is unchecked. It holds because fresh() picked d by the kind of n, so d is a widget
  // whenever n is one.
  auto& dw = static_cast<const scene::Widget&>(d);
  flag(o, "keep_size", w->keep_size(), dw.keep_size());
  flag(o, "relative_layout", w->relative_layout(), dw.relative_layout());
  flag(o, "touch", w->touch_enabled(), dw.touch_enabled());
  str(o, "callback", w->callback_name(), "");
  // A handler is code and has no JSON form, so only whether one is set is recorded.
  flag(o, "click_handler", bool(w->click_handler()), false);

  // The casts in each case trust kind() to agree with the real class of the node, and d to be of
  // the same class as n.
  switch (n.kind()) {
    case Kind::panel: {
      auto& x = static_cast<const scene::Panel&>(n);
      auto& dx = static_cast<const scene::Panel&>(d);
      flag(o, "clipping", x.clipping(), dx.clipping());
      opt_color(o, "background_color", x.background_color());
      num(o, "background_opacity", x.background_opacity(), dx.background_opacity());
      break;
    }
    case Kind::image_view: {
      auto& x = static_cast<const scene::ImageView&>(n);
      str(o, "image", x.image(), "");
      opt_insets(o, "slice", x.slice());
      break;
    }
    case Kind::text: {
      auto& x = static_cast<const scene::Text&>(n);
      auto& dx = static_cast<const scene::Text&>(d);
      str(o, "string", x.string(), dx.string());
      str(o, "font_file", x.font_file(), dx.font_file());
      num(o, "font_size", x.font_size(), dx.font_size());
      opt_color(o, "text_color", x.text_color());
      // The outline's colour and width go into one nested object, so both are present or both are
      // missing.
      if (x.outline()) {
        o.key("outline");
        o.begin_object();
        o.key("color"), color(o, x.outline()->color);
        o.key("width").number(x.outline()->width);
        o.end_object();
      }
      // Only centre is written; for any other alignment the key is left out.
      if (x.h_align() == scene::Align::center) o.key("h_align").string("center");
      if (x.v_align() == scene::Align::center) o.key("v_align").string("center");
      if (x.area()) o.key("area"), size(o, *x.area());
      break;
    }
    case Kind::button: {
      auto& x = static_cast<const scene::Button&>(n);
      auto& dx = static_cast<const scene::Button&>(d);
      opt_str(o, "normal", x.normal_image());
      opt_str(o, "pressed", x.pressed_image());
      opt_str(o, "disabled", x.disabled_image());
      opt_insets(o, "slice", x.slice());
      str(o, "title", x.title(), dx.title());
      str(o, "title_font_file", x.title_font_file(), dx.title_font_file());
      num(o, "title_font_size", x.title_font_size(), dx.title_font_size());
      member(o, "title_color", x.title_color(), dx.title_color(), &color);
      break;
    }
    case Kind::text_field: {
      auto& x = static_cast<const scene::TextField&>(n);
      auto& dx = static_cast<const scene::TextField&>(d);
      str(o, "string", x.string(), dx.string());
      str(o, "placeholder", x.placeholder(), dx.placeholder());
      str(o, "font_file", x.font_file(), dx.font_file());
      num(o, "font_size", x.font_size(), dx.font_size());
      opt_color(o, "text_color", x.text_color());
      // The limit is optional, so a missing key means that no limit is set, while a limit of 0
      // would be written.
      if (x.max_length()) o.key("max_length").number(std::int64_t(*x.max_length()));
      flag(o, "break_without_spaces", x.break_without_spaces(), dx.break_without_spaces());
      break;
    }
    case Kind::slider: {
      auto& x = static_cast<const scene::Slider&>(n);
      str(o, "bar", x.bar_image(), "");
      str(o, "thumb", x.thumb_image(), "");
      str(o, "thumb_pressed", x.thumb_pressed_image(), "");
      num(o, "percent", x.percent(), 0);
      break;
    }
    default:
      break;
  }
}

using Places = std::unordered_map<const scene::Node*, std::vector<int>>;

// Writes the subtree in preorder and notes the path of each node on the way. The path is copied
// into places, since at is one shared vector that keeps changing during the walk. to_json() looks
// nodes up in places afterwards, so the tree has to be written before anything that refers to a
// node.
void tree(Out& o, const scene::Node& n, std::vector<int>& at, Places& places) {
  places.emplace(&n, at);
  o.begin_object();
  o.key("name").string(n.name());
  o.key("kind").string(scene::to_string(n.kind()));
  if (n.tag()) o.key("tag").number(std::int64_t{*n.tag()});
  properties(o, n);
  if (n.layout()) layout_component(o, *n.layout());
  o.key("children");
  o.begin_array();
  for (std::size_t i = 0; i < n.children().size(); ++i) {
    // The path is the list of child indices from the root: the root has [], and the second child
    // of its first child has [0, 1]. The pop restores at for the next sibling.
    at.push_back(static_cast<int>(i));
    tree(o, *n.children()[i], at, places);
    at.pop_back();
  }
  o.end_array();
  o.end_object();
}

}  // namespace

std::string to_json(const Result& r, int indent) {
  std::string s;
  Out o(s, indent);
  Places places;
  std::vector<int> at;
  std::size_t count = 0;
  // The node count is written ahead of the tree, so it takes a walk of its own first. The lambda
  // receives itself as an argument because it cannot name itself.
  auto walk = [&](auto& self, const scene::Node& n) -> void {
    ++count;
    for (const auto& c : n.children()) self(self, *c);
  };
  walk(walk, *r.root());

  o.begin_object();
  o.key("module").string(r.module());
  o.key("file").string(r.file_name());
  o.key("nodes").number(std::int64_t(count));
  o.key("tree");
  tree(o, *r.root(), at, places);

  // Writes a node reference as its path. A null reference and a node that tree() did not meet both
  // give null; the root gives an empty array, which is not the same thing.
  auto place = [&](const scene::NodeRef& n) {
    auto it = n ? places.find(n.get()) : places.end();
    if (it == places.end())
      o.null();  // a node moved out of the tree
    else
      place_path(o, it->second);
  };
  o.key("names");
  o.begin_object();
  for (const auto& [name, node] : r.entries()) {
    o.key(name);
    place(node);
  }
  o.key("root");
  place(r.root());
  o.end_object();

  // The animation is read without a null test, like the root above, so a Result has to carry both.
  const auto& tl = r.animation()->timelines();
  o.key("animation");
  o.begin_object();
  o.key("duration").number(std::int64_t{r.animation()->duration()});
  o.key("time_speed").number(r.animation()->time_speed());
  o.key("timelines");
  o.begin_array();
  for (const auto& t : tl) {
    o.begin_object();
    o.key("kind").string(scene::to_string(t->kind()));
    o.key("target"), place(t->target());
    o.key("frames");
    o.begin_array();
    for (const auto& f : t->frames()) {
      o.begin_object();
      o.key("index").number(std::int64_t{f.index});
      o.key("tween").boolean(f.tween);
      o.key("tween_type").number(std::int64_t{f.tween_type});
      o.key("value"), vec(o, f.value);
      o.end_object();
    }
    o.end_array();
    o.end_object();
  }
  o.end_array();
  o.end_object();

  o.key("timelines");
  o.begin_object();
  // Here a timeline is given as its index in the animation's array written above, found by
  // comparing the references. If the Result has no timeline under the key, or the animation does
  // not hold it, the key is left out.
  for (const char* key : {"PositionTimeline", "ScaleTimeline", "RotationSkewTimeline"}) {
    auto t = r.timeline(key);
    if (!t) continue;
    for (std::size_t i = 0; i < tl.size(); ++i) {
      if (tl[i] == t) o.key(key).number(std::int64_t(i));
    }
  }
  o.end_object();
  o.end_object();
  // A negative indent leaves out the final newline.
  if (indent >= 0) s += '\n';
  return s;
}

}  // namespace courtkit::layout
