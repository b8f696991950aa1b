// VCN 2.5/2.6: the IP blocks, the fuse check of the two instances, the
// rings with their doorbells and pointer registers, the interrupt sources
// and the gating entry points.
#include "drivers/gpu/drm/dov/zeduve/vcn_v2_5.h"

#include "drivers/gpu/drm/dov/zeduve/vcn_v2_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_job.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_virt.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vcn.h"
#include "include/drm/drm_device.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"

#include <new>

namespace orv {

using namespace regs;

namespace {

// Interrupt source ids as they arrive in the IV entry. Encode ring i uses kSrcEnc0 + i, so the two
// encode rings raise 119 and 120 while the decode ring raises 124.
constexpr u32 kSrcDec = 124;
constexpr u32 kSrcEnc0 = 119;
// vcn_v2_5_is_idle compares the whole status register with this value, while
// vcn_v2_5_wait_for_idle also passes it as the mask, so there only bit 1 counts.
constexpr u32 UVD_STATUS__IDLE = 2;

u32 lo(u64 v) { return static_cast<u32>(v); }

}  // namespace

// On a virtual function the RLC helper gets the first try. The direct register read is the path
// for bare metal and for the registers the helper turns down by returning false, and v is used
// only when it returned true.
u32 vcn_v2_5_rreg(zeduve_device* adev, u32 inst, u32 offset) {
  u32 v = 0;
  const u32 reg = vcn_v2_5_reg(adev, inst, 1, offset);
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_rreg(adev, reg, 0, UVD_HWIP, &v)) return v;
  return zeduve_device_rreg(adev, reg, 0);
}

// Mirrors vcn_v2_5_rreg: a virtual function's write goes through the RLC helper if it accepts the
// register, and otherwise falls through to the direct write, so each value is written by one path
// only.
void vcn_v2_5_wreg(zeduve_device* adev, u32 inst, u32 offset, u32 value) {
  const u32 reg = vcn_v2_5_reg(adev, inst, 1, offset);
  if (zeduve_sriov_vf(adev) && zeduve_rlc_vf_wreg(adev, reg, value, 0, UVD_HWIP)) return;
  zeduve_device_wreg(adev, reg, value, 0);
}

int vcn_v2_5_wait(zeduve_device* adev, u32 inst, u32 offset, const char* name, u32 expected, u32 mask) {
  return soc15_wait_on_rreg(adev, inst, vcn_v2_5_reg(adev, inst, 1, offset), name, expected, mask);
}

// --- ring pointers ---------------------------------------------------------------------------

u64 vcn_v2_5_dec_ring_get_rptr(zeduve_ring* ring) {
  // ring->me holds the VCN instance, set in vcn_v2_5_early_init, so the same function serves the
  // decode rings of both instances.
  return vcn_v2_5_rreg(ring->adev, ring->me, vcn25_mmUVD_RBC_RB_RPTR);
}

u64 vcn_v2_5_dec_ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // With a doorbell the write pointer is read back from the write-back slot that set_wptr fills.
  // The register is consulted only for a ring without a doorbell.
  if (ring->use_doorbell) return adev->wb.wb[ring->wptr_offs];
  return vcn_v2_5_rreg(adev, ring->me, vcn25_mmUVD_RBC_RB_WPTR);
}

void vcn_v2_5_dec_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // The write-back slot is updated before the doorbell is rung, so the slot already holds the new
  // pointer when the hardware is told of it. Both carry only the low 32 bits of the 64-bit
  // software pointer.
  if (ring->use_doorbell) {
    adev->wb.wb[ring->wptr_offs] = lo(ring->wptr);
    zeduve_device_write_doorbell(adev, ring->doorbell_index, lo(ring->wptr));
  } else {
    vcn_v2_5_wreg(adev, ring->me, vcn25_mmUVD_RBC_RB_WPTR, lo(ring->wptr));
  }
}

namespace {
// Tells by address whether the ring is encode slot 0 of its own instance. Any other ring is taken
// to be the second encode ring and gets the *2 pointer registers, so a third encode ring could not
// be given these functions without another register pair.
bool first_enc(zeduve_ring* ring) { return ring == ring->adev->vcn.inst[ring->me].ring_enc(0); }
}  // namespace

u64 vcn_v2_5_enc_ring_get_rptr(zeduve_ring* ring) {
  return vcn_v2_5_rreg(ring->adev, ring->me, first_enc(ring) ? vcn25_mmUVD_RB_RPTR : vcn25_mmUVD_RB_RPTR2);
}

u64 vcn_v2_5_enc_ring_get_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (ring->use_doorbell) return adev->wb.wb[ring->wptr_offs];
  return vcn_v2_5_rreg(adev, ring->me, first_enc(ring) ? vcn25_mmUVD_RB_WPTR : vcn25_mmUVD_RB_WPTR2);
}

// Works like the decode version: slot first, then doorbell. Only the register path has to tell the
// two encode rings apart, since each ring has its own slot and doorbell index.
void vcn_v2_5_enc_ring_set_wptr(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  if (ring->use_doorbell) {
    adev->wb.wb[ring->wptr_offs] = lo(ring->wptr);
    zeduve_device_write_doorbell(adev, ring->doorbell_index, lo(ring->wptr));
  } else {
    vcn_v2_5_wreg(adev, ring->me, first_enc(ring) ? vcn25_mmUVD_RB_WPTR : vcn25_mmUVD_RB_WPTR2, lo(ring->wptr));
  }
}

// The decode and encode ring kinds: the VCN 2.0 packets, this version's
// pointers; the two versions differ only in the multimedia hub they use.
#define VCN25_DEC_RING(hub)                                                   \
  {                                                                           \
    .type = ZEDUVE_RING_TYPE_VCN_DEC,                                         \
    .align_mask = 0xf,                                                        \
    .nop = 0,                                                                 \
    .vmhub = hub,                                                             \
    .get_rptr = vcn_v2_5_dec_ring_get_rptr,                                   \
    .get_wptr = vcn_v2_5_dec_ring_get_wptr,                                   \
    .set_wptr = vcn_v2_5_dec_ring_set_wptr,                                   \
    .emit_frame_size = 6 * 6 + 3 * 8 + 8 + 2 * 14 + 6,                        \
    .emit_ib_size = 8,                                                        \
    .emit_ib = vcn_v2_0_dec_ring_emit_ib,                                     \
    .emit_fence = vcn_v2_0_dec_ring_emit_fence,                               \
    .emit_vm_flush = vcn_v2_0_dec_ring_emit_vm_flush,                         \
    .test_ring = vcn_v2_0_dec_ring_test_ring,                                 \
    .test_ib = zeduve_vcn_dec_ring_test_ib,                                   \
    .insert_nop = vcn_v2_0_dec_ring_insert_nop,                               \
    .insert_start = vcn_v2_0_dec_ring_insert_start,                           \
    .insert_end = vcn_v2_0_dec_ring_insert_end,                               \
    .pad_ib = zeduve_ring_generic_pad_ib,                                     \
    .begin_use = zeduve_vcn_ring_begin_use,                                   \
    .end_use = zeduve_vcn_ring_end_use,                                       \
    .emit_wreg = vcn_v2_0_dec_ring_emit_wreg,                                 \
    .emit_reg_wait = vcn_v2_0_dec_ring_emit_reg_wait,                         \
    .emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper,    \
  }

// Unlike the decode kind, this one pads with a real no-op command through the generic
// zeduve_ring_insert_nop, has no insert_start hook, and uses the shared VCN encode ring test
// instead of the VCN 2.0 one.
#define VCN25_ENC_RING(hub)                                                   \
  {                                                                           \
    .type = ZEDUVE_RING_TYPE_VCN_ENC,                                         \
    .align_mask = 0x3f,                                                       \
    .nop = VCN_ENC_CMD_NO_OP,                                                 \
    .vmhub = hub,                                                             \
    .get_rptr = vcn_v2_5_enc_ring_get_rptr,                                   \
    .get_wptr = vcn_v2_5_enc_ring_get_wptr,                                   \
    .set_wptr = vcn_v2_5_enc_ring_set_wptr,                                   \
    .emit_frame_size = 6 * 3 + 3 * 4 + 4 + 2 * 5 + 1,                         \
    .emit_ib_size = 5,                                                        \
    .emit_ib = vcn_v2_0_enc_ring_emit_ib,                                     \
    .emit_fence = vcn_v2_0_enc_ring_emit_fence,                               \
    .emit_vm_flush = vcn_v2_0_enc_ring_emit_vm_flush,                         \
    .test_ring = zeduve_vcn_enc_ring_test_ring,                               \
    .test_ib = zeduve_vcn_enc_ring_test_ib,                                   \
    .insert_nop = zeduve_ring_insert_nop,                                     \
    .insert_end = vcn_v2_0_enc_ring_insert_end,                               \
    .pad_ib = zeduve_ring_generic_pad_ib,                                     \
    .begin_use = zeduve_vcn_ring_begin_use,                                   \
    .end_use = zeduve_vcn_ring_end_use,                                       \
    .emit_wreg = vcn_v2_0_enc_ring_emit_wreg,                                 \
    .emit_reg_wait = vcn_v2_0_enc_ring_emit_reg_wait,                         \
    .emit_reg_write_reg_wait = zeduve_ring_emit_reg_write_reg_wait_helper,    \
  }

// The argument is the vmhub index: 2 for VCN 2.5 and 1 for 2.6. vcn_v2_5_early_init picks between
// the tables by ASIC type.
constexpr zeduve_ring_funcs vcn_v2_5_dec_ring_vm_funcs = VCN25_DEC_RING(2);
constexpr zeduve_ring_funcs vcn_v2_6_dec_ring_vm_funcs = VCN25_DEC_RING(1);
constexpr zeduve_ring_funcs vcn_v2_5_enc_ring_vm_funcs = VCN25_ENC_RING(2);
constexpr zeduve_ring_funcs vcn_v2_6_enc_ring_vm_funcs = VCN25_ENC_RING(1);
#undef VCN25_DEC_RING
#undef VCN25_ENC_RING
// Pins the sums in the tables: 36 + 24 + 8 + 28 + 6 = 102 for decode and 18 + 12 + 4 + 10 + 1 = 45
// for encode. If an emitter's packet changes length, its term in emit_frame_size and the number
// here have to change together.
static_assert(vcn_v2_5_dec_ring_vm_funcs.emit_frame_size == 102);
static_assert(vcn_v2_5_enc_ring_vm_funcs.emit_frame_size == 45);

// --- interrupts ------------------------------------------------------------------------------

int vcn_v2_5_process_interrupt(zeduve_device* adev, zeduve_irq_src*, zeduve_iv_entry* entry) {
  // The client id selects the instance and the source id then selects the ring whose fences are
  // processed. An unknown client or source is logged and still returns 0, so an unexpected entry
  // is not reported to the caller as a failure.
  u32 ip;
  if (entry->client_id == vcn25_irq_client[0]) {
    ip = 0;
  } else if (entry->client_id == vcn25_irq_client[1]) {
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
    // Source 120. vcn_v2_5_sw_init registers it only when num_enc_rings is 2, that is, not on a
    // virtual function.
    case kSrcEnc0 + 1: zeduve_fence_process(in.ring_enc(1)); break;
    default: DRM_ERROR("Unhandled interrupt: %d %d\n", entry->src_id, entry->src_data[0]); break;
  }
  return 0;
}

namespace {

// Enabling or disabling a source needs no register write here, so each request simply succeeds.
int vcn_v2_5_set_interrupt_state(zeduve_device*, zeduve_irq_src*, u32, u32) { return 0; }

constexpr zeduve_irq_src_funcs vcn_v2_5_irq_funcs = {.set = vcn_v2_5_set_interrupt_state,
                                                     .process = vcn_v2_5_process_interrupt};

// Selects the VCN 2.5 ring tables. Any other ASIC type that reaches this block gets the 2.6 ones.
bool is_vovudaru(zeduve_device* adev) { return adev->asic_type == CHIP_VOVUDARU; }

// Doorbell of an instance's decode ring and of its encode ring i (64-bit
// doorbell pairs from the VCN base, counted in 32-bit doorbells).
u32 dec_doorbell(zeduve_device* adev, u32 j) {
  // The base is doubled to turn 64-bit doorbell units into 32-bit ones. On bare metal the
  // instances are 8 apart, so the decode rings sit at base + 0 and base + 8. On a virtual function
  // they are 2 apart, at base + 0 and base + 2.
  const u32 base = 2 * zeduve_vcn_doorbell_base(adev);
  return zeduve_sriov_vf(adev) ? base + 2 * j : base + 8 * j;
}
// Bare metal leaves a gap after the decode doorbell: instance 0 has its encode rings at base + 2
// and + 3, instance 1 at base + 10 and + 11. On a virtual function the encode ring directly
// follows decode, at base + 1 and base + 3. That packing has room for just one encode ring,
// because i = 1 of instance 0 would land on base + 2, the decode doorbell of instance 1.
u32 enc_doorbell(zeduve_device* adev, u32 j, u32 i) {
  const u32 base = 2 * zeduve_vcn_doorbell_base(adev);
  return zeduve_sriov_vf(adev) ? base + 2 * j + 1 + i : base + 8 * j + 2 + i;
}

// Needs adev->vcn.fw to be loaded already, because the size comes from the image's header. The
// size is rounded up to whole 4096-byte pages before being added to the running total (5000 bytes
// count as 8192), so registering the same id twice would count it twice.
void register_ucode(zeduve_device* adev, u32 id) {
  const auto* hdr = reinterpret_cast<const zeduve_firmware_header_common*>(adev->vcn.fw->data);
  adev->firmware.ucode[id].ucode_id = id;
  adev->firmware.ucode[id].fw = adev->vcn.fw;
  adev->firmware.fw_size += (hdr->ucode_size_bytes + 4095) & ~4095u;
}

}  // namespace

// --- IP block ----------------------------------------------------------------------------------

int vcn_v2_5_early_init(zeduve_device* adev) {
  // Decides which instances and rings exist, and has to run before the other block operations:
  // they rely on harvest_config, num_enc_rings and the constructed rings.
  zeduve_vcn& vcn = adev->vcn;
  // This stays 2 even when one instance is fused off. Absent instances are skipped through
  // vcn_v2_5_present instead.
  vcn.num_vcn_inst = 2;
  if (zeduve_sriov_vf(adev)) {
    // A virtual function does not read the fuses: both instances count as present, each with a
    // single encode ring.
    vcn.harvest_config = 0;
    vcn.num_enc_rings = 1;
  } else {
    vcn.harvest_config = 0;
    // Bit 1 of an instance's harvesting register marks it as fused off, and instance i is recorded
    // as bit i of harvest_config. With only instance 1 missing the result is 2; with both missing
    // it is 3, and the block reports -ENOENT.
    for (u32 i = 0; i < 2; ++i)
      if (vcn_v2_5_rreg(adev, i, vcn25_mmCC_UVD_HARVESTING) & 2) vcn.harvest_config |= 1u << i;
    if (vcn.harvest_config == 3) return -ENOENT;
    vcn.num_enc_rings = 2;
  }
  const bool v25 = is_vovudaru(adev);
  for (u32 i = 0; i < 2; ++i) {
    if (!vcn_v2_5_present(adev, i)) continue;
    // Placement new builds the ring inside storage owned by the instance and resets its fields, so
    // funcs and me must be assigned after it.
    zeduve_ring* ring = new (vcn.inst[i].ring_dec()) zeduve_ring{};
    ring->funcs = v25 ? &vcn_v2_5_dec_ring_vm_funcs : &vcn_v2_6_dec_ring_vm_funcs;
    ring->me = i;
    DRM_INFO("VCN(%d) decode is enabled in VM mode\n", i);
  }
  for (u32 i = 0; i < 2; ++i) {
    if (!vcn_v2_5_present(adev, i)) continue;
    // Every slot is a ring (the ready flags of the unused ones are read);
    // only the rings in use get their functions.
    for (u32 k = 0; k < ZEDUVE_VCN_MAX_ENC_RINGS; ++k) {
      zeduve_ring* ring = new (vcn.inst[i].ring_enc(k)) zeduve_ring{};
      if (k < vcn.num_enc_rings) ring->funcs = v25 ? &vcn_v2_5_enc_ring_vm_funcs : &vcn_v2_6_enc_ring_vm_funcs;
      ring->me = i;
    }
    DRM_INFO("VCN(%d) encode is enabled in VM mode\n", i);
  }
  for (u32 i = 0; i < 2; ++i) {
    if (!vcn_v2_5_present(adev, i)) continue;
    // One type per encode ring plus one for decode: 3 on bare metal, 2 on a virtual function.
    vcn.inst[i].irq.num_types = vcn.num_enc_rings + 1;
    vcn.inst[i].irq.funcs = &vcn_v2_5_irq_funcs;
  }
  return 0;
}

// Expects vcn_v2_5_early_init to have run. The order matters: the common software init comes
// before the firmware registration that reads vcn.fw, and the rings are set up last. The first
// error ends the function.
int vcn_v2_5_sw_init(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  int r;
  for (u32 j = 0; j < 2; ++j) {
    if (!vcn_v2_5_present(adev, j)) continue;
    const u32 client = vcn25_irq_client[j];
    // All sources of an instance share one irq object. The client id keeps the instances apart,
    // since both use the same source ids.
    r = zeduve_irq_add(adev, client, kSrcDec, &vcn.inst[j].irq);
    if (r) return r;
    for (u32 i = 0; i < vcn.num_enc_rings; ++i) {
      r = zeduve_irq_add(adev, client, kSrcEnc0 + i, &vcn.inst[j].irq);
      if (r) return r;
    }
  }
  r = zeduve_vcn_sw_init(adev);
  if (r) return r;
  if (adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP) {
    register_ucode(adev, ZEDUVE_UCODE_ID_VCN);
    // The second entry points at the same firmware image as the first, under its own id, so its
    // rounded size is added to fw_size again.
    if (vcn.num_vcn_inst == 2) register_ucode(adev, ZEDUVE_UCODE_ID_VCN1);
    dev_info(adev->dev, "zeduve: Will use PSP to load VCN firmware\n");
  }
  r = zeduve_vcn_resume(adev);
  if (r) return r;

  for (u32 j = 0; j < 2; ++j) {
    if (!vcn_v2_5_present(adev, j)) continue;
    zeduve_vcn_inst& in = vcn.inst[j];
    // These offsets are the same for both instances and are stored in the shared vcn structure, so
    // a second pass writes identical values. The external addresses below are resolved per
    // instance.
    vcn.internal = {.data0 = vcn25_internal_data0, .data1 = vcn25_internal_data1, .cmd = vcn25_internal_cmd,
                    .nop = vcn25_internal_nop, .context_id = vcn25_internal_context_id,
                    .ib_vmid = vcn25_internal_ib_vmid, .ib_bar_low = vcn25_internal_ib_bar_low,
                    .ib_bar_high = vcn25_internal_ib_bar_high, .ib_size = vcn25_internal_ib_size,
                    .gp_scratch8 = vcn25_internal_gp_scratch8, .scratch9 = vcn25_internal_scratch9};
    in.external.scratch9 = vcn_v2_5_reg(adev, j, 1, vcn25_mmUVD_SCRATCH9);
    in.external.data0 = vcn_v2_5_reg(adev, j, 1, vcn25_mmUVD_GPCOM_VCPU_DATA0);
    in.external.data1 = vcn_v2_5_reg(adev, j, 1, vcn25_mmUVD_GPCOM_VCPU_DATA1);
    in.external.cmd = vcn_v2_5_reg(adev, j, 1, vcn25_mmUVD_GPCOM_VCPU_CMD);
    in.external.nop = vcn_v2_5_reg(adev, j, 1, vcn25_mmUVD_NO_OP);

    zeduve_ring* ring = in.ring_dec();
    // The doorbell flag, index and name are filled in before zeduve_ring_init receives the ring.
    // From here on the pointer callbacks take their doorbell branch.
    ring->use_doorbell = true;
    ring->doorbell_index = dec_doorbell(adev, j);
    snprintf(ring->name, sizeof(ring->name), "vcn_dec_%d", j);
    r = zeduve_ring_init(adev, ring, 512, &in.irq, 0, 1, nullptr);
    if (r) return r;
    for (u32 i = 0; i < vcn.num_enc_rings; ++i) {
      ring = in.ring_enc(i);
      ring->use_doorbell = true;
      ring->doorbell_index = enc_doorbell(adev, j, i);
      // Instance first, then ring: the second encode ring of instance 1 is called vcn_enc_1.1.
      snprintf(ring->name, sizeof(ring->name), "vcn_enc_%d.%d", j, i);
      r = zeduve_ring_init(adev, ring, 512, &in.irq, 0, 1, nullptr);
      if (r) return r;
    }
    // A plain assignment, so it replaces any flags already held in the shared area.
    // vcn_v2_5_sw_fini sets the field back to 0.
    in.fw_shared()->present_flag_0 = ZEDUVE_VCN_MULTI_QUEUE_FLAG;
  }
  if (zeduve_sriov_vf(adev)) {
    r = zeduve_virt_alloc_mm_table(adev);
    if (r) return r;
  }
  // The pause hook is installed only when dynamic power gating is supported; otherwise the pointer
  // is left as it was.
  if (zeduve_vcn_dpg_supported(adev)) vcn.pause_dpg_mode = vcn_v2_5_pause_dpg_mode;
  return 0;
}

int vcn_v2_5_sw_fini(zeduve_device* adev) {
  int idx;
  // drm_dev_unplug_enter fails once the device has been unplugged, and the shared firmware area is
  // then left untouched. The rest of the teardown runs either way.
  if (drm_dev_unplug_enter(adev_to_drm(adev), &idx)) {
    for (u32 i = 0; i < 2; ++i)
      if (vcn_v2_5_present(adev, i) && adev->vcn.inst[i].fw_shared())
        adev->vcn.inst[i].fw_shared()->present_flag_0 = 0;
    drm_dev_unplug_exit(idx);
  }
  if (zeduve_sriov_vf(adev)) zeduve_virt_free_mm_table(adev);
  // The common suspend comes before the common teardown, and if it fails its error is returned
  // without zeduve_vcn_sw_fini being called.
  const int r = zeduve_vcn_suspend(adev);
  if (r) return r;
  return zeduve_vcn_sw_fini(adev);
}

// On bare metal this sets up the doorbell range and tests each ring. On a virtual function it
// calls vcn_v2_5_sriov_start once for the device and then only marks rings as ready or not.
int vcn_v2_5_hw_init(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  const bool vf = zeduve_sriov_vf(adev);
  int r = 0;
  if (vf) r = vcn_v2_5_sriov_start(adev);
  // On bare metal the loop ends at the first failed ring test. On a virtual function it visits
  // both instances whatever the start returned, and that result is what the function returns.
  for (u32 j = 0; j < 2 && !(r && !vf); ++j) {
    if (!vcn_v2_5_present(adev, j)) continue;
    zeduve_vcn_inst& in = vcn.inst[j];
    if (vf) {
      // The host's scheduler started the rings; none is tested.
      in.ring_enc(0)->sched.ready = true;
      // A virtual function has one encode ring, so slots 1 and 2 are marked not ready. Both are
      // valid rings to write to because early init constructs every slot.
      in.ring_enc(1)->sched.ready = false;
      in.ring_enc(2)->sched.ready = false;
      in.ring_dec()->sched.ready = true;
      continue;
    }
    zeduve_ring* ring = in.ring_dec();
    // The range is programmed before the tests because these rings submit through doorbells. The
    // hook is optional, so both the table and the entry are checked.
    if (adev->nbio.funcs && adev->nbio.funcs->vcn_doorbell_range)
      adev->nbio.funcs->vcn_doorbell_range(adev, ring->use_doorbell, static_cast<int>(ring->doorbell_index),
                                           static_cast<int>(j));
    r = zeduve_ring_test_helper(ring);
    // The encode rings are tested only if the decode ring passed, and the first failure skips the
    // rest.
    for (u32 i = 0; !r && i < vcn.num_enc_rings; ++i) r = zeduve_ring_test_helper(in.ring_enc(i));
  }
  if (!r)
    DRM_INFO("VCN decode and encode initialized successfully(under %s).\n",
             zeduve_vcn_dpg_supported(adev) ? "DPG Mode" : "SPG Mode");
  return r;
}

int vcn_v2_5_hw_fini(zeduve_device* adev) {
  zeduve_vcn& vcn = adev->vcn;
  // Cancels pending idle work and waits for a running instance of it to finish, so it cannot run
  // alongside the power-down below.
  cancel_delayed_work_sync(&vcn.idle_work);
  for (u32 i = 0; i < 2; ++i) {
    if (!vcn_v2_5_present(adev, i)) continue;
    // With dynamic power gating the gate request is always made. Without it, the status register
    // is read only if the block is not already gated, and a zero status needs no stop. The request
    // covers the whole device, so once it has succeeded for one instance the next pass changes
    // nothing. Its result is dropped, and teardown carries on.
    if (zeduve_vcn_dpg_supported(adev) ||
        (vcn.cur_state != DOV_PG_STATE_GATE && vcn_v2_5_rreg(adev, i, vcn25_mmUVD_STATUS)))
      (void)vcn_v2_5_set_powergating_state(adev, DOV_PG_STATE_GATE);
  }
  return 0;
}

// The hardware is stopped before the common VCN suspend runs. vcn_v2_5_resume goes the opposite
// way, with the common resume first and the hardware init after it.
int vcn_v2_5_suspend(zeduve_device* adev) {
  const int r = vcn_v2_5_hw_fini(adev);
  if (r) return r;
  return zeduve_vcn_suspend(adev);
}

int vcn_v2_5_resume(zeduve_device* adev) {
  const int r = zeduve_vcn_resume(adev);
  if (r) return r;
  return vcn_v2_5_hw_init(adev);
}

bool vcn_v2_5_is_idle(zeduve_device* adev) {
  // Absent instances count as idle, and the presence check comes first so that their status
  // register is not read.
  for (u32 i = 0; i < 2; ++i)
    if (vcn_v2_5_present(adev, i) && vcn_v2_5_rreg(adev, i, vcn25_mmUVD_STATUS) != UVD_STATUS__IDLE) return false;
  return true;
}

int vcn_v2_5_wait_for_idle(zeduve_device* adev) {
  for (u32 i = 0; i < 2; ++i) {
    if (!vcn_v2_5_present(adev, i)) continue;
    // The instances are waited for one after the other, and the first one that fails to become
    // idle ends the wait with its error.
    const int r = vcn_v2_5_wait(adev, i, vcn25_mmUVD_STATUS, "mmUVD_STATUS", UVD_STATUS__IDLE, UVD_STATUS__IDLE);
    if (r) return r;
  }
  return 0;
}

int vcn_v2_5_set_clockgating_state(zeduve_device* adev, dov_clockgating_state state) {
  // A virtual function leaves clock gating alone and reports success.
  if (zeduve_sriov_vf(adev)) return 0;
  if (state == DOV_CG_STATE_GATE) {
    // Gating is refused with -EBUSY while a present instance is still working. Ungating needs no
    // such check.
    if (!vcn_v2_5_is_idle(adev)) return -EBUSY;
    vcn_v2_5_enable_clock_gating(adev);
  } else {
    vcn_v2_5_disable_clock_gating(adev);
  }
  return 0;
}

int vcn_v2_5_set_powergating_state(zeduve_device* adev, dov_powergating_state state) {
  zeduve_vcn& vcn = adev->vcn;
  // cur_state is one value for the whole device, so a repeated request is a no-op that returns 0.
  // A virtual function does not start or stop the block from here.
  if (zeduve_sriov_vf(adev) || static_cast<u32>(state) == vcn.cur_state) return 0;
  // Any state other than DOV_PG_STATE_GATE is handled as a request to start.
  const int r = state == DOV_PG_STATE_GATE ? vcn_v2_5_stop(adev) : vcn_v2_5_start(adev);
  // The new state is recorded only on success, so after a failed start or stop the same request is
  // tried again instead of being taken as done.
  if (!r) vcn.cur_state = state;
  return r;
}

namespace {
constexpr zeduve_ip_funcs vcn_v2_5_ip_funcs = {
    .name = "vcn_v2_5",
    .early_init = vcn_v2_5_early_init,
    .sw_init = vcn_v2_5_sw_init,
    .sw_fini = vcn_v2_5_sw_fini,
    .hw_init = vcn_v2_5_hw_init,
    .hw_fini = vcn_v2_5_hw_fini,
    .suspend = vcn_v2_5_suspend,
    .resume = vcn_v2_5_resume,
    .is_idle = vcn_v2_5_is_idle,
    .wait_for_idle = vcn_v2_5_wait_for_idle,
    .set_clockgating_state = vcn_v2_5_set_clockgating_state,
    .set_powergating_state = vcn_v2_5_set_powergating_state,
};
// Differs from the 2.5 table only in its name. The hub difference is settled at run time in
// vcn_v2_5_early_init from the ASIC type, not by which of these tables is registered.
constexpr zeduve_ip_funcs vcn_v2_6_ip_funcs = {
    .name = "vcn_v2_6",
    .early_init = vcn_v2_5_early_init,
    .sw_init = vcn_v2_5_sw_init,
    .sw_fini = vcn_v2_5_sw_fini,
    .hw_init = vcn_v2_5_hw_init,
    .hw_fini = vcn_v2_5_hw_fini,
    .suspend = vcn_v2_5_suspend,
    .resume = vcn_v2_5_resume,
    .is_idle = vcn_v2_5_is_idle,
    .wait_for_idle = vcn_v2_5_wait_for_idle,
    .set_clockgating_state = vcn_v2_5_set_clockgating_state,
    .set_powergating_state = vcn_v2_5_set_powergating_state,
};
}  // namespace

// The numbers are major, minor and revision, so these two entries describe 2.5.0 and 2.6.0 of the
// same block type.
constexpr zeduve_ip_block_version vcn_v2_5_ip_block = {DOV_IP_BLOCK_TYPE_VCN, 2, 5, 0, &vcn_v2_5_ip_funcs};
constexpr zeduve_ip_block_version vcn_v2_6_ip_block = {DOV_IP_BLOCK_TYPE_VCN, 2, 6, 0, &vcn_v2_6_ip_funcs};

}  // namespace orv
