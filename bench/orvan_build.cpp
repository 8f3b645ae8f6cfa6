// Building the two state trees against copying an already built tree of the same shape.
//
// The copy makes the same records, fields and arrays and does nothing else: one walk over the
// built tree, every record and array made anew in one arena of the tree's size, worked out once
// before the timed loop (as the builder's compiled plan knows the size of its build), texts and
// enumeration values shared as the builder shares its defaults, and no check of depth or cycles,
// which the builder does not make either. So the ratio build / copy, printed after the run,
// tells how close the builder comes to the cost of making the records at all.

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

// The bytes of the records and arrays a copy of `v` makes.
std::size_t tree_bytes(const quil::Value& v) {
  if (const quil::Record* r = v.if_record()) {
    std::size_t n = quil::Record::bytes(r->size());
    for (const quil::Field& f : *r) n += tree_bytes(f.value);
    return n;
  }
  if (const quil::Array* a = v.if_array()) {
    std::size_t n = quil::Array::bytes(a->size());
    if (a->prototype()) n += tree_bytes(quil::Value(a->prototype()));
    for (const quil::Value& item : a->items()) n += tree_bytes(item);
    return n;
  }
  return 0;
}

quil::RecordRef copy(const quil::Record& r, quil::Arena& arena);

quil::ArrayRef copy(const quil::Array& a, quil::Arena& arena) {
  quil::ArrayRef out = arena.array(
      a.flavour(), a.prototype() ? copy(*a.prototype(), arena) : nullptr, a.key(), a.size());
  for (const quil::Value& item : a.items()) {
    if (const quil::Record* r = item.if_record())
      out->items().emplace_back(copy(*r, arena));
    else if (const quil::Array* x = item.if_array())
      out->items().emplace_back(copy(*x, arena));
    else
      out->items().push_back(item);
  }
  return out;
}

// A scalar, a text or an enumeration value goes straight into its field, as the builder's
// defaults do.
quil::RecordRef copy(const quil::Record& r, quil::Arena& arena) {
  quil::RecordRef out = arena.record(r.flavour(), r.type(), r.size());
  for (const quil::Field& f : r) {
    if (const quil::Record* x = f.value.if_record())
      out->emplace(f.name, copy(*x, arena));
    else if (const quil::Array* a = f.value.if_array())
      out->emplace(f.name, copy(*a, arena));
    else
      out->append(f.name, f.value);
  }
  return out;
}

// The copy of a tree of `bytes`, in one arena block as a build makes its tree.
quil::RecordRef copy_tree(const quil::Record& r, std::size_t bytes) {
  quil::Arena arena(bytes);
  return copy(r, arena);
}

template <quil::RecordRef (*Create)()>
void BM_Copy(benchmark::State& state) {
  const quil::RecordRef built = Create();
  const std::size_t bytes = tree_bytes(quil::Value(built));
  for (auto _ : state) {
    quil::RecordRef tree = copy_tree(*built, bytes);
    benchmark::DoNotOptimize(tree.get());
  }
}

BENCHMARK(BM_Build<orvan::sc::create>)->Name("BM_BuildSc");
BENCHMARK(BM_Copy<orvan::sc::create>)->Name("BM_CopySc");
BENCHMARK(BM_Build<orvan::cs::create>)->Name("BM_BuildCs");
BENCHMARK(BM_Copy<orvan::cs::create>)->Name("BM_CopyCs");

}  // namespace

int main(int argc, char** argv) {
  return bench::run(argc, argv,
                    {{"build SC vs one-walk copy of a built SC", "BM_BuildSc", "BM_CopySc"},
                     {"build CS vs one-walk copy of a built CS", "BM_BuildCs", "BM_CopyCs"}});
}
