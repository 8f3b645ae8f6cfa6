// Building the two state trees against deep-copying an already built tree of the same shape.
//
// A deep copy makes the same records, fields and arrays and does nothing else, so the ratio
// BM_Build<tree> / BM_DeepCopy<tree>, printed after the run, tells how close the builder comes
// to the cost of making the records at all. Both make the tree in one arena block: the builder
// sizes it from the compiled plan, deep_copy by a first walk over the tree it copies.

#include <benchmark/benchmark.h>

#include "courtkit/orvan.h"
#include "ratio.h"

namespace {

using namespace courtkit;

template <quil::RecordRef (*Create)()>
void BM_Build(benchmark::State& state) {
  Create();  // compile the definitions outside the timed loop
  for (auto _ : state) {
    quil::RecordRef tree = Create();
    benchmark::DoNotOptimize(tree.get());
  }
}

template <quil::RecordRef (*Create)()>
void BM_DeepCopy(benchmark::State& state) {
  const quil::RecordRef built = Create();
  for (auto _ : state) {
    quil::RecordRef tree = quil::deep_copy(*built);
    benchmark::DoNotOptimize(tree.get());
  }
}

BENCHMARK(BM_Build<orvan::sc::create>)->Name("BM_BuildSc");
BENCHMARK(BM_DeepCopy<orvan::sc::create>)->Name("BM_DeepCopySc");
BENCHMARK(BM_Build<orvan::cs::create>)->Name("BM_BuildCs");
BENCHMARK(BM_DeepCopy<orvan::cs::create>)->Name("BM_DeepCopyCs");

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv,
                    {{"build SC vs deep copy of a built SC", "BM_BuildSc", "BM_DeepCopySc"},
                     {"build CS vs deep copy of a built CS", "BM_BuildCs", "BM_DeepCopyCs"}});
}
