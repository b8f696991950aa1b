// The GFX 7 block of the CIK family: its function table, early and software
// init (interrupt sources, scratch registers, microcode, the MEC end-of-pipe
// buffer, rings, the chip's configuration), late init and teardown, the
// small GFX operations, and the hardware start: microcode load into the PFP,
// CE, ME and MEC engines, the graphics ring and its clear-state preamble.
#include "drivers/gpu/drm/dov/zeduve/gfx_v7_0.h"

#include "drivers/gpu/drm/dov/zeduve/cik.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx7.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/device.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv {

using namespace regs::gfx7;

namespace {

bool is_apu(const zeduve_device* adev) { return adev->flags & ZEDUVE_IS_APU; }

// The per-chip constants of the configuration.
struct chip_config {
  // The initialisers below are positional, so a new or moved field has to be changed in all of
  // them. Bits 28 and 29 of golden_addr_config are only placeholders: gfx_v7_0_gpu_early_init
  // replaces them by the row size it finds.
  u32 max_shader_engines, max_tile_pipes, max_cu_per_sh, max_sh_per_se, max_backends_per_se;
  u32 max_texture_channel_caches, max_gprs, max_gs_threads, max_hw_contexts;
  u32 golden_addr_config;
};
constexpr chip_config kZuvadiv = {2, 4, 7, 1, 2, 4, 256, 32, 8, 0x12010001};
constexpr chip_config kVururi = {4, 16, 11, 1, 4, 16, 256, 32, 8, 0x12011003};
constexpr chip_config kRazozo = {1, 4, 8, 1, 2, 4, 256, 16, 8, 0x12010001};
constexpr chip_config kVavuzi = {1, 2, 2, 1, 1, 2, 256, 16, 8, 0x12010001};

const chip_config& chip_config_of(u32 chip) {
  switch (chip) {
    case CHIP_ZUVADIV: return kZuvadiv;
    case CHIP_VURURI: return kVururi;
    case CHIP_RAZOZO: return kRazozo;
    default: return kVavuzi;   // Vavuzi and Zodudev
  }
}

// Releases the six images and clears their pointers.
void release_microcode(zeduve_device* adev) {
  // Holds the addresses of the pointers so the loop can clear them. The microcode loaders test
  // these pointers for null, so after a release they return -EINVAL and do not read freed data.
  const firmware** fws[] = {&adev->gfx.pfp_fw, &adev->gfx.me_fw, &adev->gfx.ce_fw,
                            &adev->gfx.mec_fw, &adev->gfx.mec2_fw, &adev->gfx.rlc_fw};
  for (const firmware** f : fws) {
    release_firmware(*f);
    *f = nullptr;
  }
}

// Reads a header word at a byte offset without a bounds test; the caller must know that the file
// reaches that far.
u32 fw_word(const firmware* fw, u32 byte) { return zeduve_fw_le32(fw->data + byte); }

// Streams a CP or RLC image's payload into an engine's data register.
void upload(zeduve_device* adev, const firmware* fw, u32 data_reg) {
  // Only the data register is written, and the engine advances its own address, so the caller has
  // to set the address register to 0 first. An image that fails the payload check uploads nothing.
  const u8* p;
  u32 n;
  if (!gfx_v7_0_fw_payload(fw, &p, &n)) return;
  for (u32 i = 0; i < n; ++i) WREG32(data_reg, zeduve_fw_le32(p + 4 * i));
}

void gfx_v7_0_mec_fini(zeduve_device* adev) {
  zeduve_bo_free_kernel(&adev->gfx.mec.hpd_eop_obj, nullptr, nullptr);
}

int gfx_v7_0_mec_init(zeduve_device* adev) {
  zeduve_mec& mec = adev->gfx.mec;
  // The bitmap is cleared before the queues are claimed, so no claim from an earlier init
  // survives. The compute ring loop of sw_init later asks which queues are enabled, so this
  // function must run before it.
  memset(mec.queue_bitmap, 0, sizeof(mec.queue_bitmap));
  zeduve_gfx_compute_queue_acquire(adev);
  // One 4096-byte area per pipe: 2 * 4 * 4096 = 32768 bytes with two MECs, 16384 with one. The MEC
  // counts must therefore be set before this call.
  const u32 size = mec.num_mec * mec.num_pipe_per_mec * 4096;
  void* hpd = nullptr;
  int r = zeduve_bo_create_reserved(adev, size, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &mec.hpd_eop_obj,
                                    &mec.hpd_eop_gpu_addr, &hpd);
  if (r) {
    dev_warn(adev->dev, "zeduve: (%d) create, pin or map of HDP EOP bo failed\n", r);
    gfx_v7_0_mec_fini(adev);
    return r;
  }
  // New VRAM may hold old contents, so the area is zeroed while it is still mapped.
  memset(hpd, 0, size);
  zeduve_bo_kunmap(mec.hpd_eop_obj);
  zeduve_bo_unreserve(mec.hpd_eop_obj);
  return 0;
}

int gfx_v7_0_compute_ring_init(zeduve_device* adev, int ring_id, int mec, int pipe, int queue) {
  zeduve_ring* ring = &adev->gfx.compute_ring[ring_id];
  // The MEC index counts from 0 but me counts from 1, so the first MEC is me 1; the interrupt type
  // below subtracts the 1 again.
  ring->me = u32(mec) + 1;
  ring->pipe = u32(pipe);
  ring->queue = u32(queue);
  ring->ring_obj = nullptr;
  ring->use_doorbell = true;
  // Ring ids have no gaps, so the doorbells are consecutive from mec_ring0 on.
  ring->doorbell_index = adev->doorbell_index.mec_ring0 + u32(ring_id);
  snprintf(ring->name, sizeof(ring->name), "comp_%d.%d.%d", ring->me, ring->pipe, ring->queue);
  // One type per pipe, shared by all its queues, with the first two types left to others. The
  // second MEC's pipe 3 gives 2 + 1 * 4 + 3 = 9, the last of the 10 types that early init
  // declares.
  const u32 irq_type = 2 + (ring->me - 1) * adev->gfx.mec.num_pipe_per_mec + ring->pipe;
  return zeduve_ring_init(adev, ring, 1024, &adev->gfx.eop_irq, irq_type, 1, nullptr);
}

// The graphics ring's preamble is the clear-state block with SET_BASE (4
// dwords) before it and the SET_CONTEXT_REG of 0x316 (4 dwords) after it.
constexpr u32 kPreambleExtra = 8;

}  // namespace

// --- tables -------------------------------------------------------------------------------

// Suspend and resume are the hardware fini and init themselves.
constexpr auto gfx_v7_0_suspend = gfx_v7_0_hw_fini;
constexpr auto gfx_v7_0_resume = gfx_v7_0_hw_init;
// Queue selection is the SoC's SRBM select.
constexpr auto gfx_v7_0_select_me_pipe_q = cik_srbm_select;

// sw_init returns at its first error without freeing what it already made, which is why it is
// entered here through the wrapper that also knows sw_fini.
const zeduve_ip_funcs gfx_v7_0_ip_funcs = {
    .name = "gfx_v7_0",
    .early_init = gfx_v7_0_early_init,
    .late_init = gfx_v7_0_late_init,
    .sw_init = sw_init_or_undo<gfx_v7_0_sw_init, gfx_v7_0_sw_fini>,
    .sw_fini = gfx_v7_0_sw_fini,
    .early_fini = nullptr,
    .hw_init = gfx_v7_0_hw_init,
    .hw_fini = gfx_v7_0_hw_fini,
    .late_fini = nullptr,
    .suspend = gfx_v7_0_suspend,
    .resume = gfx_v7_0_resume,
    .is_idle = gfx_v7_0_is_idle,
    .wait_for_idle = gfx_v7_0_wait_for_idle,
    .check_soft_reset = nullptr,
    .pre_soft_reset = nullptr,
    .soft_reset = gfx_v7_0_soft_reset,
    .post_soft_reset = nullptr,
    .set_clockgating_state = gfx_v7_0_set_clockgating_state,
    .set_powergating_state = gfx_v7_0_set_powergating_state,
    .get_clockgating_state = nullptr,
    .enable_umd_pstate = nullptr,
};

// The three versions differ only in their minor number and share one function table; differences
// between chips are taken from asic_type at run time.
const zeduve_ip_block_version gfx_v7_0_ip_block_7_1 = {DOV_IP_BLOCK_TYPE_GFX, 7, 1, 0, &gfx_v7_0_ip_funcs};
const zeduve_ip_block_version gfx_v7_0_ip_block_7_2 = {DOV_IP_BLOCK_TYPE_GFX, 7, 2, 0, &gfx_v7_0_ip_funcs};
const zeduve_ip_block_version gfx_v7_0_ip_block_7_3 = {DOV_IP_BLOCK_TYPE_GFX, 7, 3, 0, &gfx_v7_0_ip_funcs};

const zeduve_gfx_funcs gfx_v7_0_gfx_funcs = {
    .get_gpu_clock_counter = gfx_v7_0_get_gpu_clock_counter,
    .select_se_sh = gfx_v7_0_select_se_sh,
    .read_wave_data = gfx_v7_0_read_wave_data,
    .read_wave_vgprs = nullptr,
    .read_wave_sgprs = gfx_v7_0_read_wave_sgprs,
    .select_me_pipe_q = gfx_v7_0_select_me_pipe_q,
    .init_spm_golden = nullptr,
    .update_perfmon_mgcg = nullptr,
};

// --- firmware ------------------------------------------------------------------------------

bool gfx_v7_0_fw_payload(const firmware* fw, const u8** payload, u32* dwords) {
  // The common header and the feature version behind it must be in the
  // file, and the payload the header names must lie inside it.
  if (!fw || !fw->data || fw->size < sizeof(zeduve_firmware_header_common) + 4) return false;
  // Byte 20 holds the payload size and byte 24 its offset, both in bytes. The size test above has
  // to come first, as it makes these reads stay inside the file.
  const u32 size = fw_word(fw, 20), offset = fw_word(fw, 24);
  // Subtracting avoids a 32-bit wrap: offset 0x100 with size 0xFFFFFF80 would add up to 0x80 and
  // seem to fit. The first half of the test keeps the subtraction from going below zero.
  if (offset > fw->size || size > fw->size - offset) return false;
  *payload = fw->data + offset;
  *dwords = size / 4;
  // The outputs are written only on this path, so callers may not use them after false. The
  // payload points into the image and lives only as long as it does; a size of 10 bytes gives 2
  // dwords, the rest being dropped.
  return true;
}

namespace {

// A CP image also carries its jump table (offset and size in dwords at
// bytes 36 and 40), which the RLC's CP table copies: it must lie inside
// the payload.
bool cp_image_ok(const firmware* fw, u32* jt_dwords) {
  const u8* p;
  u32 n;
  // The second size test is needed because the payload check covers only the common header, while
  // bytes 36 to 43 lie behind it.
  if (!gfx_v7_0_fw_payload(fw, &p, &n) || fw->size < sizeof(gfx_firmware_header_v1_0)) return false;
  const u32 jt_offset = fw_word(fw, 36), jt_size = fw_word(fw, 40);
  // All three numbers are in dwords. With n = 4096 and an offset of 4000, a table of 96 passes and
  // one of 97 is refused.
  if (jt_offset > n || jt_size > n - jt_offset) return false;
  *jt_dwords = jt_size;
  return true;
}

// The CP table buffer of the RLC, in bytes.
constexpr u32 kCpTableBytes = 67584;

}  // namespace

// Fetches and checks each image before any of it is used; on the first failure all images are
// released, so the caller sees either a full set or none.
int gfx_v7_0_init_microcode(zeduve_device* adev) {
  DRM_DEBUG("\n");
  const char* chip = nullptr;
  switch (adev->asic_type) {
    case CHIP_ZUVADIV: chip = "zuvadiv"; break;
    case CHIP_VURURI: chip = "vururi"; break;
    case CHIP_RAZOZO: chip = "razozo"; break;
    case CHIP_VAVUZI: chip = "vavuzi"; break;
    case CHIP_ZODUDEV: chip = "zodudev"; break;
    default: BUG();
  }
  // The cp flag picks the check: CP images are tested for their jump table as well, the RLC image
  // for its payload alone.
  struct image {
    const char* pattern;
    const firmware** fw;
    bool cp;
  } images[] = {
      {"zeduve/%s_pfp.bin", &adev->gfx.pfp_fw, true},   {"zeduve/%s_me.bin", &adev->gfx.me_fw, true},
      {"zeduve/%s_ce.bin", &adev->gfx.ce_fw, true},     {"zeduve/%s_mec.bin", &adev->gfx.mec_fw, true},
      {"zeduve/%s_mec2.bin", &adev->gfx.mec2_fw, true}, {"zeduve/%s_rlc.bin", &adev->gfx.rlc_fw, false},
  };
  // The longest name built here has 22 characters, so it fits with its terminator. snprintf would
  // silently cut a longer one, and the request would then ask for another file.
  char fw_name[30];
  int err = 0;
  u32 jt_total = 0;
  for (const image& im : images) {
    // Only this chip has a second MEC; on the others mec2_fw is left as it was.
    if (im.fw == &adev->gfx.mec2_fw && adev->asic_type != CHIP_RAZOZO) continue;
    snprintf(fw_name, sizeof(fw_name), im.pattern, chip);
    err = request_firmware(im.fw, fw_name, adev->dev);
    if (!err) err = zeduve_ucode_validate(*im.fw);
    // Bounds of what the loaders and the CP table read from the file.
    if (!err) {
      const u8* p;
      u32 n, jt = 0;
      if (im.cp ? !cp_image_ok(*im.fw, &jt) : !gfx_v7_0_fw_payload(*im.fw, &p, &n)) err = -EINVAL;
      // jt stays 0 for the RLC image, so only CP images add to the sum.
      jt_total += jt;
      // Tested after each image, since the tables share one buffer and can overflow it together
      // even if each fits alone. The limit is 67584 / 4 = 16896 dwords.
      if (!err && jt_total > kCpTableBytes / 4) err = -EINVAL;
    }
    // Leaving the loop at once keeps the failing file's name in fw_name for the message below.
    if (err) break;
  }
  if (err) {
    printk(KERN_ERR "zeduve: gfx7: Failed to load firmware \"%s\"\n", fw_name);
    release_microcode(adev);
    DRM_ERROR("Failed to load gfx firmware!\n");
  }
  return err;
}

// --- configuration -------------------------------------------------------------------------

void gfx_v7_0_gpu_early_init(zeduve_device* adev) {
  // Fills the configuration from the chip's constants and then from the memory controller's
  // registers. The row size has to be known before the address configuration is put together at
  // the end.
  zeduve_gfx_config& c = adev->gfx.config;
  const chip_config& k = chip_config_of(adev->asic_type);
  c.max_shader_engines = k.max_shader_engines;
  c.max_tile_pipes = k.max_tile_pipes;
  c.max_cu_per_sh = k.max_cu_per_sh;
  c.max_sh_per_se = k.max_sh_per_se;
  c.max_backends_per_se = k.max_backends_per_se;
  c.max_texture_channel_caches = k.max_texture_channel_caches;
  c.max_gprs = k.max_gprs;
  c.max_gs_threads = k.max_gs_threads;
  c.max_hw_contexts = k.max_hw_contexts;
  c.sc_prim_fifo_size_frontend = 0x20;
  c.sc_prim_fifo_size_backend = 0x100;
  c.sc_hiz_tile_fifo_size = 0x30;
  c.sc_earlyz_tile_fifo_size = 0x130;

  c.mc_arb_ramcfg = RREG32(mmMC_ARB_RAMCFG_GFX);
  c.num_banks = c.mc_arb_ramcfg & 0x3;
  c.num_ranks = (c.mc_arb_ramcfg >> 2) & 0x1;
  c.num_tile_pipes = c.max_tile_pipes;
  c.mem_max_burst_length_bytes = 256;

  if (is_apu(adev)) {
    // Four DIMM address maps, two per fuse register; 0, 3, 4 and those
    // above 12 name no DIMM.  A map of 11 is a 2 KB row.
    const u32 fus0 = RREG32(mmMC_FUS_DRAM0_BANK_ADDR_MAPPING);
    const u32 fus1 = RREG32(mmMC_FUS_DRAM1_BANK_ADDR_MAPPING);
    const u32 maps[4] = {fus0 & 0xF, (fus0 >> 4) & 0xF, fus1 & 0xF, (fus1 >> 4) & 0xF};
    // A single map of 11 is enough: fus0 = 0xB5 holds the maps 5 and 11 and gives a row of 2 KB.
    bool two_k = false;
    for (u32 m : maps) {
      if (m == 0 || m == 3 || m == 4 || m > 12) m = 0;
      two_k |= m == 11;
    }
    c.mem_row_size_in_kb = two_k ? 2 : 1;
  } else {
    const u32 cols = (c.mc_arb_ramcfg >> 6) & 0x3;
    // The two-bit field gives 1, 2, 4 or 8 KB for 0 to 3. The cap turns 8 into 4, the largest size
    // that has an encoding below.
    c.mem_row_size_in_kb = (4u * (1u << (8 + cols))) / 1024;
    if (c.mem_row_size_in_kb > 4) c.mem_row_size_in_kb = 4;
  }
  c.shader_engine_tile_size = 32;
  c.num_gpus = 1;
  c.multi_gpu_tile_size = 64;

  // Bits 28 and 29 are cleared and set again from the row size: 1 KB leaves both at 0, 2 KB sets
  // bit 28 and 4 KB sets bit 29. For Vururi, 0x12011003 becomes 0x02011003 and, with 4 KB rows,
  // 0x22011003.
  u32 g = k.golden_addr_config & ~0x30000000u;
  if (c.mem_row_size_in_kb == 2) g |= 0x10000000u;
  else if (c.mem_row_size_in_kb == 4) g |= 0x20000000u;
  c.gb_addr_config = g;
}

// --- block set-up -------------------------------------------------------------------------

int gfx_v7_0_early_init(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  gfx.num_gfx_rings = 1;
  const int kcq = zeduve_gfx_get_num_kcq(adev);
  // A negative count becomes 0 and a large one is cut to the size of the ring array, which the
  // loop below and sw_fini index with it.
  gfx.num_compute_rings = kcq < 0 ? 0 : u32(kcq) < ZEDUVE_MAX_COMPUTE_RINGS ? u32(kcq) : ZEDUVE_MAX_COMPUTE_RINGS;
  gfx.funcs = &gfx_v7_0_gfx_funcs;
  gfx.rlc.funcs = &gfx_v7_0_rlc_funcs;
  gfx.gfx_ring[0].funcs = &gfx_v7_0_gfx_ring_funcs;
  for (u32 i = 0; i < gfx.num_compute_rings; ++i) gfx.compute_ring[i].funcs = &gfx_v7_0_compute_ring_funcs;
  // Ten types cover two MECs of four pipes each plus the two below them, as compute_ring_init
  // numbers them.
  gfx.eop_irq.num_types = 10;
  gfx.eop_irq.funcs = &gfx_v7_0_eop_irq_funcs;
  gfx.priv_reg_irq.num_types = 1;
  gfx.priv_reg_irq.funcs = &gfx_v7_0_priv_reg_irq_funcs;
  gfx.priv_inst_irq.num_types = 1;
  gfx.priv_inst_irq.funcs = &gfx_v7_0_priv_inst_irq_funcs;
  adev->gds_size = RREG32(mmGDS_VMID0_SIZE);
  adev->gws_size = 64;
  adev->oa_size = 16;
  adev->gds_compute_max_wave_id = RREG32(mmGDS_COMPUTE_MAX_WAVE_ID);
  return 0;
}

int gfx_v7_0_sw_init(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  // These three counts drive the buffer size, the queue loop and the interrupt numbering, so they
  // are set before everything else.
  gfx.mec.num_mec = adev->asic_type == CHIP_RAZOZO ? 2 : 1;
  gfx.mec.num_pipe_per_mec = 4;
  gfx.mec.num_queue_per_pipe = 8;

  int r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, 181, &gfx.eop_irq);
  if (r) return r;
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, 184, &gfx.priv_reg_irq);
  if (r) return r;
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, 185, &gfx.priv_inst_irq);
  if (r) return r;

  gfx.scratch.num_reg = SCRATCH_REG_COUNT;
  gfx.scratch.reg_base = mmSCRATCH_REG0;
  // One bit per scratch register, all set at the start; a count of 8 would give 0xFF.
  gfx.scratch.free_mask = (1u << SCRATCH_REG_COUNT) - 1;

  // The images come before the RLC set-up because the RLC's CP table copies their jump tables.
  r = gfx_v7_0_init_microcode(adev);
  if (r) return r;

  r = gfx.rlc.funcs->init(adev);
  if (r) {
    DRM_ERROR("Failed to init rlc BOs!\n");
    return r;
  }

  r = gfx_v7_0_mec_init(adev);
  if (r) {
    DRM_ERROR("Failed to init MEC BOs!\n");
    return r;
  }

  for (u32 i = 0; i < gfx.num_gfx_rings; ++i) {
    zeduve_ring* ring = &gfx.gfx_ring[i];
    ring->ring_obj = nullptr;
    snprintf(ring->name, sizeof(ring->name), "gfx");
    // The graphics ring takes interrupt type 0 of the end-of-pipe source that the compute rings
    // also use.
    r = zeduve_ring_init(adev, ring, 1024, &gfx.eop_irq, 0, 1, nullptr);
    if (r) return r;
  }

  int ring_id = 0;
  // The pipe is the innermost index, which spreads neighbouring rings over the pipes: with all
  // queues enabled, rings 0 to 3 are queue 0 of pipes 0 to 3 and ring 4 is queue 1 of pipe 0.
  for (u32 m = 0; m < gfx.mec.num_mec; ++m)
    for (u32 q = 0; q < gfx.mec.num_queue_per_pipe; ++q)
      for (u32 p = 0; p < gfx.mec.num_pipe_per_mec; ++p) {
        if (!zeduve_gfx_is_mec_queue_enabled(adev, int(m), int(p), int(q))) continue;
        r = gfx_v7_0_compute_ring_init(adev, ring_id, int(m), int(p), int(q));
        if (r) return r;
        // Counts only enabled queues, so ring ids stay dense. sw_fini walks num_compute_rings
        // entries, so the enabled queues have to agree with that number.
        ++ring_id;
      }

  gfx.ce_ram_size = 0x8000;
  gfx_v7_0_gpu_early_init(adev);
  return 0;
}

int gfx_v7_0_sw_fini(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  // The rings go first and the microcode last, so the buffers and images outlive the rings that
  // were set up after them. The ring counts come from early init.
  for (u32 i = 0; i < gfx.num_gfx_rings; ++i) zeduve_ring_fini(&gfx.gfx_ring[i]);
  for (u32 i = 0; i < gfx.num_compute_rings; ++i) zeduve_ring_fini(&gfx.compute_ring[i]);
  gfx_v7_0_cp_compute_fini(adev);
  zeduve_gfx_rlc_fini(adev);
  gfx_v7_0_mec_fini(adev);
  release_microcode(adev);
  return 0;
}

int gfx_v7_0_late_init(zeduve_device* adev) {
  // The references taken here on the two fault interrupts are dropped again in hw_fini, so the two
  // functions have to stay paired.
  int r = zeduve_irq_get(adev, &adev->gfx.priv_reg_irq, 0);
  if (r) return r;
  r = zeduve_irq_get(adev, &adev->gfx.priv_inst_irq, 0);
  if (r) return r;
  return 0;
}

// --- GFX operations ------------------------------------------------------------------------

u64 gfx_v7_0_get_gpu_clock_counter(zeduve_device* adev) {
  // The capture write latches both halves of the counter. The lock keeps a second caller from
  // latching again between the two reads, which would join halves of different moments.
  mutex_lock(&adev->gfx.gpu_clock_mutex);
  WREG32(mmRLC_CAPTURE_GPU_CLOCK_COUNT, 1);
  const u64 lsb = RREG32(mmRLC_GPU_CLOCK_COUNT_LSB);
  const u64 msb = RREG32(mmRLC_GPU_CLOCK_COUNT_MSB);
  mutex_unlock(&adev->gfx.gpu_clock_mutex);
  // Both halves are held as u64, so the shift keeps the high one: msb 1 and lsb 5 give
  // 0x100000005.
  return lsb | msb << 32;
}

// The value 0xFFFFFFFF selects all units of that level, each level on its own. Engine 1, array 0
// and all instances give the instance broadcast bit with 0x10000. The selection stays in the
// register until the next call, so a caller that narrows it has to widen it again.
void gfx_v7_0_select_se_sh(zeduve_device* adev, u32 se_num, u32 sh_num, u32 instance) {
  u32 data = instance == 0xFFFFFFFF ? GRBM_GFX_INDEX_INSTANCE_BROADCAST : (instance & 0xFF);
  if (se_num == 0xFFFFFFFF && sh_num == 0xFFFFFFFF)
    data |= GRBM_GFX_INDEX_SH_BROADCAST | GRBM_GFX_INDEX_SE_BROADCAST;
  else if (se_num == 0xFFFFFFFF)
    data |= GRBM_GFX_INDEX_SE_BROADCAST | (sh_num & 0xFF) << 8;
  else if (sh_num == 0xFFFFFFFF)
    data |= GRBM_GFX_INDEX_SH_BROADCAST | (se_num & 0xFF) << 16;
  else
    data |= (sh_num & 0xFF) << 8 | (se_num & 0xFF) << 16;
  WREG32(mmGRBM_GFX_INDEX, data);
}

namespace {
u32 wave_read(zeduve_device* adev, u32 simd, u32 wave, u32 address) {
  // Wave in bits 0 to 3, SIMD from bit 4, register address from bit 16. SIMD 1, wave 2 and address
  // 0x12 give 0x122012. Index and data are a pair, so nothing else may write the index between the
  // two accesses.
  WREG32(mmSQ_IND_INDEX, (wave & 0xF) | (simd & 0xF) << 4 | address << 16 | 0x2000);
  return RREG32(mmSQ_IND_DATA);
}
}  // namespace

void gfx_v7_0_read_wave_data(zeduve_device* adev, u32 simd, u32 wave, u32* dst, int* no_fields) {
  static constexpr u32 kIndex[] = {0x12,  0x18,  0x19,  0x27E, 0x27F, 0x14, 0x1A, 0x1B,  0x15, 0x16,
                                   0x13,  0x17,  0x26C, 0x26D, 0x26E, 0x26F, 0x1C, 0x27C, 0x11};
  // Appends at *no_fields and advances it: a leading 0 and 19 registers, so dst needs room for 20
  // more words. Readers know the values by position, so the order of the index table is part of
  // the interface.
  dst[(*no_fields)++] = 0;
  for (u32 idx : kIndex) dst[(*no_fields)++] = wave_read(adev, simd, wave, idx);
}

void gfx_v7_0_read_wave_sgprs(zeduve_device* adev, u32 simd, u32 wave, u32 start, u32 size, u32* dst) {
  // The index is written once and the added 0x1000 bit lets the repeated data reads step through
  // the registers, unlike wave_read, which sets it for each read. SGPRs start at address 0x200, so
  // start 4 reads from 0x204.
  WREG32(mmSQ_IND_INDEX, (wave & 0xF) | (simd & 0xF) << 4 | 0x1000 | 0x2000 | (0x200 + start) << 16);
  for (u32 i = 0; i < size; ++i) dst[i] = RREG32(mmSQ_IND_DATA);
}

void gfx_v7_0_cp_gfx_enable(zeduve_device* adev, bool enable) {
  // The whole register is written: 0 lets the PFP, CE and ME run, the other value halts them
  // together. The delay gives the engines time to react before the caller touches their memory.
  WREG32(mmCP_ME_CNTL, enable ? 0 : CP_ME_CNTL_HALT_ALL);
  udelay(50);
}

void gfx_v7_0_cp_compute_enable(zeduve_device* adev, bool enable) {
  WREG32(mmCP_MEC_CNTL, enable ? 0 : CP_MEC_CNTL_HALT_ALL);
  udelay(50);
}

void gfx_v7_0_enable_gui_idle_interrupt(zeduve_device* adev, bool enable) {
  // Changes the one enable bit and keeps the other interrupt enables of the register.
  u32 v = RREG32(mmCP_INT_CNTL_RING0);
  if (enable) v |= CP_INT_CNTL_GUI_IDLE;
  else v &= ~CP_INT_CNTL_GUI_IDLE;
  WREG32(mmCP_INT_CNTL_RING0, v);
}

// --- hardware start -----------------------------------------------------------------------

int gfx_v7_0_cp_gfx_load_microcode(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  // All three images are tested before the engines are halted, so a missing one leaves them
  // running as they were.
  if (!gfx.me_fw || !gfx.pfp_fw || !gfx.ce_fw) return -EINVAL;
  zeduve_ucode_print_gfx_hdr(gfx.pfp_fw->data);
  zeduve_ucode_print_gfx_hdr(gfx.ce_fw->data);
  zeduve_ucode_print_gfx_hdr(gfx.me_fw->data);
  // Bytes 16 and 32 of the header hold the two versions; init_microcode has already refused CP
  // files too short for them.
  gfx.pfp_fw_version = fw_word(gfx.pfp_fw, 16);
  gfx.ce_fw_version = fw_word(gfx.ce_fw, 16);
  gfx.me_fw_version = fw_word(gfx.me_fw, 16);
  gfx.me_feature_version = fw_word(gfx.me_fw, 32);
  gfx.ce_feature_version = fw_word(gfx.ce_fw, 32);
  gfx.pfp_feature_version = fw_word(gfx.pfp_fw, 32);

  // The engines must be halted while their microcode is replaced. They stay halted on return,
  // until gfx_v7_0_cp_gfx_start lets them run.
  gfx_v7_0_cp_gfx_enable(adev, false);
  WREG32(mmCP_PFP_UCODE_ADDR, 0);
  upload(adev, gfx.pfp_fw, mmCP_PFP_UCODE_DATA);
  // After the upload the address register receives the firmware version, not 0 as in the MEC
  // loader.
  WREG32(mmCP_PFP_UCODE_ADDR, gfx.pfp_fw_version);
  WREG32(mmCP_CE_UCODE_ADDR, 0);
  upload(adev, gfx.ce_fw, mmCP_CE_UCODE_DATA);
  WREG32(mmCP_CE_UCODE_ADDR, gfx.ce_fw_version);
  WREG32(mmCP_ME_RAM_WADDR, 0);
  upload(adev, gfx.me_fw, mmCP_ME_RAM_DATA);
  WREG32(mmCP_ME_RAM_WADDR, gfx.me_fw_version);
  return 0;
}

int gfx_v7_0_cp_compute_load_microcode(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  if (!gfx.mec_fw) return -EINVAL;
  zeduve_ucode_print_gfx_hdr(gfx.mec_fw->data);
  gfx.mec_fw_version = fw_word(gfx.mec_fw, 16);
  gfx.mec_feature_version = fw_word(gfx.mec_fw, 32);
  // Halts the MECs for the upload and does not start them again here.
  gfx_v7_0_cp_compute_enable(adev, false);
  WREG32(mmCP_MEC_ME1_UCODE_ADDR, 0);
  upload(adev, gfx.mec_fw, mmCP_MEC_ME1_UCODE_DATA);
  WREG32(mmCP_MEC_ME1_UCODE_ADDR, 0);
  // The second MEC has its own image and its own registers, and init_microcode fetches that image
  // for this chip alone.
  if (adev->asic_type == CHIP_RAZOZO) {
    if (!gfx.mec2_fw) return -EINVAL;
    zeduve_ucode_print_gfx_hdr(gfx.mec2_fw->data);
    gfx.mec2_fw_version = fw_word(gfx.mec2_fw, 16);
    gfx.mec2_feature_version = fw_word(gfx.mec2_fw, 32);
    WREG32(mmCP_MEC_ME2_UCODE_ADDR, 0);
    upload(adev, gfx.mec2_fw, mmCP_MEC_ME2_UCODE_DATA);
    WREG32(mmCP_MEC_ME2_UCODE_ADDR, 0);
  }
  return 0;
}

int gfx_v7_0_cp_gfx_start(zeduve_device* adev) {
  zeduve_ring* ring = &adev->gfx.gfx_ring[0];
  // The register takes the highest context number, so 8 contexts are written as 7.
  WREG32(mmCP_MAX_CONTEXT, adev->gfx.config.max_hw_contexts - 1);
  WREG32(mmCP_ENDIAN_SWAP, 0);
  WREG32(mmCP_DEVICE_ID, 1);
  gfx_v7_0_cp_gfx_enable(adev, true);

  // Reserves the clear-state size plus the 8 dwords of the two packets around it. A packet added
  // below has to be counted here or in gfx_v7_0_get_csb_size.
  const int r = zeduve_ring_alloc(ring, gfx_v7_0_get_csb_size(adev) + kPreambleExtra);
  if (r) {
    DRM_ERROR("zeduve: cp failed to lock ring (%d).\n", r);
    return r;
  }
  zeduve_ring_write(ring, PACKET3(PACKET3_SET_BASE, 2));
  zeduve_ring_write(ring, 3);   // the constant-engine partition base
  zeduve_ring_write(ring, 0x8000);
  zeduve_ring_write(ring, 0x8000);
  zeduve_ring_write(ring, PACKET3(PACKET3_PREAMBLE_CNTL, 0));
  zeduve_ring_write(ring, PREAMBLE_BEGIN_CLEAR_STATE);
  zeduve_ring_write(ring, PACKET3(PACKET3_CONTEXT_CONTROL, 1));
  zeduve_ring_write(ring, 0x80000000);
  zeduve_ring_write(ring, 0x80000000);
  for (const gfx_v7_0_cs_section* sect = gfx_v7_0_clear_state_table; sect->section; ++sect)
    for (const gfx_v7_0_cs_extent* ext = sect->section; ext->extent; ++ext) {
      if (sect->id != GFX7_SECT_CONTEXT) continue;
      // As one offset and reg_count values follow, the count field, which is the following dwords
      // less one, is reg_count.
      zeduve_ring_write(ring, PACKET3_SET_CONTEXT_REG_BASE_HDR | (ext->reg_count & 0x3FFF) << 16);
      zeduve_ring_write(ring, ext->reg_index - PACKET3_SET_CONTEXT_REG_START);
      for (u32 i = 0; i < ext->reg_count; ++i) zeduve_ring_write(ring, ext->extent[i]);
    }
  // A count of 2 means an offset and two values, so raster_config_1 goes to the register right
  // after PA_SC_RASTER_CONFIG.
  zeduve_ring_write(ring, PACKET3(PACKET3_SET_CONTEXT_REG, 2));
  zeduve_ring_write(ring, mmPA_SC_RASTER_CONFIG - PACKET3_SET_CONTEXT_REG_START);
  zeduve_ring_write(ring, adev->gfx.config.rb_config[0][0].raster_config);
  zeduve_ring_write(ring, adev->gfx.config.rb_config[0][0].raster_config_1);
  zeduve_ring_write(ring, PACKET3(PACKET3_PREAMBLE_CNTL, 0));
  zeduve_ring_write(ring, PREAMBLE_END_CLEAR_STATE);
  zeduve_ring_write(ring, PACKET3(PACKET3_CLEAR_STATE, 0));
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, PACKET3(PACKET3_SET_CONTEXT_REG, 2));
  zeduve_ring_write(ring, 0x316);   // VGT_VERTEX_REUSE_BLOCK_CNTL
  zeduve_ring_write(ring, 0xE);
  zeduve_ring_write(ring, 0x10);    // VGT_OUT_DEALLOC_CNTL
  // The commit comes after the last packet, so the engine is given the preamble as a whole.
  zeduve_ring_commit(ring);
  return 0;
}

namespace {
u32 rb_bufsz(u32 ring_size) {
  // Finds the smallest n for which 2^n units of 8 bytes hold the ring: 8192 bytes are 1024 units
  // and give 10. Sizes below 16 bytes give 0, and the bound of 31 keeps the shift valid.
  const u32 q = ring_size / 8;
  u32 n = 0;
  while (n < 31 && (1u << n) < q) ++n;
  return q <= 1 ? 0 : n;
}
}  // namespace

int gfx_v7_0_cp_gfx_resume(zeduve_device* adev) {
  zeduve_ring* ring = &adev->gfx.gfx_ring[0];
  WREG32(mmCP_SEM_WAIT_TIMER, 0);
  if (adev->asic_type != CHIP_VURURI) WREG32(mmCP_SEM_INCOMPLETE_TIMER_CNTL, 0);
  WREG32(mmCP_RB_WPTR_DELAY, 0);
  WREG32(mmCP_RB_VMID, 0);
  WREG32(mmSCRATCH_ADDR, 0);

  const u32 cntl = CP_RB_CNTL_BLKSZ | rb_bufsz(ring->ring_size);
  WREG32(mmCP_RB0_CNTL, cntl);
  // With this bit set the read pointer can be written, so both pointers start from 0. The bit is
  // taken away again after the 1 ms wait below.
  WREG32(mmCP_RB0_CNTL, cntl | CP_RB_CNTL_RPTR_WR_ENA);
  // The driver's copy and the hardware's write pointer have to agree, or the first commit would
  // announce the wrong amount of data.
  ring->wptr = 0;
  WREG32(mmCP_RB0_WPTR, 0);
  // rptr_offs counts dwords in the write-back page, so offset 8 lies 32 bytes in. The 4ull keeps
  // the sum in 64 bits.
  const u64 rptr_addr = adev->wb.gpu_addr + 4ull * ring->rptr_offs;
  WREG32(mmCP_RB0_RPTR_ADDR, u32(rptr_addr));
  WREG32(mmCP_RB0_RPTR_ADDR_HI, u32(rptr_addr >> 32) & 0xFF);
  WREG32(mmSCRATCH_UMSK, 0);
  udelay(1000);
  WREG32(mmCP_RB0_CNTL, cntl);
  // The base is given in units of 256 bytes, so the ring buffer has to be aligned to that.
  const u64 base = ring->gpu_addr >> 8;
  WREG32(mmCP_RB0_BASE, u32(base));
  WREG32(mmCP_RB0_BASE_HI, u32(base >> 32));

  (void)gfx_v7_0_cp_gfx_start(adev);   // the ring test decides
  return zeduve_ring_test_helper(ring);
}

int gfx_v7_0_cp_resume(zeduve_device* adev) {
  // The idle interrupt stays off while the engines are halted and reloaded. It is turned on again
  // only when every step has succeeded.
  gfx_v7_0_enable_gui_idle_interrupt(adev, false);
  int r = gfx_v7_0_cp_gfx_load_microcode(adev);
  if (r) return r;
  r = gfx_v7_0_cp_compute_load_microcode(adev);
  if (r) return r;
  r = gfx_v7_0_cp_gfx_resume(adev);
  if (r) return r;
  r = gfx_v7_0_cp_compute_resume(adev);
  if (r) return r;
  gfx_v7_0_enable_gui_idle_interrupt(adev, true);
  return 0;
}

int gfx_v7_0_hw_init(zeduve_device* adev) {
  // The order matters: the clear-state buffer is filled before the RLC that restores from it is
  // started, and the RLC runs before the CP engines are loaded. As this is also the resume entry,
  // all of it is repeated after a suspend.
  gfx_v7_0_constants_init(adev);
  adev->gfx.rlc.funcs->get_csb_buffer(adev, adev->gfx.rlc.cs_ptr);
  int r = adev->gfx.rlc.funcs->resume(adev);
  if (r) return r;
  return gfx_v7_0_cp_resume(adev);
}

int gfx_v7_0_hw_fini(zeduve_device* adev) {
  (void)zeduve_irq_put(adev, &adev->gfx.priv_reg_irq, 0);
  (void)zeduve_irq_put(adev, &adev->gfx.priv_inst_irq, 0);
  // Both sets of engines are halted before the RLC is stopped, in the reverse order of hw_init.
  // The results of the interrupt releases above are dropped, so the shutdown always runs to its
  // end.
  gfx_v7_0_cp_gfx_enable(adev, false);
  gfx_v7_0_cp_compute_enable(adev, false);
  adev->gfx.rlc.funcs->stop(adev);
  gfx_v7_0_fini_pg(adev);
  return 0;
}

}  // namespace orv
