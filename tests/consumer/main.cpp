// Uses each subsystem once, as a program built against courtkit would.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "courtkit/gen.h"
#include "courtkit/json.h"
#include "courtkit/layout.h"
#include "courtkit/orvan.h"
#include "courtkit/tables.h"

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "consumer: %s\n", what.c_str());
    ++failures;
  }
}

struct Listener : courtkit::gen::ActionCallBack {
  std::string line;
  void EventCallBack(std::int32_t, std::int32_t, const courtkit::quil::RecordRef& r) override {
    line = courtkit::json::to_string(courtkit::quil::Value(r));
  }
};

}  // namespace

int main() {
  using namespace courtkit;
  // The content that the package names (the installed copy, or the checkout's).
  const quil::RecordRef root = tables::load("skin/auto/achievement", CONTENT_DIR);
  check(json::to_string(quil::Value(tables::get_tier(*root, 10, 12))).find("\"rid\":12") !=
            std::string::npos,
        "tier 12 of kind 10");
  // No folder given and none in the environment: a clear error, not the build machine's files.
  unsetenv("COURTKIT_CONTENT");
  try {
    tables::load("skin/auto/achievement");
    check(false, "loaded without a content folder");
  } catch (const error& e) {
    check(std::string(e.what()).find("no content folder") == 0, e.what());
  }

  check(layout::create("stu/chat/library").find("title") != nullptr, "the layout library");
  check(orvan::sc::create()->size() > 0, "the state tree");

  gen::set_log_sink(nullptr);
  gen::UserData store;
  Listener listener;
  gen::GameAction action(store, listener);
  const std::vector<std::uint8_t> frame = {0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 5};
  action.parsePackets(frame);
  check(listener.line == "{\"timestamp\":5}", "decoded " + listener.line);

  if (failures == 0) std::puts("consumer: ok");
  return failures == 0 ? 0 : 1;
}
