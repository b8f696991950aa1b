// The GFX 6 block of the SI family: its function table, early and software
// init (interrupt sources, scratch registers, microcode, rings), teardown,
// the small GFX operations, and the hardware start: constants, RLC, CP
// microcode, the three CP rings and the graphics ring's start-up packets.
#include "drivers/gpu/drm/dov/zeduve/gfx_v6_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx6.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs::gfx6;

namespace {

// Brings up the graphics and compute command processor in stages that share state through
// adev->gfx. Early init picks the function tables and ring counts, which the later stages loop
// over and call through. Software init then loads the microcode images and creates the rings, and
// the images stay held until software teardown because hardware init uploads them again on each
// start and resume. Hardware init needs the CP halted while microcode is written, and its rings
// programmed before packets are queued. Register polls are bounded by adev->usec_timeout.
constexpr u32 kPgAny = 0xE7, kPgGfx = 0x1;

// Runs both after a failed load and at software teardown, so each pointer is cleared once
// released. A second pass then finds null, which release_firmware ignores, and
// cp_gfx_load_microcode can tell that an image is gone.
void release_microcode(zeduve_device* adev) {
  const firmware** fws[] = {&adev->gfx.pfp_fw, &adev->gfx.me_fw, &adev->gfx.ce_fw, &adev->gfx.rlc_fw};
  for (const firmware** f : fws) {
    release_firmware(*f);
    *f = nullptr;
  }
}

// Reads one little-endian header word at a byte offset and does no range check of its own. The
// offsets in use end at byte 36, which gfx_v6_0_fw_payload requires the file to hold; version and
// feature words are read only after that check.
u32 fw_word(const firmware* fw, u32 byte) { return zeduve_fw_le32(fw->data + byte); }

// The address is written once and the same data register is then written for each dword, so the
// loop relies on the hardware advancing the address. An image with a bad payload writes no data,
// but the address still ends at 0.
void upload(zeduve_device* adev, const firmware* fw, u32 addr_reg, u32 data_reg) {
  const u8* p;
  u32 n;
  WREG32(addr_reg, 0);
  if (gfx_v6_0_fw_payload(fw, &p, &n))
    for (u32 i = 0; i < n; ++i) WREG32(data_reg, zeduve_fw_le32(p + 4 * i));
  WREG32(addr_reg, 0);
}

// One CP ring's registers.
struct cp_ring_regs {
  // The base register takes the ring address shifted right by 8; the rptr_addr pair takes the
  // location in write-back memory where the read pointer is reported.
  u32 base, cntl, rptr_addr, rptr_addr_hi, wptr;
};
// Entry 0 serves the graphics ring and entries 1 and 2 serve compute rings 0 and 1, so the order
// here must match the i + 1 lookup in gfx_v6_0_hw_init.
constexpr cp_ring_regs kCpRings[3] = {
    {mmCP_RB0_BASE, mmCP_RB0_CNTL, mmCP_RB0_RPTR_ADDR, mmCP_RB0_RPTR_ADDR_HI, mmCP_RB0_WPTR},
    {mmCP_RB1_BASE, mmCP_RB1_CNTL, mmCP_RB1_RPTR_ADDR, mmCP_RB1_RPTR_ADDR_HI, mmCP_RB1_WPTR},
    {mmCP_RB2_BASE, mmCP_RB2_CNTL, mmCP_RB2_RPTR_ADDR, mmCP_RB2_RPTR_ADDR_HI, mmCP_RB2_WPTR},
};

// Ring 0 also clears the scratch write-back mask before the 1 ms settle.
void program_ring(zeduve_device* adev, zeduve_ring* ring, const cp_ring_regs& r, bool gfx) {
  const u32 c = gfx_v6_0_rb_cntl(ring->ring_size);
  WREG32(r.cntl, c);
  // Read pointer writes stay enabled only while the pointers are reset; the plain control word
  // goes back in after the delay.
  WREG32(r.cntl, c | CP_RB_CNTL_RPTR_WR_ENA);
  // The software copy must drop to 0 together with the register. Resume runs this path again, and
  // a stale wptr would put new packets at a place the hardware does not expect.
  ring->wptr = 0;
  WREG32(r.wptr, 0);
  // rptr_offs counts dwords, hence the factor 4: offset 6 lies 24 bytes into the write-back page.
  // The high register gets 8 bits, so the address may span 40 bits.
  const u64 rptr_addr = adev->wb.gpu_addr + 4ull * ring->rptr_offs;
  WREG32(r.rptr_addr, u32(rptr_addr));
  WREG32(r.rptr_addr_hi, u32(rptr_addr >> 32) & 0xFF);
  if (gfx) WREG32(mmSCRATCH_UMSK, 0);
  udelay(1000);
  WREG32(r.cntl, c);
  // The base is in units of 256 bytes, so 0x12345600 is written as 0x123456. The ring must be
  // aligned to 256 bytes, as the low 8 bits are dropped.
  WREG32(r.base, u32(ring->gpu_addr >> 8));
}

// Checks the three CP images before touching hardware, then halts the engines so that none runs
// from memory being rewritten. They stay halted on return; cp_gfx_start releases them once its
// first packets are queued.
int cp_gfx_load_microcode(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  if (!gfx.me_fw || !gfx.pfp_fw || !gfx.ce_fw) return -EINVAL;
  gfx_v6_0_cp_gfx_enable(adev, false);
  zeduve_ucode_print_gfx_hdr(gfx.pfp_fw->data);
  zeduve_ucode_print_gfx_hdr(gfx.ce_fw->data);
  zeduve_ucode_print_gfx_hdr(gfx.me_fw->data);
  upload(adev, gfx.pfp_fw, mmCP_PFP_UCODE_ADDR, mmCP_PFP_UCODE_DATA);
  upload(adev, gfx.ce_fw, mmCP_CE_UCODE_ADDR, mmCP_CE_UCODE_DATA);
  upload(adev, gfx.me_fw, mmCP_ME_RAM_WADDR, mmCP_ME_RAM_DATA);
  WREG32(mmCP_PFP_UCODE_ADDR, 0);
  WREG32(mmCP_CE_UCODE_ADDR, 0);
  WREG32(mmCP_ME_RAM_WADDR, 0);
  WREG32(mmCP_ME_RAM_RADDR, 0);
  return 0;
}

// The graphics ring's start-up packets; a failed reservation is logged and
// leaves the rest to the ring test.
void cp_gfx_start(zeduve_device* adev) {
  zeduve_ring* ring = &adev->gfx.gfx_ring[0];
  // Seven dwords for ME_INITIALIZE and four for SET_BASE. The PACKET3 count is the number of body
  // dwords minus one, so 5 announces the six that follow the first header.
  int r = zeduve_ring_alloc(ring, 7 + 4);
  if (r) {
    DRM_ERROR("zeduve: cp failed to lock ring (%d).\n", r);
    return;
  }
  zeduve_ring_write(ring, PACKET3(PACKET3_ME_INITIALIZE, 5));
  zeduve_ring_write(ring, 0x1);
  zeduve_ring_write(ring, 0x0);
  // The highest context number, not the count: 8 contexts give 7.
  zeduve_ring_write(ring, adev->gfx.config.max_hw_contexts - 1);
  zeduve_ring_write(ring, 1u << 16);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, PACKET3(PACKET3_SET_BASE, 2));
  zeduve_ring_write(ring, 3);   // the constant-engine partition base
  zeduve_ring_write(ring, 0xC000);
  zeduve_ring_write(ring, 0xE000);
  zeduve_ring_commit(ring);
  // The engines leave halt only after the initialisation packets are committed, so those are the
  // first thing they fetch.
  gfx_v6_0_cp_gfx_enable(adev, true);

  // The 10 covers the fixed dwords: two each for preamble begin, preamble end and CLEAR_STATE, and
  // four for the last register packet. The register runs in between must fit in what
  // gfx_v6_0_get_csb_size returns, so a change to the emitted packets has to keep both in step.
  r = zeduve_ring_alloc(ring, gfx_v6_0_get_csb_size(adev) + 10);
  if (r) {
    DRM_ERROR("zeduve: cp failed to lock ring (%d).\n", r);
    return;
  }
  zeduve_ring_write(ring, PACKET3(PACKET3_PREAMBLE_CNTL, 0));
  zeduve_ring_write(ring, PREAMBLE_BEGIN_CLEAR_STATE);
  // Both lists end at a null pointer rather than a count, and sections of another kind are
  // skipped.
  for (const gfx_v6_0_cs_section* sect = gfx_v6_0_cs_data; sect->section; ++sect) {
    if (sect->id != GFX6_SECT_CONTEXT) continue;
    for (const gfx_v6_0_cs_extent* ext = sect->section; ext->extent; ++ext) {
      // The body is one offset plus reg_count values, so the count field equals reg_count: 3
      // registers give a count of 3 and 4 body dwords. The field is 14 bits wide.
      zeduve_ring_write(ring, PACKET3_SET_CONTEXT_REG_BASE_HDR | (ext->reg_count & 0x3FFF) << 16);
      // The packet wants the offset from the start of the context register range, while the table
      // holds absolute indexes.
      zeduve_ring_write(ring, ext->reg_index - PACKET3_SET_CONTEXT_REG_START);
      for (u32 i = 0; i < ext->reg_count; ++i) zeduve_ring_write(ring, ext->extent[i]);
    }
  }
  zeduve_ring_write(ring, PACKET3(PACKET3_PREAMBLE_CNTL, 0));
  zeduve_ring_write(ring, PREAMBLE_END_CLEAR_STATE);
  zeduve_ring_write(ring, PACKET3(PACKET3_CLEAR_STATE, 0));
  zeduve_ring_write(ring, 0);
  // One offset followed by two values, which land in two consecutive context registers.
  zeduve_ring_write(ring, PACKET3(PACKET3_SET_CONTEXT_REG, 2));
  zeduve_ring_write(ring, 0x316);
  zeduve_ring_write(ring, 0xE);
  zeduve_ring_write(ring, 0x10);
  zeduve_ring_commit(ring);
}

}  // namespace

// --- tables -------------------------------------------------------------------------------

// Suspend and resume are the hardware fini and init themselves.
constexpr auto gfx_v6_0_suspend = gfx_v6_0_hw_fini;
constexpr auto gfx_v6_0_resume = gfx_v6_0_hw_init;

// gfx_v6_0_sw_init returns at its first failure without undoing earlier steps, which is why it is
// entered here through a wrapper that also takes gfx_v6_0_sw_fini.
const zeduve_ip_funcs gfx_v6_0_ip_funcs = {
    .name = "gfx_v6_0",
    .early_init = gfx_v6_0_early_init,
    .late_init = nullptr,
    .sw_init = sw_init_or_undo<gfx_v6_0_sw_init, gfx_v6_0_sw_fini>,
    .sw_fini = gfx_v6_0_sw_fini,
    .early_fini = nullptr,
    .hw_init = gfx_v6_0_hw_init,
    .hw_fini = gfx_v6_0_hw_fini,
    .late_fini = nullptr,
    .suspend = gfx_v6_0_suspend,
    .resume = gfx_v6_0_resume,
    .is_idle = gfx_v6_0_is_idle,
    .wait_for_idle = gfx_v6_0_wait_for_idle,
    .check_soft_reset = nullptr,
    .pre_soft_reset = nullptr,
    .soft_reset = gfx_v6_0_soft_reset,
    .post_soft_reset = nullptr,
    .set_clockgating_state = gfx_v6_0_set_clockgating_state,
    .set_powergating_state = gfx_v6_0_set_powergating_state,
    .get_clockgating_state = nullptr,
    .enable_umd_pstate = nullptr,
};

const zeduve_ip_block_version gfx_v6_0_ip_block = {DOV_IP_BLOCK_TYPE_GFX, 6, 0, 0, &gfx_v6_0_ip_funcs};

const zeduve_gfx_funcs gfx_v6_0_gfx_funcs = {
    .get_gpu_clock_counter = gfx_v6_0_get_gpu_clock_counter,
    .select_se_sh = gfx_v6_0_select_se_sh,
    .read_wave_data = gfx_v6_0_read_wave_data,
    .read_wave_vgprs = nullptr,
    .read_wave_sgprs = gfx_v6_0_read_wave_sgprs,
    .select_me_pipe_q = gfx_v6_0_select_me_pipe_q,
    .init_spm_golden = nullptr,
    .update_perfmon_mgcg = nullptr,
};

// --- firmware ------------------------------------------------------------------------------

bool gfx_v6_0_fw_payload(const firmware* fw, const u8** payload, u32* dwords) {
  // The common header and the feature version behind it must be in the
  // file, and the payload the header names must lie inside it.
  if (!fw || !fw->data || fw->size < sizeof(zeduve_firmware_header_common) + 4) return false;
  const u32 size = fw_word(fw, 20), offset = fw_word(fw, 24);
  // Testing the offset first keeps the subtraction from wrapping. In a 1000-byte file with offset
  // 256, a size of 800 fails because only 744 bytes remain. On failure the outputs are left
  // untouched; on success a trailing partial dword is not counted, so 10 bytes give 2 dwords.
  if (offset > fw->size || size > fw->size - offset) return false;
  *payload = fw->data + offset;
  *dwords = size / 4;
  return true;
}

// Loads all four images or keeps none: the first error ends the loop, and the images already held
// are released before the error is returned.
int gfx_v6_0_init_microcode(zeduve_device* adev) {
  DRM_DEBUG("\n");
  const char* chip = nullptr;
  switch (adev->asic_type) {
    case CHIP_VEZIZU: chip = "vezizu"; break;
    case CHIP_ROVAZAZI: chip = "rovazazi"; break;
    case CHIP_VODEZ: chip = "vodez"; break;
    case CHIP_RIZOV: chip = "rizov"; break;
    case CHIP_DAZEVO: chip = "dazevo"; break;
    // Has no file name to fall back on, so an unlisted chip stops the kernel here.
    default: BUG();
  }
  zeduve_gfx& gfx = adev->gfx;
  struct image {
    const char* pattern;
    const firmware** fw;
    u32* version;
    u32* feature;
  } images[] = {
      {"zeduve/%s_pfp.bin", &gfx.pfp_fw, &gfx.pfp_fw_version, &gfx.pfp_feature_version},
      {"zeduve/%s_me.bin", &gfx.me_fw, &gfx.me_fw_version, &gfx.me_feature_version},
      {"zeduve/%s_ce.bin", &gfx.ce_fw, &gfx.ce_fw_version, &gfx.ce_feature_version},
      {"zeduve/%s_rlc.bin", &gfx.rlc_fw, &gfx.rlc_fw_version, &gfx.rlc_feature_version},
  };
  // The longest name, "zeduve/rovazazi_pfp.bin", takes 23 characters plus the terminator.
  char fw_name[30];
  int err = 0;
  for (const image& im : images) {
    snprintf(fw_name, sizeof(fw_name), im.pattern, chip);
    err = request_firmware(im.fw, fw_name, adev->dev);
    if (!err) err = zeduve_ucode_validate(*im.fw);
    // The loaders read the payload the header names: it must be in the file.
    const u8* p;
    u32 n;
    if (!err && !gfx_v6_0_fw_payload(*im.fw, &p, &n)) err = -EINVAL;
    if (err) break;
    *im.version = fw_word(*im.fw, 16);
    *im.feature = fw_word(*im.fw, 32);
  }
  if (err) {
    // The loop breaks at the failing image, so fw_name still holds its name.
    printk(KERN_ERR "zeduve: gfx6: Failed to load firmware \"%s\"\n", fw_name);
    release_microcode(adev);
    DRM_ERROR("Failed to load gfx firmware!\n");
  }
  return err;
}

// --- block set-up -------------------------------------------------------------------------

int gfx_v6_0_early_init(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  gfx.num_gfx_rings = 1;
  const int kcq = zeduve_gfx_get_num_kcq(adev);
  // Clamped to 0 to 2, the number of compute entries in kCpRings: an error value of -22 becomes 0
  // and a request for 8 becomes 2.
  gfx.num_compute_rings = kcq < 0 ? 0 : kcq > 2 ? 2 : u32(kcq);
  // Has to be set before software init, which already calls init through this table.
  gfx.rlc.funcs = &gfx_v6_0_rlc_funcs;
  gfx.funcs = &gfx_v6_0_gfx_funcs;
  gfx.gfx_ring[0].funcs = &gfx_v6_0_ring_funcs_gfx;
  for (u32 i = 0; i < gfx.num_compute_rings; ++i) gfx.compute_ring[i].funcs = &gfx_v6_0_ring_funcs_compute;
  gfx.eop_irq.num_types = 10;
  gfx.eop_irq.funcs = &gfx_v6_0_eop_irq_funcs;
  gfx.priv_reg_irq.num_types = 1;
  gfx.priv_reg_irq.funcs = &gfx_v6_0_priv_reg_irq_funcs;
  gfx.priv_inst_irq.num_types = 1;
  gfx.priv_inst_irq.funcs = &gfx_v6_0_priv_inst_irq_funcs;
  return 0;
}

int gfx_v6_0_sw_init(zeduve_device* adev) {
  zeduve_gfx& gfx = adev->gfx;
  int r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, 181, &gfx.eop_irq);
  if (r) return r;
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, 184, &gfx.priv_reg_irq);
  if (r) return r;
  r = zeduve_irq_add(adev, ZEDUVE_IRQ_CLIENTID_LEGACY, 185, &gfx.priv_inst_irq);
  if (r) return r;

  gfx.scratch.num_reg = SCRATCH_REG_COUNT;
  gfx.scratch.reg_base = mmSCRATCH_REG0;
  // One set bit per free register; a count of 8 would give 0xFF.
  gfx.scratch.free_mask = (1u << SCRATCH_REG_COUNT) - 1;

  r = gfx_v6_0_init_microcode(adev);
  if (r) return r;
  r = gfx.rlc.funcs->init(adev);
  if (r) {
    DRM_ERROR("Failed to init rlc BOs!\n");
    return r;
  }
  for (u32 i = 0; i < gfx.num_gfx_rings; ++i) {
    zeduve_ring* ring = &gfx.gfx_ring[i];
    ring->ring_obj = nullptr;
    snprintf(ring->name, sizeof(ring->name), "gfx");
    r = zeduve_ring_init(adev, ring, 1024, &gfx.eop_irq, 0, 1, nullptr);
    if (r) return r;
  }
  for (u32 i = 0; i < gfx.num_compute_rings; ++i) {
    // Guards the compute_ring array bound; the clamp in early init already limits the count to 2.
    if (i >= ZEDUVE_MAX_COMPUTE_RINGS) {
      DRM_ERROR("Too many (%d) compute rings!\n", i);
      break;
    }
    zeduve_ring* ring = &gfx.compute_ring[i];
    ring->ring_obj = nullptr;
    ring->use_doorbell = false;
    ring->doorbell_index = 0;
    ring->me = 1;
    ring->pipe = i;
    ring->queue = i;
    snprintf(ring->name, sizeof(ring->name), "comp_%d.%d.%d", ring->me, ring->pipe, ring->queue);
    // The interrupt type follows the pipe: compute ring 0 uses type 2 and ring 1 uses type 3,
    // while the graphics ring uses type 0.
    r = zeduve_ring_init(adev, ring, 1024, &gfx.eop_irq, 2 + ring->pipe, 1, nullptr);
    if (r) return r;
  }
  return 0;
}

int gfx_v6_0_sw_fini(zeduve_device* adev) {
  for (u32 i = 0; i < adev->gfx.num_gfx_rings; ++i) zeduve_ring_fini(&adev->gfx.gfx_ring[i]);
  for (u32 i = 0; i < adev->gfx.num_compute_rings; ++i) zeduve_ring_fini(&adev->gfx.compute_ring[i]);
  zeduve_gfx_rlc_fini(adev);
  // The microcode images go with the block, as on the later generations:
  // kept, each removal and each failed start-up would lose them.
  release_microcode(adev);
  return 0;
}

// --- GFX operations ------------------------------------------------------------------------

u64 gfx_v6_0_get_gpu_clock_counter(zeduve_device* adev) {
  // The write captures the running counter into the two halves read next. The lock keeps another
  // caller's capture from landing between those reads, which would mix halves of two different
  // values.
  mutex_lock(&adev->gfx.gpu_clock_mutex);
  WREG32(mmRLC_CAPTURE_GPU_CLOCK_COUNT, 1);
  const u64 lsb = RREG32(mmRLC_GPU_CLOCK_COUNT_LSB);
  const u64 msb = RREG32(mmRLC_GPU_CLOCK_COUNT_MSB);
  mutex_unlock(&adev->gfx.gpu_clock_mutex);
  return lsb | msb << 32;
}

// 0xFFFFFFFF in an argument selects broadcast for that level: bit 31 for engines, bit 29 for
// arrays, bit 30 for instances. Engine 1, array 0, all instances gives 0x40010000, and broadcast
// everywhere gives 0xE0000000. The selection persists until the next write and no lock is taken
// here, so callers must serialise its use and restore broadcast when done.
void gfx_v6_0_select_se_sh(zeduve_device* adev, u32 se_num, u32 sh_num, u32 instance) {
  u32 data = instance == 0xFFFFFFFF ? 1u << 30 : (instance & 0xFF);
  if (se_num == 0xFFFFFFFF && sh_num == 0xFFFFFFFF) data |= 1u << 31 | 1u << 29;
  else if (se_num == 0xFFFFFFFF) data |= 1u << 31 | (sh_num & 0xFF) << 8;
  else if (sh_num == 0xFFFFFFFF) data |= 1u << 29 | (se_num & 0xFF) << 16;
  else data |= (sh_num & 0xFF) << 8 | (se_num & 0xFF) << 16;
  WREG32(mmGRBM_GFX_INDEX, data);
}

namespace {
// An index and data register pair, so nothing else may write the index between the two accesses.
// SIMD 1, wave 2, address 0x12 gives the index 0x00122012.
u32 wave_read(zeduve_device* adev, u32 simd, u32 wave, u32 address) {
  WREG32(mmSQ_IND_INDEX, (wave & 0xF) | (simd & 0xF) << 4 | address << 16 | 1u << 13);
  return RREG32(mmSQ_IND_DATA);
}
}  // namespace

// Appends 20 dwords, a leading 0 and then the 19 registers in table order, starting at *no_fields
// and advancing it. The caller must provide the room, and the table order is the output layout.
void gfx_v6_0_read_wave_data(zeduve_device* adev, u32 simd, u32 wave, u32* dst, int* no_fields) {
  static constexpr u32 kIndex[] = {0x12,  0x18,  0x19,  0x27E, 0x27F, 0x14, 0x1A, 0x1B,  0x15, 0x16,
                                   0x13,  0x17,  0x26C, 0x26D, 0x26E, 0x26F, 0x1C, 0x27C, 0x11};
  dst[(*no_fields)++] = 0;
  for (u32 idx : kIndex) dst[(*no_fields)++] = wave_read(adev, simd, wave, idx);
}

void gfx_v6_0_read_wave_sgprs(zeduve_device* adev, u32 simd, u32 wave, u32 start, u32 size, u32* dst) {
  // SGPRs start at 0x200, so start 4 reads from 0x204. Bit 12, which wave_read leaves clear, goes
  // with reading successive registers from a single index write.
  WREG32(mmSQ_IND_INDEX, (wave & 0xF) | (simd & 0xF) << 4 | (start + 0x200) << 16 | 1u << 12 | 1u << 13);
  for (u32 i = 0; i < size; ++i) dst[i] = RREG32(mmSQ_IND_DATA);
}

void gfx_v6_0_select_me_pipe_q(zeduve_device*, u32, u32, u32, u32) { DRM_INFO("Not implemented\n"); }

void gfx_v6_0_enable_gui_idle_interrupt(zeduve_device* adev, bool enable) {
  u32 v = RREG32(mmCP_INT_CNTL_RING0);
  if (enable) {
    WREG32(mmCP_INT_CNTL_RING0, v | CP_INT_CNTL_GUI_IDLE);
    return;
  }
  // Disabling also waits for the RLC to report the idle state. A timeout is not reported, so
  // callers cannot assume that idle was reached.
  WREG32(mmCP_INT_CNTL_RING0, v & ~CP_INT_CNTL_GUI_IDLE);
  (void)RREG32(mmDB_DEPTH_INFO);
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if ((RREG32(mmRLC_STAT) & 0xF) == RLC_STAT_GFX_IDLE_STATE) break;
    udelay(1);
  }
}

// Each of the two registers gets its own full timeout, and running out is silent here too.
void gfx_v6_0_wait_for_rlc_serdes(zeduve_device* adev) {
  const u32 busy[] = {mmRLC_SERDES_MASTER_BUSY_0, mmRLC_SERDES_MASTER_BUSY_1};
  for (u32 reg : busy)
    for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
      if (RREG32(reg) == 0) break;
      udelay(1);
    }
}

void gfx_v6_0_cp_gfx_enable(zeduve_device* adev, bool enable) {
  if (enable) {
    WREG32(mmCP_ME_CNTL, 0);
  } else {
    WREG32(mmCP_ME_CNTL, CP_ME_CNTL_HALT_ALL);
    WREG32(mmSCRATCH_UMSK, 0);
  }
  // Both directions wait 50 us, so callers can go on without a delay of their own.
  udelay(50);
}

// Encodes the size as the base-2 logarithm of its 8-byte units, rounded up: 4096 bytes are 512
// units and give 9, while 5000 bytes are 625 units and give 10. Sizes below 16 bytes give 0.
u32 gfx_v6_0_rb_cntl(u32 ring_size) {
  const u32 q = ring_size / 8;
  u32 n = 0;
  while (n < 31 && (1u << n) < q) ++n;
  return CP_RB_CNTL_BLKSZ | (q <= 1 ? 0 : n);
}

// --- hardware start and stop --------------------------------------------------------------

int gfx_v6_0_hw_init(zeduve_device* adev) {
  // Constants and the RLC come before the CP, and the idle interrupt stays off while the CP is
  // loaded and its rings are started.
  gfx_v6_0_constants_init(adev);
  int r = adev->gfx.rlc.funcs->resume(adev);
  if (r) return r;
  gfx_v6_0_enable_gui_idle_interrupt(adev, false);
  r = cp_gfx_load_microcode(adev);
  if (r) return r;

  zeduve_ring* gfx_ring = &adev->gfx.gfx_ring[0];
  WREG32(mmCP_SEM_WAIT_TIMER, 0);
  WREG32(mmCP_SEM_INCOMPLETE_TIMER_CNTL, 0);
  WREG32(mmCP_RB_WPTR_DELAY, 0);
  WREG32(mmCP_DEBUG, 0);
  WREG32(mmSCRATCH_ADDR, 0);
  program_ring(adev, gfx_ring, kCpRings[0], true);
  cp_gfx_start(adev);
  // The graphics ring has to pass before the compute rings are programmed. An error return from
  // here on leaves the idle interrupt off and the CP running.
  r = zeduve_ring_test_helper(gfx_ring);
  if (r) return r;

  // The compute rings in use: compute ring i is CP ring i + 1.
  const u32 n = adev->gfx.num_compute_rings < 2 ? adev->gfx.num_compute_rings : 2;
  for (u32 i = 0; i < n; ++i) program_ring(adev, &adev->gfx.compute_ring[i], kCpRings[i + 1], false);
  // Tests start only after every compute ring in use has been programmed.
  for (u32 i = 0; i < n; ++i) {
    r = zeduve_ring_test_helper(&adev->gfx.compute_ring[i]);
    if (r) return r;
  }
  gfx_v6_0_enable_gui_idle_interrupt(adev, true);
  adev->gfx.ce_ram_size = 0x8000;
  return 0;
}

// Halts the CP before stopping the RLC, and takes power gating down last.
int gfx_v6_0_hw_fini(zeduve_device* adev) {
  gfx_v6_0_cp_gfx_enable(adev, false);
  adev->gfx.rlc.funcs->stop(adev);
  // The graphics bit is part of kPgAny, so the inner test can be reached whenever it is set. Flags
  // of 0x18 match neither mask and skip the whole step.
  if (adev->pg_flags & kPgAny) {
    gfx_v6_0_update_gfx_pg(adev, false);
    if (adev->pg_flags & kPgGfx) gfx_v6_0_enable_cp_pg(adev, false);
  }
  return 0;
}

bool gfx_v6_0_is_idle(zeduve_device* adev) { return !(RREG32(mmGRBM_STATUS) & GRBM_STATUS_GUI_ACTIVE); }

// Polls about once per microsecond and, unlike the other waits here, reports a timeout to its
// caller.
int gfx_v6_0_wait_for_idle(zeduve_device* adev) {
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (gfx_v6_0_is_idle(adev)) return 0;
    udelay(1);
  }
  return -ETIMEDOUT;
}

// Reports success without touching the hardware.
int gfx_v6_0_soft_reset(zeduve_device*) { return 0; }

}  // namespace orv
