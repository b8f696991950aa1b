// VCN 3.0: the IP block.  One or two instances, each with a decode ring and
// up to two encode rings, interrupt client 16 for the first instance and 14
// for the second; the ring packets are VCN 2.0's, the pointers and the
// decode IB check are this block's own.
#include "drivers/gpu/drm/dov/zeduve/vcn_v3_0.h"

#include "drivers/gpu/drm/dov/zeduve/vcn_v2_0.h"
#include "drivers/gpu/drm/dov/zeduve/vcn_v3_0_internal.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/workqueue.h"

#include <new>

namespace orv {

using namespace regs;
using namespace vcn3;

namespace {

// Indexed by instance number and read in both directions: sw_init registers an instance's sources
// under its entry, and the interrupt handler turns an entry's client id back into the instance.
constexpr u32 kClient[ZEDUVE_MAX_VCN_INSTANCES] = {16, 14};
constexpr u32 kSrcDec = 124;
// Encode ring j uses source 119 + j, so two rings take 119 and 120. The handler has cases for
// exactly these two.
constexpr u32 kSrcEnc0 = 119;

// The base table places the instance's register segment 1 (a table row
// of zeros places nothing).
bool has_base(zeduve_device* adev, u32 i) {
  // The row pointer itself may be null, so it is tested before segment 1 is read. early_init
  // relies on this check before it touches an instance's registers.
  const u32* b = adev->reg_offset[UVD_HWIP][i];
  return b && b[1];
}

// A virtual function packs the doorbells: with one encode ring the stride is 2, so instance 0
// decodes at b and instance 1 at b + 2. Otherwise the stride is a fixed 8, giving b and b + 8.
u32 dec_doorbell(zeduve_device* adev, u32 i) {
  const u32 b = 2 * zeduve_vcn_doorbell_base(adev);
  return zeduve_sriov_vf(adev) ? b + i * (adev->vcn.num_enc_rings + 1) : b + 8 * i;
}
// Must stay in step with dec_doorbell, or two rings would share an index. A virtual function puts
// encode ring j right after the decode ring, at b + 1 + j. Otherwise the encode rings start two
// above it: b + 2 and b + 3 for instance 0, b + 10 and b + 11 for instance 1.
u32 enc_doorbell(zeduve_device* adev, u32 i, u32 j) {
  const u32 b = 2 * zeduve_vcn_doorbell_base(adev);
  return zeduve_sriov_vf(adev) ? b + i * (adev->vcn.num_enc_rings + 1) + 1 + j : b + 8 * i + 2 + j;
}

}  // namespace

// --- ring pointers ---------------------------------------------------------------------------

u64 vcn_v3_0_dec_ring_get_rptr(zeduve_ring* ring) { return rd(ring->adev, ring->me, vcn3_mmUVD_RBC_RB_RPTR); }

// With a doorbell the answer is the write-back slot that set_wptr last filled, and the register is
// not read. Both functions must therefore choose by the same use_doorbell flag.
u64 vcn_v3_0_dec_ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (ring->use_doorbell) return adev->wb.wb[ring->wptr_offs];
  return rd(adev, ring->me, vcn3_mmUVD_RBC_RB_WPTR);
}

// Publishes new ring contents to the engine. The copies in memory and in the scratch register are
// written before the doorbell or the pointer register, so whoever reacts to the kick finds them up
// to date.
void vcn_v3_0_dec_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const u32 w = lo(ring->wptr);
  if (zeduve_vcn_dpg_supported(adev)) {
    // The firmware and the pause read the pointer back from these two.
    zeduve_fw_shared* fw = adev->vcn.inst[ring->me].fw_shared();
    if (fw) fw->rb.wptr = w;
    wr(adev, ring->me, vcn3_mmUVD_SCRATCH2, w);
  }
  if (ring->use_doorbell) {
    // The slot is stored before the doorbell is rung. Swapping the two could let the engine wake
    // while the slot still holds the old pointer.
    adev->wb.wb[ring->wptr_offs] = w;
    zeduve_device_write_doorbell(adev, ring->doorbell_index, w);
  } else {
    wr(adev, ring->me, vcn3_mmUVD_RBC_RB_WPTR, w);
  }
}

namespace {
// Compares addresses, so a ring that is not encode ring 0 is taken for the second one. That holds
// because early_init sets up at most two encode rings per instance, each with its own pointer
// registers.
bool first_enc(zeduve_ring* ring) { return ring == ring->adev->vcn.inst[ring->me].ring_enc(0); }
}  // namespace

u64 vcn_v3_0_enc_ring_get_rptr(zeduve_ring* ring) {
  return rd(ring->adev, ring->me, first_enc(ring) ? vcn3_mmUVD_RB_RPTR : vcn3_mmUVD_RB_RPTR2);
}

u64 vcn_v3_0_enc_ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (ring->use_doorbell) return adev->wb.wb[ring->wptr_offs];
  return rd(adev, ring->me, first_enc(ring) ? vcn3_mmUVD_RB_WPTR : vcn3_mmUVD_RB_WPTR2);
}

void vcn_v3_0_enc_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const u32 w = lo(ring->wptr);
  if (ring->use_doorbell) {
    adev->wb.wb[ring->wptr_offs] = w;
    zeduve_device_write_doorbell(adev, ring->doorbell_index, w);
  } else {
    wr(adev, ring->me, first_enc(ring) ? vcn3_mmUVD_RB_WPTR : vcn3_mmUVD_RB_WPTR2, w);
  }
}

// This is the table with a patch_cs_in_place slot; the encode table leaves it empty, so the
// message check applies to decode submissions alone. The pointer functions rely on `me`, which
// early_init sets together with this table.
constexpr zeduve_ring_funcs vcn_v3_0_dec_ring_vm_funcs = {
    .type = ZEDUVE_RING_TYPE_VCN_DEC,
    .align_mask = 0xf,
    .nop = 0,
    .vmhub = 1,
    .get_rptr = vcn_v3_0_dec_ring_get_rptr,
    .get_wptr = vcn_v3_0_dec_ring_get_wptr,
    .set_wptr = vcn_v3_0_dec_ring_set_wptr,
    .patch_cs_in_place = vcn_v3_0_dec_ring_patch_cs_in_place,
    .emit_frame_size = 6 * 6 + 3 * 8 + 8 + 2 * 14 + 6,
    .emit_ib_size = 8,
    .emit_ib = vcn_v2_0_dec_ring_emit_ib,
    .emit_fence = vcn_v2_0_dec_ring_emit_fence,
    .emit_vm_flush = vcn_v2_0_dec_ring_emit_vm_flush,
    .test_ring = vcn_v2_0_dec_ring_test_ring,
    .test_ib = zeduve_vcn_dec_ring_test_ib,
    .insert_nop = vcn_v2_0_dec_ring_insert_nop,
    .insert_start = vcn_v2_0_dec_ring_insert_start,
    .insert_end = vcn_v2_0_dec_ring_insert_end,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_vcn_ring_begin_use,
    .end_use = zeduve_vcn_ring_end_use,
    .emit_wreg = vcn_v2_0_dec_ring_emit_wreg,
    .emit_reg_wait = vcn_v2_0_dec_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper,
};
// The terms are 36 + 24 + 8 + 28 + 6. When an emit function starts to write more or less, its term
// and this total have to change together.
static_assert(vcn_v3_0_dec_ring_vm_funcs.emit_frame_size == 102);

constexpr zeduve_ring_funcs vcn_v3_0_enc_ring_vm_funcs = {
    .type = ZEDUVE_RING_TYPE_VCN_ENC,
    .align_mask = 0x3f,
    .nop = VCN_ENC_CMD_NO_OP,
    .vmhub = 1,
    .get_rptr = vcn_v3_0_enc_ring_get_rptr,
    .get_wptr = vcn_v3_0_enc_ring_get_wptr,
    .set_wptr = vcn_v3_0_enc_ring_set_wptr,
    .emit_frame_size = 6 * 3 + 3 * 4 + 4 + 2 * 5 + 1,
    .emit_ib_size = 5,
    .emit_ib = vcn_v2_0_enc_ring_emit_ib,
    .emit_fence = vcn_v2_0_enc_ring_emit_fence,
    .emit_vm_flush = vcn_v2_0_enc_ring_emit_vm_flush,
    .test_ring = zeduve_vcn_enc_ring_test_ring,
    .test_ib = zeduve_vcn_enc_ring_test_ib,
    .insert_nop = zeduve_ring_insert_nop,
    .insert_end = vcn_v2_0_enc_ring_insert_end,
    .pad_ib = zeduve_ring_generic_pad_ib,
    .begin_use = zeduve_vcn_ring_begin_use,
    .end_use = zeduve_vcn_ring_end_use,
    .emit_wreg = vcn_v2_0_enc_ring_emit_wreg,
    .emit_reg_wait = vcn_v2_0_enc_ring_emit_reg_wait,
    .emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper,
};
// The terms are 18 + 12 + 4 + 10 + 1, smaller than the decode ring's 102 for the same kinds of
// packet.
static_assert(vcn_v3_0_enc_ring_vm_funcs.emit_frame_size == 45);

// --- interrupts ------------------------------------------------------------------------------

namespace {

// There is nothing to switch per source, so every request to enable or disable reports success.
int vcn_v3_0_set_interrupt_state(zeduve_device*, zeduve_irq_src*, u32, u32) { return 0; }

// The client id selects the instance and the source id the ring whose fences are processed. An
// unknown client or source is logged and still returns 0. The client must be resolved first, since
// both instances use the same source numbers.
int vcn_v3_0_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  u32 ip;
  if (entry->client_id == kClient[0]) {
    ip = 0;
  } else if (entry->client_id == kClient[1]) {
    ip = 1;
  } else {
    DRM_ERROR("Unhandled client id: %d\n", entry->client_id);
    return 0;
  }
  DRM_DEBUG("IH: VCN TRAP\n");
  zeduve_vcn_inst& in = adev->vcn.inst[ip];
  switch (entry->src_id) {
    case kSrcDec: zeduve_fence_process(in.ring_dec()); break;
    case kSrcEnc0: zeduve_fence_process(in.ring_enc(0)); break;
    case kSrcEnc0 + 1: zeduve_fence_process(in.ring_enc(1)); break;
    default: DRM_ERROR("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]); break;
  }
  return 0;
}

constexpr zeduve_irq_src_funcs vcn_v3_0_irq_funcs = {.set = vcn_v3_0_set_interrupt_state, .process = vcn_v3_0_process_interrupt};

}  // namespace

// --- IP block ----------------------------------------------------------------------------------

int vcn_v3_0_early_init(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  if (zeduve_sriov_vf(adev)) {
    // A virtual function takes both instances as present without reading the fuse register. The
    // register-base check further down can still remove one.
    vcn.num_vcn_inst = ZEDUVE_MAX_VCN_INSTANCES;
    vcn.harvest_config = 0;
    vcn.num_enc_rings = 1;
  } else {
    vcn.harvest_config = 0;
    if (adev->asic_type == CHIP_ROROZE_ZARUZOR) {
      vcn.num_vcn_inst = ZEDUVE_MAX_VCN_INSTANCES;
      // has_base comes first because the fuse register can only be read through the instance's own
      // base. Bit 1 of the value marks the instance as fused off.
      for (u32 i = 0; i < vcn.num_vcn_inst; ++i)
        if (has_base(adev, i) && (rd(adev, i, vcn3_mmCC_UVD_HARVESTING) & 2)) vcn.harvest_config |= 1u << i;
    } else {
      vcn.num_vcn_inst = 1;
    }
    // With zero encode rings the encode loops here and in sw_init and hw_init do nothing, and the
    // interrupt source keeps one type, for decode.
    vcn.num_enc_rings = adev->asic_type == CHIP_DORIV_UROV ? 0 : 2;
  }
  // An instance the register-base table does not place cannot be reached:
  // it is left out as if fused off rather than programmed at address 0.
  for (u32 i = 0; i < vcn.num_vcn_inst; ++i)
    if (!has_base(adev, i)) vcn.harvest_config |= 1u << i;
  // With two instances `all` is 3: a harvest mask of 2 leaves instance 0 in use, while 3 means
  // nothing is left and the block reports -ENOENT. num_vcn_inst is not lowered for a missing
  // instance, so the indices stay fixed and loops must skip harvested ones.
  const u32 all = (1u << vcn.num_vcn_inst) - 1;
  if ((vcn.harvest_config & all) == all) return -ENOENT;

  for (u32 i = 0; i < vcn.num_vcn_inst; ++i) {
    if (harvested(adev, i)) continue;
    zeduve_vcn_inst& in = vcn.inst[i];
    // The ring is constructed in storage the instance already holds, which zeroes its fields.
    // `funcs` and `me` must be set after this, and a second run would wipe a ring in use.
    zeduve_ring* dec = new (in.ring_dec()) zeduve_ring{};
    dec->funcs = &vcn_v3_0_dec_ring_vm_funcs;
    dec->me = i;
    DRM_INFO("VCN(%d) decode%s is enabled in VM mode\n", i, "");
    if (vcn.num_enc_rings) {
      for (u32 j = 0; j < vcn.num_enc_rings; ++j) {
        zeduve_ring* enc = new (in.ring_enc(j)) zeduve_ring{};
        enc->funcs = &vcn_v3_0_enc_ring_vm_funcs;
        enc->me = i;
      }
      DRM_INFO("VCN(%d) encode is enabled in VM mode\n", i);
    }
    in.irq.num_types = vcn.num_enc_rings + 1;
    in.irq.funcs = &vcn_v3_0_irq_funcs;
  }
  return 0;
}

namespace {

// Both ids point at the same firmware file, but each call adds its own share to the total, rounded
// up to 4096 bytes. A 5000-byte image adds 8192, or 16384 when it is registered for two instances.
void add_psp_image(zeduve_device* adev, u32 id) {
  const auto* hdr = reinterpret_cast<const zeduve_firmware_header_common*>(adev->vcn.fw->data);
  adev->firmware.ucode[id].ucode_id = id;
  adev->firmware.ucode[id].fw = adev->vcn.fw;
  adev->firmware.fw_size += (hdr->ucode_size_bytes + 4095) & ~4095u;
}

// All rings of an instance share its interrupt source and its scheduler score, so load on one ring
// counts for the whole instance.
int init_ring(zeduve_device* adev, zeduve_vcn_inst& in, zeduve_ring* ring) {
  return zeduve_ring_init(adev, ring, 512, &in.irq, 0, 1, &in.sched_score);
}

}  // namespace

int vcn_v3_0_sw_init(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  int r = zeduve_vcn_sw_init(adev);
  if (r) return r;
  if (psp_loads(adev)) {
    add_psp_image(adev, ZEDUVE_UCODE_ID_VCN);
    if (vcn.num_vcn_inst == ZEDUVE_MAX_VCN_INSTANCES) add_psp_image(adev, ZEDUVE_UCODE_ID_VCN1);
    dev_info(adev->dev, "zeduve: Will use PSP to load VCN firmware\n");
  }
  r = zeduve_vcn_resume(adev);
  if (r) return r;

  // These register numbers are common to both instances, and the decode IB check compares the low
  // 16 bits of data0, data1 and cmd with what a submission writes. The `external` set below is
  // worked out for each instance separately.
  vcn.internal = {.data0 = vcn3_internal_data0, .data1 = vcn3_internal_data1, .cmd = vcn3_internal_cmd,
                  .nop = vcn3_internal_nop, .context_id = vcn3_internal_context_id, .ib_vmid = vcn3_internal_ib_vmid,
                  .ib_bar_low = vcn3_internal_ib_bar_low, .ib_bar_high = vcn3_internal_ib_bar_high,
                  .ib_size = vcn3_internal_ib_size, .gp_scratch8 = vcn3_internal_gp_scratch8,
                  .scratch9 = vcn3_internal_scratch9};
  for (u32 i = 0; i < vcn.num_vcn_inst; ++i) {
    if (harvested(adev, i)) continue;
    zeduve_vcn_inst& in = vcn.inst[i];
    in.external.scratch9 = reg(adev, i, vcn3_mmUVD_SCRATCH9);
    in.external.data0 = reg(adev, i, vcn3_mmUVD_GPCOM_VCPU_DATA0);
    in.external.data1 = reg(adev, i, vcn3_mmUVD_GPCOM_VCPU_DATA1);
    in.external.cmd = reg(adev, i, vcn3_mmUVD_GPCOM_VCPU_CMD);
    in.external.nop = reg(adev, i, vcn3_mmUVD_NO_OP);

    r = zeduve_irq_add(adev, kClient[i], kSrcDec, &in.irq);
    if (r) return r;
    // Reset before the first init_ring, because every ring of the instance is handed this same
    // counter.
    drm_sched_atomic_set(&in.sched_score, 0);
    zeduve_ring* ring = in.ring_dec();
    ring->use_doorbell = true;
    ring->doorbell_index = dec_doorbell(adev, i);
    snprintf(ring->name, sizeof(ring->name), "vcn_dec_%d", i);
    r = init_ring(adev, in, ring);
    if (r) return r;

    for (u32 j = 0; j < vcn.num_enc_rings; ++j) {
      r = zeduve_irq_add(adev, kClient[i], kSrcEnc0 + j, &in.irq);
      if (r) return r;
      ring = in.ring_enc(j);
      ring->use_doorbell = true;
      ring->doorbell_index = enc_doorbell(adev, i, j);
      snprintf(ring->name, sizeof(ring->name), "vcn_enc_%d.%d", i, j);
      r = init_ring(adev, in, ring);
      if (r) return r;
    }

    zeduve_fw_shared* fw = in.fw_shared();
    // The software ring is announced as a feature but left switched off. sw_fini clears both
    // fields again.
    fw->present_flag_0 |= ZEDUVE_VCN_FW_SHARED_FLAG_0_RB | ZEDUVE_VCN_MULTI_QUEUE_FLAG | ZEDUVE_VCN_SW_RING_FLAG;
    fw->sw_ring.is_enabled = 0;
  }

  if (zeduve_sriov_vf(adev)) {
    r = zeduve_virt_alloc_mm_table(adev);
    if (r) return r;
  }
  if (zeduve_vcn_dpg_supported(adev)) vcn.pause_dpg_mode = vcn_v3_0_pause_dpg_mode;
  return 0;
}

int vcn_v3_0_sw_fini(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  int idx;
  // Once the device is unplugged the shared area must not be touched, so the clearing is skipped.
  // The releases after this block run either way.
  if (drm_dev_unplug_enter(adev_to_drm(adev), &idx)) {
    for (u32 i = 0; i < vcn.num_vcn_inst; ++i) {
      if (harvested(adev, i)) continue;
      zeduve_fw_shared* fw = vcn.inst[i].fw_shared();
      if (!fw) continue;
      fw->present_flag_0 = 0;
      fw->sw_ring.is_enabled = 0;
    }
    drm_dev_unplug_exit(idx);
  }
  if (zeduve_sriov_vf(adev)) zeduve_virt_free_mm_table(adev);
  int r = zeduve_vcn_suspend(adev);
  if (r) return r;
  return zeduve_vcn_sw_fini(adev);
}

int vcn_v3_0_hw_init(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  // A virtual function is started as a whole by vcn_v3_0_start_sriov, and no doorbell range is set
  // or ring tested here.
  if (zeduve_sriov_vf(adev)) {
    const int r = vcn_v3_0_start_sriov(adev);
    if (r) return r;
  } else {
    for (u32 i = 0; i < vcn.num_vcn_inst; ++i) {
      if (harvested(adev, i)) continue;
      zeduve_vcn_inst& in = vcn.inst[i];
      zeduve_ring* ring = in.ring_dec();
      // The doorbell range is set before the ring tests because set_wptr submits through the
      // doorbell. The hook is optional.
      if (adev->nbio.funcs && adev->nbio.funcs->vcn_doorbell_range)
        adev->nbio.funcs->vcn_doorbell_range(adev, ring->use_doorbell, static_cast<int>(ring->doorbell_index),
                                             static_cast<int>(i));
      int r = zeduve_ring_test_helper(ring);
      if (r) return r;
      for (u32 j = 0; j < vcn.num_enc_rings; ++j) {
        r = zeduve_ring_test_helper(in.ring_enc(j));
        if (r) return r;
      }
    }
  }
  DRM_INFO("VCN decode and encode initialized successfully(under %s).\n",
           zeduve_vcn_dpg_supported(adev) ? "DPG Mode" : "SPG Mode");
  return 0;
}

int vcn_v3_0_hw_fini(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  // Waits for a handler that is already running as well as cancelling a pending one, so it cannot
  // run alongside the power changes below.
  cancel_delayed_work_sync(&vcn.idle_work);
  if (zeduve_sriov_vf(adev)) return 0;
  for (u32 i = 0; i < vcn.num_vcn_inst; ++i) {
    if (harvested(adev, i)) continue;
    // With DPG the gate request is always made. Without it, the cached state is tested first, so
    // the status register is not read on a block that is already gated. The result is dropped,
    // which lets suspend carry on.
    if (zeduve_vcn_dpg_supported(adev) ||
        (vcn.cur_state != DOV_PG_STATE_GATE && rd(adev, i, vcn3_mmUVD_STATUS)))
      (void)vcn_v3_0_set_powergating_state(adev, DOV_PG_STATE_GATE);
  }
  return 0;
}

int vcn_v3_0_suspend(zeduve_device* adev) {
  const int r = vcn_v3_0_hw_fini(adev);
  if (r) return r;
  return zeduve_vcn_suspend(adev);
}

// Mirrors suspend: the state saved by zeduve_vcn_suspend is brought back before the hardware is
// started and its rings tested.
int vcn_v3_0_resume(zeduve_device* adev) {
  const int r = zeduve_vcn_resume(adev);
  if (r) return r;
  return vcn_v3_0_hw_init(adev);
}

// The whole status word must equal the idle value, so one extra bit in one instance makes the
// block busy. Harvested instances are not asked.
bool vcn_v3_0_is_idle(zeduve_device* adev) {
  for (u32 i = 0; i < adev->vcn.num_vcn_inst; ++i) {
    if (harvested(adev, i)) continue;
    if (rd(adev, i, vcn3_mmUVD_STATUS) != kStatusIdle) return false;
  }
  return true;
}

// Instances are waited for in turn, and the first failure ends the wait without looking at the
// rest.
int vcn_v3_0_wait_for_idle(zeduve_device* adev) {
  for (u32 i = 0; i < adev->vcn.num_vcn_inst; ++i) {
    if (harvested(adev, i)) continue;
    const int r = wait(adev, i, vcn3_mmUVD_STATUS, "mmUVD_STATUS", kStatusIdle, kStatusIdle);
    if (r) return r;
  }
  return 0;
}

// Gating needs an idle instance, while ungating is done without a check. On -EBUSY from the second
// instance the first one stays gated, so a caller must not read the error as "nothing changed".
int vcn_v3_0_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  for (u32 i = 0; i < adev->vcn.num_vcn_inst; ++i) {
    if (harvested(adev, i)) continue;
    if (state == DOV_CG_STATE_GATE) {
      if (rd(adev, i, vcn3_mmUVD_STATUS) != kStatusIdle) return -EBUSY;
      vcn_v3_0_enable_clock_gating(adev, i);
    } else {
      vcn_v3_0_disable_clock_gating(adev, i);
    }
  }
  return 0;
}

namespace {
// early_init has to run first: it fixes the instance count, the harvest mask and the ring tables
// that the later slots' loops depend on. sw_init then creates the rings that hw_init tests.
constexpr zeduve_ip_funcs vcn_v3_0_ip_funcs = {
    .name = "vcn_v3_0",
    .early_init = vcn_v3_0_early_init,
    .sw_init = vcn_v3_0_sw_init,
    .sw_fini = vcn_v3_0_sw_fini,
    .hw_init = vcn_v3_0_hw_init,
    .hw_fini = vcn_v3_0_hw_fini,
    .suspend = vcn_v3_0_suspend,
    .resume = vcn_v3_0_resume,
    .is_idle = vcn_v3_0_is_idle,
    .wait_for_idle = vcn_v3_0_wait_for_idle,
    .set_clockgating_state = vcn_v3_0_set_clockgating_state,
    .set_powergating_state = vcn_v3_0_set_powergating_state,
};
}  // namespace

constexpr zeduve_ip_block_version vcn_v3_0_ip_block = {DOV_IP_BLOCK_TYPE_VCN, 3, 0, 0, &vcn_v3_0_ip_funcs};

}  // namespace orv
