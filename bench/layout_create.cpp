// create() of every layout module (the widget template library and the resource sheets), each
// against a hand-written baseline that makes the same tree directly on the scene layer: a copy
// of a built tree, node by node, through the setters the builder calls on a node of that kind
// and under the same conditions, kinds told apart by their kind as the builder does, and the
// layout timeline with its keyframe timelines bound to the copied nodes. It is the floor for any
// builder. The ratio of each module's pair is printed after the run.

#include <benchmark/benchmark.h>

#include <unordered_map>

#include "courtkit/layout.h"
#include "ratio.h"

namespace scene = courtkit::scene;
using scene::Kind;

namespace {

// Makes `n` anew, a node below the root, with what the builder sets on a node of its kind, and
// its children; `out` collects every node made, as the layout result's slots do.
scene::NodeRef copy(const scene::Node& n, std::vector<scene::NodeRef>& out) {
  scene::NodeRef c;
  switch (n.kind()) {
    case Kind::node:
      c = scene::Node::create();
      break;
    case Kind::sprite: {
      auto& s = static_cast<const scene::Sprite&>(n);
      auto x = scene::Sprite::create(s.image());
      x->set_size(s.size());
      x->set_blend(s.blend());
      c = x;
      break;
    }
    case Kind::panel: {
      auto& s = static_cast<const scene::Panel&>(n);
      auto x = scene::Panel::create();
      x->set_clipping(s.clipping());
      x->set_background_color(s.background_color());
      x->set_background_opacity(s.background_opacity());
      c = x;
      break;
    }
    case Kind::image_view: {
      auto& s = static_cast<const scene::ImageView&>(n);
      auto x = scene::ImageView::create();
      x->set_image(s.image());
      x->set_slice(s.slice());
      x->set_color(s.color());
      c = x;
      break;
    }
    case Kind::text: {
      auto& s = static_cast<const scene::Text&>(n);
      auto x = scene::Text::create();
      x->set_font_file(s.font_file());
      x->set_font_size(s.font_size());
      x->set_text_color(s.text_color());
      x->set_outline(s.outline());
      x->set_align(s.h_align(), s.v_align());
      if (s.area()) x->set_area(s.area());
      x->set_string(s.string());
      c = x;
      break;
    }
    case Kind::button: {
      auto& s = static_cast<const scene::Button&>(n);
      auto x = scene::Button::create();
      x->set_images(s.normal_image(), s.pressed_image(), s.disabled_image());
      x->set_slice(s.slice());
      x->set_title(s.title());
      if (!s.title().empty()) x->set_title_font_file(s.title_font_file());
      x->set_title_font_size(s.title_font_size());
      x->set_title_color(s.title_color());
      c = x;
      break;
    }
    case Kind::text_field: {
      auto& s = static_cast<const scene::TextField&>(n);
      auto x = scene::TextField::create();
      x->set_font_file(s.font_file());
      x->set_font_size(s.font_size());
      x->set_text_color(s.text_color());
      x->set_placeholder(s.placeholder());
      x->set_max_length(s.max_length());
      x->set_break_without_spaces(s.break_without_spaces());
      x->set_string(s.string());
      c = x;
      break;
    }
    case Kind::slider: {
      auto& s = static_cast<const scene::Slider&>(n);
      auto x = scene::Slider::create();
      x->set_bar_image(s.bar_image());
      x->set_thumb_images(s.thumb_image(), s.thumb_pressed_image());
      x->set_percent(s.percent());
      c = x;
      break;
    }
  }
  c->set_name(n.name());
  if (n.tag()) c->set_tag(*n.tag());
  c->set_cascade_color(n.cascade_color());
  c->set_cascade_opacity(n.cascade_opacity());
  c->set_position(n.position());
  c->set_anchor(n.anchor());
  c->set_scale(n.scale());
  c->set_rotation_skew(n.rotation_skew());
  c->set_flip_x(n.flip_x());
  c->set_visible(n.visible());
  if (n.is_widget()) {
    auto& w = static_cast<const scene::Widget&>(n);
    auto& x = static_cast<scene::Widget&>(*c);
    x.set_keep_size(w.keep_size());
    x.set_relative_layout(w.relative_layout());
    x.set_touch_enabled(w.touch_enabled());
    x.set_callback_name(w.callback_name());
    x.set_size(w.size());  // last, as the builder sets it
  }
  if (n.layout()) c->bind_layout() = *n.layout();
  out.push_back(c);
  for (const auto& k : n.children()) c->add_child(copy(*k, out));
  return c;
}

// What the builder makes for the root: a plain node with its name.
scene::NodeRef copy_root(const scene::Node& root, std::vector<scene::NodeRef>& out) {
  scene::NodeRef c = scene::Node::create();
  c->set_name(root.name());
  out.push_back(c);
  for (const auto& k : root.children()) c->add_child(copy(*k, out));
  return c;
}

// The place in the order copy() makes them (depth first) of each timeline's target: what a hand
// writer knows of the nodes the timelines animate.
std::vector<std::size_t> target_places(const courtkit::layout::Result& built) {
  std::unordered_map<const scene::Node*, std::size_t> place;
  auto walk = [&](auto& self, const scene::Node& n) -> void {
    place.emplace(&n, place.size());
    for (const auto& k : n.children()) self(self, *k);
  };
  walk(walk, *built.root());
  std::vector<std::size_t> out;
  for (const auto& t : built.animation()->timelines()) out.push_back(place.at(t->target().get()));
  return out;
}

void create(benchmark::State& state, const courtkit::layout::Module* m) {
  for (auto _ : state) {
    auto r = m->create();
    benchmark::DoNotOptimize(r.root().get());
  }
  state.counters["nodes"] = static_cast<double>(m->node_count());
}

void hand_built(benchmark::State& state, const courtkit::layout::Module* m) {
  const auto source = m->create();
  const scene::LayoutTimeline& animation = *source.animation();
  const std::vector<std::size_t> targets = target_places(source);
  std::vector<scene::NodeRef> nodes;
  nodes.reserve(m->node_count());
  for (auto _ : state) {
    scene::NodeRef root = copy_root(*source.root(), nodes);
    auto timeline = std::make_shared<scene::LayoutTimeline>();
    timeline->set_duration(animation.duration());
    timeline->set_time_speed(animation.time_speed());
    scene::KeyframeTimelineRef by_kind[3];
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const scene::KeyframeTimeline& t = *animation.timelines()[i];
      auto k = std::make_shared<scene::KeyframeTimeline>(t.kind());
      for (const auto& f : t.frames()) k->add_frame(f);
      timeline->add(k);
      by_kind[static_cast<int>(t.kind())] = k;
      k->bind(nodes[targets[i]]);
    }
    benchmark::DoNotOptimize(root.get());
    benchmark::DoNotOptimize(timeline.get());
    nodes.clear();
  }
  state.counters["nodes"] = static_cast<double>(m->node_count());
}

}  // namespace

// The modules are registered at run time, after every static object of the library is made.
int main(int argc, char** argv) {
  std::vector<bench::Ratio> ratios;
  for (auto name : courtkit::layout::module_names()) {
    const auto* m = &courtkit::layout::get_module(name);
    const std::string n(name);
    benchmark::RegisterBenchmark(("create/" + n).c_str(), create, m);
    benchmark::RegisterBenchmark(("hand_built/" + n).c_str(), hand_built, m);
    ratios.push_back(
        {"create " + n + " vs the same tree built by hand", "create/" + n, "hand_built/" + n});
  }
  return bench::run(argc, argv, ratios);
}
