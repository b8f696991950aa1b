// The GFX 9.4.2 companion (Derareriz): the golden settings with the per-die
// channel remapping, the power-brake sequence, the debug-trap enable, the
// shader register-file clearing with its wave-coverage check, and the
// shader watchdog.
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/dma-fence.h"
#include "include/kernel/sched.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace regs;

zeduve_watchdog_timer zeduve_watchdog_timer_setting = {false, 0};

namespace {

constexpr soc15_reg_golden golden_settings_gc_9_4_2_derareriz[] = {
    {GC_HWIP, 0, 0, 0x063e, 0xffff77ff, 0x2a114042},
    {GC_HWIP, 0, 0, 0x0542, 0xfffffeef, 0x010b0000},
    {GC_HWIP, 0, 0, 0x12b5, 0xffffffff, 0x30800400},
    {GC_HWIP, 0, 0, 0x0b5d, 0x000000ff, 0x00000020},
};
constexpr soc15_reg_golden golden_settings_gc_9_4_2_derareriz_die_0[] = {
    {GC_HWIP, 0, 0, 0x0b03, 0x3fffffff, 0x141dc920}, {GC_HWIP, 0, 0, 0x0b04, 0x3fffffff, 0x3b458b93},
    {GC_HWIP, 0, 0, 0x0b09, 0x3fffffff, 0x1a4f5583}, {GC_HWIP, 0, 0, 0x0b0a, 0x3fffffff, 0x317717f6},
    {GC_HWIP, 0, 0, 0x0b0b, 0x3fffffff, 0x107cc1e6}, {GC_HWIP, 0, 0, 0x0b0c, 0x000003ff, 0x00000351},
};
constexpr soc15_reg_golden golden_settings_gc_9_4_2_derareriz_die_1[] = {
    {GC_HWIP, 0, 0, 0x0b03, 0x3fffffff, 0x2591aa38}, {GC_HWIP, 0, 0, 0x0b04, 0x3fffffff, 0x0ac9e88b},
    {GC_HWIP, 0, 0, 0x0b09, 0x3fffffff, 0x2bc3369b}, {GC_HWIP, 0, 0, 0x0b0a, 0x3fffffff, 0x00fb74ee},
    {GC_HWIP, 0, 0, 0x0b0b, 0x3fffffff, 0x21f0a2fe}, {GC_HWIP, 0, 0, 0x0b0c, 0x000003ff, 0x00000049},
};

}  // namespace

u32 gfx_v9_4_2_golden_tables(u32 die_id, gfx9_golden_ref* out, u32 max) {
  u32 n = 0;
  auto add = [&](const auto& t) {
    if (n < max) out[n++] = {t, static_cast<u32>(sizeof(t) / sizeof(t[0]))};
  };
  add(golden_settings_gc_9_4_2_derareriz);
  if (die_id == 0) add(golden_settings_gc_9_4_2_derareriz_die_0);
  if (die_id == 1) add(golden_settings_gc_9_4_2_derareriz_die_1);
  return n;
}

void gfx_v9_4_2_init_golden_registers(zeduve_device* adev, u32 die_id) {
  gfx9_golden_ref t[2];
  const u32 n = gfx_v9_4_2_golden_tables(die_id, t, 2);
  for (u32 i = 0; i < n; i++) soc15_program_register_sequence(adev, t[i].rows, t[i].count);
  if (die_id > 1)
    dev_warn(adev->dev, "zeduve: invalid die id %d, ignore channel fabricid remap settings\n", die_id);
}

void gfx_v9_4_2_set_power_brake_sequence(zeduve_device* adev) {
  gfx_v9_0_select_se_sh(adev, 0xffffffff, 0xffffffff, 0xffffffff);
  gc9_wreg(adev, gc9_GC_THROTTLE_CTRL, 8);
  gc9_wreg(adev, gc9_GC_THROTTLE_CTRL1, 0x100000);
  gc9_wreg(adev, gc9_GC9_CAC_IND_INDEX, 0x143);
  gc9_wreg(adev, gc9_GC9_CAC_IND_DATA, 0x90000);
}

void gfx_v9_4_2_debug_trap_config_init(zeduve_device* adev, u32 first_vmid, u32 last_vmid) {
  mutex_lock(&adev->srbm_mutex);
  for (u32 v = first_vmid; v < last_vmid; v++) {
    soc15_grbm_select(adev, 0, 0, 0, v);
    gc9_wreg(adev, gc9_SPI_GDBG_PER_VMID_CNTL, 8);
  }
  soc15_grbm_select(adev, 0, 0, 0, 0);
  mutex_unlock(&adev->srbm_mutex);
}

// --- Register-file clearing -------------------------------------------------------------------

namespace {

constexpr gc9_reg kRegs[15] = {
    gc9_COMPUTE_RESOURCE_LIMITS,        gc9_COMPUTE_NUM_THREAD_X,           gc9_COMPUTE_NUM_THREAD_Y,
    gc9_COMPUTE_NUM_THREAD_Z,           gc9_COMPUTE_PGM_RSRC1,              gc9_COMPUTE_PGM_RSRC2,
    gc9_COMPUTE_PGM_RSRC3,              gc9_COMPUTE_STATIC_THREAD_MGMT_SE0, gc9_COMPUTE_STATIC_THREAD_MGMT_SE1,
    gc9_COMPUTE_STATIC_THREAD_MGMT_SE2, gc9_COMPUTE_STATIC_THREAD_MGMT_SE3, gc9_COMPUTE_STATIC_THREAD_MGMT_SE4,
    gc9_COMPUTE_STATIC_THREAD_MGMT_SE5, gc9_COMPUTE_STATIC_THREAD_MGMT_SE6, gc9_COMPUTE_STATIC_THREAD_MGMT_SE7,
};

struct init_table {
  u32 values[15];
};
constexpr u32 kAll = 0xffffffff;
constexpr init_table sgpr224_init_regs_derareriz = {{0, 0x40, 8, 1, 0x340, 6, 0, kAll, kAll, kAll, kAll, kAll, kAll, kAll, kAll}};
constexpr init_table sgpr576_init_regs_derareriz = {{0, 0x40, 0xc, 1, 0x2c0, 6, 0, kAll, kAll, kAll, kAll, kAll, kAll, kAll, kAll}};
constexpr init_table sgpr256_init_regs_derareriz = {{0, 0x40, 0x10, 1, 0x1c0, 6, 0, kAll, kAll, kAll, kAll, kAll, kAll, kAll, kAll}};
constexpr init_table vgpr_init_regs_derareriz = {{0, 0x40, 4, 1, 0xbf, 0x400006, 0x3f, kAll, kAll, kAll, kAll, kAll, kAll, kAll, kAll}};

// The clearing programs by size.  Their code is the hardware's; the driver
// only copies them, so this system carries them as end-of-program words of
// the right length.
constexpr u32 kSgpr224Dwords = 133, kSgpr576Dwords = 121, kSgpr256Dwords = 89, kVgprDwords = 565;
constexpr u32 kEndPgm = 0xbf810000;

constexpr u32 kStopWord = 0xdeadbeaf;

u32 wb_dwords(zeduve_device* adev) { return 1 + adev->gfx.config.max_shader_engines * 640; }

}  // namespace

int gfx_v9_4_2_run_shader(zeduve_device* adev, zeduve_ring* ring, zeduve_ib* ib, u32 program_dwords,
                          const init_table* regs, u32 groups, u64 wb_gpu_addr, u32 pattern, dma_fence** fence) {
  int r = zeduve_ib_get(adev, nullptr, 256 + gfx9_align(program_dwords * 4, 256u), ZEDUVE_IB_POOL_DIRECT, ib);
  if (r) {
    printk(KERN_ERR "zeduve: failed to get ib (%d).\n", r);
    return r;
  }
  u32* p = ib->ptr;
  for (u32 i = 0; i < program_dwords; i++) p[64 + i] = kEndPgm;
  u32 n = 0;
  for (u32 i = 0; i < 15; i++) {
    p[n++] = PACKET3(PACKET3_SET_SH_REG, 1);
    p[n++] = gc9_addr(adev, kRegs[i]) - PACKET3_SET_SH_REG_START;
    p[n++] = regs->values[i];
  }
  const u64 pgm = (ib->gpu_addr + 256) >> 8;
  p[n++] = PACKET3(PACKET3_SET_SH_REG, 2);
  p[n++] = gc9_addr(adev, gc9_COMPUTE_PGM_LO) - PACKET3_SET_SH_REG_START;
  p[n++] = static_cast<u32>(pgm);
  p[n++] = static_cast<u32>(pgm >> 32);
  p[n++] = PACKET3(PACKET3_SET_SH_REG, 3);
  p[n++] = gc9_addr(adev, gc9_COMPUTE_USER_DATA_0) - PACKET3_SET_SH_REG_START;
  p[n++] = static_cast<u32>(wb_gpu_addr);
  p[n++] = static_cast<u32>(wb_gpu_addr >> 32);
  p[n++] = pattern;
  p[n++] = PACKET3(PACKET3_DISPATCH_DIRECT, 3);
  p[n++] = groups;
  p[n++] = 1;
  p[n++] = 1;
  p[n++] = 1;
  ib->length_dw = n;
  r = zeduve_ib_schedule(ring, 1, ib, nullptr, fence);
  if (r) {
    printk(KERN_ERR "zeduve: ib submit failed (%d).\n", r);
    zeduve_ib_free(adev, ib, nullptr);
  }
  return r;
}

int gfx_v9_4_2_wait_for_waves_assigned(zeduve_device* adev, const volatile u32* wb, u32 mask, u32 pattern,
                                       u32 expected, bool wait) {
  const u32 se = adev->gfx.config.max_shader_engines;
  u32 count = 0;
  for (int loop = 0; loop < 2000; loop++) {
    count = 0;
    for (u32 e = 0; e < se; e++)
      for (u32 cu = 0; cu < 16; cu++)
        for (u32 simd = 0; simd < 4; simd++)
          for (u32 w = 0; w < 10; w++)
            if ((mask & (1u << w)) && wb[1 + ((e * 16 + cu) * 4 + simd) * 10 + w] == pattern) count++;
    if (count == expected) return 0;
    if (!wait) break;
    udelay(1000);
  }
  printk(KERN_ERR "zeduve: actual wave num: %d, expected wave num: %d\n", count, expected);
  return -GFX9_EBADSLT;
}

namespace {

struct wb_buf {
  zeduve_ib ib = {};
  bool have = false;
};

void release(zeduve_device* adev, zeduve_ib* ib, dma_fence** f, bool* have) {
  if (!*have) return;
  zeduve_ib_free(adev, ib, nullptr);
  dma_fence_put(*f);
  *f = nullptr;
  *have = false;
}

int wait_fence(dma_fence* f, const char* fail) {
  const long w = dma_fence_wait_timeout(f, false, MAX_SCHEDULE_TIMEOUT);
  if (w <= 0) {
    printk(KERN_ERR "%s", fail);
    return w < 0 ? static_cast<int>(w) : -ETIMEDOUT;
  }
  return 0;
}

void clear_sgprs(zeduve_device* adev) {
  zeduve_ring* r0 = &adev->gfx.compute_ring[0];
  zeduve_ring* r1 = &adev->gfx.compute_ring[1];
  const u32 cus = adev->gfx.cu_info.number;
  wb_buf wb;
  int r = zeduve_ib_get(adev, nullptr, wb_dwords(adev) * 4, ZEDUVE_IB_POOL_DIRECT, &wb.ib);
  if (r) {
    printk(KERN_ERR "zeduve: failed to get ib (%d) for wb\n", r);
    return;
  }
  wb.have = true;
  volatile u32* w = wb.ib.ptr;
  memset(const_cast<u32*>(w), 0, wb_dwords(adev) * 4);
  zeduve_ib ib[3] = {};
  dma_fence* f[3] = {};
  bool have[3] = {};
  do {
    r = gfx_v9_4_2_run_shader(adev, r0, &ib[0], kSgpr224Dwords, &sgpr224_init_regs_derareriz, cus,
                              wb.ib.gpu_addr, 1, &f[0]);
    if (r) {
      printk(KERN_ERR "zeduve: failed to clear first 224 sgprs\n");
      break;
    }
    have[0] = true;
    r = gfx_v9_4_2_wait_for_waves_assigned(adev, w, 0x3, 1, cus * 8, true);
    if (r) {
      printk(KERN_ERR "zeduve: wave coverage failed when clear first 224 sgprs\n");
      w[0] = kStopWord;
      break;
    }
    r = gfx_v9_4_2_run_shader(adev, r1, &ib[1], kSgpr576Dwords, &sgpr576_init_regs_derareriz, 2 * cus,
                              wb.ib.gpu_addr, 5, &f[1]);
    if (r) {
      printk(KERN_ERR "zeduve: failed to clear next 576 sgprs\n");
      break;
    }
    have[1] = true;
    r = gfx_v9_4_2_wait_for_waves_assigned(adev, w, 0xfc, 5, cus * 24, true);
    if (r) {
      printk(KERN_ERR "zeduve: wave coverage failed when clear first 576 sgprs\n");
      w[0] = kStopWord;
      break;
    }
    w[0] = kStopWord;
    r = wait_fence(f[0], "zeduve: timeout to clear first 224 sgprs\n");
    if (r) break;
    r = wait_fence(f[1], "zeduve: timeout to clear first 576 sgprs\n");
    if (r) break;
    memset(const_cast<u32*>(w), 0, wb_dwords(adev) * 4);
    r = gfx_v9_4_2_run_shader(adev, r0, &ib[2], kSgpr256Dwords, &sgpr256_init_regs_derareriz, cus,
                              wb.ib.gpu_addr, 0xa, &f[2]);
    if (r) {
      printk(KERN_ERR "zeduve: failed to clear first 256 sgprs\n");
      break;
    }
    have[2] = true;
    r = gfx_v9_4_2_wait_for_waves_assigned(adev, w, 0xf, 0xa, cus * 16, true);
    if (r) {
      printk(KERN_ERR "zeduve: wave coverage failed when clear first 256 sgprs\n");
      w[0] = kStopWord;
      break;
    }
    w[0] = kStopWord;
    r = wait_fence(f[2], "zeduve: timeout to clear first 256 sgprs\n");
  } while (false);
  for (int i = 2; i >= 0; i--) release(adev, &ib[i], &f[i], &have[i]);
  zeduve_ib_free(adev, &wb.ib, nullptr);
  printk(KERN_INFO "%s", r ? "zeduve: Init SGPRS Failed\n" : "zeduve: Init SGPRS Successfully\n");
}

void clear_vgprs(zeduve_device* adev) {
  zeduve_ring* r0 = &adev->gfx.compute_ring[0];
  const u32 cus = adev->gfx.cu_info.number;
  zeduve_ib wb = {};
  int r = zeduve_ib_get(adev, nullptr, wb_dwords(adev) * 4, ZEDUVE_IB_POOL_DIRECT, &wb);
  if (r) {
    printk(KERN_ERR "zeduve: failed to get ib (%d) for wb.\n", r);
    return;
  }
  memset(wb.ptr, 0, wb_dwords(adev) * 4);
  zeduve_ib ib = {};
  dma_fence* f = nullptr;
  bool have = false;
  do {
    r = gfx_v9_4_2_run_shader(adev, r0, &ib, kVgprDwords, &vgpr_init_regs_derareriz, cus, wb.gpu_addr, 0xa, &f);
    if (r) {
      printk(KERN_ERR "zeduve: failed to clear vgprs\n");
      break;
    }
    have = true;
    r = wait_fence(f, "zeduve: timeout to clear vgprs\n");
    if (r) break;
    r = gfx_v9_4_2_wait_for_waves_assigned(adev, wb.ptr, 0x1, 0xa, cus * 4, false);
    if (r) printk(KERN_ERR "zeduve: failed to cover all simds when clearing vgprs\n");
  } while (false);
  release(adev, &ib, &f, &have);
  zeduve_ib_free(adev, &wb, nullptr);
  printk(KERN_INFO "%s", r ? "zeduve: Init VGPRS Failed\n" : "zeduve: Init VGPRS Successfully\n");
}

}  // namespace

int gfx_v9_4_2_do_edc_gpr_workarounds(zeduve_device* adev) {
  if (!gfx_v9_ras_enabled(adev) || !adev->gfx.compute_ring[0].sched.ready) return 0;
  if (adev->gfx.num_compute_rings > 1 && adev->gfx.compute_ring[1].sched.ready) clear_sgprs(adev);
  clear_vgprs(adev);
  return 0;
}

// --- Shader watchdog ----------------------------------------------------------------------------

u32 gfx_v9_4_2_watchdog_value(zeduve_watchdog_timer* t) {
  if (t->timeout_fatal_disable && (t->period < 1 || t->period > 0x23)) {
    printk(KERN_WARNING "zeduve: Watchdog period range is 1 to 0x23\n");
    t->period = 0x23;
  }
  return (t->timeout_fatal_disable ? 1u << 6 : 0) | (t->period & 0x3f);
}

void gfx_v9_4_2_enable_watchdog_timer(zeduve_device* adev) {
  const u32 data = gfx_v9_4_2_watchdog_value(&zeduve_watchdog_timer_setting);
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 i = 0; i < adev->gfx.config.max_shader_engines; i++) {
    gfx_v9_0_select_se_sh(adev, i, 0xffffffff, 0xffffffff);
    gc9_wreg(adev, gc9_SQ_TIMEOUT_CONFIG, data);
  }
  gfx_v9_0_select_se_sh(adev, 0xffffffff, 0xffffffff, 0xffffffff);
  mutex_unlock(&adev->grbm_idx_mutex);
}

}  // namespace orv
