// Page-table updates as the model's walker reads them back: huge directory
// entries and their leaves, the older chips' walk to the leaf, runs of
// system pages, every page of VRAM and GTT mappings with both backends, the
// freed pass (and a failed clear kept for the next pass), the directory
// rewrite and its failure, the error codes, and the VM flush a job emits.
#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/drm/drm_device.h"
#include "tests/vm/vm_fixture.h"

namespace vmt {
namespace {

constexpr u64 k2M = 512;   // pages

class Update : public VmUpdate, public ::testing::WithParamInterface<bool> {};

TEST_P(Update, a_2mb_aligned_contiguous_range_is_one_huge_entry_that_replaces_its_leaf) {
  board.run([&] {
    start_vm(GetParam());
    ChipAs chip(adev(), CHIP_ZEDA10);
    open_vm();
    const u64 base = 0x40000;   // 1 GB: 2 MB aligned
    // A 4 KB mapping first: it needs the leaf table.
    zeduve_bo* small = make_bo(4096, ZEDUVE_GEM_DOMAIN_VRAM);
    zeduve_bo_va* sv = map(small, base + 3, 1);
    EXPECT_EQ(last_step(base + 3).level, ZEDUVE_VM_PTB);
    EXPECT_EQ(tables(), 3u);   // PDB1, PDB0, PTB
    ASSERT_EQ(zeduve_vm_bo_unmap(adev(), sv, (base + 3) * 4096), 0);
    ASSERT_EQ(update(nullptr), 0);
    EXPECT_EQ(translate(base + 3), ~0ull);

    zeduve_bo* big = make_bo(2 << 20, ZEDUVE_GEM_DOMAIN_VRAM, ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS);
    zeduve_bo_va* bv = zeduve_vm_bo_add(adev(), &vm, big);
    ASSERT_EQ(zeduve_vm_bo_map(adev(), bv, base * 4096, 0, 2 << 20, ZEDUVE_PTE_READABLE), 0);
    bool freed = false;
    ASSERT_EQ(update(bv, &freed), 0);
    EXPECT_TRUE(freed);
    EXPECT_EQ(tables(), 2u);   // the leaf went
    const sim::VmWalker::Step s = last_step(base);
    EXPECT_EQ(s.level, ZEDUVE_VM_PDB0);
    EXPECT_TRUE(s.entry & ZEDUVE_PDE_PTE);
    const u64 pa = table_pa(big);
    for (u64 i = 0; i < k2M; i += 37) ASSERT_EQ(translate(base + i), pa + i * 4096) << i;

    // Once it is gone, a 4 KB mapping in the same 2 MB makes the leaf again.
    zeduve_vm_bo_remove(adev(), bv);
    ASSERT_EQ(update(nullptr), 0);
    EXPECT_EQ(translate(base), ~0ull);
    ASSERT_EQ(zeduve_vm_bo_map(adev(), sv, (base + 5) * 4096, 0, 4096, ZEDUVE_PTE_READABLE), 0);
    ASSERT_EQ(update(sv), 0);
    EXPECT_EQ(last_step(base + 5).level, ZEDUVE_VM_PTB);
    EXPECT_EQ(tables(), 3u);
    EXPECT_EQ(translate(base + 5), table_pa(small));
    zeduve_vm_bo_remove(adev(), sv);
    ASSERT_EQ(update(nullptr), 0);
    zeduve_bo_unref(&small);
    zeduve_bo_unref(&big);
    close_vm();
    finish_vm();
  });
}

TEST_P(Update, an_older_chip_walks_every_valid_range_to_the_leaf_with_fragments_of_at_most_9) {
  board.run([&] {
    start_vm(GetParam());
    ChipAs chip(adev(), CHIP_VIVUR);
    open_vm();
    const u64 base = 0x40000;
    zeduve_bo* big = make_bo(4 << 20, ZEDUVE_GEM_DOMAIN_VRAM, ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS);
    zeduve_bo_va* bv = map(big, base, 2 * k2M, ZEDUVE_PTE_READABLE);
    const u64 pa = table_pa(big);
    for (u64 i = 0; i < 2 * k2M; ++i) {
      const sim::VmWalker::Step s = last_step(base + i);
      ASSERT_EQ(s.level, ZEDUVE_VM_PTB) << i;
      ASSERT_LE((s.entry >> 7) & 0x1f, 9u) << i;
      ASSERT_EQ(translate(base + i), pa + i * 4096) << i;
    }
    zeduve_vm_bo_remove(adev(), bv);
    ASSERT_EQ(update(nullptr), 0);
    zeduve_bo_unref(&big);
    close_vm();
    finish_vm();
  });
}

// Every page of contiguous VRAM, contiguous GTT and scattered GTT, as the
// mapping says; then unmapped and cleared, none is valid.
TEST_P(Update, every_page_of_vram_and_gtt_mappings_translates_as_mapped_and_none_after_clearing) {
  board.run([&] {
    start_vm(GetParam());
    ChipAs chip(adev(), CHIP_ZEDA10);
    open_vm();
    struct Case {
      const char* what;
      u32 domain;
      u64 flags;
      u64 pages, pfn, offset_pages;
    };
    const Case cases[] = {
        {"contiguous VRAM", ZEDUVE_GEM_DOMAIN_VRAM, ZEDUVE_GEM_CREATE_VRAM_CONTIGUOUS, 1100, 0x40000 + 77, 0},
        {"GTT", ZEDUVE_GEM_DOMAIN_GTT, 0, 600, 0x80000, 0},
        {"GTT from an offset", ZEDUVE_GEM_DOMAIN_GTT, 0, 300, 0x90000 + 511, 5},
    };
    for (const Case& c : cases) {
      zeduve_bo* bo = make_bo((c.pages + c.offset_pages) * 4096, c.domain, c.flags);
      ASSERT_NE(bo, nullptr);
      zeduve_bo_va* va = zeduve_vm_bo_add(adev(), &vm, bo);
      ASSERT_EQ(zeduve_vm_bo_map(adev(), va, c.pfn * 4096, c.offset_pages * 4096, c.pages * 4096,
                                 ZEDUVE_PTE_READABLE | ZEDUVE_PTE_WRITEABLE), 0);
      ASSERT_EQ(update(va), 0) << c.what;
      for (u64 i = 0; i < c.pages; ++i) {
        const u64 want = c.domain == ZEDUVE_GEM_DOMAIN_VRAM ? table_pa(bo) + i * 4096
                                                           : u64{bo->tbo.ttm->dma_address[c.offset_pages + i]};
        ASSERT_EQ(translate(c.pfn + i), want) << c.what << " page " << i;
        if (c.domain == ZEDUVE_GEM_DOMAIN_GTT) ASSERT_TRUE(last_step(c.pfn + i).entry & ZEDUVE_PTE_SYSTEM);
      }
      EXPECT_EQ(translate(c.pfn - 1), ~0ull);
      EXPECT_EQ(translate(c.pfn + c.pages), ~0ull);
      ASSERT_EQ(zeduve_vm_bo_unmap(adev(), va, c.pfn * 4096), 0);
      EXPECT_FALSE(list_empty(&vm.freed));
      ASSERT_EQ(update(nullptr), 0);
      EXPECT_TRUE(list_empty(&vm.freed));
      for (u64 i = 0; i < c.pages; ++i) ASSERT_EQ(translate(c.pfn + i), ~0ull) << c.what << " page " << i;
      zeduve_vm_bo_remove(adev(), va);
      zeduve_bo_unref(&bo);
    }
    close_vm();
    finish_vm();
  });
}

// A bo_va written as not present and then filled again rewrites its valid mappings each time.
TEST_P(Update, switching_between_cleared_and_filled_rewrites_the_mappings) {
  board.run([&] {
    start_vm(GetParam());
    ChipAs chip(adev(), CHIP_ZEDA10);
    open_vm();
    zeduve_bo* bo = make_bo(4 * 4096, ZEDUVE_GEM_DOMAIN_VRAM);
    zeduve_bo_va* va = map(bo, 0x40000, 4);
    EXPECT_EQ(translate(0x40002), table_pa(bo) + 2 * 4096);
    ASSERT_EQ(zeduve_vm_bo_update(adev(), va, true), 0);
    wait_root(&vm);
    EXPECT_TRUE(va->cleared);
    EXPECT_EQ(translate(0x40002), ~0ull);
    ASSERT_EQ(zeduve_vm_bo_update(adev(), va, false), 0);
    wait_root(&vm);
    EXPECT_EQ(translate(0x40002), table_pa(bo) + 2 * 4096);
    zeduve_vm_bo_remove(adev(), va);
    ASSERT_EQ(update(nullptr), 0);
    zeduve_bo_unref(&bo);
    close_vm();
    finish_vm();
  });
}

// System pages whose first two are consecutive: a run of 2, then one of 1.
TEST_P(Update, consecutive_system_pages_are_one_run_and_the_rest_page_by_page) {
  board.run([&] {
    start_vm(GetParam());
    ChipAs chip(adev(), CHIP_ZEDA10);
    open_vm();
    const dma_addr_t pages[3] = {0x200000, 0x201000, 0x350000};
    const u64 pfn = 0x50000;   // aligned: the run of 2 is one fragment
    engine().clear_pte_packets();
    engine().clear_copy_packets();
    ASSERT_EQ(zeduve_vm_bo_update_mapping(adev(), adev(), &vm, false, false, nullptr, pfn, pfn + 2,
                                          ZEDUVE_PTE_VALID | ZEDUVE_PTE_SYSTEM, 0, nullptr, pages, nullptr, nullptr),
              0);
    ASSERT_EQ(zeduve_vm_update_pdes(adev(), &vm, false), 0);
    wait_root(&vm);
    for (u64 i = 0; i < 3; ++i) EXPECT_EQ(translate(pfn + i), pages[i]) << i;
    if (GetParam()) {
      // The leaf's entries: one command for the run of 2, one for the single page.
      std::vector<u32> counts;
      for (const auto& pk : engine().pte_packets())
        if ((pk.addr & ~0xFFFull) == pages[0] || (pk.addr & ~0xFFFull) == pages[2]) counts.push_back(pk.count);
      EXPECT_EQ(counts, (std::vector<u32>{2, 2, 1, 1}));   // each run to the shadow and the table
    }
    close_vm();
    finish_vm();
  });
}

INSTANTIATE_TEST_SUITE_P(Backends, Update, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "sdma" : "cpu"; });

class Errors : public VmUpdate {};

TEST_F(Errors, the_range_update_refuses_what_it_cannot_write_and_writes_nothing) {
  board.run([&] {
    start_vm(false);
    ChipAs chip(adev(), CHIP_ZEDA10);
    open_vm();
    zeduve_device* a = adev();
    const u64 valid = ZEDUVE_PTE_VALID | ZEDUVE_PTE_SYSTEM;
    // -16: a table is being evicted.
    vm.evicting = true;
    EXPECT_EQ(zeduve_vm_bo_update_mapping(a, a, &vm, false, false, nullptr, 0x100, 0x100, valid, 0x1000, nullptr,
                                          nullptr, nullptr, nullptr),
              -EBUSY);
    vm.evicting = false;
    EXPECT_EQ(tables(), 0u);
    // -2: without the root's reservation a valid range needs tables that are not there.
    EXPECT_EQ(zeduve_vm_bo_update_mapping(a, a, &vm, false, true, nullptr, 0x100, 0x100, valid, 0x1000, nullptr,
                                          nullptr, nullptr, nullptr),
              -ENOENT);
    EXPECT_EQ(tables(), 0u);
    // -19: the device is unplugged.
    drm_device* d = adev_to_drm(a);
    d->unplugged = true;
    EXPECT_EQ(zeduve_vm_bo_update_mapping(a, a, &vm, false, false, nullptr, 0x100, 0x100, valid, 0x1000, nullptr,
                                          nullptr, nullptr, nullptr),
              -ENODEV);
    d->unplugged = false;
    EXPECT_EQ(tables(), 0u);
    // Nothing relocated: no submission, last_update unchanged.
    dma_fence* before = vm.last_update;
    const u64 ibs = engine().ibs_run();
    EXPECT_EQ(zeduve_vm_update_pdes(a, &vm, false), 0);
    EXPECT_EQ(vm.last_update, before);
    EXPECT_EQ(engine().ibs_run(), ibs);
    close_vm();
    finish_vm();
  });
}

TEST_F(Errors, a_range_above_the_root_is_refused) {
  board.run([&] {
    // One directory level above the leaves: a 1 GB fragment would need a level above the root.
    start_vm(false, Geometry{64, 9, 1, 40});
    ChipAs chip(adev(), CHIP_ZEDA10);
    open_vm();
    zeduve_device* a = adev();
    ASSERT_EQ(a->vm_manager.root_level, ZEDUVE_VM_PDB0);
    const u64 block = 1ull << zeduve_vm_level_shift(a, ZEDUVE_VM_PDB0) << 9;
    EXPECT_EQ(zeduve_vm_bo_update_mapping(a, a, &vm, false, false, nullptr, block, 2 * block - 1,
                                          ZEDUVE_PTE_VALID, 0, nullptr, nullptr, nullptr, nullptr),
              -EINVAL);
    close_vm();
    finish_vm();
  });
}

// A directory rewrite that fails puts every table back on relocated, and the
// next pass writes them all.
int fail_updates = 0;
int failing_update(zeduve_vm_update_params* p, zeduve_bo_vm* t, u64 pe, u64 addr, unsigned n, u32 incr, u64 f) {
  if (fail_updates && !--fail_updates) return -ENOMEM;
  return zeduve_vm_cpu_funcs.update(p, t, pe, addr, n, incr, f);
}
const zeduve_vm_update_funcs kFailing = {zeduve_vm_cpu_funcs.map_table, zeduve_vm_cpu_funcs.prepare, failing_update,
                                         zeduve_vm_cpu_funcs.commit};

TEST_F(Errors, a_failed_directory_rewrite_relocates_every_table_again) {
  board.run([&] {
    start_vm(false);
    ChipAs chip(adev(), CHIP_ZEDA10);
    open_vm();
    zeduve_bo* bo = make_bo(4096, ZEDUVE_GEM_DOMAIN_VRAM);
    zeduve_bo_va* va = zeduve_vm_bo_add(adev(), &vm, bo);
    ASSERT_EQ(zeduve_vm_bo_map(adev(), va, 0x40003ull * 4096, 0, 4096, ZEDUVE_PTE_READABLE), 0);
    ASSERT_EQ(zeduve_vm_bo_update(adev(), va, false), 0);
    ASSERT_EQ(list_count_nodes(&vm.relocated), 3u);
    vm.update_funcs = &kFailing;
    fail_updates = 2;   // the second directory entry fails
    EXPECT_EQ(zeduve_vm_update_pdes(adev(), &vm, false), -ENOMEM);
    EXPECT_EQ(list_count_nodes(&vm.relocated), 3u);
    EXPECT_EQ(translate(0x40003), ~0ull);
    vm.update_funcs = &zeduve_vm_cpu_funcs;
    EXPECT_EQ(zeduve_vm_update_pdes(adev(), &vm, false), 0);
    EXPECT_TRUE(list_empty(&vm.relocated));
    EXPECT_EQ(translate(0x40003), table_pa(bo));
    zeduve_vm_bo_remove(adev(), va);
    ASSERT_EQ(update(nullptr), 0);
    zeduve_bo_unref(&bo);
    close_vm();
    finish_vm();
  });
}

// A new page table whose clearing fails is taken out of its directory entry
// and freed at once: the range update fails with the clear's error, no table
// and no buffer stays behind, and the next update makes the tables again.
TEST_F(Errors, a_new_table_that_cannot_be_cleared_is_dropped_from_its_directory) {
  board.run([&] {
    start_vm(false);
    ChipAs chip(adev(), CHIP_ZEDA10);
    open_vm();
    zeduve_device* a = adev();
    const u64 valid = ZEDUVE_PTE_VALID | ZEDUVE_PTE_SYSTEM;
    const u64 bos = ttm_glob.bo_count;
    vm.update_funcs = &kFailing;
    fail_updates = 1;   // the first table's clear
    EXPECT_EQ(zeduve_vm_bo_update_mapping(a, a, &vm, false, false, nullptr, 0x40000, 0x40000, valid, 0x1000, nullptr,
                                          nullptr, nullptr, nullptr),
              -ENOMEM);
    EXPECT_EQ(tables(), 0u);
    EXPECT_EQ(ttm_glob.bo_count, bos) << "the dropped table's buffer is freed";
    EXPECT_TRUE(list_empty(&vm.relocated));
    vm.update_funcs = &zeduve_vm_cpu_funcs;
    EXPECT_EQ(zeduve_vm_bo_update_mapping(a, a, &vm, false, false, nullptr, 0x40000, 0x40000, valid, 0x1000, nullptr,
                                          nullptr, nullptr, nullptr),
              0);
    EXPECT_GT(tables(), 0u);
    ASSERT_EQ(zeduve_vm_update_pdes(a, &vm, false), 0);
    EXPECT_EQ(translate(0x40000), 0x1000u);
    close_vm();
    finish_vm();
  });
}

// A clear that fails (-16 while a table is being evicted) keeps the mapping
// on freed with its entries, and the next pass clears and frees it.
TEST_F(Errors, a_failed_clear_keeps_the_mapping_on_freed_for_the_next_pass) {
  board.run([&] {
    start_vm(false);
    ChipAs chip(adev(), CHIP_ZEDA10);
    open_vm();
    zeduve_bo* bo = make_bo(8 * 4096, ZEDUVE_GEM_DOMAIN_VRAM);
    zeduve_bo_va* va = map(bo, 0x40000, 8, ZEDUVE_PTE_READABLE);
    ASSERT_EQ(zeduve_vm_bo_unmap(adev(), va, 0x40000ull * 4096), 0);
    vm.evicting = true;
    EXPECT_EQ(zeduve_vm_clear_freed(adev(), &vm, nullptr), -EBUSY);
    ASSERT_EQ(list_count_nodes(&vm.freed), 1u);
    EXPECT_EQ(translate(0x40000), table_pa(bo));   // still mapped: the buffer must not go yet
    vm.evicting = false;
    dma_fence* f = nullptr;
    EXPECT_EQ(zeduve_vm_clear_freed(adev(), &vm, &f), 0);
    EXPECT_TRUE(list_empty(&vm.freed));
    for (u64 i = 0; i < 8; ++i) EXPECT_EQ(translate(0x40000 + i), ~0ull);
    dma_fence_put(f);
    zeduve_vm_bo_remove(adev(), va);
    zeduve_bo_unref(&bo);
    close_vm();
    finish_vm();
  });
}

TEST_F(Errors, a_fault_for_a_pasid_without_a_vm_writes_nothing) {
  board.run([&] {
    start_vm(true);
    open_vm();
    const u64 ibs = engine().ibs_run();
    EXPECT_FALSE(zeduve_vm_handle_fault(adev(), 4711, 0x40000000));
    EXPECT_EQ(engine().ibs_run(), ibs);
    EXPECT_EQ(tables(), 0u);
    close_vm();
    finish_vm();
  });
}

TEST_F(Errors, a_retry_fault_points_its_page_at_the_dummy_page) {
  board.run([&] {
    start_vm(false);
    ChipAs chip(adev(), CHIP_ZEDA10);
    open_vm();
    zeduve_device* a = adev();
    ASSERT_NE(a->dummy_page_addr, 0u);
    ASSERT_EQ(zeduve_vm_set_pasid(a, &vm, 9), 0);
    zeduve_bo_unreserve(vm.root.bo);   // the handler reserves the root itself
    EXPECT_FALSE(zeduve_vm_handle_fault(a, 9, 0x40002ull * 4096));   // makes the tables
    // VRAM's base must not move a system page.
    const u64 base = a->vm_manager.vram_base_offset;
    a->vm_manager.vram_base_offset = base + (16ull << 20);
    EXPECT_FALSE(zeduve_vm_handle_fault(a, 9, 0x40000ull * 4096 + 123));
    a->vm_manager.vram_base_offset = base;
    ASSERT_EQ(zeduve_bo_reserve(vm.root.bo, true), 0);
    EXPECT_EQ(translate(0x40000), a->dummy_page_addr & ~0xFFFull);
    EXPECT_EQ(last_step(0x40000).entry & 0x7F, 0x77u);
    EXPECT_EQ(translate(0x40002), a->dummy_page_addr & ~0xFFFull);
    EXPECT_EQ(translate(0x40001), ~0ull);
    ASSERT_EQ(zeduve_vm_set_pasid(a, &vm, 0), 0);
    close_vm();
    finish_vm();
  });
}

// ---- jobs through their VMID -----------------------------------------------------------------

class Jobs : public VmUpdate, public ::testing::WithParamInterface<bool> {
 protected:
  zeduve_gmc_funcs gmc{};
  std::unique_ptr<sim::VmContexts> ctx;
  void start_jobs(const zeduve_ring_funcs* funcs) {
    start_vm(true);
    if (HasFatalFailure()) return;
    gmc = vm_gmc_funcs;
    gmc.emit_pasid_mapping = te_emit_pasid_mapping;
    adev()->gmc.funcs = &gmc;
    ring()->funcs = funcs;
    const zeduve_vm_manager& m = adev()->vm_manager;
    ctx = std::make_unique<sim::VmContexts>(*board.gpu, sim::VmGeometry{m.root_level, m.block_size, m.max_pfn, true});
  }
  // The program's command buffer: a GTT buffer mapped at kIbPage of the VM.
  static constexpr u64 kIbPage = 0x40020;
  zeduve_bo* ib_bo = nullptr;
  void* ib_cpu = nullptr;
  u64 ib_addr = 0;   // of the last job
  zeduve_bo_va* ib_va = nullptr;
  void map_ib() {
    ib_bo = make_bo(4096, ZEDUVE_GEM_DOMAIN_GTT);
    ASSERT_NE(ib_bo, nullptr);
    ASSERT_EQ(zeduve_bo_kmap(ib_bo, &ib_cpu), 0);
    ib_va = map(ib_bo, kIbPage, 1);
  }
  void unmap_ib() {
    zeduve_vm_bo_remove(adev(), ib_va);
    zeduve_bo_kunmap(ib_bo);
    zeduve_bo_unref(&ib_bo);
  }
  // A job of the VM that copies `bytes` from VM address src to dst, run to
  // its end.  Its IB lies in the program's command buffer (fetched through
  // the job's VMID), or with `kernel_ib` where the driver built it.
  void copy_job(u64 src, u64 dst, u32 bytes, bool kernel_ib = false) {
    zeduve_job* job = nullptr;
    ASSERT_EQ(zeduve_job_alloc_with_ib(adev(), 256, ZEDUVE_IB_POOL_DIRECT, &job), 0);
    job->vm = &vm;
    rt::te_emit_copy(&job->ibs[0], src, dst, bytes, false);
    rt::te_pad_ib8(ring(), &job->ibs[0]);
    if (!kernel_ib) {
      std::memcpy(ib_cpu, job->ibs[0].ptr, 4ull * job->ibs[0].length_dw);
      job->ibs[0].gpu_addr = kIbPage * 4096;
    }
    ib_addr = job->ibs[0].gpu_addr;
    ASSERT_EQ(zeduve_sync_vm_fence(&job->sync, vm.last_update), 0);
    job->vm_pd_addr = zeduve_gmc_pd_addr(vm.root.bo);
    dma_fence* f = nullptr;
    ASSERT_EQ(zeduve_job_submit(job, &entity, &vm, &f), 0);
    EXPECT_TRUE(gm::wait_ok(f));
    dma_fence_put(f);
  }
  drm_sched_entity entity{};
};

// With VM flushes a job sees the unmap and faults with the VM's PASID;
// without them (the ring cannot flush) the strict TLB keeps the old bytes.
TEST_P(Jobs, a_job_reads_the_mapped_bytes_through_its_vmid_and_faults_once_they_are_unmapped) {
  const bool flushes = GetParam();
  board.run([&] {
    start_jobs(flushes ? &te_vm_copy_funcs : &te_vm_noflush_funcs);
    ChipAs chip(adev(), CHIP_ZEDA10);
    open_vm();
    ASSERT_EQ(zeduve_vm_set_pasid(adev(), &vm, 42), 0);
    drm_gpu_scheduler* s = &ring()->sched;
    ASSERT_EQ(drm_sched_entity_init(&entity, DRM_SCHED_PRIORITY_NORMAL, &s, 1, nullptr), 0);
    zeduve_bo* src = make_bo(4096, ZEDUVE_GEM_DOMAIN_GTT);
    zeduve_bo* dst = make_bo(4096, ZEDUVE_GEM_DOMAIN_GTT);
    void* sp = nullptr;
    ASSERT_EQ(zeduve_bo_kmap(src, &sp), 0);
    std::memset(sp, 0x5A, 4096);
    void* dp = nullptr;
    ASSERT_EQ(zeduve_bo_kmap(dst, &dp), 0);
    zeduve_bo_va* sv = map(src, 0x40000, 1);
    zeduve_bo_va* dv = map(dst, 0x40010, 1);
    map_ib();
    // Stand in for the first flush a ring without flushes cannot emit.
    for (u32 id = 1; !flushes && id < 16; ++id) ctx->load(id, zeduve_gmc_pd_addr(vm.root.bo));
    const u64 flushes_before = engine().vm_flushes();
    copy_job(0x40000ull * 4096, 0x40010ull * 4096, 256);
    EXPECT_EQ(engine().vm_flushes() - flushes_before, flushes ? 1u : 0u);
    EXPECT_EQ(static_cast<u8*>(dp)[255], 0x5A);
    EXPECT_EQ(static_cast<u8*>(dp)[256], 0);
    EXPECT_TRUE(ctx->faults().empty());
    std::memset(dp, 0, 4096);
    // The driver's own IB address means nothing in the VM: its fetch faults
    // at that address and the copy never runs.
    if (flushes) {
      copy_job(0x40000ull * 4096, 0x40010ull * 4096, 256, true);
      EXPECT_EQ(static_cast<u8*>(dp)[0], 0);
      ASSERT_EQ(ctx->faults().size(), 1u);
      EXPECT_EQ(ctx->faults().front().addr, ib_addr);
      EXPECT_EQ(ctx->faults().front().pasid, 42u);
      ctx->clear_faults();
    }
    ASSERT_EQ(zeduve_vm_bo_unmap(adev(), sv, 0x40000ull * 4096), 0);
    ASSERT_EQ(update(nullptr), 0);
    copy_job(0x40000ull * 4096, 0x40010ull * 4096, 256);
    if (!flushes) {
      EXPECT_EQ(static_cast<u8*>(dp)[255], 0x5A);
      EXPECT_TRUE(ctx->faults().empty());
    } else {
      EXPECT_EQ(static_cast<u8*>(dp)[255], 0);
      ASSERT_FALSE(ctx->faults().empty());
      EXPECT_EQ(ctx->faults().front().addr, 0x40000ull * 4096);
      EXPECT_EQ(ctx->faults().front().pasid, 42u);
      EXPECT_FALSE(ctx->faults().front().write);
    }
    drm_sched_entity_destroy(&entity);
    zeduve_vm_bo_remove(adev(), sv);
    zeduve_vm_bo_remove(adev(), dv);
    unmap_ib();
    ASSERT_EQ(update(nullptr), 0);
    zeduve_bo_kunmap(src);
    zeduve_bo_kunmap(dst);
    zeduve_bo_unref(&src);
    zeduve_bo_unref(&dst);
    ASSERT_EQ(zeduve_vm_set_pasid(adev(), &vm, 0), 0);
    close_vm();
    ctx.reset();
    finish_vm();
  });
}

INSTANTIATE_TEST_SUITE_P(Flush, Jobs, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "flushed" : "not_flushed"; });

TEST_F(Jobs, a_job_without_a_vm_gets_no_vm_flush_even_when_asked) {
  board.run([&] {
    start_jobs(&te_vm_copy_funcs);
    zeduve_job* job = nullptr;
    ASSERT_EQ(zeduve_job_alloc_with_ib(adev(), 256, ZEDUVE_IB_POOL_DIRECT, &job), 0);
    job->ibs[0].ptr[0] = te::NOP;
    job->ibs[0].length_dw = 1;
    rt::te_pad_ib8(ring(), &job->ibs[0]);
    job->vm_needs_flush = true;
    EXPECT_EQ(job->vm_pd_addr, 0x7fffffffull);
    dma_fence* f = nullptr;
    ASSERT_EQ(zeduve_job_submit(job, &adev()->mman.entity, nullptr, &f), 0);
    EXPECT_TRUE(gm::wait_ok(f));
    dma_fence_put(f);
    EXPECT_EQ(engine().vm_flushes(), 0u);
    ctx.reset();
    finish_vm();
  });
}

}  // namespace
}  // namespace vmt

namespace vmt {
namespace {

// The memory controller's PRT switch as the VM drives it.
std::vector<bool> prt_calls;
void record_prt(zeduve_device*, bool enable) { prt_calls.push_back(enable); }
spinlock_t prt_gate_lock;
const char* prt_gate_name(dma_fence*) { return "prt-gate"; }
const dma_fence_ops prt_gate_ops = {.get_driver_name = prt_gate_name, .get_timeline_name = prt_gate_name};

class Prt : public VmUpdate {};

// PRT is switched on with the first PRT mapping and stays on past the VM's
// teardown until all of the VM's work (the fences on its root) is done; the
// last user gone switches it off once.
TEST_F(Prt, prt_stays_on_until_the_torn_down_vms_last_fence_signals) {
  board.run([&] {
    start_vm(false);
    open_vm();
    zeduve_device* a = adev();
    zeduve_gmc_funcs funcs = *a->gmc.funcs;
    funcs.set_prt = record_prt;
    a->gmc.funcs = &funcs;
    prt_calls.clear();
    a->vm_manager.num_prt_users = 0;

    zeduve_bo_va* prt = zeduve_vm_bo_add(a, &vm, nullptr);
    ASSERT_NE(prt, nullptr);
    ASSERT_EQ(zeduve_vm_bo_map(a, prt, 0x100000ull * 4096, 0, 4 * 4096, ZEDUVE_PTE_PRT), 0);
    ASSERT_EQ(zeduve_vm_bo_map(a, prt, 0x100010ull * 4096, 0, 4 * 4096, ZEDUVE_PTE_PRT), 0);
    EXPECT_EQ(prt_calls, std::vector<bool>{true}) << "on with the first user only";
    EXPECT_EQ(a->vm_manager.num_prt_users, 2);
    ASSERT_EQ(update(prt), 0);   // written: unmapping them leaves them on freed

    // Work of the VM still running: a fence on its root.
    auto* gate = static_cast<dma_fence*>(kzalloc(sizeof(dma_fence), GFP_KERNEL));
    dma_fence_init(gate, &prt_gate_ops, &prt_gate_lock, dma_fence_context_alloc(1), 1);
    ASSERT_EQ(dma_resv_reserve_shared(vm.root.bo->tbo.base.resv, 1), 0);
    dma_resv_add_shared_fence(vm.root.bo->tbo.base.resv, gate);

    ASSERT_EQ(zeduve_vm_bo_unmap(a, prt, 0x100000ull * 4096), 0);
    ASSERT_EQ(zeduve_vm_bo_unmap(a, prt, 0x100010ull * 4096), 0);
    zeduve_vm_bo_remove(a, prt);
    close_vm();
    EXPECT_EQ(prt_calls, std::vector<bool>{true}) << "off before the VM's work ended";
    EXPECT_EQ(a->vm_manager.num_prt_users, 1);
    dma_fence_signal(gate);
    dma_fence_put(gate);
    EXPECT_EQ(prt_calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(a->vm_manager.num_prt_users, 0);
    a->gmc.funcs = &vm_gmc_funcs;
    finish_vm();
  });
}

}  // namespace
}  // namespace vmt
