// The copy engine's page-table commands (copy, write and generate entries)
// in the test engine's packets, for the VM tests and the VM benchmark.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_test_engine.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"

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

}  // namespace vmt
