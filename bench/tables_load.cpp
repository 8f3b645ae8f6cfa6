// Loading every design table module of every set, against bare simdjson parses of the same
// files in the same run, read as the loader reads them: into one padded buffer kept from file to
// file. BM_Load / BM_DomParse is what the loader costs over reading the files and parsing them to
// simdjson's DOM; BM_Load / BM_OnDemandWalk what building the rows, checking them and indexing
// them adds over visiting every value with the parser the loader uses. Both are printed after
// the run. Each benchmark also reports its page faults per iteration: the loader's blocks go back
// to the allocator with each root, and how many pages come back to it from the system depends on
// what else the process has done (run BM_Load alone with --benchmark_filter=BM_Load to see it).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <simdjson.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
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

// Reads whole files into one buffer that keeps its capacity, with simdjson's padding after the
// text, as the loader does.
class FileReader {
 public:
  // The text of the file; false if it cannot be read.
  bool read(const std::string& path, std::string_view& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return ::close(fd), false;
    const auto size = static_cast<std::size_t>(st.st_size);
    if (capacity_ < size + simdjson::SIMDJSON_PADDING) {
      capacity_ = size + size / 4 + simdjson::SIMDJSON_PADDING;
      buffer_.reset(new char[capacity_]);
    }
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd, buffer_.get() + got, size - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    std::memset(buffer_.get() + got, 0, simdjson::SIMDJSON_PADDING);
    text = std::string_view(buffer_.get(), got);
    return got == size;
  }
  std::size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
};

long minor_faults() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return ru.ru_minflt;
}

void report(benchmark::State& state, long faults_before) {
  state.SetBytesProcessed(state.iterations() * total_bytes());
  state.counters["page_faults"] = benchmark::Counter(
      static_cast<double>(minor_faults() - faults_before), benchmark::Counter::kAvgIterations);
}

void BM_Load(benchmark::State& state) {
  const long faults = minor_faults();
  for (auto _ : state)
    for (auto m : tables::modules()) benchmark::DoNotOptimize(tables::load(m, kContent));
  report(state, faults);
}

void BM_DomParse(benchmark::State& state) {
  const auto paths = files();
  FileReader reader;
  simdjson::dom::parser parser;
  const long faults = minor_faults();
  for (auto _ : state) {
    for (const auto& p : paths) {
      std::string_view text;
      simdjson::dom::element doc;
      if (!reader.read(p, text) || parser.parse(text.data(), text.size(), false).get(doc)) {
        state.SkipWithError("read or parse failed");
        return;
      }
      benchmark::DoNotOptimize(doc);
    }
  }
  report(state, faults);
}

// Visits every value: every key where it stands (the loader matches keys without unescaping
// them), every number, once, and every string.
std::uint64_t walk(od::value v) {
  std::uint64_t n = 1;
  switch (v.type().value_unsafe()) {
    case od::json_type::object:
      for (auto f : v.get_object()) {
        od::field& field = f.value_unsafe();
        n += static_cast<unsigned char>(*field.key().raw());
        n += walk(field.value());
      }
      break;
    case od::json_type::array:
      for (auto e : v.get_array()) n += walk(e.value_unsafe());
      break;
    case od::json_type::number: {
      const od::number x = v.get_number().value_unsafe();
      n += static_cast<std::uint64_t>(x.is_int64() ? x.get_int64()
                                                   : static_cast<std::int64_t>(x.as_double()));
      break;
    }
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
  FileReader reader;
  od::parser parser;
  const long faults = minor_faults();
  for (auto _ : state) {
    for (const auto& p : paths) {
      std::string_view text;
      od::document doc;
      od::object root;
      if (!reader.read(p, text) ||
          parser.iterate(text.data(), text.size(), reader.capacity()).get(doc) ||
          doc.get_object().get(root)) {
        state.SkipWithError("read or parse failed");
        return;
      }
      for (auto f : root) benchmark::DoNotOptimize(walk(f.value()));
    }
  }
  report(state, faults);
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
