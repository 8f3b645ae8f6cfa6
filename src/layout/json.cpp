// The JSON form of a built layout (docs/layout.md).

#include <unordered_map>

#include "courtkit/json.h"
#include "courtkit/layout.h"

namespace courtkit::layout {

namespace {

using scene::Kind;

// A small streaming writer: objects and arrays, one member per line when indenting.
class Out {
 public:
  Out(std::string& s, int indent) : s_(s), indent_(indent) {}

  void open(char c) {
    s_ += c;
    first_.push_back(true);
  }
  void close(char c) {
    const bool empty = first_.back();
    first_.pop_back();
    if (!empty) newline();
    s_ += c;
  }
  // Starts the next member of the enclosing array, or of the enclosing object (with its key).
  void next() {
    if (!first_.back()) s_ += ',';
    first_.back() = false;
    newline();
  }
  void next(std::string_view key) {
    next();
    json::write_string(s_, key);
    s_ += indent_ >= 0 ? ": " : ":";
  }
  void raw(std::string_view v) { s_ += v; }
  void str(std::string_view v) { json::write_string(s_, v); }
  void num(double v) { json::write_number(s_, v); }
  void num(std::int64_t v) { json::write_number(s_, v); }
  void boolean(bool b) { s_ += b ? "true" : "false"; }
  // A short array of numbers, always on one line.
  void nums(std::initializer_list<double> v) {
    s_ += '[';
    bool first = true;
    for (double d : v) {
      if (!first) s_ += indent_ >= 0 ? ", " : ",";
      first = false;
      json::write_number(s_, d);
    }
    s_ += ']';
  }
  void vec(scene::Vec2 v) { nums({v.x, v.y}); }
  void size(scene::Size v) { nums({v.width, v.height}); }
  void color(scene::Color3 c) { nums({double(c.r), double(c.g), double(c.b)}); }
  void insets(const scene::Insets& i) { nums({i.x, i.y, i.width, i.height}); }
  void place(const std::vector<int>& p) {
    s_ += '[';
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (i) s_ += indent_ >= 0 ? ", " : ",";
      json::write_number(s_, std::int64_t{p[i]});
    }
    s_ += ']';
  }

 private:
  void newline() {
    if (indent_ < 0) return;
    s_ += '\n';
    s_.append(first_.size() * static_cast<std::size_t>(indent_), ' ');
  }

  std::string& s_;
  int indent_;
  std::vector<bool> first_;
};

// A newly made node of each kind: a property is written where a node differs from it.
const scene::Node& fresh(Kind k) {
  static const scene::NodeRef nodes[] = {scene::Node::create(),      scene::Sprite::create(""),
                                         scene::Panel::create(),     scene::ImageView::create(),
                                         scene::Text::create(),      scene::Button::create(),
                                         scene::TextField::create(), scene::Slider::create()};
  return *nodes[static_cast<int>(k)];
}

template <class T>
void member(Out& o, const char* key, const T& v, const T& def, void (Out::*w)(T)) {
  if (v == def) return;
  o.next(key);
  (o.*w)(v);
}

void opt_str(Out& o, const char* key, const std::optional<std::string>& v) {
  if (!v) return;
  o.next(key);
  o.str(*v);
}
void str(Out& o, const char* key, const std::string& v, const std::string& def) {
  if (v == def) return;
  o.next(key);
  o.str(v);
}
void num(Out& o, const char* key, double v, double def) {
  if (v == def) return;
  o.next(key);
  o.num(v);
}
void flag(Out& o, const char* key, bool v, bool def) {
  if (v == def) return;
  o.next(key);
  o.boolean(v);
}
void opt_color(Out& o, const char* key, const std::optional<scene::Color3>& c) {
  if (!c) return;
  o.next(key);
  o.color(*c);
}
void opt_insets(Out& o, const char* key, const std::optional<scene::Insets>& i) {
  if (!i) return;
  o.next(key);
  o.insets(*i);
}

void layout_component(Out& o, const scene::LayoutComponent& c) {
  o.next("layout");
  o.open('{');
  if (c.size) o.next("size"), o.size(*c.size);
  if (c.left) o.next("left"), o.num(*c.left);
  if (c.right) o.next("right"), o.num(*c.right);
  if (c.top) o.next("top"), o.num(*c.top);
  if (c.bottom) o.next("bottom"), o.num(*c.bottom);
  if (c.percent_position) o.next("percent_position"), o.vec(*c.percent_position);
  if (c.percent_size) o.next("percent_size"), o.size(*c.percent_size);
  if (c.percent_position_enabled) o.next("percent_position_enabled"), o.boolean(true);
  o.close('}');
}

void properties(Out& o, const scene::Node& n) {
  const scene::Node& d = fresh(n.kind());
  member(o, "position", n.position(), d.position(), &Out::vec);
  member(o, "anchor", n.anchor(), d.anchor(), &Out::vec);
  member(o, "scale", n.scale(), d.scale(), &Out::vec);
  member(o, "rotation_skew", n.rotation_skew(), d.rotation_skew(), &Out::vec);
  flag(o, "flip_x", n.flip_x(), d.flip_x());
  member(o, "size", n.size(), d.size(), &Out::size);
  member(o, "color", n.color(), d.color(), &Out::color);
  num(o, "opacity", n.opacity(), d.opacity());
  flag(o, "cascade_color", n.cascade_color(), d.cascade_color());
  flag(o, "cascade_opacity", n.cascade_opacity(), d.cascade_opacity());
  flag(o, "visible", n.visible(), d.visible());

  if (auto s = dynamic_cast<const scene::Sprite*>(&n)) {
    str(o, "image", s->image(), "");
    o.next("blend");
    o.nums({double(s->blend().src), double(s->blend().dst)});
  }
  auto w = dynamic_cast<const scene::Widget*>(&n);
  if (!w) return;
  auto& dw = static_cast<const scene::Widget&>(d);
  flag(o, "keep_size", w->keep_size(), dw.keep_size());
  flag(o, "relative_layout", w->relative_layout(), dw.relative_layout());
  flag(o, "touch", w->touch_enabled(), dw.touch_enabled());
  str(o, "callback", w->callback_name(), "");
  flag(o, "click_handler", bool(w->click_handler()), false);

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
      if (x.outline()) {
        o.next("outline");
        o.open('{');
        o.next("color"), o.color(x.outline()->color);
        o.next("width"), o.num(x.outline()->width);
        o.close('}');
      }
      if (x.h_align() == scene::Align::center) o.next("h_align"), o.str("center");
      if (x.v_align() == scene::Align::center) o.next("v_align"), o.str("center");
      if (x.area()) o.next("area"), o.size(*x.area());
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
      member(o, "title_color", x.title_color(), dx.title_color(), &Out::color);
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
      if (x.max_length()) o.next("max_length"), o.num(std::int64_t(*x.max_length()));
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

void tree(Out& o, const scene::Node& n, std::vector<int>& at, Places& places) {
  places.emplace(&n, at);
  o.open('{');
  o.next("name"), o.str(n.name());
  o.next("kind"), o.str(scene::to_string(n.kind()));
  if (n.tag()) o.next("tag"), o.num(std::int64_t{*n.tag()});
  properties(o, n);
  if (n.layout()) layout_component(o, *n.layout());
  o.next("children");
  o.open('[');
  for (std::size_t i = 0; i < n.children().size(); ++i) {
    at.push_back(static_cast<int>(i));
    o.next();
    tree(o, *n.children()[i], at, places);
    at.pop_back();
  }
  o.close(']');
  o.close('}');
}

}  // namespace

std::string to_json(const Result& r, int indent) {
  std::string s;
  Out o(s, indent);
  Places places;
  std::vector<int> at;
  std::size_t count = 0;
  auto walk = [&](auto& self, const scene::Node& n) -> void {
    ++count;
    for (const auto& c : n.children()) self(self, *c);
  };
  walk(walk, *r.root());

  o.open('{');
  o.next("module"), o.str(r.module());
  o.next("file"), o.str(r.file_name());
  o.next("nodes"), o.num(std::int64_t(count));
  o.next("tree");
  tree(o, *r.root(), at, places);

  auto place = [&](const scene::NodeRef& n) {
    auto it = n ? places.find(n.get()) : places.end();
    if (it == places.end())
      o.raw("null");  // a node moved out of the tree
    else
      o.place(it->second);
  };
  o.next("names");
  o.open('{');
  for (const auto& [name, node] : r.entries()) {
    o.next(name);
    place(node);
  }
  o.next("root");
  place(r.root());
  o.close('}');

  const auto& tl = r.animation()->timelines();
  o.next("animation");
  o.open('{');
  o.next("duration"), o.num(std::int64_t{r.animation()->duration()});
  o.next("time_speed"), o.num(r.animation()->time_speed());
  o.next("timelines");
  o.open('[');
  for (const auto& t : tl) {
    o.next();
    o.open('{');
    o.next("kind"), o.str(scene::to_string(t->kind()));
    o.next("target"), place(t->target());
    o.next("frames");
    o.open('[');
    for (const auto& f : t->frames()) {
      o.next();
      o.open('{');
      o.next("index"), o.num(std::int64_t{f.index});
      o.next("tween"), o.boolean(f.tween);
      o.next("tween_type"), o.num(std::int64_t{f.tween_type});
      o.next("value"), o.vec(f.value);
      o.close('}');
    }
    o.close(']');
    o.close('}');
  }
  o.close(']');
  o.close('}');

  o.next("timelines");
  o.open('{');
  for (const char* key : {"PositionTimeline", "ScaleTimeline", "RotationSkewTimeline"}) {
    auto t = r.timeline(key);
    if (!t) continue;
    for (std::size_t i = 0; i < tl.size(); ++i) {
      if (tl[i] == t) o.next(key), o.num(std::int64_t(i));
    }
  }
  o.close('}');
  o.close('}');
  if (indent >= 0) s += '\n';
  return s;
}

}  // namespace courtkit::layout
