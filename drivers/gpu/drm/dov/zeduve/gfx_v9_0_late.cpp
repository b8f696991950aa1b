// GFX 9 late initialisation: the privileged-fault interrupt enables, the
// EDC preparation of the RAS-capable chips (GDS cleared by a CP DMA, the
// shader register files filled by small compute programs) and the RAS
// registration.
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "include/drm/drm_print.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

int gfx_v9_4_2_do_edc_gpr_workarounds(zeduve_device* adev);

namespace {

// Rows: resource limits, thread counts X/Y/Z, program resources 1 and 2,
// then the static thread masks of shader engines 0-7.
constexpr gc9_reg kDispatchRegs[14] = {
    gc9_COMPUTE_RESOURCE_LIMITS, gc9_COMPUTE_NUM_THREAD_X, gc9_COMPUTE_NUM_THREAD_Y,
    gc9_COMPUTE_NUM_THREAD_Z, gc9_COMPUTE_PGM_RSRC1, gc9_COMPUTE_PGM_RSRC2,
    gc9_COMPUTE_STATIC_THREAD_MGMT_SE0, gc9_COMPUTE_STATIC_THREAD_MGMT_SE1, gc9_COMPUTE_STATIC_THREAD_MGMT_SE2,
    gc9_COMPUTE_STATIC_THREAD_MGMT_SE3, gc9_COMPUTE_STATIC_THREAD_MGMT_SE4, gc9_COMPUTE_STATIC_THREAD_MGMT_SE5,
    gc9_COMPUTE_STATIC_THREAD_MGMT_SE6, gc9_COMPUTE_STATIC_THREAD_MGMT_SE7,
};
// Holds only the values that differ between the programs; dispatch_value supplies the rest. With X
// fixed at 0x40 and Z at 1, y 4 means 256 threads per group and y 8 means 512.
struct dispatch_table {
  u32 y, rsrc1, rsrc2, se_mask;
};
constexpr dispatch_table vgpr_init_regs = {4, 0x3f, 0x400000, 0xffffffff};
constexpr dispatch_table vgpr_init_regs_vovudaru = {4, 0xbf, 0x400000, 0xffffffff};
// The two scalar passes run the same shader and differ only in the mask: the first uses thread
// mask bits 0-7, the second bits 8-15.
constexpr dispatch_table sgpr1_init_regs = {8, 0x240, 0, 0xff};
constexpr dispatch_table sgpr2_init_regs = {8, 0x240, 0, 0xff00};

// The row number is an index into kDispatchRegs, so the cases must stay in the order of that
// array. Rows from 6 up are the shader engine masks, which all get the same value.
u32 dispatch_value(const dispatch_table& t, u32 row) {
  switch (row) {
    case 0: return 0;
    case 1: return 0x40;
    case 2: return t.y;
    case 3: return 1;
    case 4: return t.rsrc1;
    case 5: return t.rsrc2;
    default: return t.se_mask;
  }
}

constexpr u32 sgpr_init_compute_shader[] = {
    0xb07c0000, 0xbe8000ff, 0x0000005f, 0xbee50080, 0xbe812c65, 0xbe822c65, 0xbe832c65,
    0xbe842c65, 0xbe852c65, 0xb77c0005, 0x80808500, 0xbf84fff8, 0xbe800080, 0xbf810000,
};
constexpr u32 vgpr_init_compute_shader[] = {
    0xb07c0000, 0xbe8000ff, 0x000000f8, 0xbf110800, 0x7e000280, 0x7e020280, 0x7e040280, 0x7e060280,
    0x7e080280, 0x7e0a0280, 0x7e0c0280, 0x7e0e0280, 0x80808800, 0xbe803200, 0xbf84fff5, 0xbf9c0000,
    0xd28c0001, 0x0001007f, 0xd28d0001, 0x0002027e, 0x10020288, 0xb8810904, 0xb7814000, 0xd1196a01,
    0x00000301, 0xbe800087, 0xbefc00c1, 0xd89c4000, 0x00020201, 0xd89cc080, 0x00040401, 0x320202ff,
    0x00000800, 0x80808100, 0xbf84fff8, 0x7e020280, 0xbf810000, 0x00000000,
};
constexpr u32 vgpr_init_tail_vovudaru[] = {
    0xb07c0000, 0xbe8a00ff, 0x000000f8, 0xbf11080a, 0x7e000280, 0x7e020280, 0x7e040280, 0x7e060280, 0x7e080280,
    0x7e0a0280, 0x7e0c0280, 0x7e0e0280, 0x808a880a, 0xbe80320a, 0xbf84fff5, 0xbf9c0000, 0xd28c0001, 0x0001007f,
    0xd28d0001, 0x0002027e, 0x10020288, 0xb88b0904, 0xb78b4000, 0xd1196a01, 0x00001701, 0xbe8a0087, 0xbefc00c1,
    0xd89c4000, 0x00020201, 0xd89cc080, 0x00040401, 0x320202ff, 0x00000800, 0x808a810a, 0xbf84fff8, 0xbf810000,
};
static_assert(sizeof(vgpr_init_compute_shader) == 152);
// Two dwords for each of the 256 generated instructions plus the 36 of the tail.
// gfx_v9_0_gpr_layout reserves space from this number, so it must change along with the tail.
constexpr u32 kVovudaruVgprDwords = 2 * 256 + 36;   // 2192 bytes

// The Vovudaru program: 256 accumulation-register clears, then the tail.
void copy_vovudaru_vgpr_program(u32* dst) {
  for (u32 n = 0; n < 256; n++) {
    // The register number goes into the low byte, so the first dword runs from 0xd3d94000 to
    // 0xd3d940ff.
    dst[2 * n] = 0xd3d94000 + n;
    dst[2 * n + 1] = 0x18000080;
  }
  memcpy(dst + 512, vgpr_init_tail_vovudaru, sizeof(vgpr_init_tail_vovudaru));
}

bool ras_enabled(zeduve_device* adev) { return gfx_v9_ras_enabled(adev); }

// Clears the GDS with one DMA packet on the first compute ring and waits until the ring has
// consumed it. Does nothing without RAS.
int gfx_v9_0_do_edc_gds_workarounds(zeduve_device* adev) {
  zeduve_ring* ring = &adev->gfx.compute_ring[0];
  if (!ras_enabled(adev)) return 0;
  // Seven dwords: the packet header and its six body dwords. PACKET3 takes the body length less
  // one, hence the 5 below.
  int r = zeduve_ring_alloc(ring, 7);
  if (r) {
    DRM_ERROR("zeduve: GDS workarounds failed to lock ring %s (%d).\n", ring->name, r);
    return r;
  }
  const u32 gds = adev->gds_size;
  gc9_wreg(adev, gc9_GDS_VMID0_BASE, 0);
  // Opens the whole GDS to VMID 0 for the duration of the DMA. The size goes back to 0 after the
  // wait, on a timeout as well.
  gc9_wreg(adev, gc9_GDS_VMID0_SIZE, gds);
  zeduve_ring_write(ring, PACKET3(PACKET3_DMA_DATA, 5));
  zeduve_ring_write(ring, 0xc0100000);   // CP sync, data as source, GDS as destination
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, 0x40000000 | gds);
  zeduve_ring_commit(ring);
  u32 i;
  for (i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    // Equal pointers mean that the ring has been read up to the end of what was committed.
    if (ring->wptr == ring->funcs->get_rptr(ring)) break;
    udelay(1);
  }
  if (i >= adev->usec_timeout) r = -ETIMEDOUT;
  gc9_wreg(adev, gc9_GDS_VMID0_SIZE, 0);
  return r;
}

// One dispatch block: the register rows, the program address, the dispatch
// and the partial flush.
u32 write_dispatch(zeduve_device* adev, u32* ib, u32 n, const dispatch_table& t, u32 rows, u64 pgm_addr,
                   u32 groups) {
  // Appends at dword n and returns the next free position. A block takes 3 dwords per row plus 11,
  // and gfx_v9_0_gpr_layout computes with the same figures, so a packet added here must be counted
  // there too.
  for (u32 i = 0; i < rows; i++) {
    ib[n++] = PACKET3(PACKET3_SET_SH_REG, 1);
    ib[n++] = gc9_addr(adev, kDispatchRegs[i]) - PACKET3_SET_SH_REG_START;
    ib[n++] = dispatch_value(t, i);
  }
  // The hardware takes the program address in units of 256 bytes. The low 8 bits are lost, which
  // is why the layout aligns both programs to 256.
  const u64 pgm = pgm_addr >> 8;
  ib[n++] = PACKET3(PACKET3_SET_SH_REG, 2);
  ib[n++] = gc9_addr(adev, gc9_COMPUTE_PGM_LO) - PACKET3_SET_SH_REG_START;
  ib[n++] = static_cast<u32>(pgm);
  ib[n++] = static_cast<u32>(pgm >> 32);
  ib[n++] = PACKET3(PACKET3_DISPATCH_DIRECT, 3);
  ib[n++] = groups;
  ib[n++] = 1;
  ib[n++] = 1;
  ib[n++] = 1;   // compute shader enable
  ib[n++] = PACKET3(PACKET3_EVENT_WRITE, 0);
  ib[n++] = 0x407;   // compute-shader partial flush
  return n;
}

}  // namespace

gfx9_gpr_layout gfx_v9_0_gpr_layout(u32 se, bool vovudaru) {
  gfx9_gpr_layout l;
  // Six common rows and one mask row per engine. Four engines give 10 rows and 12 * 41 = 492 bytes
  // of commands, so the vector program starts at 512. Its 152 bytes round up to 256, the scalar
  // program starts at 768 and the total is 824. On Vovudaru 2192 rounds up to 2304, giving 2816
  // and 2872.
  l.rows = se + 6;
  // The command area: three blocks of 3 dwords per row plus 4 + 5 + 2,
  // rounded up to 256 bytes.
  l.vgpr_offset = gfx9_align(4 * 3 * (3 * l.rows + 4 + 5 + 2), 256u);
  const u32 vgpr_size = vovudaru ? kVovudaruVgprDwords * 4 : sizeof(vgpr_init_compute_shader);
  l.sgpr_offset = l.vgpr_offset + gfx9_align(vgpr_size, 256u);
  l.total_size = l.sgpr_offset + sizeof(sgpr_init_compute_shader);
  return l;
}

// Builds one buffer holding three dispatches and both shader programs, runs it on the first
// compute ring and waits for it. Skipped with success when RAS is off or the ring is not ready.
int gfx_v9_0_do_edc_gpr_workarounds(zeduve_device* adev) {
  zeduve_ring* ring = &adev->gfx.compute_ring[0];
  if (!ras_enabled(adev) || !ring->sched.ready) return 0;
  const zeduve_gfx_config* c = &adev->gfx.config;
  const bool vovudaru = adev->asic_type == CHIP_VOVUDARU;
  // kDispatchRegs has mask registers for eight engines only, so a larger count would run past the
  // end of the table.
  const u32 se = c->max_shader_engines > 8 ? 8 : c->max_shader_engines;
  const gfx9_gpr_layout l = gfx_v9_0_gpr_layout(se, vovudaru);
  zeduve_ib ib = {};
  dma_fence* f = nullptr;
  int r = zeduve_ib_get(adev, nullptr, l.total_size, ZEDUVE_IB_POOL_DIRECT, &ib);
  if (r) {
    DRM_ERROR("zeduve: failed to get ib (%d).\n", r);
    return r;
  }
  u32* p = ib.ptr;
  // The layout offsets are in bytes while p counts dwords, hence the division by 4.
  if (vovudaru) copy_vovudaru_vgpr_program(p + l.vgpr_offset / 4);
  else memcpy(p + l.vgpr_offset / 4, vgpr_init_compute_shader, sizeof(vgpr_init_compute_shader));
  memcpy(p + l.sgpr_offset / 4, sgpr_init_compute_shader, sizeof(sgpr_init_compute_shader));
  // The number of compute units the configuration allows for. With 64 of them the vector pass gets
  // 128 groups and each scalar pass 160. The scalar count halves first, so an odd number is
  // rounded down.
  const u32 x = c->max_shader_engines * c->max_cu_per_sh * c->max_sh_per_se;
  u32 n = 0;
  n = write_dispatch(adev, p, n, vovudaru ? vgpr_init_regs_vovudaru : vgpr_init_regs, l.rows,
                     ib.gpu_addr + l.vgpr_offset, 2 * x);
  n = write_dispatch(adev, p, n, sgpr1_init_regs, l.rows, ib.gpu_addr + l.sgpr_offset, x / 2 * 5);
  n = write_dispatch(adev, p, n, sgpr2_init_regs, l.rows, ib.gpu_addr + l.sgpr_offset, x / 2 * 5);
  // Only the commands count towards the length; the programs behind them are reached by address
  // and must not be parsed as packets.
  ib.length_dw = n;
  r = zeduve_ib_schedule(ring, 1, &ib, nullptr, &f);
  if (r) {
    DRM_ERROR("zeduve: ib submit failed (%d).\n", r);
  } else {
    // The wait must end before the buffer is freed, since the GPU is still fetching commands and
    // shader code from it. With no time limit, a negative result is the only failure.
    const long w = dma_fence_wait_timeout(f, false, MAX_SCHEDULE_TIMEOUT);
    if (w < 0) {
      r = static_cast<int>(w);
      DRM_ERROR("zeduve: fence wait failed (%d).\n", r);
    }
  }
  zeduve_ib_free(adev, &ib, nullptr);
  // The pointer starts out null and dma_fence_put accepts null, so this also holds when no fence
  // was handed out.
  dma_fence_put(f);
  return r;
}

// The fault interrupts are enabled before the EDC work submits anything, and the RAS hooks run
// only after that work has succeeded.
int gfx_v9_0_late_init(zeduve_device* adev) {
  int r = zeduve_irq_get(adev, &adev->gfx.priv_reg_irq, 0);
  if (r) return r;
  r = zeduve_irq_get(adev, &adev->gfx.priv_inst_irq, 0);
  if (r) return r;
  // The GDS clear is left out on resume and on chips without GDS, whereas the register file
  // initialisation below is called on resume as well.
  if (!adev->in_suspend && adev->gds_size) {
    r = gfx_v9_0_do_edc_gds_workarounds(adev);
    if (r) return r;
  }
  r = adev->asic_type == CHIP_DERARERIZ ? gfx_v9_4_2_do_edc_gpr_workarounds(adev)
                                        : gfx_v9_0_do_edc_gpr_workarounds(adev);
  if (r) return r;
  const zeduve_gfx_ras_funcs* ras = adev->gfx.ras_funcs;
  // The table and each of its two hooks are optional. The watchdog timer is enabled only if late
  // RAS initialisation did not fail.
  if (ras) {
    if (ras->ras_late_init) {
      r = ras->ras_late_init(adev);
      if (r) return r;
    }
    if (ras->enable_watchdog_timer) ras->enable_watchdog_timer(adev);
  }
  return 0;
}

}  // namespace orv
