// The generation-independent GFX services: queue-bitmap arithmetic, the
// scratch-register pool, the disabled-CU setting, queue ownership, the
// number of kernel compute queues, GFXOFF control, the GFX state-change
// notice and the GFX RAS hooks.  The KIQ is in zeduve_gfx_kiq.cpp, the RLC
// helpers in zeduve_rlc.cpp.
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ras.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/kstrtox.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "runtime/os/cpu.h"

namespace orv {

namespace {
// Queue numbers, rings, scratch registers and power requests are all kept in adev->gfx, and the
// functions here do the arithmetic and counting on it. The acquire functions mark the driver's
// queues in bitmaps, which the KIQ code later reads to pick its own queue and to hand over the
// compute queues, so the engine, pipe and queue counts must be filled in before. GFXOFF is a count
// of requests under gfx_off_mutex. RAS late init creates ras_if, and the ECC interrupt handler
// ignores errors while that pointer is null.
constexpr const char* kGfxSource = "drivers/gpu/drm/dov/zeduve/zeduve_gfx";
constexpr u32 kGfxBlock = DOV_IP_BLOCK_TYPE_GFX;   // power interface block index 6
}  // namespace

// Comma-separated engine.array.unit triples, such as "0.1.3,1.0.5".
constinit const char* zeduve_disable_cu = "";
// 1 forces spreading over the pipes and any other value except -1 forces filling pipe by pipe.
constinit int zeduve_compute_multipipe = -1;
constinit int zeduve_async_gfx_ring = 1;

// --- queue bitmaps ------------------------------------------------------------------------

void zeduve_gfx_bitmap_set(u32* bitmap, u32 bit) {
  // The bitmap has four words, so a bit from 128 up would write behind it; it is dropped silently.
  if (bit >= 128) return;
  // The OR is a load and a store, and an interrupt on this CPU between them could lose a bit set
  // by its handler.
  const u32 flags = cpu::save_flags_irq_disable();
  bitmap[bit / 32] |= 1u << (bit % 32);
  cpu::restore_flags(flags);
}

u32 zeduve_gfx_bitmap_weight(const u32* bitmap) {
  u32 n = 0;
  for (u32 i = 0; i < ZEDUVE_QUEUE_BITMAP_WORDS; i++) n += static_cast<u32>(__builtin_popcount(bitmap[i]));
  return n;
}

// With 4 pipes of 8 queues, MEC 1, pipe 2, queue 3 gives (1 * 4 + 2) * 8 + 3 = 51. The arguments
// are not range-checked: queue 8 would name queue 0 of the next pipe.
int zeduve_gfx_mec_queue_to_bit(zeduve_device* adev, int mec, int pipe, int queue) {
  const zeduve_mec& m = adev->gfx.mec;
  return (mec * static_cast<int>(m.num_pipe_per_mec) + pipe) * static_cast<int>(m.num_queue_per_pipe) + queue;
}

// Inverse of the above: bit 51 gives queue 51 % 8 = 3, pipe 6 % 4 = 2 and MEC 6 / 4 = 1. Both
// counts must be nonzero, as they are divisors.
void zeduve_gfx_bit_to_mec_queue(zeduve_device* adev, int bit, int* mec, int* pipe, int* queue) {
  const int queues = static_cast<int>(adev->gfx.mec.num_queue_per_pipe);
  const int pipes = static_cast<int>(adev->gfx.mec.num_pipe_per_mec);
  *queue = bit % queues;
  *pipe = (bit / queues) % pipes;
  *mec = (bit / queues) / pipes;
}

bool zeduve_gfx_is_mec_queue_enabled(zeduve_device* adev, int mec, int pipe, int queue) {
  const int bit = zeduve_gfx_mec_queue_to_bit(adev, mec, pipe, queue);
  // A negative bit must be caught before the cast; the bitmap test itself answers false from 128
  // up.
  return bit >= 0 && zeduve_gfx_bitmap_test(adev->gfx.mec.queue_bitmap, static_cast<u32>(bit));
}

// Same layout as for the MECs, but with the graphics engine's own counts, so bits of the two
// bitmaps must not be mixed.
int zeduve_gfx_me_queue_to_bit(zeduve_device* adev, int me, int pipe, int queue) {
  const zeduve_me& m = adev->gfx.me;
  return (me * static_cast<int>(m.num_pipe_per_me) + pipe) * static_cast<int>(m.num_queue_per_pipe) + queue;
}

void zeduve_gfx_bit_to_me_queue(zeduve_device* adev, int bit, int* me, int* pipe, int* queue) {
  const int queues = static_cast<int>(adev->gfx.me.num_queue_per_pipe);
  const int pipes = static_cast<int>(adev->gfx.me.num_pipe_per_me);
  *queue = bit % queues;
  *pipe = (bit / queues) % pipes;
  *me = (bit / queues) / pipes;
}

bool zeduve_gfx_is_me_queue_enabled(zeduve_device* adev, int me, int pipe, int queue) {
  const int bit = zeduve_gfx_me_queue_to_bit(adev, me, pipe, queue);
  return bit >= 0 && zeduve_gfx_bitmap_test(adev->gfx.me.queue_bitmap, static_cast<u32>(bit));
}

// The result has fixed strides of 8 queues and 4 pipes, whatever the chip has. With 4 pipes of 4
// queues, bit 5 is pipe 1, queue 1 and becomes 9; with 4 pipes of 8 queues the number stays the
// same.
int zeduve_gfx_queue_bit_to_set_resource_bit(zeduve_device* adev, int queue_bit) {
  int mec, pipe, queue;
  zeduve_gfx_bit_to_mec_queue(adev, queue_bit, &mec, &pipe, &queue);
  return mec * 32 + pipe * 8 + queue;
}

// --- scratch registers ------------------------------------------------------------------------

int zeduve_gfx_scratch_get(zeduve_device* adev, u32* reg) {
  zeduve_scratch& s = adev->gfx.scratch;
  // __builtin_ctz is undefined for 0, so an empty pool must leave here.
  if (!s.free_mask) return -EINVAL;
  const u32 i = static_cast<u32>(__builtin_ctz(s.free_mask));
  // The mask may have bits beyond the pool. With 8 registers and only bit 8 set, no usable
  // register is left.
  if (i >= s.num_reg) return -EINVAL;
  s.free_mask &= ~(1u << i);
  *reg = s.reg_base + i;
  return 0;
}

void zeduve_gfx_scratch_free(zeduve_device* adev, u32 reg) {
  zeduve_scratch& s = adev->gfx.scratch;
  // A register outside the pool would set a bit of no register.
  if (reg < s.reg_base || reg - s.reg_base >= s.num_reg || reg - s.reg_base >= 32) return;
  // Setting the bit again for a register that is already free changes nothing. The pool takes no
  // lock, so callers must serialise get and free.
  s.free_mask |= 1u << (reg - s.reg_base);
}

// --- disabled CUs ---------------------------------------------------------------------------------

void zeduve_gfx_parse_disable_cu(unsigned* mask, unsigned max_se, unsigned max_sh) {
  // The caller provides max_se * max_sh words. They are cleared first, so that every early return
  // leaves a valid mask.
  memset(mask, 0, sizeof(*mask) * max_se * max_sh);
  const char* p = zeduve_disable_cu;
  if (!p || !*p) return;
  for (;;) {
    unsigned se, sh, cu;
    // A malformed entry ends the parsing, but units from earlier entries stay disabled. A trailing
    // comma also ends up here, with an empty entry.
    if (sscanf(p, "%u.%u.%u", &se, &sh, &cu) != 3) {
      DRM_ERROR("zeduve: could not parse disable_cu\n");
      return;
    }
    // An entry out of range is only skipped, and parsing goes on with the next.
    if (se < max_se && sh < max_sh && cu < 16) {
      DRM_INFO("zeduve: disabling CU %u.%u.%u\n", se, sh, cu);
      // One word per shader array: with max_sh 2, "1.0.3" sets bit 3 of word 1 * 2 + 0 = 2.
      mask[se * max_sh + sh] |= 1u << cu;
    } else {
      DRM_ERROR("zeduve: disable_cu %u.%u.%u is out of range\n", se, sh, cu);
    }
    p = strchr(p, ',');
    if (!p) return;
    p++;
  }
}

// --- queue ownership ------------------------------------------------------------------------------

bool zeduve_gfx_is_high_priority_compute_queue(zeduve_device* adev, zeduve_ring* ring) {
  // A lone compute ring has no special priority. The comparison is by address, so the ring must be
  // the device's own array element.
  return adev->gfx.num_compute_rings > 1 && ring == &adev->gfx.compute_ring[0];
}

namespace {
bool multipipe_policy(zeduve_device* adev) {
  // The module setting wins over the choice by chip and MEC count below.
  if (zeduve_compute_multipipe != -1) {
    DRM_INFO("zeduve: forcing compute pipe policy %d\n", zeduve_compute_multipipe);
    return zeduve_compute_multipipe == 1;
  }
  if (adev->asic_type == CHIP_DEDUZUV11) return false;
  return adev->gfx.mec.num_mec > 1;
}
}  // namespace

void zeduve_gfx_compute_queue_acquire(zeduve_device* adev) {
  zeduve_mec& mec = adev->gfx.mec;
  const bool multipipe = multipipe_policy(adev);
  // The limit is the queues of one MEC, so the bits set here all belong to MEC 0.
  u32 count = mec.num_pipe_per_mec * mec.num_queue_per_pipe;
  if (adev->gfx.num_compute_rings < count) count = adev->gfx.num_compute_rings;
  for (u32 i = 0; i < count; i++) {
    u32 bit = i;
    // Spreading steps through the pipes first: with 4 pipes of 8 queues, i = 5 is pipe 1, queue 1,
    // thus bit 9. Without it, i = 5 is bit 5, still on pipe 0.
    if (multipipe) {
      const u32 pipe = i % mec.num_pipe_per_mec;
      const u32 queue = (i / mec.num_pipe_per_mec) % mec.num_queue_per_pipe;
      bit = pipe * mec.num_queue_per_pipe + queue;
    }
    zeduve_gfx_bitmap_set(mec.queue_bitmap, bit);
  }
}

void zeduve_gfx_graphics_queue_acquire(zeduve_device* adev) {
  zeduve_me& me = adev->gfx.me;
  const u32 q = me.num_queue_per_pipe;
  // Without queues or pipes no bit names a queue.
  if (q && me.num_pipe_per_me) {
    for (u32 i = 0; i < ZEDUVE_MAX_GFX_QUEUES; i++) {
      const u32 queue = i % q;
      const u32 me_i = i / q / me.num_pipe_per_me;
      // The engine index only grows with i, so no later bit can belong to an existing engine.
      if (me_i >= me.num_me) break;
      // Only queue 0 of each pipe of engine 0 is taken: 2 pipes of 8 queues give bits 0 and 8.
      if (me_i == 0 && queue == 0) zeduve_gfx_bitmap_set(me.queue_bitmap, i);
    }
  }
  // The ring count is replaced by the number of bits set, including any set before this call.
  adev->gfx.num_gfx_rings = zeduve_gfx_bitmap_weight(me.queue_bitmap);
}

int zeduve_gfx_get_num_kcq(zeduve_device* adev) {
  if (zeduve_num_kcq == -1) return 8;
  // Out-of-range values are not clamped to the nearest limit: -2 gives 8 as well. 0 is valid and
  // means no kernel compute queues.
  if (zeduve_num_kcq > 8 || zeduve_num_kcq < 0) {
    dev_warn(adev->dev, "zeduve: set kernel compute queue number to 8 due to invalid parameter provided by user\n");
    return 8;
  }
  return zeduve_num_kcq;
}

// --- RAS ------------------------------------------------------------------------------------------

namespace {
// This tests ras_enabled, whereas the error callback tests ras_hw_enabled.
bool ras_gfx_enabled(zeduve_device* adev) {
  return adev->ras && (adev->ras_enabled & (1u << ZEDUVE_RAS_BLOCK__GFX));
}
}  // namespace

int zeduve_gfx_process_ras_data_cb(zeduve_device* adev, zeduve_ras_err_data* err_data, zeduve_iv_entry*) {
  // A RAS context that handles GFX itself takes care of the error.
  if (adev->ras && (adev->ras_hw_enabled & (1u << ZEDUVE_RAS_BLOCK__GFX))) return 0;
  const zeduve_gfx_ras_funcs* f = adev->gfx.ras_funcs;
  // The count hook is optional; recovery is requested with or without it.
  if (f && f->query_ras_error_count) (void)f->query_ras_error_count(adev, err_data);
  zeduve_ras_request_recovery(adev);
  return 0;
}

int zeduve_gfx_ras_late_init(zeduve_device* adev) {
  ras_fs_info fs = {};
  strscpy(fs.sysfs_name, "gfx_err_count", sizeof(fs.sysfs_name));
  ras_ih_info ih = {};
  ih.cb = zeduve_gfx_process_ras_data_cb;
  zeduve_gfx& gfx = adev->gfx;
  // An existing record is reused, so a repeated late init allocates nothing.
  if (!gfx.ras_if) {
    gfx.ras_if = static_cast<zeduve_ras_block_if*>(kzalloc(sizeof(zeduve_ras_block_if), GFP_KERNEL));
    if (!gfx.ras_if) return -ENOMEM;
    gfx.ras_if->block = ZEDUVE_RAS_BLOCK__GFX;
    gfx.ras_if->type = ZEDUVE_RAS_ERROR__MULTI_UNCORRECTABLE;
    gfx.ras_if->sub_block_index = 0;
  }
  // Both heads are copies, so the record must be filled in before this point.
  fs.head = *gfx.ras_if;
  ih.head = *gfx.ras_if;
  int r = zeduve_ras_block_late_init(adev, gfx.ras_if, &fs, &ih);
  if (r) goto free;
  // GFX without RAS is a success, but the record is dropped, which turns the interrupt handler and
  // the fini into no-ops.
  if (!ras_gfx_enabled(adev)) {
    r = 0;
    goto free;
  }
  if (!zeduve_ras_edc_harvest_persistent(adev)) (void)zeduve_ras_reset_error_status(adev, ZEDUVE_RAS_BLOCK__GFX);
  r = zeduve_irq_get(adev, &gfx.cp_ecc_error_irq, 0);
  if (!r) return 0;
  // Undoes the block's late init before falling through to the release of the record it uses.
  zeduve_ras_block_late_fini(adev, gfx.ras_if, &ih);
free:
  kfree(gfx.ras_if);
  gfx.ras_if = nullptr;
  return r;
}

void zeduve_gfx_ras_fini(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  // The null test makes a second call harmless.
  if (!ras_gfx_enabled(adev) || !gfx.ras_if) return;
  ras_ih_info ih = {};
  ih.head = *gfx.ras_if;
  ih.cb = zeduve_gfx_process_ras_data_cb;
  // Needs the record, so it must run before the kfree.
  zeduve_ras_block_late_fini(adev, gfx.ras_if, &ih);
  kfree(gfx.ras_if);
  gfx.ras_if = nullptr;
}

int zeduve_gfx_cp_ecc_error_irq(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  if (!adev->gfx.ras_if) return 0;
  DRM_ERROR("CP ECC ERROR IRQ\n");
  (void)zeduve_ras_interrupt_dispatch(adev, adev->gfx.ras_if->block, entry);
  return 0;
}

// --- GFXOFF ---------------------------------------------------------------------------------------

void zeduve_gfx_off_ctrl(zeduve_device* adev, bool enable) {
  // Without the feature neither the count nor the lock is touched, so the feature bit must not
  // change between a disable and its matching enable.
  if (!(adev->pm.pp_feature & ZEDUVE_PP_GFXOFF_MASK)) return;
  zeduve_gfx& gfx = adev->gfx;
  mutex_lock(&gfx.gfx_off_mutex);
  if (enable) {
    // An enable without a matching disable would wrap the count to 0xffffffff and block GFXOFF; it
    // warns once instead.
    if (!gfx.gfx_off_req_count) {
      static bool warned;
      if (!warned) {
        warned = true;
        warn_at(kGfxSource, __LINE__, 9, nullptr);
      }
    } else {
      gfx.gfx_off_req_count--;
      // Only the last release lets GFX power off: from a count of 1, a disable gives 2, the first
      // enable 1, and the second 0.
      if (!gfx.gfx_off_req_count && !gfx.gfx_off_state) {
        // On the way into S0ix the request is made at once; otherwise it is delayed, so that a new
        // disable can still cancel it.
        if (adev->in_s0ix) {
          if (!zeduve_dpm_set_powergating_by_smu(adev, kGfxBlock, true)) gfx.gfx_off_state = true;
        } else {
          (void)queue_delayed_work_on(-1, system_wq, &gfx.gfx_off_delay_work, 10);
        }
      }
    }
  } else {
    // Only the first request has to wake GFX. The cancel waits for a running work item with the
    // mutex held, so that work must not take gfx_off_mutex.
    if (!gfx.gfx_off_req_count) {
      (void)cancel_delayed_work_sync(&gfx.gfx_off_delay_work);
      // When the power call fails, gfx_off_state stays true, so the next first request tries
      // again.
      if (gfx.gfx_off_state && !zeduve_dpm_set_powergating_by_smu(adev, kGfxBlock, false)) {
        gfx.gfx_off_state = false;
        if (gfx.funcs && gfx.funcs->init_spm_golden) gfx.funcs->init_spm_golden(adev);
      }
    }
    // Counted even when the wake-up failed, so each disable needs exactly one enable.
    gfx.gfx_off_req_count++;
  }
  mutex_unlock(&gfx.gfx_off_mutex);
}

int zeduve_gfx_get_gfx_off_status(zeduve_device* adev, u32* value) {
  // Keeps the query from running in the middle of a transition in zeduve_gfx_off_ctrl.
  mutex_lock(&adev->gfx.gfx_off_mutex);
  const int r = smu_get_gfxoff_status(adev, value);
  mutex_unlock(&adev->gfx.gfx_off_mutex);
  return r;
}

void zeduve_gfx_state_change_set(zeduve_device* adev, u32 state) {
  mutex_lock(&adev->pm.lock);
  if (adev->pp_funcs && adev->pp_funcs->gfx_state_change_set) adev->pp_funcs->gfx_state_change_set(adev->pp_handle, state);
  mutex_unlock(&adev->pm.lock);
}

}  // namespace orv
