// A board with the test copy engine and the buffer-object layer (the copy
// fixture) on which the VM manager is started with a chosen geometry: the
// VMs use the CPU backend, or the copy-engine backend on the test ring
// whose page-table packets the model executes.  The model's walker reads
// back what the tables hold.
#pragma once

#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/gmc_v9_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ids.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "sim/gpu/memory/vm_walker.h"
#include "tests/gem/gem_fixture.h"
#include "tests/vm/te_pte_funcs.h"

namespace vmt {

using namespace orv;
namespace te = orv::test_engine;


// The memory controller's entry adjustment of the newer generation, with
// the flush the copy fixture counts.
inline zeduve_gmc_funcs vm_gmc_funcs;

struct Geometry {
  u32 min_gb = 262144, frag = 9, max_level = 3, max_bits = 48;
};

class VmBoard : public gm::CopyBoard {
 protected:
  // On the board's thread: the copy fixture, then the VM manager.
  void start_vm(bool sdma, const Geometry& geo = {}) {
    start();
    if (::testing::Test::HasFatalFailure()) return;
    zeduve_device* a = adev();
    vm_gmc_funcs = {};
    vm_gmc_funcs.flush_gpu_tlb = gm::flush_tlb;
    vm_gmc_funcs.get_vm_pde = gmc_v9_0_gmc_funcs.get_vm_pde;
    a->gmc.funcs = &vm_gmc_funcs;
    a->vm_manager.first_kcd_vmid = 8;
    zeduve_vm_adjust_size(a, geo.min_gb, geo.frag, geo.max_level, geo.max_bits);
    if (sdma) {
      a->vm_manager.vm_pte_funcs = &kTePteFuncs;
      a->vm_manager.vm_pte_scheds[0] = &ring()->sched;
      a->vm_manager.vm_pte_num_scheds = 1;
    }
    zeduve_vm_manager_init(a);
  }
  void finish_vm() {
    zeduve_device* a = adev();
    zeduve_vm_manager_fini(a);
    a->vm_manager.vm_pte_num_scheds = 0;
    a->vm_manager.vm_pte_funcs = nullptr;
    finish();
  }
  sim::VmWalker walker() const {
    const zeduve_vm_manager& m = adev()->vm_manager;
    return sim::VmWalker(*board.gpu, {m.root_level, m.block_size, m.max_pfn, true});
  }
  // Physical address of a table, as the hubs are given it.
  static u64 table_pa(zeduve_bo* bo) { return zeduve_gmc_vram_mc2pa(adev(), zeduve_bo_gpu_offset(bo)); }
  // Waits for every fence on the root's reservation (the copy-engine backend's jobs).
  static void wait_root(zeduve_vm* vm) {
    (void)dma_resv_wait_timeout(vm->root.bo->tbo.base.resv, true, false, 2000);
  }
};

}  // namespace vmt

namespace vmt {

// The test engine's VM packets, and the test copy kind with them: IBs name
// the job's VMID, VM flushes load a hub context, register writes reach the
// VMID-to-PASID registers.
inline void te_vm_emit_ib(zeduve_ring* ring, zeduve_job* job, zeduve_ib* ib, u32) {
  zeduve_ring_write(ring, te::header(te::OP_IB, 4));
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr));
  zeduve_ring_write(ring, static_cast<u32>(ib->gpu_addr >> 32));
  zeduve_ring_write(ring, ib->length_dw);
  zeduve_ring_write(ring, job ? job->vmid : 0);
}
inline void te_emit_vm_flush(zeduve_ring* ring, u32 vmid, u64 pd_addr) {
  zeduve_ring_write(ring, te::header(te::OP_VM_FLUSH, 3));
  zeduve_ring_write(ring, vmid);
  zeduve_ring_write(ring, static_cast<u32>(pd_addr));
  zeduve_ring_write(ring, static_cast<u32>(pd_addr >> 32));
}
inline void te_emit_wreg(zeduve_ring* ring, u32 reg, u32 val) {
  zeduve_ring_write(ring, te::header(te::OP_WREG, 2));
  zeduve_ring_write(ring, reg);
  zeduve_ring_write(ring, val);
}
inline void te_emit_pasid_mapping(zeduve_ring* ring, u32 vmid, u32 pasid) {
  ring->funcs->emit_wreg(ring, sim::VmContexts::kPasidRegBase + vmid, pasid);
}
inline constexpr zeduve_ring_funcs te_vm_copy_funcs = [] {
  zeduve_ring_funcs f = rt::te_copy_funcs;
  f.emit_frame_size = 2 * te::FENCE_DW + te::VM_FLUSH_DW + te::WREG_DW + 8;
  f.emit_ib_size = te::IB_VM_DW;
  f.emit_ib = te_vm_emit_ib;
  f.emit_vm_flush = te_emit_vm_flush;
  f.emit_wreg = te_emit_wreg;
  return f;
}();
// The same without VM flushes: a job's VMID keeps what it was last told.
inline constexpr zeduve_ring_funcs te_vm_noflush_funcs = [] {
  zeduve_ring_funcs f = te_vm_copy_funcs;
  f.emit_vm_flush = nullptr;
  return f;
}();

// Sets the chip type for a scope.
struct ChipAs {
  zeduve_device* a;
  u32 saved;
  ChipAs(zeduve_device* adev, u32 chip) : a(adev), saved(adev->asic_type) { a->asic_type = chip; }
  ~ChipAs() { a->asic_type = saved; }
};

// A VM on the board with helpers that map buffers the way the GEM layer
// does (add, map, update, directory entries) and read entries back.
class VmUpdate : public VmBoard {
 protected:
  zeduve_vm vm{};
  void open_vm() {
    ASSERT_EQ(zeduve_vm_init(adev(), &vm), 0);
    ASSERT_EQ(zeduve_bo_reserve(vm.root.bo, true), 0);
    wait_root(&vm);
  }
  void close_vm() {
    zeduve_bo_unreserve(vm.root.bo);
    zeduve_vm_fini(adev(), &vm);
  }
  // Writes every change of the VM: freed, the bo_va, the directories.
  int update(zeduve_bo_va* va, bool* table_freed = nullptr) {
    int r = zeduve_vm_clear_freed(adev(), &vm, nullptr);
    if (!r && va) r = zeduve_vm_bo_update(adev(), va, false, table_freed);
    if (!r) r = zeduve_vm_update_pdes(adev(), &vm, false);
    if (vm.root.bo) wait_root(&vm);
    return r;
  }
  zeduve_bo_va* map(zeduve_bo* bo, u64 pfn, u64 pages, u64 flags = ZEDUVE_PTE_READABLE | ZEDUVE_PTE_WRITEABLE) {
    zeduve_bo_va* va = zeduve_vm_bo_add(adev(), &vm, bo);
    EXPECT_EQ(zeduve_vm_bo_map(adev(), va, pfn * 4096, 0, pages * 4096, flags), 0);
    EXPECT_EQ(update(va), 0);
    return va;
  }
  sim::VmWalker::Step last_step(u64 pfn) {
    const auto steps = walker().walk(table_pa(vm.root.bo), pfn);
    return steps.back();
  }
  // The physical (VRAM) or bus (system) page a walk of pfn ends at, or ~0
  // when it ends at an entry that maps nothing.
  u64 translate(u64 pfn) {
    const sim::VmWalker w = walker();
    const sim::VmWalker::Step s = last_step(pfn);
    const bool leaf = s.level == ZEDUVE_VM_PTB || (s.entry & ZEDUVE_PDE_PTE);
    if (!(s.entry & ZEDUVE_PTE_VALID) || !leaf) return ~0ull;
    const u64 below = s.level == ZEDUVE_VM_PTB ? 0 : pfn & ((1ull << w.shift(s.level)) - 1);
    return (s.entry & ZEDUVE_PTE_ADDR_MASK) + below * 4096;
  }
  // Tables of the VM below the root.
  size_t tables() {
    size_t n = 0;
    zeduve_vm_pt_cursor c;
    zeduve_vm_pt_first_dfs(adev(), &vm, nullptr, &c);
    while (zeduve_vm_pt_continue_dfs(nullptr, c.entry)) {
      if (c.entry->bo && c.entry != &vm.root) ++n;
      zeduve_vm_pt_next_dfs(adev(), &c);
    }
    return n;
  }
};

}  // namespace vmt
