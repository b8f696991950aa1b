// IDR allocate/lookup/remove and XArray store/load against std::map and
// std::unordered_map, and red-black tree insert/erase against std::map, in
// the same run on a simulated machine.  Keys: N dense ids (as handles are)
// and N sparse random 32-bit indices.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/bench_status.h"
#include "include/kernel/cpufeature.h"
#include "include/kernel/idr.h"
#include "include/kernel/mm.h"
#include "include/kernel/rbtree.h"
#include "include/kernel/rcupdate.h"
#include "include/kernel/xarray.h"
#include "sim/machine.h"

namespace {

// 200,000 keys, or 10,000 in a short run.
const int kN = bench::scaled(200000);
// Ten times kN in both run lengths, so a pass over kN keys looks each position up ten times.
const int kLookups = bench::scaled(2000000);
// Sparse indices take about a leaf node each (1 KB): the first store of each
// touches memory the host maps for the first time, which bounds how many the
// machine model can hold.
const int kSparse = bench::scaled(20000);

// Times a single call of fn and divides by count, so fn must itself perform count operations. The
// loop and the store to sink are part of the figure, for the kernel containers and the references
// alike.
template <typename F>
double ns_per(int count, F fn) {
  auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / count;
}

// Makes a distinct, non-null value with its two low bits clear, as the XArray uses those bits to
// mark its own entries: 3 gives 0x1000C. The pointers are never followed. The cast comes before
// the multiplication so that large values do not wrap at 32 bits.
void* ptr_of(uint32_t v) { return reinterpret_cast<void*>(static_cast<uintptr_t>(v) * 4 + 0x10000); }

// Volatile, so the compiler can't discard lookups whose results nobody reads.
volatile uintptr_t sink;

// The argument must be a permutation of 0 to kN - 1: those are the ids the allocations hand out,
// and the lookups and removals below use it as their key list.
void bench_idr(const std::vector<uint32_t>& order) {
  orv::idr idr;
  orv::idr_init(&idr);
  std::map<uint32_t, void*> m;
  std::unordered_map<uint32_t, void*> u;
  const double a_idr = ns_per(kN, [&] {
    // An end of 0 means no upper limit. Starting from an empty IDR, the ids come out as 0, 1, 2
    // and so on.
    for (int i = 0; i < kN; ++i) sink = orv::idr_alloc(&idr, ptr_of(i), 0, 0, orv::GFP_KERNEL);
  });
  // The references hand out the lowest free id as well: with nothing freed
  // that is the next one.
  const double a_map = ns_per(kN, [&] {
    // Keys arrive in ascending order, so the hint at the end spares the map its search from the
    // root.
    for (int i = 0; i < kN; ++i) m.emplace_hint(m.end(), i, ptr_of(i));
  });
  const double a_un = ns_per(kN, [&] {
    for (int i = 0; i < kN; ++i) u.emplace(i, ptr_of(i));
  });
  const double l_idr = ns_per(kLookups, [&] {
    for (int i = 0; i < kLookups; ++i) sink = reinterpret_cast<uintptr_t>(orv::idr_find(&idr, order[i % kN]));
  });
  const double l_map = ns_per(kLookups, [&] {
    // The result of find is followed without a test, which relies on every key in order having
    // been inserted.
    for (int i = 0; i < kLookups; ++i) sink = reinterpret_cast<uintptr_t>(m.find(order[i % kN])->second);
  });
  const double l_un = ns_per(kLookups, [&] {
    for (int i = 0; i < kLookups; ++i) sink = reinterpret_cast<uintptr_t>(u.find(order[i % kN])->second);
  });
  const double r_idr = ns_per(kN, [&] {
    // Removal follows the shuffled order and takes each id once, leaving the IDR empty.
    for (int i = 0; i < kN; ++i) sink = reinterpret_cast<uintptr_t>(orv::idr_remove(&idr, order[i]));
  });
  const double r_map = ns_per(kN, [&] {
    for (int i = 0; i < kN; ++i) m.erase(order[i]);
  });
  const double r_un = ns_per(kN, [&] {
    for (int i = 0; i < kN; ++i) u.erase(order[i]);
  });
  printf("IDR, %d dense ids (ns/op)      alloc %6.1f  lookup %6.1f  remove %6.1f\n", kN, a_idr, l_idr, r_idr);
  printf("  std::map                      alloc %6.1f  lookup %6.1f  remove %6.1f\n", a_map, l_map, r_map);
  printf("  std::unordered_map            alloc %6.1f  lookup %6.1f  remove %6.1f\n", a_un, l_un, r_un);
  orv::idr_destroy(&idr);
}

// Stores in the order of keys, reads in another order, then erases and stores again. The last step
// is timed for the XArray alone.
void bench_xarray(const char* what, const std::vector<uint32_t>& keys) {
  // Hides the global of the same name: the sparse set is smaller. The lookup count stays global,
  // so 20,000 keys are each probed 100 times.
  const int kN = static_cast<int>(keys.size());
  DEFINE_XARRAY(xa);
  std::map<uint32_t, void*> m;
  std::unordered_map<uint32_t, void*> u;
  const double s_xa = ns_per(kN, [&] {
    for (int i = 0; i < kN; ++i) sink = reinterpret_cast<uintptr_t>(orv::xa_store(&xa, keys[i], ptr_of(i), orv::GFP_KERNEL));
  });
  const double s_map = ns_per(kN, [&] {
    for (int i = 0; i < kN; ++i) m[keys[i]] = ptr_of(i);
  });
  const double s_un = ns_per(kN, [&] {
    for (int i = 0; i < kN; ++i) u[keys[i]] = ptr_of(i);
  });
  std::vector<uint32_t> probe(keys);
  // The references allocate their nodes in insertion order, so probing in that same order would
  // favour them with neighbouring memory. The fixed seed repeats the same probes on each run.
  std::shuffle(probe.begin(), probe.end(), std::mt19937(3));
  const double l_xa = ns_per(kLookups, [&] {
    for (int i = 0; i < kLookups; ++i) sink = reinterpret_cast<uintptr_t>(orv::xa_load(&xa, probe[i % kN]));
  });
  const double l_map = ns_per(kLookups, [&] {
    for (int i = 0; i < kLookups; ++i) sink = reinterpret_cast<uintptr_t>(m.find(probe[i % kN])->second);
  });
  const double l_un = ns_per(kLookups, [&] {
    for (int i = 0; i < kLookups; ++i) sink = reinterpret_cast<uintptr_t>(u.find(probe[i % kN])->second);
  });
  // Erased and stored again once the grace period is over: the nodes come
  // from the allocator's cache instead of pages the host maps for the
  // first time.
  for (int i = 0; i < kN; ++i) orv::xa_erase(&xa, keys[i]);
  orv::rcu_run_callbacks();
  const double s_again = ns_per(kN, [&] {
    for (int i = 0; i < kN; ++i) sink = reinterpret_cast<uintptr_t>(orv::xa_store(&xa, keys[i], ptr_of(i), orv::GFP_KERNEL));
  });
  printf("XArray, %6d %s (ns/op) store %6.1f  load %6.1f  store again %6.1f\n", kN, what, s_xa, l_xa, s_again);
  printf("  std::map                      store %6.1f  load %6.1f\n", s_map, l_map);
  printf("  std::unordered_map            store %6.1f  load %6.1f\n", s_un, l_un);
  orv::xa_destroy(&xa);
}

// The tree node sits inside the item, and rb_entry gets back from the node to the item. Inserting
// therefore allocates nothing, while std::map allocates a node per key.
struct item {
  orv::rb_node rb;
  uint32_t key;
};

void bench_rbtree(const std::vector<uint32_t>& keys) {
  const int kN = static_cast<int>(keys.size());
  // Sized once and never grown: the tree links point into this storage, and a reallocation would
  // leave them dangling.
  std::vector<item> items(kN);
  orv::rb_root root = RB_ROOT;
  std::map<uint32_t, item*> m;
  // A strict comparison by key. An equal key counts as not less and goes to the right.
  auto less = [](orv::rb_node* a, orv::rb_node* b) {
    return rb_entry(a, item, rb)->key < rb_entry(b, item, rb)->key;
  };
  const double i_rb = ns_per(kN, [&] {
    for (int i = 0; i < kN; ++i) {
      items[i].key = keys[i];
      orv::rb_add(&items[i].rb, &root, less);
    }
  });
  const double i_map = ns_per(kN, [&] {
    for (int i = 0; i < kN; ++i) m.emplace(keys[i], &items[i]);
  });
  std::vector<uint32_t> probe(keys);
  std::shuffle(probe.begin(), probe.end(), std::mt19937(5));
  const double l_rb = ns_per(kLookups, [&] {
    for (int i = 0; i < kLookups; ++i) {
      const uint32_t k = probe[i % kN];
      // The rb-tree leaves searching to its user, so the descent is written out here. It ends at
      // the matching node, or at null if the key is absent.
      orv::rb_node* n = root.rb_node;
      while (n) {
        const uint32_t nk = rb_entry(n, item, rb)->key;
        if (k == nk) break;
        n = k < nk ? n->rb_left : n->rb_right;
      }
      sink = reinterpret_cast<uintptr_t>(n);
    }
  });
  const double l_map = ns_per(kLookups, [&] {
    for (int i = 0; i < kLookups; ++i) sink = reinterpret_cast<uintptr_t>(m.find(probe[i % kN])->second);
  });
  const double e_rb = ns_per(kN, [&] {
    // Erasing starts from the node itself with no search, whereas the map's erase below first has
    // to find the key; the two columns differ by that work too.
    for (int i = 0; i < kN; ++i) orv::rb_erase(&items[i].rb, &root);
  });
  const double e_map = ns_per(kN, [&] {
    for (int i = 0; i < kN; ++i) m.erase(keys[i]);
  });
  printf("rb-tree, %d random keys (ns/op) insert %6.1f  lookup %6.1f  erase %6.1f\n", kN, i_rb, l_rb, e_rb);
  printf("  std::map                       insert %6.1f  lookup %6.1f  erase %6.1f\n", i_map, l_map, e_map);
}

}  // namespace

int main() {
  sim::Machine machine;
  machine.run_program([] {
    orv::identify_boot_cpu();
    // The allocator has to be up before the radix tree's set-up, which prepares the node cache
    // that both the IDR and the XArray draw from.
    if (orv::memory_init() != 0) {
      bench::failed = true;
      printf("memory set-up failed\n");
      return;
    }
    orv::radix_tree_init();
    // A fixed seed, so each run measures the same keys.
    std::mt19937 rng(1);
    std::vector<uint32_t> dense(kN), sparse;
    for (int i = 0; i < kN; ++i) dense[i] = static_cast<uint32_t>(i);
    std::shuffle(dense.begin(), dense.end(), rng);
    {
      std::vector<uint32_t> all;
      while (sparse.size() < static_cast<size_t>(kN)) sparse.push_back(rng());
      std::sort(sparse.begin(), sparse.end());
      // unique drops only adjacent repeats, hence the sort first. Among 200,000 random 32-bit
      // draws about 5 repeats are expected (200,000 squared over 2^33).
      sparse.erase(std::unique(sparse.begin(), sparse.end()), sparse.end());
      while (sparse.size() < static_cast<size_t>(kN)) sparse.push_back(static_cast<uint32_t>(sparse.size()));
      // Undoes the ascending order left by the sort, which would otherwise make the inserts
      // sequential.
      std::shuffle(sparse.begin(), sparse.end(), rng);
      sparse.resize(kN);
    }
    bench_idr(dense);
    bench_xarray("dense indices", dense);
    bench_rbtree(sparse);
    // The rb-tree has used the full set by now. As the keys are shuffled, the first kSparse of
    // them are a random sample, not the smallest ones.
    sparse.resize(kSparse);
    bench_xarray("sparse indices", sparse);
    bench::completed = true;
  });
  return bench::exit_code();
}
