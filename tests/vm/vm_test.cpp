// The VM: geometry, a fresh VM's root as each backend clears it (read back
// by the model's walker), mappings and their interval tree, the backends'
// command choices, PASIDs and VMIDs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/mem/mem_fixture.h"
#include "tests/vbios/atom_harness.h"
#include "tests/vm/vm_fixture.h"

namespace vmt {
namespace {

// ---- geometry ---------------------------------------------------------------------------

struct GeoRow {
  const char* what;
  // The request handed to zeduve_vm_adjust_size: the smallest size in GB, the highest level
  // allowed and the address bits. In the four-level row 262144 GB is 2^48 bytes, which matches its
  // 48 bits.
  u32 min_gb, max_level, max_bits;
  int vm_size, block;   // settings (-1 built-in)
  // Counts 4 KB pages, so 64 GB (2^36 bytes) gives 2^24.
  u64 max_pfn;
  // num_level is one less than the number of levels: the row logged as "2 levels" expects 1.
  // root_entries is max_pfn shifted down by the bits the lower levels resolve, and root_bytes is
  // eight bytes an entry, rounded up to a whole page.
  u32 num_level, root_level, block_size, root_entries, root_bytes;
  const char* line;     // a line the call logs, or null
};

TEST_F(VmBoard, geometry_follows_the_memory_controllers_request_and_the_settings) {
  // Three rows show the arithmetic. Older generations: 2^24 pages with 10-bit blocks leave 2^14
  // root entries, or 128 KB. Virtual function: 2^35 pages less three 9-bit levels leave 256
  // entries, 2 KB of data in a 4 KB table. Three levels: 131584 GB is not a power of two and grows
  // to 262144 GB, so 2^36 pages less two 9-bit levels leave 2^18 entries.
  const GeoRow rows[] = {
      {"older generations", 64, 1, 40, -1, -1, 1ull << 24, 1, ZEDUVE_VM_PDB0, 10, 1u << 14, 128u << 10,
       "vm size is 64 GB, 2 levels, block size is 10-bit, fragment size is 9-bit"},
      {"four levels", 262144, 3, 48, -1, -1, 1ull << 36, 3, ZEDUVE_VM_PDB2, 9, 512, 4096,
       "vm size is 262144 GB, 4 levels, block size is 9-bit, fragment size is 9-bit"},
      {"virtual function", 262144, 3, 47, -1, -1, 1ull << 35, 3, ZEDUVE_VM_PDB2, 9, 256, 4096, nullptr},
      {"three levels", 131584, 2, 48, -1, -1, 1ull << 36, 2, ZEDUVE_VM_PDB1, 9, 1u << 18, 2u << 20, nullptr},
      {"size setting too large", 64, 1, 40, 2048, -1, 1ull << 28, 1, ZEDUVE_VM_PDB0, 10, 1u << 18, 2u << 20,
       "zeduve: VM size (2048) too large, max is 1024 GB"},
      {"block setting", 64, 1, 40, -1, 12, 1ull << 24, 1, ZEDUVE_VM_PDB0, 12, 1u << 12, 32u << 10, nullptr},
      // 2^27 pages need three levels of 9 bits, though four are allowed.
      {"512 GB setting below the level limit", 64, 3, 48, 512, -1, 1ull << 27, 2, ZEDUVE_VM_PDB1, 9, 512, 4096,
       nullptr},
  };
  board.run([&] {
    zeduve_device* a = adev();
    for (const GeoRow& r : rows) {
      // The settings are globals read during the call, so they must be written before it. A value
      // of -1 leaves the choice to the driver.
      zeduve_vm_size = r.vm_size;
      zeduve_vm_block_size = r.block;
      zeduve_vm_adjust_size(a, r.min_gb, 9, r.max_level, r.max_bits);
      const zeduve_vm_manager& m = a->vm_manager;
      EXPECT_EQ(m.max_pfn, r.max_pfn) << r.what;
      EXPECT_EQ(m.num_level, r.num_level) << r.what;
      EXPECT_EQ(m.root_level, r.root_level) << r.what;
      EXPECT_EQ(m.block_size, r.block_size) << r.what;
      EXPECT_EQ(m.fragment_size, 9u) << r.what;
      EXPECT_EQ(zeduve_vm_num_entries(a, m.root_level), r.root_entries) << r.what;
      EXPECT_EQ(zeduve_vm_bo_size(a, m.root_level), r.root_bytes) << r.what;
      if (r.line) EXPECT_EQ(count_lines(r.line), 1u) << r.what;
    }
    // The settings outlive this test, so both go back to built-in before the last call here and
    // before any later test.
    zeduve_vm_size = -1;
    zeduve_vm_block_size = -1;
    // Outside 2 to 4 levels: reported, the root level left as it was.
    a->vm_manager.root_level = 7;
    // The marker stored beforehand shows that the call returns without writing root_level. A
    // maximum level of 0 would mean a single level, which is below the supported range.
    zeduve_vm_adjust_size(a, 1, 9, 0, 40);
    EXPECT_EQ(count_lines("zeduve: VMPT only supports 2~4+1 levels"), 1u);
    EXPECT_EQ(a->vm_manager.root_level, 7u);
  });
}

// The large-BAR warning: only a VM the CPU updates through a partly visible
// VRAM warns, and only the first one.  The warning is once per driver life,
// so the calls run in a fresh process (no earlier VM of this program counts).
TEST(VmUpdateModeDeathTest, only_cpu_updates_through_a_small_bar_warn_and_once) {
  // The threadsafe style runs the test binary again for the child instead of only forking it. A
  // plain fork would inherit a once-flag already used up by an earlier VM in this process, and the
  // warning would then be missing.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int fault = 0;
        at::on_machine([&] {
          zeduve_device* a = new zeduve_device();
          // Counts matching lines over the whole board log, so the checks below compare running
          // totals and not what a single call added.
          auto warned = [] {
            size_t n = 0;
            for (const std::string& l : sim::Machine::current()->board_lines())
              n += l.find("CPU update of VM recommended only for large BAR system") != std::string::npos;
            return n;
          };
          a->gmc.usable_vram_size = a->gmc.visible_vram_size = 256ull << 20;
          zeduve_vm_report_update_mode(a, false);
          zeduve_vm_report_update_mode(a, true);   // all of VRAM visible
          a->gmc.visible_vram_size = 128ull << 20;
          zeduve_vm_report_update_mode(a, false);   // the copy engine writes the tables
          if (warned() != 0) fault = 1;
          // The first call with both conditions met: the CPU writes the tables and just 128 of the
          // 256 MB are visible to it. The three calls before it each lack one or both, which is
          // why the total had to be 0 until here.
          zeduve_vm_report_update_mode(a, true);
          if (warned() != 1) fault = 2;
          zeduve_vm_report_update_mode(a, true);
          if (warned() != 1) fault = 3;
          delete a;
        });
        std::_Exit(fault);
      },
      ::testing::ExitedWithCode(0), "");
}

// VM flushes of several VMIDs may run at once from Zeda 10 on, except on
// Ziza 10 and Ziza 14.
TEST_F(VmBoard, concurrent_flushes_follow_the_chip) {
  board.run([&] {
    zeduve_device* a = adev();
    const struct {
      u32 chip;
      bool concurrent;
    } rows[] = {{CHIP_DEDUZUV10, false}, {CHIP_ZEDA10, true}, {CHIP_ZEDA12, true},
                {CHIP_ZIZA10, false},    {CHIP_ZIZA14, false}};
    for (const auto& r : rows) {
      ChipAs chip(a, r.chip);
      // The geometry is set before the manager starts, and each row closes its manager again, so
      // the next chip begins with a new init and not with the flag left by the row before.
      zeduve_vm_adjust_size(a, 262144, 9, 3, 48);
      zeduve_vm_manager_init(a);
      EXPECT_EQ(a->vm_manager.concurrent_flush, r.concurrent) << r.chip;
      zeduve_vm_manager_fini(a);
    }
  });
}

// ---- a fresh VM ----------------------------------------------------------------------------

struct FreshRow {
  // True when the copy engine writes the tables, false when the CPU does.
  bool sdma;
  bool older_chip;   // before the PDE-as-PTE generation: zero entries
};

class FreshVm : public VmBoard, public ::testing::WithParamInterface<FreshRow> {};

TEST_P(FreshVm, has_only_its_root_cleared_by_its_backend) {
  const FreshRow row = GetParam();
  board.run([&] {
    start_vm(row.sdma);
    zeduve_device* a = adev();
    const u32 chip = a->asic_type;
    // The chip type is swapped just around zeduve_vm_init, the call whose clear value depends on
    // it. The teardown runs with the board's own type again.
    if (row.older_chip) a->asic_type = CHIP_DEDUZUV10;
    zeduve_vm vm;
    ASSERT_EQ(zeduve_vm_init(a, &vm), 0);
    a->asic_type = chip;
    EXPECT_EQ(vm.use_cpu_for_update, !row.sdma);
    ASSERT_NE(vm.root.bo, nullptr);
    // With the copy engine the clear is queued work, so the root may be read only after that work
    // has finished. The CPU backend has written the entries by the time init returns.
    if (row.sdma) wait_root(&vm);
    const std::vector<u64> e = walker().table(table_pa(vm.root.bo), a->vm_manager.root_level);
    ASSERT_EQ(e.size(), 512u);
    // Newer chips get entries that hold just the ZEDUVE_PDE_PTE flag, older ones get plain zeros.
    // All 512 entries must match, so a partly cleared table fails as well.
    const u64 want = row.older_chip ? 0 : ZEDUVE_PDE_PTE;
    EXPECT_EQ(std::count(e.begin(), e.end(), want), 512) << std::hex << e[0];
    // Nothing below the root.
    zeduve_vm_bo_base* children = reinterpret_cast<zeduve_vm_bo_base*>(to_zeduve_bo_vm(vm.root.bo) + 1);
    for (u32 i = 0; i < 512; ++i) ASSERT_EQ(children[i].bo, nullptr);
    // Shows that the clear went through the engine's packets. The entries alone would look the
    // same if the CPU had written them.
    if (row.sdma) EXPECT_GT(engine().pte_packets().size(), 0u);
    zeduve_vm_fini(a, &vm);
    finish_vm();
  });
}

INSTANTIATE_TEST_SUITE_P(Backends, FreshVm,
                         ::testing::Values(FreshRow{false, false}, FreshRow{false, true}, FreshRow{true, false},
                                           FreshRow{true, true}),
                         [](const auto& i) {
                           // Builds readable test names from the two flags, such as cpu_newer or
                           // sdma_older. The four rows must give four different names, because the
                           // suite rejects duplicates.
                           return std::string(i.param.sdma ? "sdma" : "cpu") + (i.param.older_chip ? "_older" : "_newer");
                         });

// Every allocation of a VM's creation failed in turn, the driver's small
// allocations first and then the OS's, with each backend: the creation
// reports the failure and leaves no page, buffer or VRAM behind; the first
// run without a failure makes a working VM.
class InitFailures : public VmBoard, public ::testing::WithParamInterface<bool> {};

// Each pass lets one more allocation succeed before the failure, so the creation is cut off one
// step later every time. The loop ends with the first pass that runs past the last allocation and
// succeeds.
TEST_P(InitFailures, each_failed_allocation_unwinds_to_the_pages_it_started_with) {
  const bool sdma = GetParam();
  board.run([&] {
    start_vm(sdma);
    zeduve_device* a = adev();
    sim::Machine& m = *board.machine;
    // Buffers may be released a little after the call that drops them, so this sleeps one tick at
    // a time, 50 at most, until the count is back. It does not fail by itself; the comparisons
    // after it do.
    const auto settle = [&](u64 bos) {
      for (int i = 0; i < 50 && ttm_glob.bo_count != bos; ++i) schedule_timeout_uninterruptible(1);
    };
    // The size classes keep the pages they grew by: they count as held.
    const auto pages_free = [&] { return m.free_pages() + slab_class_pages(); };
    // One VM made and torn down first, so that one-time set-up is not
    // counted as a leak.
    zeduve_vm warm;
    ASSERT_EQ(zeduve_vm_init(a, &warm), 0);
    if (sdma) wait_root(&warm);
    zeduve_vm_fini(a, &warm);
    settle(bo_count_before);
    // The three baselines are taken after the warm-up VM has settled. Read earlier, they would
    // include buffers still on their way out, and later passes would seem to gain memory.
    const u32 pages = pages_free();
    const u64 bos = ttm_glob.bo_count;
    const u64 vram = zeduve_vram_mgr_usage(&a->mman.vram_mgr);
    for (const bool os : {false, true}) {
      int failed = 0;
      for (int64_t n = 0; n < 400; ++n) {
        zeduve_vm vm;
        // The two injectors count differently. The OS one takes an index relative to now, the
        // driver's one an absolute allocation number. With 100 driver allocations made so far and
        // n = 2, the 103rd fails, which is the third of this creation.
        if (os) memtest::fail_allocations(m, n, 1);
        else slab_fail_at = slab_allocations + 1 + static_cast<u64>(n);
        const int r = zeduve_vm_init(a, &vm);
        // Tells whether the chosen driver allocation was reached. It has to be worked out before
        // slab_fail_at returns to 0, since any count would pass the comparison with 0. The OS
        // round has no such counter here and leaves it false.
        const bool hit = os ? false : slab_allocations >= slab_fail_at;
        // Both injections are switched off before anything else runs, so that the teardown and the
        // waiting below cannot be hit by a failure meant for the creation.
        m.faults().fail_alloc_at = -1;
        slab_fail_at = 0;
        if (r == 0) {
          EXPECT_FALSE(hit) << "allocation " << n << " failed and the creation answered 0";
          EXPECT_NE(vm.root.bo, nullptr);
          if (sdma) wait_root(&vm);
          zeduve_vm_fini(a, &vm);
          break;
        }
        ++failed;
        EXPECT_EQ(r, -ENOMEM) << (os ? "OS " : "") << "allocation " << n;
        // A failed creation must leave the VM object looking unused, with no root and no entities,
        // so that a caller has nothing left to tear down. That is why this path does not call
        // zeduve_vm_fini.
        EXPECT_FALSE(vm.initialized);
        EXPECT_EQ(vm.root.bo, nullptr);
        EXPECT_FALSE(vm.entities);
        settle(bos);
        EXPECT_EQ(ttm_glob.bo_count, bos) << (os ? "OS " : "") << "allocation " << n;
        EXPECT_EQ(zeduve_vram_mgr_usage(&a->mman.vram_mgr), vram) << (os ? "OS " : "") << "allocation " << n;
        EXPECT_EQ(pages_free(), pages) << (os ? "OS " : "") << "allocation " << n;
        // One leak shifts the baseline for every later pass, so the loop stops at the first
        // failure and does not report the same loss again and again.
        if (HasFailure()) break;
      }
      // The driver's allocations: the table records, the reservation's
      // fence slots and (with the copy engine) the entities and the job.
      if (!os) EXPECT_GE(failed, 3);
      settle(bos);
      EXPECT_EQ(pages_free(), pages);
    }
    finish_vm();
  });
}

INSTANTIATE_TEST_SUITE_P(Backends, InitFailures, ::testing::Values(false, true),
                         [](const auto& i) { return std::string(i.param ? "sdma" : "cpu"); });

TEST_F(VmBoard, the_pasid_table_keeps_one_entry_per_vm) {
  board.run([&] {
    start_vm(false);
    zeduve_device* a = adev();
    zeduve_vm vm;
    ASSERT_EQ(zeduve_vm_init(a, &vm), 0);
    ASSERT_EQ(zeduve_vm_set_pasid(a, &vm, 40000), 0);
    EXPECT_EQ(xa_load(&a->vm_manager.pasids, 40000), &vm);
    EXPECT_EQ(zeduve_vm_set_pasid(a, &vm, 40000), 0);   // the same: nothing happens
    EXPECT_EQ(xa_load(&a->vm_manager.pasids, 40000), &vm);
    // Moving to another PASID has to remove the old entry as well as add the new one. Otherwise a
    // lookup of 40000 would still find this VM.
    ASSERT_EQ(zeduve_vm_set_pasid(a, &vm, 40001), 0);
    EXPECT_EQ(xa_load(&a->vm_manager.pasids, 40000), nullptr);
    EXPECT_EQ(xa_load(&a->vm_manager.pasids, 40001), &vm);
    // PASID 0 means none: the old entry goes and no new one is stored, which leaves the table
    // empty.
    ASSERT_EQ(zeduve_vm_set_pasid(a, &vm, 0), 0);
    EXPECT_TRUE(xa_empty(&a->vm_manager.pasids));
    EXPECT_EQ(vm.pasid, 0u);
    zeduve_vm_fini(a, &vm);
    finish_vm();
  });
}

// ---- mappings --------------------------------------------------------------------------------

class Mappings : public VmBoard {
 protected:
  zeduve_vm vm;
  zeduve_bo* bo = nullptr;
  zeduve_bo_va* va = nullptr;
  // Sets up a VM with the CPU backend and one 64 KB buffer (16 pages) attached through a bo_va.
  // Nothing here writes page table entries for the mappings, so new ones stay on the bo_va's
  // invalids list unless a test moves them.
  void setup() {
    start_vm(false);
    ASSERT_EQ(zeduve_vm_init(adev(), &vm), 0);
    bo = make_bo(64 << 10, ZEDUVE_GEM_DOMAIN_VRAM);
    ASSERT_NE(bo, nullptr);
    va = zeduve_vm_bo_add(adev(), &vm, bo);
    ASSERT_NE(va, nullptr);
  }
  // The order matters: the bo_va goes first, while both the VM and the buffer it ties together
  // still exist, then the VM, and last the test's own buffer reference.
  void teardown() {
    zeduve_vm_bo_remove(adev(), va);
    zeduve_vm_fini(adev(), &vm);
    zeduve_bo_unref(&bo);
    finish_vm();
  }
  // A mapping as plain values for comparison. start and last are page numbers with last included,
  // while offset is in bytes: 0x2000 bytes mapped at 0x100000 give {0x100, 0x101, 0}.
  struct M {
    u64 start, last, offset;
    bool operator==(const M&) const = default;
  };
  // Walks the interval tree in order, so the result is sorted by start address whatever the order
  // of the map calls.
  std::vector<M> tree() {
    std::vector<M> out;
    for (rb_node* n = rb_first_cached(&vm.va); n; n = rb_next(n)) {
      auto* m = rb_entry(n, zeduve_bo_va_mapping, rb);
      out.push_back({m->start, m->last, m->offset});
    }
    return out;
  }
  // Keeps the order of the list, which depends on the history of the calls. Tests that expect
  // several entries sort the result before comparing it.
  static std::vector<M> list(list_head* head) {
    std::vector<M> out;
    zeduve_bo_va_mapping* m;
    list_for_each_entry(m, head, list) out.push_back({m->start, m->last, m->offset});
    return out;
  }
};

TEST_F(Mappings, a_second_map_of_the_same_range_conflicts_and_changes_nothing) {
  board.run([&] {
    setup();
    ASSERT_EQ(zeduve_vm_bo_map(adev(), va, 0x100000, 0, 0x2000, ZEDUVE_PTE_READABLE), 0);
    EXPECT_EQ(zeduve_vm_bo_map(adev(), va, 0x100000, 0, 0x2000, ZEDUVE_PTE_READABLE), -EINVAL);
    char want[160];
    // The two ranges in the message end differently. The requested one shows its last page, 0x101,
    // and the existing one shows the page after its end, 0x102, although both cover the same two
    // pages.
    std::snprintf(want, sizeof(want), "va 0x%010x-0x%010x conflict with 0x%010x-0x%010x", 0x100, 0x101, 0x100, 0x102);
    EXPECT_EQ(count_lines(want), 1u);
    EXPECT_EQ(tree(), (std::vector<M>{{0x100, 0x101, 0}}));
    teardown();
  });
}

TEST_F(Mappings, bad_ranges_are_refused_and_leave_the_vm_unchanged) {
  struct Row {
    const char* what;
    u64 saddr, offset, size;
  };
  board.run([&] {
    setup();
    const u64 top = adev()->vm_manager.max_pfn * 4096;
    // The buffer is 0x10000 bytes, so offset 0xF000 plus 0x2000 ends at 0x11000, beyond it. The
    // wrapping row starts in the last page of the 64-bit space, where adding 0x2000 carries past
    // zero. The row starting at top - 0x1000 has a valid first page, but its second page is
    // max_pfn itself.
    const Row rows[] = {
        {"size 0", 0x200000, 0, 0},
        {"unaligned address", 0x200800, 0, 0x1000},
        {"unaligned offset", 0x200000, 0x10, 0x1000},
        {"unaligned size", 0x200000, 0, 0x1800},
        {"past the buffer", 0x200000, 0xF000, 0x2000},
        {"address wraps", ~0xFFFull, 0, 0x2000},
        {"last page at max_pfn", top - 0x1000, 0, 0x2000},
        {"at max_pfn", top, 0, 0x1000},
    };
    // One valid mapping is in place first, so that an unchanged tree means more than an empty one.
    ASSERT_EQ(zeduve_vm_bo_map(adev(), va, 0x400000, 0, 0x1000, 0), 0);
    const std::vector<M> before = tree();
    for (const Row& r : rows) {
      EXPECT_EQ(zeduve_vm_bo_map(adev(), va, r.saddr, r.offset, r.size, 0), -EINVAL) << r.what;
      EXPECT_EQ(zeduve_vm_bo_replace_map(adev(), va, r.saddr, r.offset, r.size, 0), -EINVAL) << r.what;
      EXPECT_EQ(tree(), before) << r.what;
    }
    EXPECT_EQ(zeduve_vm_bo_map(adev(), va, top - 0x1000, 0, 0x1000, 0), 0);   // the last page itself
    // replace_map clears a range before it maps, so an empty freed list shows that no refused call
    // got as far as clearing a mapping.
    EXPECT_TRUE(list_empty(&vm.freed));
    teardown();
  });
}

TEST_F(Mappings, clearing_the_middle_leaves_two_invalid_ends_and_frees_the_middle) {
  board.run([&] {
    setup();
    ASSERT_EQ(zeduve_vm_bo_map(adev(), va, 0x1000, 0x2000, 0x6000, ZEDUVE_PTE_WRITEABLE), 0);
    ASSERT_EQ(zeduve_vm_bo_clear_mappings(adev(), &vm, 0x3000, 0x2000), 0);
    // The mapping covers pages 1 to 6 and pages 3 and 4 are cleared. The left end keeps offset
    // 0x2000. The right end starts four pages into the mapping, so its offset becomes 0x2000 + 4 *
    // 0x1000 = 0x6000.
    EXPECT_EQ(tree(), (std::vector<M>{{1, 2, 0x2000}, {5, 6, 0x6000}}));
    std::vector<M> inv = list(&va->invalids);
    std::sort(inv.begin(), inv.end(), [](const M& x, const M& y) { return x.start < y.start; });
    EXPECT_EQ(inv, (std::vector<M>{{1, 2, 0x2000}, {5, 6, 0x6000}}));
    EXPECT_TRUE(list_empty(&va->valids));
    // The cleared part keeps the offset of the whole mapping, 0x2000, and not that of page 3. The
    // reference model of the random test further down relies on the same rule.
    EXPECT_EQ(list(&vm.freed), (std::vector<M>{{3, 4, 0x2000}}));
    auto* freed = list_first_entry(&vm.freed, zeduve_bo_va_mapping, list);
    EXPECT_EQ(freed->bo_va, nullptr);
    teardown();
  });
}

TEST_F(Mappings, unmap_frees_unwritten_at_once_keeps_written_for_clearing_and_needs_the_start) {
  board.run([&] {
    setup();
    ASSERT_EQ(zeduve_vm_bo_map(adev(), va, 0x10000, 0, 0x3000, 0), 0);
    ASSERT_EQ(zeduve_vm_bo_map(adev(), va, 0x20000, 0, 0x1000, 0), 0);
    EXPECT_EQ(zeduve_vm_bo_unmap(adev(), va, 0x11000), -ENOENT);   // inside, not the start
    EXPECT_EQ(tree().size(), 2u);
    // The mapping is still on invalids, so no table entry was written for it and there is nothing
    // to clear later. It is therefore dropped without passing through freed.
    EXPECT_EQ(zeduve_vm_bo_unmap(adev(), va, 0x10000), 0);   // never written
    EXPECT_TRUE(list_empty(&vm.freed));
    EXPECT_EQ(tree(), (std::vector<M>{{0x20, 0x20, 0}}));
    // Written entries (as the range update leaves them) wait on freed.
    auto* m = list_first_entry(&va->invalids, zeduve_bo_va_mapping, list);
    // Being on valids is what marks a mapping as written. Moving it by hand stands in for a range
    // update, and the same unmap call then has to queue it on freed.
    list_move(&m->list, &va->valids);
    EXPECT_EQ(zeduve_vm_bo_unmap(adev(), va, 0x20000), 0);
    EXPECT_EQ(list(&vm.freed), (std::vector<M>{{0x20, 0x20, 0}}));
    EXPECT_EQ(zeduve_vm_find_mapping(&vm, 0x20), nullptr);
    teardown();
  });
}

TEST_F(Mappings, replace_clears_what_it_overlaps_instead_of_refusing) {
  board.run([&] {
    setup();
    ASSERT_EQ(zeduve_vm_bo_map(adev(), va, 0x10000, 0, 0x4000, 0), 0);
    ASSERT_EQ(zeduve_vm_bo_replace_map(adev(), va, 0x12000, 0x8000, 0x4000, 0), 0);
    // The first mapping covers pages 0x10 to 0x13 and the new one 0x12 to 0x15. The old one is cut
    // to 0x10 and 0x11, and its pages 0x12 and 0x13 go to freed, so their old entries are still
    // accounted for.
    EXPECT_EQ(tree(), (std::vector<M>{{0x10, 0x11, 0}, {0x12, 0x15, 0x8000}}));
    EXPECT_EQ(list(&vm.freed), (std::vector<M>{{0x12, 0x13, 0x0}}));
    EXPECT_EQ(zeduve_vm_find_mapping(&vm, 0x14)->offset, 0x8000u);
    // Over a free range it behaves like map.
    ASSERT_EQ(zeduve_vm_bo_replace_map(adev(), va, 0x40000, 0, 0x1000, 0), 0);
    EXPECT_EQ(tree().size(), 3u);
    teardown();
  });
}

TEST_F(Mappings, teardown_with_mappings_left_reports_and_frees_them) {
  board.run([&] {
    setup();
    ASSERT_EQ(zeduve_vm_bo_map(adev(), va, 0x10000, 0, 0x1000, 0), 0);
    ASSERT_EQ(zeduve_vm_bo_map(adev(), va, 0x30000, 0, 0x1000, 0), 0);
    // The bo_va goes without its mappings being removed (a lost record):
    // each mapping is taken off the bo_va's list, so nothing points into
    // the freed bo_va, but stays in the VM's tree.
    zeduve_bo_va_mapping *m, *tmp;
    // The safe form of the loop is needed because list_del_init points the removed node at itself.
    // A plain loop would follow that pointer and never get off the node.
    list_for_each_entry_safe(m, tmp, &va->invalids, list) {
      list_del_init(&m->list);
    }
    zeduve_vm_bo_remove(adev(), va);
    va = nullptr;
    zeduve_vm_fini(adev(), &vm);
    EXPECT_EQ(count_lines("zeduve: still active bo inside vm"), 1u);
    zeduve_bo_unref(&bo);
    finish_vm();
  });
}

// The tree against a plain list of ranges over random request sequences:
// the same results, the same mappings in order, the same freed ranges.
TEST_F(Mappings, the_interval_tree_agrees_with_a_linear_list) {
  board.run([&] {
    start_vm(false);
    ASSERT_EQ(zeduve_vm_init(adev(), &vm), 0);
    // This bo_va has no buffer behind it, so the random offsets below have no buffer end to run
    // past.
    zeduve_bo_va* prt = zeduve_vm_bo_add(adev(), &vm, nullptr);
    ASSERT_NE(prt, nullptr);
    std::vector<M> model, model_freed;  // model_freed in the order of `by`
    // A fixed seed gives the same sequence on every run, so a step number printed by a failure can
    // be reproduced.
    std::mt19937 rng(7);
    auto overlaps = [](const M& m, u64 s, u64 l) { return m.start <= l && m.last >= s; };
    // Orders by all three fields. The same pages can be mapped and cleared many times, so freed
    // ranges may share a start, and comparing by start alone would leave their order open.
    auto by = [](const M& x, const M& y) {
      return x.start != y.start ? x.start < y.start : x.last != y.last ? x.last < y.last : x.offset < y.offset;
    };
    // The model's version of clearing. With {0x200, 0x20B, 0} and pages 0x204 to 0x206 cleared, it
    // keeps {0x200, 0x203, 0} and {0x207, 0x20B, 0x7000} and records {0x204, 0x206, 0} as freed.
    auto clear = [&](u64 s, u64 l) {
      std::vector<M> keep;
      for (const M& m : model) {
        if (!overlaps(m, s, l)) {
          keep.push_back(m);
          continue;
        }
        if (m.start < s) keep.push_back({m.start, s - 1, m.offset});
        if (m.last > l) keep.push_back({l + 1, m.last, m.offset + (l + 1 - m.start) * 4096});
        const M gone = {std::max(m.start, s), std::min(m.last, l), m.offset};
        model_freed.insert(std::upper_bound(model_freed.begin(), model_freed.end(), gone, by), gone);
      }
      std::sort(keep.begin(), keep.end(), [](const M& x, const M& y) { return x.start < y.start; });
      model = keep;
    };
    for (int step = 0; step < 3000; ++step) {
      // Starts fall in 256 pages and lengths run from 1 to 12, a space small enough that overlaps,
      // splits and exact hits on a start come up often within 3000 steps.
      const u64 s = 0x200 + rng() % 256, n = 1 + rng() % 12, off = (rng() % 64) * 4096;
      const int op = static_cast<int>(rng() % 4);
      int want = 0, got = 0;
      if (op == 0) {
        bool hit = false;
        for (const M& m : model) hit |= overlaps(m, s, s + n - 1);
        want = hit ? -EINVAL : 0;
        if (!hit) {
          model.push_back({s, s + n - 1, off});
          std::sort(model.begin(), model.end(), [](const M& x, const M& y) { return x.start < y.start; });
        }
        got = zeduve_vm_bo_map(adev(), prt, s * 4096, off, n * 4096, 0);
      } else if (op == 1) {
        auto it = std::find_if(model.begin(), model.end(), [&](const M& m) { return m.start == s; });
        want = it == model.end() ? -ENOENT : 0;
        if (it != model.end()) model.erase(it);
        // The model adds nothing to model_freed here. No mapping in this test is ever written to
        // the tables, so the unmap drops it at once, whereas both clearing operations do queue
        // what they remove.
        got = zeduve_vm_bo_unmap(adev(), prt, s * 4096);
      } else if (op == 2) {
        clear(s, s + n - 1);
        got = zeduve_vm_bo_clear_mappings(adev(), &vm, s * 4096, n * 4096);
      } else {
        // Clearing first makes room, so the new range cannot conflict and the expected result
        // stays 0.
        clear(s, s + n - 1);
        model.push_back({s, s + n - 1, off});
        std::sort(model.begin(), model.end(), [](const M& x, const M& y) { return x.start < y.start; });
        got = zeduve_vm_bo_replace_map(adev(), prt, s * 4096, off, n * 4096, 0);
      }
      ASSERT_EQ(got, want) << "step " << step;
      ASSERT_EQ(tree(), model) << "step " << step;
      std::vector<M> freed = list(&vm.freed);
      std::sort(freed.begin(), freed.end(), by);
      ASSERT_EQ(freed, model_freed) << "step " << step;
      // Probes run from page 0x1F0 to 0x311, a little beyond both ends of the mapped area (0x200
      // to 0x30A), so lookups that must find nothing are covered too.
      const u64 probe = 0x1F0 + rng() % 290;
      const zeduve_bo_va_mapping* f = zeduve_vm_find_mapping(&vm, probe);
      auto it = std::find_if(model.begin(), model.end(), [&](const M& m) { return overlaps(m, probe, probe); });
      ASSERT_EQ(f != nullptr, it != model.end()) << "step " << step;
      if (f) ASSERT_EQ(f->start, it->start);
    }
    zeduve_vm_bo_remove(adev(), prt);
    zeduve_vm_fini(adev(), &vm);
    finish_vm();
  });
}

// ---- backends --------------------------------------------------------------------------

class Sdma : public VmBoard {};

TEST_F(Sdma, short_runs_are_written_long_runs_generated_once_per_table) {
  struct Row {
    unsigned count;
    u32 want_op;
  };
  // The two counts sit on either side of the switch: two entries are still written out as data,
  // while from three on the engine generates them from a start address and a step.
  const Row rows[] = {{2, te::OP_WRITE_PTE}, {3, te::OP_SET_PTE_PDE}};
  board.run([&] {
    start_vm(true);
    zeduve_device* a = adev();
    zeduve_vm vm;
    ASSERT_EQ(zeduve_vm_init(a, &vm), 0);
    wait_root(&vm);
    zeduve_bo_vm* root = to_zeduve_bo_vm(vm.root.bo);
    ASSERT_NE(root->shadow, nullptr);   // a discrete board: the table has a shadow
    for (const Row& r : rows) {
      engine().clear_pte_packets();
      zeduve_vm_update_params p = {};
      p.adev = a;
      p.vm = &vm;
      ASSERT_EQ(vm.update_funcs->prepare(&p, nullptr, ZEDUVE_SYNC_EXPLICIT), 0);
      // The position is a byte offset: 8 * 16 is entry 16. Entry 16 then holds 0x100000, entry 17
      // holds 0x101000 and so on, each with the valid flag.
      ASSERT_EQ(vm.update_funcs->update(&p, root, 8 * 16, 0x100000, r.count, 0x1000, ZEDUVE_PTE_VALID), 0);
      ASSERT_EQ(vm.update_funcs->commit(&p, nullptr), 0);
      wait_root(&vm);
      ASSERT_EQ(engine().pte_packets().size(), 2u) << r.count;   // shadow, then table
      for (const auto& pk : engine().pte_packets()) {
        EXPECT_EQ(pk.op, r.want_op);
        EXPECT_EQ(pk.count, r.count);
      }
      const std::vector<u64> e = walker().table(table_pa(vm.root.bo), a->vm_manager.root_level);
      for (unsigned i = 0; i < r.count; ++i) EXPECT_EQ(e[16 + i], (0x100000ull + 0x1000ull * i) | ZEDUVE_PTE_VALID);
    }
    zeduve_vm_fini(a, &vm);
    finish_vm();
  });
}

TEST_F(Sdma, scattered_system_pages_fill_several_jobs_up_to_their_staging_room) {
  board.run([&] {
    // A root of 16384 entries (the older generations' geometry).
    start_vm(true, Geometry{64, 9, 1, 40});
    zeduve_device* a = adev();
    a->flags |= ZEDUVE_IS_APU;   // no shadow: one command per run
    zeduve_vm vm;
    ASSERT_EQ(zeduve_vm_init(a, &vm), 0);
    // The flag has done its work once init has chosen whether to create a shadow. It is cleared at
    // once so that the rest of the test runs on the board's usual flags.
    a->flags &= ~ZEDUVE_IS_APU;
    wait_root(&vm);
    zeduve_bo_vm* root = to_zeduve_bo_vm(vm.root.bo);
    ASSERT_EQ(root->shadow, nullptr);
    constexpr unsigned kN = 10000;
    std::vector<dma_addr_t> pages(kN);
    // 7919 shares no factor with 10000, so each page comes up exactly once, and neighbours are far
    // apart: the first indexes are 0, 7919 and 5838. No run of entries can be described by a start
    // and a step.
    for (unsigned i = 0; i < kN; ++i) pages[i] = static_cast<dma_addr_t>(0x10000000u + ((i * 7919u) % kN) * 4096u);
    engine().clear_copy_packets();
    const u64 ibs_before = engine().ibs_run();
    zeduve_vm_update_params p = {};
    p.adev = a;
    p.vm = &vm;
    // With a page list set, each entry takes its address from the list, so the start address of 0
    // passed to update is not what ends up in the table.
    p.pages_addr = pages.data();
    ASSERT_EQ(vm.update_funcs->prepare(&p, nullptr, ZEDUVE_SYNC_EXPLICIT), 0);
    ASSERT_EQ(vm.update_funcs->update(&p, root, 0, 0, kN, 4096, ZEDUVE_PTE_VALID | ZEDUVE_PTE_SYSTEM), 0);
    ASSERT_EQ(vm.update_funcs->commit(&p, nullptr), 0);
    wait_root(&vm);
    const auto& copies = engine().copy_packets();
    ASSERT_GT(copies.size(), 1u);
    u64 total = 0;
    // The first job is 256 dwords: 256 - 7 (copy) - 7 spare, halved.
    EXPECT_EQ(copies[0].bytes, 121u * 8);
    for (const auto& c : copies) total += c.bytes;
    EXPECT_EQ(total, u64{kN} * 8);
    // Without a shadow each job carries a single copy, so the number of jobs run equals the number
    // of copies.
    EXPECT_EQ(engine().ibs_run() - ibs_before, copies.size());
    const std::vector<u64> e = walker().table(table_pa(vm.root.bo), a->vm_manager.root_level);
    for (unsigned i = 0; i < kN; ++i)
      ASSERT_EQ(e[i], u64{pages[i]} | ZEDUVE_PTE_VALID | ZEDUVE_PTE_SYSTEM) << i;
    zeduve_vm_fini(a, &vm);
    finish_vm();
  });
}

TEST_F(Sdma, an_immediate_update_keeps_its_fence_and_an_overfull_ib_is_not_submitted) {
  board.run([&] {
    start_vm(true);
    zeduve_device* a = adev();
    zeduve_vm vm;
    ASSERT_EQ(zeduve_vm_init(a, &vm), 0);
    wait_root(&vm);
    zeduve_bo_vm* root = to_zeduve_bo_vm(vm.root.bo);
    zeduve_vm_update_params p = {};
    p.adev = a;
    p.vm = &vm;
    p.immediate = true;
    dma_fence* f = nullptr;
    ASSERT_EQ(vm.update_funcs->prepare(&p, nullptr, ZEDUVE_SYNC_EXPLICIT), 0);
    ASSERT_EQ(vm.update_funcs->update(&p, root, 0, 0, 1, 0, ZEDUVE_PTE_VALID), 0);
    ASSERT_EQ(vm.update_funcs->commit(&p, &f), 0);
    // For an immediate update commit leaves the caller's fence pointer untouched, so the caller
    // has nothing to release. The work is waited for through the root instead.
    EXPECT_EQ(f, nullptr);
    wait_root(&vm);
    // Commands that ran into the staged entries: dropped, the update fails.
    const u64 ibs = engine().ibs_run();
    p.immediate = false;
    ASSERT_EQ(vm.update_funcs->prepare(&p, nullptr, ZEDUVE_SYNC_EXPLICIT), 0);
    // The fields are set by hand to look like an overrun: 200 dwords of commands where just 100
    // were left before the staged entries.
    p.job->ibs[0].length_dw = 200;
    p.num_dw_left = 100;
    EXPECT_EQ(vm.update_funcs->commit(&p, &f), -EINVAL);
    // A refused commit also gives up its job and clears the pointer, so the caller must not free
    // it again.
    EXPECT_EQ(p.job, nullptr);
    EXPECT_EQ(f, nullptr);
    wait_root(&vm);
    EXPECT_EQ(engine().ibs_run(), ibs);
    EXPECT_EQ(count_lines("IB overflow"), 1u);
    zeduve_vm_fini(a, &vm);
    finish_vm();
  });
}

// ---- PASIDs ------------------------------------------------------------------------------

TEST_F(VmBoard, pasids_come_from_the_widest_range_first) {
  board.run([&] {
    EXPECT_EQ(zeduve_pasid_alloc(0), -EINVAL);
    const int wide = zeduve_pasid_alloc(40);
    EXPECT_EQ(wide, 1 << 30);   // as 31 bits
    zeduve_pasid_free(static_cast<u32>(wide));
    std::vector<int> got;
    for (int i = 0; i < 8; ++i) got.push_back(zeduve_pasid_alloc(3));
    // Three bits try 4 to 7 first, then 2 and 3, then 1. Zero is not handed out, because it stands
    // for no PASID, so the eighth request fails.
    EXPECT_EQ(got, (std::vector<int>{4, 5, 6, 7, 2, 3, 1, -ENOSPC}));
    for (int id : got)
      if (id > 0) zeduve_pasid_free(static_cast<u32>(id));
    EXPECT_EQ(zeduve_pasid_alloc(16), 32768);
    zeduve_pasid_free(32768);
  });
}

TEST_F(VmBoard, a_delayed_pasid_free_waits_for_the_engines_fence) {
  board.run([&] {
    start();
    zeduve_bo* bo = make_bo(1 << 20, ZEDUVE_GEM_DOMAIN_VRAM);
    ASSERT_NE(bo, nullptr);
    const int pasid = zeduve_pasid_alloc(16);
    ASSERT_EQ(pasid, 32768);
    // No fences: freed at once.
    zeduve_pasid_free_delayed(bo->tbo.base.resv, static_cast<u32>(pasid));
    // Getting the same number again is the proof that it was free. This call also takes it again,
    // ready for the delayed free below.
    EXPECT_EQ(zeduve_pasid_alloc(16), 32768);
    // A fill on the copy engine: freed once the model signals it.
    dma_fence* fence = nullptr;
    ASSERT_EQ(zeduve_bo_reserve(bo, true), 0);
    // A slot for the fence has to be reserved while the buffer is locked and before the fence is
    // added, since adding it has no way to report a lack of memory.
    ASSERT_EQ(dma_resv_reserve_shared(bo->tbo.base.resv, 1), 0);
    ASSERT_EQ(zeduve_fill_buffer(bo, 0, bo->tbo.base.resv, &fence), 0);
    zeduve_bo_fence(bo, fence, true);
    zeduve_bo_unreserve(bo);
    zeduve_pasid_free_delayed(bo->tbo.base.resv, 32768);
    // The fill must still be running at this point. Had it finished, the PASID could already be
    // free and the next check would prove nothing.
    EXPECT_FALSE(dma_fence_is_signaled(fence));
    EXPECT_EQ(zeduve_pasid_alloc(16), 32769);   // 32768 still held
    zeduve_pasid_free(32769);
    EXPECT_TRUE(gm::wait_ok(fence));
    EXPECT_EQ(zeduve_pasid_alloc(16), 32768);
    zeduve_pasid_free(32768);
    dma_fence_put(fence);
    zeduve_bo_unref(&bo);
    finish();
  });
}

// ---- VMIDs --------------------------------------------------------------------------------

class Vmids : public VmBoard {
 protected:
  struct Job {
    zeduve_job job{};
    zeduve_sync sync{};
    dma_fence* done = nullptr;
  };
  // Prepares a job with the given page directory address and an unsignalled fence. The test
  // signals that fence itself, so it decides how long the VMID stays busy.
  static void new_job(Job& j, u64 pd) {
    j = {};
    zeduve_sync_create(&j.sync);
    j.job.vm_pd_addr = pd;
    j.done = gm::make_gate();
  }
  // Signals the fence unless the test already did, so that a VMID is not left busy for the
  // teardown, and then drops the test's reference.
  static void end_job(Job& j) {
    zeduve_sync_free(&j.sync);
    if (!dma_fence_is_signaled(j.done)) dma_fence_signal(j.done);
    dma_fence_put(j.done);
  }
  // A return of 0 does not mean a VMID was given. When all are busy the call also succeeds, but
  // job.vmid stays 0 and the sync holds a fence to wait for before trying again.
  int grab(zeduve_vm* vm, Job& j) { return zeduve_vmid_grab(vm, ring(), &j.sync, j.done, &j.job); }
};

TEST_F(Vmids, busy_vmids_make_jobs_wait_on_one_shared_fence) {
  struct Row {
    u32 kcd;     // first VMID of the compute driver
    u32 handed;  // VMIDs handed out
  };
  // VMID 0 is not handed out and the compute driver owns the numbers from kcd up. With 8 that
  // leaves 1 to 7, with 3 it leaves 1 and 2.
  const Row rows[] = {{8, 7}, {3, 2}};
  board.run([&] {
    start_vm(false);
    zeduve_device* a = adev();
    for (const Row& row : rows) {
      // The manager is closed and set up again around the change, so that its lists are built from
      // the new limit.
      zeduve_vmid_mgr_fini(a);
      a->vm_manager.first_kcd_vmid = row.kcd;
      zeduve_vmid_mgr_init(a);
      // Two VMs more than there are VMIDs, so that two jobs have to wait at the same time and
      // their fences can be compared.
      std::vector<zeduve_vm> vms(row.handed + 2);
      std::vector<Job> jobs(row.handed + 2);
      for (auto& vm : vms) ASSERT_EQ(zeduve_vm_init(a, &vm), 0);
      std::vector<u32> ids;
      for (u32 i = 0; i < row.handed; ++i) {
        new_job(jobs[i], 0x1000 * (i + 1));
        ASSERT_EQ(grab(&vms[i], jobs[i]), 0);
        ASSERT_NE(jobs[i].job.vmid, 0u);
        EXPECT_TRUE(jobs[i].job.vm_needs_flush);
        EXPECT_EQ(zeduve_sync_get_fence(&jobs[i].sync), nullptr);
        ids.push_back(jobs[i].job.vmid);
      }
      std::sort(ids.begin(), ids.end());
      std::vector<u32> want;
      for (u32 v = 1; v <= row.handed; ++v) want.push_back(v);
      EXPECT_EQ(ids, want) << row.kcd;
      // All busy: no VMID, a fence; a further job of the ring waits on the same one.
      Job& w1 = jobs[row.handed];
      Job& w2 = jobs[row.handed + 1];
      new_job(w1, 0x9000);
      new_job(w2, 0xA000);
      ASSERT_EQ(grab(&vms[row.handed], w1), 0);
      EXPECT_EQ(w1.job.vmid, 0u);
      dma_fence* f1 = zeduve_sync_get_fence(&w1.sync);
      ASSERT_NE(f1, nullptr);
      ASSERT_EQ(grab(&vms[row.handed + 1], w2), 0);
      EXPECT_EQ(w2.job.vmid, 0u);
      dma_fence* f2 = zeduve_sync_get_fence(&w2.sync);
      EXPECT_EQ(f1, f2);
      // One VMID's job ends: the wait is over and that VMID is handed out.
      const u32 freed = jobs[0].job.vmid;
      dma_fence_signal(jobs[0].done);
      // One finished job is enough to end the wait. The shared fence signals when any of the busy
      // VMIDs becomes idle, not when all of them do.
      EXPECT_TRUE(dma_fence_is_signaled(f1));
      ASSERT_EQ(grab(&vms[row.handed], w1), 0);
      EXPECT_EQ(w1.job.vmid, freed);
      dma_fence_put(f1);
      dma_fence_put(f2);
      for (auto& j : jobs) end_job(j);
      for (auto& vm : vms) zeduve_vm_fini(a, &vm);
    }
    finish_vm();
  });
}

TEST_F(Vmids, the_same_directory_reuses_a_vmid_and_a_moved_one_needs_a_flush) {
  board.run([&] {
    start_vm(false);
    zeduve_device* a = adev();
    zeduve_vm vm;
    ASSERT_EQ(zeduve_vm_init(a, &vm), 0);
    Job j1, j2, j3;
    new_job(j1, 0x1000);
    ASSERT_EQ(grab(&vm, j1), 0);
    EXPECT_TRUE(j1.job.vm_needs_flush);
    // The flush ran (as the VM flush records it).
    zeduve_vmid* id = &a->vm_manager.id_mgr[0].ids[j1.job.vmid];
    // The stub fence is already signalled, so it reads as a flush that has completed. Without it
    // the VMID would still count as unflushed and the next grab could not go without one.
    id->last_flush = dma_fence_get_stub();
    new_job(j2, 0x1000);
    vm.use_cpu_for_update = false;
    ASSERT_EQ(grab(&vm, j2), 0);
    EXPECT_EQ(j2.job.vmid, j1.job.vmid);
    EXPECT_FALSE(j2.job.vm_needs_flush);
    new_job(j3, 0x2000);   // the directory moved
    ASSERT_EQ(grab(&vm, j3), 0);
    EXPECT_TRUE(j3.job.vm_needs_flush);
    // The VMID of j3 still needs its flush: with concurrent flushes the same
    // directory takes it again (flushing), without them an idle one.
    for (const bool concurrent : {true, false}) {
      a->vm_manager.concurrent_flush = concurrent;
      Job j4;
      new_job(j4, 0x2000);
      ASSERT_EQ(grab(&vm, j4), 0);
      EXPECT_TRUE(j4.job.vm_needs_flush);
      EXPECT_EQ(j4.job.vmid == j3.job.vmid, concurrent);
      end_job(j4);
    }
    for (Job* j : {&j1, &j2, &j3}) end_job(*j);
    zeduve_vm_fini(a, &vm);
    finish_vm();
  });
}

TEST_F(Vmids, a_reserved_vmid_serves_only_its_vm_and_only_one_is_allowed) {
  board.run([&] {
    start_vm(false);
    zeduve_device* a = adev();
    zeduve_vm va_, vb;
    ASSERT_EQ(zeduve_vm_init(a, &va_), 0);
    ASSERT_EQ(zeduve_vm_init(a, &vb), 0);
    ASSERT_EQ(zeduve_vmid_alloc_reserved(a, &va_, 0), 0);
    EXPECT_EQ(zeduve_vmid_alloc_reserved(a, &va_, 0), 0);   // already holds it
    EXPECT_EQ(zeduve_vmid_alloc_reserved(a, &vb, 0), -EINVAL);
    EXPECT_EQ(count_lines("Over limitation of reserved vmid"), 1u);
    // reserved_vmid points into the manager's ids array, so the distance from its first element is
    // the VMID number.
    const u32 reserved = static_cast<u32>(va_.reserved_vmid[0] - a->vm_manager.id_mgr[0].ids);
    Job ja, jb[6];
    new_job(ja, 0x1000);
    ASSERT_EQ(grab(&va_, ja), 0);
    EXPECT_EQ(ja.job.vmid, reserved);
    // These jobs are not finished until all six have been placed. Leaving the reserved VMID out
    // must therefore hold for every grab, not just for the first.
    for (Job& j : jb) {
      new_job(j, 0x2000);
      ASSERT_EQ(grab(&vb, j), 0);
      EXPECT_NE(j.job.vmid, reserved);
    }
    // VM teardown gives the reservation back.
    end_job(ja);
    for (Job& j : jb) end_job(j);
    zeduve_vm_fini(a, &va_);
    // Ending the VM lowers the count of reservations, which is what lets the second VM succeed
    // with the same request that was refused above.
    EXPECT_EQ(a->vm_manager.id_mgr[0].reserved_vmid_num, 0);
    EXPECT_EQ(zeduve_vmid_alloc_reserved(a, &vb, 0), 0);
    zeduve_vm_fini(a, &vb);
    finish_vm();
  });
}

}  // namespace
}  // namespace vmt
