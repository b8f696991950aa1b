// Register base tables (segment bases per block and instance) of the SOC15
// chips and of Ziza 10, and the three doorbell layouts.
#include "drivers/gpu/drm/dov/zeduve/soc15_reg_init.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_reg_base.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"

namespace orv {

namespace {

// Fills the device's register base table and doorbell slot numbers for each chip family. point_at
// takes the instance and segment counts from the table's type, checks the instance count at
// compile time and sets only the blocks listed in the table. Each doorbell function starts from
// the shared compute and graphics slots and then adds its own engines. The IH code later reads
// d.ih from this layout.
template <int Inst, int Seg, size_t N>
void point_at(zeduve_device* adev, const regs::block_bases<Inst, Seg> (&table)[N]) {
  static_assert(Inst <= static_cast<int>(ZEDUVE_HWIP_MAX_INSTANCE));
  for (const regs::block_bases<Inst, Seg>& b : table)
    for (int i = 0; i < Inst; i++) adev->reg_offset[b.ip][i] = b.base[i];
}

using regs::zeda10_bases;
using regs::zeda20_bases;
using regs::vovudaru_bases;
using regs::derareriz_bases;
using regs::ziza10_bases;

}  // namespace

void zeda10_reg_base_init(zeduve_device* adev) { point_at(adev, zeda10_bases); }
void zeda20_reg_base_init(zeduve_device* adev) { point_at(adev, zeda20_bases); }
void vovudaru_reg_base_init(zeduve_device* adev) { point_at(adev, vovudaru_bases); }
void derareriz_reg_base_init(zeduve_device* adev) { point_at(adev, derareriz_bases); }
void ziza10_reg_base_init(zeduve_device* adev) {
  point_at(adev, ziza10_bases);
  // The SDMA engines are reached through the GC bases on this chip. The copy must follow point_at,
  // which fills in the GC entries.
  for (u32 i = 0; i < 6; i++) {
    adev->reg_offset[SDMA0_HWIP][i] = adev->reg_offset[GC_HWIP][i];
    adev->reg_offset[SDMA1_HWIP][i] = adev->reg_offset[GC_HWIP][i];
  }
}

namespace {
// User queues get slots 11 to 138 inclusive, which makes 128.
void common_cp_layout(zeduve_doorbell_index& d) {
  d.kiq = 0;
  d.mec_ring0 = 3;
  d.mec_ring1 = 4;
  d.mec_ring2 = 5;
  d.mec_ring3 = 6;
  d.mec_ring4 = 7;
  d.mec_ring5 = 8;
  d.mec_ring6 = 9;
  d.mec_ring7 = 10;
  d.userqueue_start = 11;
  d.userqueue_end = 138;
  d.gfx_ring0 = 139;
}
}  // namespace

void zeda10_doorbell_index_init(zeduve_device* adev) {
  zeduve_doorbell_index& d = adev->doorbell_index;
  common_cp_layout(d);
  d.sdma_engine[0] = 240;
  d.sdma_engine[1] = 242;
  d.ih = 244;
  // Slots 248 to 255, so the last one meets last_non_cp.
  for (u32 i = 0; i < 8; i++) d.multimedia[i] = 248 + i;
  d.first_non_cp = 240;
  d.last_non_cp = 255;
  d.max_assignment = 255 << 1;
  d.sdma_doorbell_range = 4;
}

void zeda20_doorbell_index_init(zeduve_device* adev) {
  zeduve_doorbell_index& d = adev->doorbell_index;
  common_cp_layout(d);
  // Engines sit ten slots apart, from 256 up to 326, below the IH slot at 376.
  for (u32 i = 0; i < 8; i++) d.sdma_engine[i] = 256 + 10 * i;
  d.ih = 376;
  for (u32 i = 0; i < 8; i++) d.multimedia[i] = 392 + i;
  d.first_non_cp = 256;
  d.last_non_cp = 399;
  d.max_assignment = 399 << 1;
  d.sdma_doorbell_range = 20;
}

void nv_init_doorbell_index(zeduve_device* adev) {
  zeduve_doorbell_index& d = adev->doorbell_index;
  common_cp_layout(d);
  d.gfx_ring1 = 140;
  d.mes_ring = 144;
  // Four engines at 256, 266, 276 and 286 keep the spacing of the eight-engine layout.
  for (u32 i = 0; i < 4; i++) d.sdma_engine[i] = 256 + 10 * i;
  d.ih = 376;
  for (u32 i = 0; i < 4; i++) d.multimedia[i] = 392 + i;
  d.first_non_cp = 256;
  d.last_non_cp = 399;
  d.max_assignment = 399 << 1;
  d.sdma_doorbell_range = 20;
}

}  // namespace orv
