// Loading every design table module of every set, against bare simdjson parses of the same
// files in the same run. The ratio Load / DomParse is what the loader costs over reading and
// parsing the JSON; Load / OnDemandWalk what building the rows, checking them and indexing them
// adds over visiting every value with the parser the loader uses. Both are printed after the
// run.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "courtkit/tables.h"
#include "ratio.h"

namespace {

namespace tables = courtkit::tables;
namespace od = simdjson::ondemand;

const std::filesystem::path kContent = COURTKIT_SOURCE_DIR "/content";

std::vector<std::string> files() {
  std::vector<std::string> out;
  for (auto m : tables::modules()) out.push_back(tables::module_file(m, kContent).string());
  return out;
}

std::int64_t total_bytes() {
  std::int64_t n = 0;
  for (const auto& f : files()) n += static_cast<std::int64_t>(std::filesystem::file_size(f));
  return n;
}

void BM_Load(benchmark::State& state) {
  for (auto _ : state)
    for (auto m : tables::modules()) benchmark::DoNotOptimize(tables::load(m, kContent));
  state.SetBytesProcessed(state.iterations() * total_bytes());
}

void BM_DomParse(benchmark::State& state) {
  const auto paths = files();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    for (const auto& p : paths) {
      simdjson::dom::element doc;
      if (parser.load(p).get(doc)) state.SkipWithError("parse failed");
      benchmark::DoNotOptimize(doc);
    }
  }
  state.SetBytesProcessed(state.iterations() * total_bytes());
}

// Visits every value, reading every key, number and string.
std::uint64_t walk(od::value v) {
  std::uint64_t n = 1;
  switch (v.type().value_unsafe()) {
    case od::json_type::object:
      for (auto f : v.get_object()) {
        n += f.unescaped_key().value_unsafe().size();
        n += walk(f.value());
      }
      break;
    case od::json_type::array:
      for (auto e : v.get_array()) n += walk(e.value_unsafe());
      break;
    case od::json_type::number:
      if (v.get_number_type().value_unsafe() == od::number_type::floating_point_number)
        n += static_cast<std::uint64_t>(v.get_double().value_unsafe());
      else
        n += static_cast<std::uint64_t>(v.get_int64().value_unsafe());
      break;
    case od::json_type::string:
      n += v.get_string().value_unsafe().size();
      break;
    case od::json_type::boolean:
      n += v.get_bool().value_unsafe();
      break;
    case od::json_type::null:
      break;
  }
  return n;
}

void BM_OnDemandWalk(benchmark::State& state) {
  const auto paths = files();
  od::parser parser;
  for (auto _ : state) {
    for (const auto& p : paths) {
      simdjson::padded_string json;
      if (simdjson::padded_string::load(p).get(json)) state.SkipWithError("read failed");
      od::document doc = parser.iterate(json).value_unsafe();
      od::object root = doc.get_object().value_unsafe();
      for (auto f : root) benchmark::DoNotOptimize(walk(f.value()));
    }
  }
  state.SetBytesProcessed(state.iterations() * total_bytes());
}

BENCHMARK(BM_DomParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnDemandWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv,
                    {{"load vs DOM parse", "BM_Load", "BM_DomParse"},
                     {"load vs On-Demand walk", "BM_Load", "BM_OnDemandWalk"}});
}
