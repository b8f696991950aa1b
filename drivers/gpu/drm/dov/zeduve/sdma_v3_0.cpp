// The "sdma_v3_0" block: the SDMA engines of Vivur, Duva, Zozedez, Rerado
// (one engine), the Deduzuv chips and ZedaM.  The packets, emitters, tests
// and engine switch are SDMA 2.4's; this block adds the write-pointer paths
// (doorbell on bare metal, memory polling on a virtual function), golden
// settings per chip, the context switch, clock gating and the staged soft
// reset.  The microcode goes into the firmware table; the block never
// writes it itself.
#include "drivers/gpu/drm/dov/zeduve/sdma_v3_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_sdma_vi.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_sdma_pkt.h"
#include "drivers/gpu/drm/dov/zeduve/sdma_v2_4.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs::sdma_vi;
namespace pk = sdma_pkt;

namespace {

constexpr u32 kMaxEngines = 2;
zeduve_sdma* sd(zeduve_device* adev) { return zeduve_sdma_of(adev); }
u32 count(zeduve_device* adev) { return zeduve_sdma_count(adev) < kMaxEngines ? zeduve_sdma_count(adev) : kMaxEngines; }
bool vf(zeduve_device* adev) { return zeduve_sriov_vf(adev); }
inline u32 lo(u64 v) { return static_cast<u32>(v); }
inline u32 hi(u64 v) { return static_cast<u32>(v >> 32); }

// --- Write pointers ----------------------------------------------------------------------------

u64 ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (ring->use_doorbell || ring->use_pollmem) return adev->wb.wb[ring->wptr_offs] >> 2;
  return RREG32(sdma_vi_reg(ring->me, mmGFX_RB_WPTR)) >> 2;
}

void ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const u32 bytes = lo(ring->wptr << 2);
  if (ring->use_doorbell) {
    adev->wb.wb[ring->wptr_offs] = bytes;
    zeduve_device_write_doorbell(adev, ring->doorbell_index, bytes);
  } else if (ring->use_pollmem) {
    adev->wb.wb[ring->wptr_offs] = bytes;
  } else {
    WREG32(sdma_vi_reg(ring->me, mmGFX_RB_WPTR), bytes);
  }
}

// --- Golden settings ------------------------------------------------------------------------------

#define ENGINE_PAIR(a, b, c) a, b, c, (a) + ENGINE1_DELTA, b, c
constexpr u32 golden_cg[] = {ENGINE_PAIR(mmCLK_CTRL, 0xff000ff0, 0x100)};
#define VIVUR_SETTINGS(d)                                                                      \
  mmCHICKEN_BITS + (d), 0xfc910007, 0x810007, mmCLK_CTRL + (d), 0xff000fff, 0, mmGFX_IB_CNTL + (d), \
      0x800f0111, 0x100, mmRLC0_IB_CNTL + (d), 0x800f0111, 0x100, mmRLC1_IB_CNTL + (d), 0x800f0111, 0x100
constexpr u32 golden_vivur[] = {VIVUR_SETTINGS(0), VIVUR_SETTINGS(ENGINE1_DELTA)};
static_assert(sizeof golden_vivur / sizeof(u32) == 10 * 3);
#define DUVA_SETTINGS(d)                                                                       \
  mmCHICKEN_BITS + (d), 0xfc910007, 0x810007, mmGFX_IB_CNTL + (d), 0x800f0111, 0x100, mmRLC0_IB_CNTL + (d), \
      0x800f0111, 0x100, mmRLC1_IB_CNTL + (d), 0x800f0111, 0x100
constexpr u32 golden_duva[] = {DUVA_SETTINGS(0), DUVA_SETTINGS(ENGINE1_DELTA)};
static_assert(sizeof golden_duva / sizeof(u32) == 8 * 3);
#define ZOZEDEZ_SETTINGS(d)                                                                    \
  mmCHICKEN_BITS + (d), 0xfc910007, 0x810007, mmCLK_CTRL + (d), 0xff000fff, 0, mmGFX_IB_CNTL + (d), 0x100, \
      0x100, mmPOWER_CNTL + (d), 0x800, 0x3c800, mmRLC0_IB_CNTL + (d), 0x100, 0x100, mmRLC1_IB_CNTL + (d), 0x100, 0x100
constexpr u32 golden_zozedez[] = {ZOZEDEZ_SETTINGS(0), ZOZEDEZ_SETTINGS(ENGINE1_DELTA)};
static_assert(sizeof golden_zozedez / sizeof(u32) == 12 * 3);
constexpr u32 golden_rerado_cg[] = {mmCLK_CTRL, 0xffffffff, 0x100};
constexpr u32 golden_rerado[] = {mmGFX_IB_CNTL, 0x100, 0x100, mmPOWER_CNTL,   0x800, 0x3c800,
                                 mmRLC0_IB_CNTL, 0x100, 0x100, mmRLC1_IB_CNTL, 0x100, 0x100};
#undef ZOZEDEZ_SETTINGS
#undef DUVA_SETTINGS
#undef VIVUR_SETTINGS
#undef ENGINE_PAIR

template <size_t N>
void apply(zeduve_device* adev, const u32 (&t)[N]) {
  zeduve_device_program_register_sequence(adev, t, static_cast<u32>(N));
}

}  // namespace

void sdma_v3_0_init_golden_registers(zeduve_device* adev) {
  switch (adev->asic_type) {
    case CHIP_VIVUR:
      apply(adev, golden_cg);
      apply(adev, golden_vivur);
      break;
    case CHIP_DUVA:
      apply(adev, golden_cg);
      apply(adev, golden_duva);
      break;
    case CHIP_ZOZEDEZ:
      apply(adev, golden_cg);
      apply(adev, golden_zozedez);
      break;
    case CHIP_RERADO:
      apply(adev, golden_rerado_cg);
      apply(adev, golden_rerado);
      break;
    case CHIP_DEDUZUV10:
    case CHIP_DEDUZUV11:
    case CHIP_DEDUZUV12:
    case CHIP_ZOROV: apply(adev, golden_vivur); break;
    default: break;
  }
}

// --- Context switch and ring programming ------------------------------------------------------

void sdma_v3_0_ctx_switch_enable(zeduve_device* adev, bool on) {
  bool clamped = false;
  const u32 setting = zeduve_sdma_phase_quantum_setting;
  const u32 q = zeduve_sdma_phase_quantum(setting, &clamped);
  WARN_ONCE(on && clamped, "clamping sdma_phase_quantum to %uK clock cycles\n", 0xffffu << 15);
  for (u32 i = 0; i < count(adev); i++) {
    const u32 r = sdma_vi_reg(i, mmCNTL);
    u32 cntl = RREG32(r);
    if (on) {
      cntl |= CNTL_AUTO_CTXSW_ENABLE | CNTL_ATC_L1_ENABLE;
      if (setting) {
        WREG32(sdma_vi_reg(i, mmPHASE0_QUANTUM), q);
        WREG32(sdma_vi_reg(i, mmPHASE1_QUANTUM), q);
      }
    } else {
      cntl = (cntl & ~CNTL_AUTO_CTXSW_ENABLE) | CNTL_ATC_L1_ENABLE;
    }
    WREG32(r, cntl);
  }
}

namespace {

void program_engine(zeduve_device* adev, u32 i) {
  zeduve_ring* ring = &sd(adev)->instance[i].ring;
  auto R = [i](u32 off) { return sdma_vi_reg(i, off); };
  // The whole ring holds NOPs, so stale dwords never run.
  for (u32 k = 0; k < ring->ring_size / 4; k++) ring->ring[k] = ring->funcs->nop;
  sdma_v2_4_clear_vmids(adev, i);
  WREG32(R(mmTILING_CONFIG), adev->gfx.config.gb_addr_config & TILING_CONFIG_MASK);
  WREG32(R(mmSEM_WAIT_FAIL_TIMER_CNTL), 0);
  u32 rb_cntl = RREG32(R(mmGFX_RB_CNTL));
  rb_cntl = (rb_cntl & ~RB_CNTL_RB_SIZE_MASK) | zeduve_sdma_rb_size_log2(ring) << RB_CNTL_RB_SIZE_SHIFT;
  WREG32(R(mmGFX_RB_CNTL), rb_cntl);
  ring->wptr = 0;
  WREG32(R(mmGFX_RB_RPTR), 0);
  ring_set_wptr(ring);
  WREG32(R(mmGFX_IB_RPTR), 0);
  WREG32(R(mmGFX_IB_OFFSET), 0);
  const u64 rptr_gpu = adev->wb.gpu_addr + ring->rptr_offs * 4ull;
  WREG32(R(mmGFX_RB_RPTR_ADDR_HI), hi(rptr_gpu));
  WREG32(R(mmGFX_RB_RPTR_ADDR_LO), lo(rptr_gpu) & 0xfffffffcu);
  WREG32(R(mmGFX_RB_BASE), lo(ring->gpu_addr >> 8));
  WREG32(R(mmGFX_RB_BASE_HI), lo(ring->gpu_addr >> 40));
  u32 doorbell = RREG32(R(mmGFX_DOORBELL));
  if (ring->use_doorbell)
    doorbell = (doorbell & ~DOORBELL_OFFSET_MASK) | (ring->doorbell_index & DOORBELL_OFFSET_MASK) | DOORBELL_ENABLE;
  else
    doorbell &= ~DOORBELL_ENABLE;
  WREG32(R(mmGFX_DOORBELL), doorbell);
  const u64 wptr_gpu = adev->wb.gpu_addr + ring->wptr_offs * 4ull;
  WREG32(R(mmGFX_RB_WPTR_POLL_ADDR_LO), lo(wptr_gpu));
  WREG32(R(mmGFX_RB_WPTR_POLL_ADDR_HI), hi(wptr_gpu));
  u32 poll = RREG32(R(mmGFX_RB_WPTR_POLL_CNTL));
  if (ring->use_pollmem) {
    WREG32(R(mmGFX_RB_WPTR), 0);
    poll |= WPTR_POLL_ENABLE;
  } else {
    poll &= ~WPTR_POLL_ENABLE;
  }
  WREG32(R(mmGFX_RB_WPTR_POLL_CNTL), poll);
  WREG32(R(mmGFX_RB_CNTL), rb_cntl | RB_CNTL_RB_ENABLE | RB_CNTL_RPTR_WRITEBACK_ENABLE);
  WREG32(R(mmGFX_IB_CNTL), RREG32(R(mmGFX_IB_CNTL)) | IB_CNTL_IB_ENABLE);
  ring->sched.ready = true;
}

}  // namespace

int sdma_v3_0_gfx_resume(zeduve_device* adev) {
  for (u32 i = 0; i < count(adev); i++) program_engine(adev, i);
  sdma_v2_4_enable(adev, true);
  sdma_v3_0_ctx_switch_enable(adev, true);
  return sdma_v2_4_test_rings(adev);
}

namespace {

// --- Block hooks -----------------------------------------------------------------------------------

const char* chip_name(zeduve_device* adev) {
  switch (adev->asic_type) {
    case CHIP_VIVUR: return "vivur";
    case CHIP_DUVA: return "duva";
    case CHIP_ZOZEDEZ: return "zozedez";
    case CHIP_RERADO: return "rerado";
    case CHIP_DEDUZUV10: return "deduzuv10";
    case CHIP_DEDUZUV11: return "deduzuv11";
    case CHIP_DEDUZUV12: return "deduzuv12";
    case CHIP_ZOROV: return "zorov";
    default: return nullptr;
  }
}

int sdma_v3_0_early_init(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  const u32 n = adev->asic_type == CHIP_RERADO ? 1 : 2;
  adev->sdma.num_instances = n;
  for (u32 i = 0; i < n; i++) {
    s->instance[i].ring.funcs = &sdma_v3_0_ring_funcs;
    s->instance[i].ring.me = i;
  }
  sdma_vi_set_irq_funcs(adev);
  adev->mman.buffer_funcs = &sdma_v3_0_buffer_funcs;
  adev->mman.buffer_funcs_ring = &s->instance[0].ring;
  adev->vm_manager.vm_pte_funcs = &sdma_v3_0_vm_pte_funcs;
  for (u32 i = 0; i < n; i++) adev->vm_manager.vm_pte_scheds[i] = &s->instance[i].ring.sched;
  adev->vm_manager.vm_pte_num_scheds = n;
  return 0;
}

int sdma_v3_0_sw_init(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  int r = sdma_vi_add_irqs(adev);
  if (r) return r;
  const char* chip = chip_name(adev);
  if (!chip) BUG();
  r = sdma_vi_init_microcode(adev, "sdma_v3_0", chip, count(adev), true);
  if (r) return r;
  for (u32 i = 0; i < count(adev); i++) {
    zeduve_ring* ring = &s->instance[i].ring;
    ring->ring_obj = nullptr;
    if (vf(adev)) {
      ring->use_doorbell = false;
      ring->use_pollmem = true;
    } else {
      ring->use_doorbell = true;
      ring->use_pollmem = false;
      ring->doorbell_index = adev->doorbell_index.sdma_engine[i];
    }
    snprintf(ring->name, sizeof ring->name, "sdma%d", static_cast<int>(i));
    r = zeduve_ring_init(adev, ring, 1024, &s->trap_irq, i, ZEDUVE_RING_PRIO_DEFAULT, nullptr);
    if (r) return r;
  }
  return 0;
}

int sdma_v3_0_sw_fini(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  for (u32 i = 0; i < count(adev); i++) zeduve_ring_fini(&s->instance[i].ring);
  for (u32 i = 0; i < kMaxEngines; i++) {
    release_firmware(s->instance[i].fw);
    s->instance[i].fw = nullptr;
  }
  return 0;
}

int sdma_v3_0_hw_init(zeduve_device* adev) {
  sdma_v3_0_init_golden_registers(adev);
  sdma_v3_0_ctx_switch_enable(adev, false);
  sdma_v2_4_enable(adev, false);
  return sdma_v3_0_gfx_resume(adev);
}

int sdma_v3_0_hw_fini(zeduve_device* adev) {
  sdma_v3_0_ctx_switch_enable(adev, false);
  sdma_v2_4_enable(adev, false);
  return 0;
}

// Suspend stops the engines as hw_fini does.
constexpr auto sdma_v3_0_suspend = sdma_v3_0_hw_fini;

bool is_idle(zeduve_device* adev) {
  return !(RREG32(mmSRBM_STATUS2) & (SRBM_STATUS2_SDMA_BUSY | SRBM_STATUS2_SDMA1_BUSY));
}

int wait_for_idle(zeduve_device* adev) {
  for (u32 t = 0; poll_more(t, adev->usec_timeout, __func__); t++) {
    if (is_idle(adev)) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

constexpr u32 kResetBits = SRBM_SOFT_RESET_SDMA | SRBM_SOFT_RESET_SDMA1;

bool sdma_v3_0_check_soft_reset(zeduve_device* adev) {
  zeduve_sdma* s = sd(adev);
  const bool hung = RREG32(mmSRBM_STATUS2) & (SRBM_STATUS2_SDMA_BUSY | SRBM_STATUS2_SDMA1_BUSY);
  s->srbm_soft_reset = hung ? kResetBits : 0;
  return hung;
}

int sdma_v3_0_pre_soft_reset(zeduve_device* adev) {
  if (!(sd(adev)->srbm_soft_reset & kResetBits)) return 0;
  sdma_v3_0_ctx_switch_enable(adev, false);
  sdma_v2_4_enable(adev, false);
  return 0;
}

int sdma_v3_0_soft_reset(zeduve_device* adev) {
  const u32 bits = sd(adev)->srbm_soft_reset;
  if (bits) sdma_vi_pulse_soft_reset(adev, bits);
  return 0;
}

int sdma_v3_0_post_soft_reset(zeduve_device* adev) {
  if (!(sd(adev)->srbm_soft_reset & kResetBits)) return 0;
  return sdma_v3_0_gfx_resume(adev);
}

// Writes only when the value changes.
void write_changed(zeduve_device* adev, u32 reg, u32 old, u32 v) {
  if (v != old) WREG32(reg, v);
}

int sdma_v3_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  if (vf(adev)) return 0;
  const u32 c = adev->asic_type;
  if (c != CHIP_DUVA && c != CHIP_ZOZEDEZ && c != CHIP_RERADO) return 0;
  const bool gate = state == DOV_CG_STATE_GATE;
  const bool mgcg = gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_SDMA_MGCG);
  const bool ls = gate && (adev->cg_flags & ZEDUVE_CG_SUPPORT_SDMA_LS);
  for (u32 i = 0; i < count(adev); i++) {
    const u32 clk = sdma_vi_reg(i, mmCLK_CTRL);
    const u32 def = RREG32(clk);
    write_changed(adev, clk, def, mgcg ? def & ~CLK_CTRL_SOFT_OVERRIDES : def | CLK_CTRL_SOFT_OVERRIDES);
  }
  for (u32 i = 0; i < count(adev); i++) {
    const u32 pc = sdma_vi_reg(i, mmPOWER_CNTL);
    const u32 def = RREG32(pc);
    write_changed(adev, pc, def, ls ? def | POWER_CNTL_MEM_POWER_OVERRIDE : def & ~POWER_CNTL_MEM_POWER_OVERRIDE);
  }
  return 0;
}

int set_powergating_state(zeduve_device*, dov_powergating_state) { return 0; }

void sdma_v3_0_get_clockgating_state(zeduve_device* adev, u32* flags) {
  if (vf(adev)) *flags = 0;
  if (!(RREG32(sdma_vi_reg(0, mmCLK_CTRL)) & CLK_CTRL_SOFT_OVERRIDE7)) *flags |= ZEDUVE_CG_SUPPORT_SDMA_MGCG;
  if (RREG32(sdma_vi_reg(0, mmPOWER_CNTL)) & POWER_CNTL_MEM_POWER_OVERRIDE) *flags |= ZEDUVE_CG_SUPPORT_SDMA_LS;
}

constexpr zeduve_ip_funcs sdma_v3_0_ip_funcs = {
    .name = "sdma_v3_0",
    .early_init = sdma_v3_0_early_init,
    .late_init = nullptr,
    .sw_init = sw_init_or_undo<sdma_v3_0_sw_init, sdma_v3_0_sw_fini>,
    .sw_fini = sdma_v3_0_sw_fini,
    .early_fini = nullptr,
    .hw_init = sdma_v3_0_hw_init,
    .hw_fini = sdma_v3_0_hw_fini,
    .late_fini = nullptr,
    .suspend = sdma_v3_0_suspend,
    .resume = sdma_v3_0_hw_init,
    .is_idle = is_idle,
    .wait_for_idle = wait_for_idle,
    .check_soft_reset = sdma_v3_0_check_soft_reset,
    .pre_soft_reset = sdma_v3_0_pre_soft_reset,
    .soft_reset = sdma_v3_0_soft_reset,
    .post_soft_reset = sdma_v3_0_post_soft_reset,
    .set_clockgating_state = sdma_v3_0_set_clockgating_state,
    .set_powergating_state = set_powergating_state,
    .get_clockgating_state = sdma_v3_0_get_clockgating_state,
    .enable_umd_pstate = nullptr,
};

}  // namespace

constinit const zeduve_ring_funcs sdma_v3_0_ring_funcs = sdma_vi_make_ring_funcs(ring_get_wptr, ring_set_wptr);

constinit const zeduve_buffer_funcs sdma_v3_0_buffer_funcs = {
    .copy_max_bytes = 0x3fffe0,
    .copy_num_dw = pk::COPY_DW,
    .emit_copy_buffer = sdma_v2_4_emit_copy_buffer,
    .fill_max_bytes = 0x3fffe0,
    .fill_num_dw = pk::CONST_FILL_DW,
    .emit_fill_buffer = sdma_v2_4_emit_fill_buffer,
};

constinit const zeduve_vm_pte_funcs sdma_v3_0_vm_pte_funcs = {
    .copy_pte_num_dw = pk::COPY_DW,
    .copy_pte = sdma_v2_4_vm_copy_pte,
    .write_pte = sdma_v2_4_vm_write_pte,
    .set_pte_pde = sdma_v2_4_vm_set_pte_pde,
};

constinit const zeduve_ip_block_version sdma_v3_0_ip_block = {
    .type = DOV_IP_BLOCK_TYPE_SDMA, .major = 3, .minor = 0, .rev = 0, .funcs = &sdma_v3_0_ip_funcs};
constinit const zeduve_ip_block_version sdma_v3_1_ip_block = {
    .type = DOV_IP_BLOCK_TYPE_SDMA, .major = 3, .minor = 1, .rev = 0, .funcs = &sdma_v3_0_ip_funcs};

}  // namespace orv
