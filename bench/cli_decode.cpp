// The decode tool on large inputs, as a whole process: about 1 GiB of frames read from a file (the
// baseline) and the same bytes through a pipe on standard input, and 1 GiB of zeros on a pipe
// (out of frame at byte 0). Each run reports the tool's peak resident memory
// (peak_rss_MiB, from wait4, of the tool's process alone) beside its bytes per second: memory stays
// within the frame bound plus one block whatever the input's size, and a pipe should decode as fast
// as a file.
//
// FileOfMixed: the tool on a file of the decoding benchmark's mixed stream (every reply, with
// texts and lists), 256 MiB, against DecodeMixedInProcess, the same bytes decoded in this
// process into records with no printing: the ratio is what the process, reading and printing
// cost beside decoding.
//
// Each benchmark's argument is the size of its input in MiB (about, for the frames). With --short
// (taken out before the benchmark library reads the flags) the inputs are 16 MiB of frames and of
// zeros and 8 MiB of the mixed stream: a quick pass that shows every benchmark runs, not figures to
// quote.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "courtkit/gen.h"
#include "ratio.h"
#include "synth.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put(Bytes& b, std::uint32_t v) {
  for (int k = 3; k >= 0; --k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// About 1 MiB of whole frames: player.get_server_time (a number) and chat frames with a
// 1000-byte text. Inputs repeat it, so that the benchmark itself stays small.
const Bytes& unit() {
  static const Bytes u = [] {
    Bytes b;
    while (b.size() < (1u << 20) - 2048) {
      put(b, 12), put(b, 0), put(b, 10), put(b, 5);
      put(b, 8 + 4 + 2 + 4 + 1000), put(b, 10), put(b, 3);
      put(b, 2), b.push_back('g'), b.push_back('m');
      put(b, 1000), b.insert(b.end(), 1000, 'a');
    }
    return b;
  }();
  return u;
}

struct Run {
  double peak_mib = 0;
  std::size_t written = 0;
  int status = -1;
};

// Runs `courtkit decode <file>`, its output to /dev/null; with `input`, standard input is a pipe
// that receives `input` `times` times over (as much of it as the tool reads).
//
// A forked child's peak memory starts at its parent's, and exec keeps that peak: so the child
// execs this program afresh as a launcher (--launch, below), which starts the tool from its own
// small process and hands back the tool's peak alone on descriptor 3.
Run run_tool(const std::string& file, const Bytes* input, std::size_t times = 0) {
  ::signal(SIGPIPE, SIG_IGN);
  int p[2] = {-1, -1}, peak[2] = {-1, -1};
  if ((input && ::pipe(p) != 0) || ::pipe(peak) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (input) {
      ::dup2(p[0], 0);
      ::close(p[0]);
      ::close(p[1]);
    }
    ::close(peak[0]);
    if (peak[1] != 3) {
      ::dup2(peak[1], 3);
      ::close(peak[1]);
    }
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::close(null);
    ::execl("/proc/self/exe", "launcher", "--launch", COURTKIT_CLI, "decode", file.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(peak[1]);
  Run r;
  if (input) {
    ::close(p[0]);
    for (std::size_t k = 0, at = 0; k < times;) {
      const ssize_t n = ::write(p[1], input->data() + at, input->size() - at);
      if (n <= 0) break;
      r.written += static_cast<std::size_t>(n);
      at += static_cast<std::size_t>(n);
      if (at == input->size()) at = 0, ++k;
    }
    ::close(p[1]);
  }
  long kib = 0;
  if (FILE* f = ::fdopen(peak[0], "r")) {
    if (std::fscanf(f, "%ld", &kib) != 1) kib = 0;
    std::fclose(f);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.peak_mib = static_cast<double>(kib) / 1024.0;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// The launcher: runs argv[0..] with this process's descriptors, writes the peak resident memory
// of that process alone (KiB, from wait4) on descriptor 3 and exits with its status.
int launch(char** argv) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(3);
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  int st = 0;
  rusage ru{};
  ::wait4(pid, &st, 0, &ru);
  ::dprintf(3, "%ld\n", ru.ru_maxrss);
  return WIFEXITED(st) ? WEXITSTATUS(st) : 127;
}

void report(benchmark::State& state, const Run& r, std::size_t bytes) {
  state.counters["peak_rss_MiB"] = r.peak_mib;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_FileOfFrames(benchmark::State& state) {
  const auto times = static_cast<std::size_t>(state.range(0));
  const auto path = std::filesystem::temp_directory_path() /
                    ("courtkit_bench_" + std::to_string(::getpid()) + ".bin");
  {
    std::ofstream out(path, std::ios::binary);
    for (std::size_t k = 0; k < times; ++k)
      out.write(reinterpret_cast<const char*>(unit().data()),
                static_cast<std::streamsize>(unit().size()));
  }
  Run r;
  for (auto _ : state) r = run_tool(path.string(), nullptr);
  if (r.status != 0) state.SkipWithError("the tool failed");
  report(state, r, static_cast<std::size_t>(state.iterations()) * times * unit().size());
  std::filesystem::remove(path);
}

void BM_PipeOfFrames(benchmark::State& state) {
  const auto times = static_cast<std::size_t>(state.range(0));
  Run r;
  for (auto _ : state) r = run_tool("-", &unit(), times);
  if (r.status != 0) state.SkipWithError("the tool failed");
  report(state, r, static_cast<std::size_t>(state.iterations()) * times * unit().size());
}

// Zeros: a frame length of 0 at byte 0. The tool reports it and quits; bytes_accepted is how
// much of the input it took in before it did.
void BM_PipeOfZeros(benchmark::State& state) {
  const Bytes zeros(1u << 20, 0);
  Run r;
  for (auto _ : state) r = run_tool("-", &zeros, static_cast<std::size_t>(state.range(0)));
  if (r.status != 1) state.SkipWithError("the tool did not report the fault");
  state.counters["bytes_accepted"] = static_cast<double>(r.written);
  state.counters["peak_rss_MiB"] = r.peak_mib;
}

// The mixed stream of `mib` MiB, made for each benchmark and let go before any tool runs.
bench_synth::Stream mixed(std::int64_t mib) {
  return bench_synth::make_stream({}, static_cast<std::size_t>(mib) << 20);
}

void BM_FileOfMixed(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("courtkit_bench_mixed_" + std::to_string(::getpid()) + ".bin");
  std::size_t size = 0;
  {
    const bench_synth::Stream s = mixed(state.range(0));
    size = s.bytes.size();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(s.bytes.data()),
               static_cast<std::streamsize>(s.bytes.size()));
  }
  Run r;
  for (auto _ : state) r = run_tool(path.string(), nullptr);
  if (r.status != 0) state.SkipWithError("the tool failed");
  report(state, r, static_cast<std::size_t>(state.iterations()) * size);
  std::filesystem::remove(path);
}

struct CountingListener : courtkit::gen::ActionCallBack {
  std::size_t frames = 0;
  void EventCallBack(std::int32_t, std::int32_t, const courtkit::quil::RecordRef&) override {
    ++frames;
  }
};

void BM_DecodeMixedInProcess(benchmark::State& state) {
  namespace gen = courtkit::gen;
  const bench_synth::Stream s = mixed(state.range(0));
  gen::set_log_sink(nullptr);
  gen::UserData store;
  CountingListener listener;
  gen::GameAction action(store, listener);
  std::size_t faults = 0;
  action.set_error_hook([&](const gen::Fault&) { ++faults; });
  // In blocks of the tool's size.
  constexpr std::size_t kBlock = 256u << 10;
  const std::span<const std::uint8_t> all(s.bytes);
  for (auto _ : state)
    for (std::size_t at = 0; at < all.size(); at += kBlock)
      action.parsePackets(all.subspan(at, std::min(kBlock, all.size() - at)));
  if (faults || listener.frames != state.iterations() * s.frames)
    state.SkipWithError("frames refused or lost");
  gen::GameAction::reset_buffer();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string_view(argv[1]) == "--launch") return launch(argv + 2);
  bool short_pass = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--short")
      short_pass = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  const int frames = short_pass ? 16 : 1024, mixed = short_pass ? 8 : 256;
  const struct {
    const char* name;
    void (*run)(benchmark::State&);
    int mib;
  } runs[] = {{"BM_FileOfMixed", BM_FileOfMixed, mixed},
              {"BM_DecodeMixedInProcess", BM_DecodeMixedInProcess, mixed},
              {"BM_FileOfFrames", BM_FileOfFrames, frames},
              {"BM_PipeOfFrames", BM_PipeOfFrames, frames},
              {"BM_PipeOfZeros", BM_PipeOfZeros, frames}};
  for (const auto& r : runs)
    benchmark::RegisterBenchmark(r.name, r.run)
        ->Arg(r.mib)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  const auto at = [](const char* name, int mib) {
    return std::string(name) + "/" + std::to_string(mib) + "/real_time";
  };
  return bench::run(argc, argv,
                    {{"the tool on a file of the mixed stream vs its decode in process, unprinted",
                      at("BM_FileOfMixed", mixed), at("BM_DecodeMixedInProcess", mixed)},
                     {"the tool on about " + std::to_string(frames) +
                          " MiB of frames through a pipe vs from a file",
                      at("BM_PipeOfFrames", frames), at("BM_FileOfFrames", frames)}});
}
