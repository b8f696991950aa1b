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
#include "sim/gpu/vm_walker.h"
#include "tests/gem/gem_fixture.h"

namespace vmt {

using namespace orv;
namespace te = orv::test_engine;

// The copy engine's page-table commands in the test engine's packets.
inline void te_copy_pte(zeduve_ib* ib, u64 pe, u64 src, unsigned count) {
  u32* p = ib->ptr + ib->length_dw;
  p[0] = te::header(te::OP_COPY, te::COPY_DW - 1);
  p[1] = static_cast<u32>(src);
  p[2] = static_cast<u32>(src >> 32);
  p[3] = static_cast<u32>(pe);
  p[4] = static_cast<u32>(pe >> 32);
  p[5] = count * 8;
  p[6] = 0;
  ib->length_dw += te::COPY_DW;
}
inline void te_write_pte(zeduve_ib* ib, u64 pe, u64 value, unsigned count, u32 incr) {
  u32* p = ib->ptr + ib->length_dw;
  p[0] = te::header(te::OP_WRITE_PTE, te::WRITE_PTE_DW - 1);
  p[1] = static_cast<u32>(pe);
  p[2] = static_cast<u32>(pe >> 32);
  p[3] = static_cast<u32>(value);
  p[4] = static_cast<u32>(value >> 32);
  p[5] = count;
  p[6] = incr;
  ib->length_dw += te::WRITE_PTE_DW;
}
inline void te_set_pte_pde(zeduve_ib* ib, u64 pe, u64 addr, unsigned count, u32 incr, u64 flags) {
  u32* p = ib->ptr + ib->length_dw;
  p[0] = te::header(te::OP_SET_PTE_PDE, te::SET_PTE_PDE_DW - 1);
  p[1] = static_cast<u32>(pe);
  p[2] = static_cast<u32>(pe >> 32);
  p[3] = static_cast<u32>(addr);
  p[4] = static_cast<u32>(addr >> 32);
  p[5] = count;
  p[6] = incr;
  p[7] = static_cast<u32>(flags);
  p[8] = static_cast<u32>(flags >> 32);
  ib->length_dw += te::SET_PTE_PDE_DW;
}
inline constexpr zeduve_vm_pte_funcs kTePteFuncs = {te::COPY_DW, te_copy_pte, te_write_pte, te_set_pte_pde};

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
