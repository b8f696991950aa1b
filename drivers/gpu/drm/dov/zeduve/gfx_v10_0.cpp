// The GFX10 block: its function table, early and software init with the
// microcode files, hardware start (golden settings, remapping, engine
// constants), the CP microcode load and CP start, the queue descriptors and
// the bring-up of the KIQ, compute queues and graphics queue, and the
// hardware teardown.
#include "drivers/gpu/drm/dov/zeduve/gfx_v10_0.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/nv.h"
#include "drivers/gpu/drm/dov/zeduve/soc15.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/atomic64.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

// One flag for the whole driver, not per device: once it is set, a second device with old
// microcode gives no warning.
bool gfx10_fw_warning_printed = false;

namespace {

// Bytes per queue descriptor. The clears and the backup copies both use it, so the backup buffers
// must be at least this large.
constexpr u32 kMqdSize = 2048;
constexpr u32 kEopBytes = 2048;
// In dwords, so a ring takes 4096 bytes; the descriptor code starts from ring_size in bytes and
// divides by 4.
constexpr u32 kRingDwords = 1024;
// The memory controller's shader-memory apertures (bits 63-48 go to
// SH_MEM_BASES).
constexpr u64 kSharedApertureStart = 0x2000000000000000ull;
// Only the top 16 bits survive in the register: constants_init combines the two apertures into
// 0x20001000, shared in the upper half and private in the lower.
constexpr u64 kPrivateApertureStart = 0x1000000000000000ull;

bool is_vf(zeduve_device* adev) { return zeduve_sriov_vf(adev); }
bool direct_load(zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_DIRECT; }
bool psp_load(zeduve_device* adev) { return adev->firmware.load_type == ZEDUVE_FW_LOAD_PSP; }
u32 le32(const firmware* fw, u32 off) { return zeduve_fw_le32(fw->data + off); }
u16 le16(const firmware* fw, u32 off) { return u16(fw->data[off] | fw->data[off + 1] << 8); }
// Rounds up to a whole 4 KiB page: 0 stays 0, 1 becomes 4096 and 5000 becomes 8192. Values above
// 0xFFFFF000 would wrap to 0.
u32 align4k(u32 v) { return (v + 4095u) & ~4095u; }
// The smallest k with 2^k >= n.
u32 order_base_2(u32 n) {
  // Yields 0 for both 0 and 1, 10 for 1024 and 11 for 1025. The 64-bit shift and the limit of 32
  // keep the loop defined for the largest inputs.
  u32 k = 0;
  while (k < 32 && (1ull << k) < n) k++;
  return k;
}
// Shifting a 32-bit value by 32 is undefined in C++, so full width is handled apart. Zero bits
// give an empty mask and 3 bits give 7.
u32 low_mask(u32 bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

}  // namespace

// --- The register path ------------------------------------------------------------------

u32 gfx10_rreg(zeduve_device* adev, u32 reg) {
  // A virtual function goes through the RLC hook when the table provides one; a missing table or
  // hook falls back to direct access. The table is installed in early init, so reads before that
  // point are direct.
  const zeduve_rlc_funcs* f = adev->gfx.rlc.funcs;
  if (is_vf(adev) && f && f->sriov_rreg) return f->sriov_rreg(adev, reg, 0, GC_HWIP);
  return RREG32(reg);
}

void gfx10_wreg(zeduve_device* adev, u32 reg, u32 v) { gfx10_wreg_flags(adev, reg, v, 0); }

// The flags reach the RLC hook only; a direct write ignores them.
void gfx10_wreg_flags(zeduve_device* adev, u32 reg, u32 v, u32 flags) {
  const zeduve_rlc_funcs* f = adev->gfx.rlc.funcs;
  if (is_vf(adev) && f && f->sriov_wreg) {
    f->sriov_wreg(adev, reg, v, flags, GC_HWIP);
    return;
  }
  WREG32(reg, v);
}

namespace {

// Clears before it sets, so a bit named in both masks ends up set. The read and write are separate
// accesses with no lock here: callers changing a shared register must keep others out themselves.
void rmw(zeduve_device* adev, gc10_reg r, u32 clear, u32 set) {
  const u32 v = gfx10_rr(adev, r);
  gfx10_wr(adev, r, (v & ~clear) | set);
}

// --- The clear-state table ----------------------------------------------------------------

constexpr u32 cs_value(u32 reg) {
  // Takes the absolute dword index of a context register. Single registers are matched first, then
  // the two patterned ranges, and whatever is left gets 0.
  switch (reg) {
    case 0xA00D: case 0xA082: case 0xA085: case 0xA087: case 0xA089: case 0xA08B: return 0x40004000;
    case 0xA01F: return 0x00150055;
    case 0xA081: return 0x80000000;
    case 0xA083: return 0x0000FFFF;
    case 0xA08C: return 0xAA99AAAA;
    case 0xA08E: case 0xA08F: case 0xA100: case 0xA30E: case 0xA30F: return 0xFFFFFFFF;
    case 0xA090: return 0x80000000;
    case 0xA091: return 0x40004000;
    case 0xA104: return 0x00550055;
    case 0xA10C: case 0xA10D: return 0x01000000;
    case 0xA1B6: return 2;
    case 0xA204: return 0x00090000;
    case 0xA205: return 4;
    case 0xA295: return 0x100;
    case 0xA296: return 0x80;
    case 0xA297: return 2;
    case 0xA2AA: return 0xFF;
    case 0xA2F7: return 0x1000;
    case 0xA2F9: return 5;
    case 0xA2FA: case 0xA2FB: case 0xA2FC: case 0xA2FD: return 0x3F800000;
    case 0xA311: return 3;
    case 0xA313: return 0x00100000;
    case 0xA316: return 0x1E;
    case 0xA317: return 0x20;
    default: break;
  }
  // The values alternate by index: 0xA094 gets 0x80000000 and 0xA095 gets 0x40004000, up to
  // 0xA0B3.
  if (reg >= 0xA094 && reg <= 0xA0B3) return (reg & 1) ? 0x40004000 : 0x80000000;
  // Odd indices alone get the value; even ones in this range fall through to 0.
  if (reg >= 0xA0B5 && reg <= 0xA0D3 && (reg & 1)) return 0x3F800000;
  return 0;
}

// Fills an extent at compile time from cs_value, so the tables hold no values of their own. To
// change a clear value, change cs_value.
template <u32 First, u32 Count>
struct cs_values {
  u32 v[Count];
  constexpr cs_values() : v() {
    for (u32 i = 0; i < Count; i++) v[i] = cs_value(First + i);
  }
};
// The extents leave gaps on purpose of the layout: this one ends at 0xA0D6 and the next starts at
// 0xA0D8, so 0xA0D7 is not part of the table.
constexpr cs_values<0xA000, 215> cs1;
constexpr cs_values<0xA0D8, 272> cs2;
constexpr cs_values<0xA1F5, 4> cs3;
constexpr cs_values<0xA1FF, 158> cs4;
constexpr cs_values<0xA2A0, 2> cs5;
constexpr cs_values<0xA2A3, 1> cs6;
constexpr cs_values<0xA2A5, 66> cs7;
constexpr cs_values<0xA2F5, 203> cs8;

// Start and count repeat the template arguments above and must stay equal to them: a larger count
// would read past the array, a different start would load values into the wrong registers. The
// null row ends the walk in gfx_v10_0_cp_gfx_start.
constexpr gfx10_cs_extent cs_context[] = {
    {cs1.v, 0xA000, 215}, {cs2.v, 0xA0D8, 272}, {cs3.v, 0xA1F5, 4}, {cs4.v, 0xA1FF, 158},
    {cs5.v, 0xA2A0, 2},   {cs6.v, 0xA2A3, 1},   {cs7.v, 0xA2A5, 66}, {cs8.v, 0xA2F5, 203},
    {nullptr, 0, 0}};

}  // namespace

constexpr gfx10_cs_section gfx10_cs_data[] = {{cs_context, GFX10_SECT_CONTEXT}, {nullptr, GFX10_SECT_NONE}};

namespace {

// --- Golden settings -------------------------------------------------------------------------
// The first records of each chip's lists as the chips' data gives them;
// the remaining hardware values are the chips' own and not carried here.
#define GC10_GOLDEN(seg, reg, and_mask, or_mask) {GC_HWIP, 0, seg, reg, and_mask, or_mask}
constexpr soc15_reg_golden golden_ziza10[] = {GC10_GOLDEN(0, 0x1422, 0xFFFFFFFF, 0x00400014)};
constexpr soc15_reg_golden golden_ziza14[] = {GC10_GOLDEN(0, 0x1422, 0xFFFFFFFF, 0x003C0014)};
constexpr soc15_reg_golden golden_ziza12[] = {GC10_GOLDEN(0, 0x1422, 0x003E001F, 0x003C0014)};
constexpr soc15_reg_golden golden_vudazi_rozev[] = {GC10_GOLDEN(1, 0x2200, 0xFFFFFFFF, 0xE0000000)};
constexpr soc15_reg_golden golden_roroze[] = {GC10_GOLDEN(1, 0x507A, 0xFF7F0FFF, 0x78000100)};
constexpr soc15_reg_golden golden_dara[] = {GC10_GOLDEN(1, 0x507B, 0xFF7F0FFF, 0x30000100)};
constexpr soc15_reg_golden golden_nv2x_other[] = {GC10_GOLDEN(1, 0x507C, 0x78000000, 0x7E000100)};
// The SPM lists: the broadcast selection at both ends.
constexpr soc15_reg_golden spm_golden[] = {GC10_GOLDEN(1, 0x2200, 0xE0000000, 0),
                                           GC10_GOLDEN(1, 0x2200, 0xFFFFFFFF, 0xE0000000)};
#undef GC10_GOLDEN

void program(zeduve_device* adev, const soc15_reg_golden* t, u32 n) { soc15_program_register_sequence(adev, t, n); }
// Takes the length from the array type, so a golden list can grow without a count to keep in step.
template <size_t N>
void program(zeduve_device* adev, const soc15_reg_golden (&t)[N]) {
  program(adev, t, N);
}

// Vudazi Rozev's remapping list: the table index, then seven entries of
// absolute addresses.
void program_vudazi_remap(zeduve_device* adev) {
  // The index is written once and the seven data writes follow, so the entries depend on starting
  // from 0 and on their order.
  gfx10_wr(adev, gc10_GRBM_CAM_INDEX, 0);
  for (u32 i = 0; i < 7; i++) {
    const u32 src = adev->reg_offset[GC_HWIP][0][1] + gc10_remap_src[i];
    const u32 dst = adev->reg_offset[GC_HWIP][0][0] + gc10_remap_dst_nv1x[i];
    // Source in the low half, destination in the high half: source 0xA123 and destination 0x2345
    // give 0x2345A123. The source must fit 16 bits or it would spill into the destination.
    gfx10_wr(adev, gc10_GRBM_CAM_DATA, src | dst << 16);
  }
}

// For Vudazi Rozev the remapping is loaded before its golden list. A chip without a case of its
// own gets the default list, so a new chip lands there unless it is added.
void init_golden_registers(zeduve_device* adev) {
  switch (adev->asic_type) {
    case CHIP_ZIZA10: program(adev, golden_ziza10); break;
    case CHIP_VUDAZI_ROZEV:
      program_vudazi_remap(adev);
      program(adev, golden_vudazi_rozev);
      break;
    case CHIP_ZIZA14: program(adev, golden_ziza14); break;
    case CHIP_ZIZA12: program(adev, golden_ziza12); break;
    case CHIP_ROROZE_ZARUZOR: program(adev, golden_roroze); break;
    case CHIP_DARA_ZUDIVEVO: program(adev, golden_dara); break;
    default: program(adev, golden_nv2x_other); break;
  }
  // Comes last and does nothing except on Ziza10, Ziza14 and Ziza12, where its final record leaves
  // the broadcast value in the register.
  gfx_v10_0_init_spm_golden_registers(adev);
}

// --- Chip table --------------------------------------------------------------------------------

struct fw_names {
  const char* prefix;
  const char* suffix;
};
fw_names chip_fw_names(zeduve_device* adev) {
  // Prefix and suffix go around the engine name, as in "zeduve/ziza14_pfp_wks.bin". The RLC file
  // name takes the prefix alone.
  switch (adev->asic_type) {
    case CHIP_ZIZA10: return {"ziza10", ""};
    case CHIP_VUDAZI_ROZEV: return {(adev->apu_flags & 0x40) ? "vudazi_rozev2" : "vudazi_rozev", ""};
    case CHIP_ZIZA14:
      // The plain files are used just for device 0x7340 with a nonzero revision; any other Ziza14
      // takes the "_wks" set.
      return {"ziza14", (adev->pdev->device == 0x7340 && adev->pdev->revision != 0) ? "" : "_wks"};
    case CHIP_ZIZA12: return {"ziza12", ""};
    case CHIP_ROROZE_ZARUZOR: return {"roroze_zaruzor", ""};
    case CHIP_DARA_ZUDIVEVO: return {"dara_zudivevo", ""};
    case CHIP_VEROZUD: return {"verozud", ""};
    case CHIP_REDIZAV_UZUVIVEZ: return {"redizav_uzuvivez", ""};
    case CHIP_DORIV_UROV: return {"doriv_urov", ""};
    default: return {"vezudo_duro", ""};
  }
}

// Clears each pointer after the release, so running it again is harmless. That matters because a
// failed microcode load releases the files and sw_fini does so again.
void release_all_firmware(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  const firmware** all[] = {&g.pfp_fw, &g.me_fw, &g.ce_fw, &g.rlc_fw, &g.mec_fw, &g.mec2_fw};
  for (const firmware** f : all) {
    release_firmware(*f);
    *f = nullptr;
  }
}

// Removes GFXOFF on Ziza10 unless the revision is 0xC2 or 0xC3. init_microcode applies it on both
// its success and its failure exit.
void gfxoff_rule(zeduve_device* adev) {
  if (adev->asic_type == CHIP_ZIZA10 && adev->pdev->revision != 0xC2 && adev->pdev->revision != 0xC3)
    adev->pm.pp_feature &= ~ZEDUVE_PP_GFXOFF_MASK;
}

// A range [off, off + len) inside the file.
bool in_file(const firmware* fw, u64 off, u64 len) { return off <= fw->size && len <= fw->size - off; }

// The RLC file's own ranges the validation of the common checks does not
// cover: the save-restore lists (2.1 and 2.2) and the IRAM and DRAM images
// (2.2).  The header must reach as far as the fields read.
int check_rlc_parts(const firmware* fw) {
  const u16 major = le16(fw, 8), minor = le16(fw, 10);
  if (major != 2 || minor == 0) return 0;
  const u32 hdr = le32(fw, 4);
  // The last field read is the dword at 168 for minor version 2 and the one at 152 otherwise,
  // which gives 172 and 156. Both the header's own size and the file must reach that far.
  const u32 need = minor == 2 ? 172 : 156;
  if (hdr < need || fw->size < need) return -EINVAL;
  // Each record is a size followed by its offset, at 116/120, 132/136 and 148/152; minor version 2
  // adds 156/160 and 164/168. These checks are what allows read_rlc to form pointers into the file
  // without testing them.
  for (u32 at = 116; at <= 148; at += 16)
    if (!in_file(fw, le32(fw, at + 4), le32(fw, at))) return -EINVAL;
  if (minor == 2)
    for (u32 at = 156; at <= 164; at += 8)
      if (!in_file(fw, le32(fw, at + 4), le32(fw, at))) return -EINVAL;
  return 0;
}

// Each image is rounded up to a page before it is added, so the total has room for page-aligned
// placement of every part: two images of 5000 bytes add 16384, not 12288.
void add_ucode(zeduve_device* adev, u32 id, const firmware* fw, u32 bytes) {
  zeduve_firmware_info& u = adev->firmware.ucode[id];
  u.ucode_id = id;
  u.fw = fw;
  adev->firmware.fw_size += align4k(bytes);
}

void register_with_psp(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  zeduve_rlc& rlc = g.rlc;
  add_ucode(adev, ZEDUVE_UCODE_ID_CP_PFP, g.pfp_fw, le32(g.pfp_fw, 20));
  add_ucode(adev, ZEDUVE_UCODE_ID_CP_ME, g.me_fw, le32(g.me_fw, 20));
  add_ucode(adev, ZEDUVE_UCODE_ID_CP_CE, g.ce_fw, le32(g.ce_fw, 20));
  {
    // Filled in by hand because a virtual function loads no RLC file: the entry then carries a
    // null file and adds nothing to the total.
    zeduve_firmware_info& u = adev->firmware.ucode[ZEDUVE_UCODE_ID_RLC_G];
    u.ucode_id = ZEDUVE_UCODE_ID_RLC_G;
    u.fw = g.rlc_fw;
    if (g.rlc_fw) adev->firmware.fw_size += align4k(le32(g.rlc_fw, 20));
  }
  // The three save-restore lists are registered together or not at all, and the IRAM and DRAM
  // images follow only when the lists are there.
  if (g.rlc_fw && rlc.save_restore_list_cntl_size_bytes && rlc.save_restore_list_gpm_size_bytes &&
      rlc.save_restore_list_srm_size_bytes) {
    add_ucode(adev, ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_CNTL, g.rlc_fw, rlc.save_restore_list_cntl_size_bytes);
    add_ucode(adev, ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_GPM_MEM, g.rlc_fw, rlc.save_restore_list_gpm_size_bytes);
    add_ucode(adev, ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_SRM_MEM, g.rlc_fw, rlc.save_restore_list_srm_size_bytes);
    if (rlc.rlc_iram_ucode_size_bytes && rlc.rlc_dram_ucode_size_bytes) {
      add_ucode(adev, ZEDUVE_UCODE_ID_RLC_IRAM, g.rlc_fw, rlc.rlc_iram_ucode_size_bytes);
      add_ucode(adev, ZEDUVE_UCODE_ID_RLC_DRAM, g.rlc_fw, rlc.rlc_dram_ucode_size_bytes);
    }
  }
  // The compute image is registered in two parts, code and jump table. The table length is in
  // dwords: a size of 0x40000 with 0x60 entries gives 0x3FE80 bytes of code and 0x180 of table.
  const u32 mec_size = le32(g.mec_fw, 20), mec_jt = le32(g.mec_fw, 40);
  add_ucode(adev, ZEDUVE_UCODE_ID_CP_MEC1, g.mec_fw, mec_size - 4 * mec_jt);
  add_ucode(adev, ZEDUVE_UCODE_ID_CP_MEC1_JT, g.mec_fw, 4 * mec_jt);
  if (g.mec2_fw) {
    const u32 s2 = le32(g.mec2_fw, 20), jt2 = le32(g.mec2_fw, 40);
    add_ucode(adev, ZEDUVE_UCODE_ID_CP_MEC2, g.mec2_fw, s2 - 4 * jt2);
    add_ucode(adev, ZEDUVE_UCODE_ID_CP_MEC2_JT, g.mec2_fw, 4 * jt2);
  }
}

// Reads the RLC fields of the file (checked before) into the RLC record and
// copies the register lists; the PSP takes the save-restore images from the
// device's firmware record.
int read_rlc(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  zeduve_rlc& rlc = g.rlc;
  const firmware* fw = g.rlc_fw;
  const u16 major = le16(fw, 8), minor = le16(fw, 10);
  g.rlc_fw_version = le32(fw, 16);
  g.rlc_feature_version = le32(fw, 32);
  // The version words are stored before this test, so they are set even when the layout is
  // refused.
  if (major != 2) return -EINVAL;   // the GFX10 fields are those of layout 2
  rlc.save_and_restore_offset = le32(fw, 44);
  rlc.clear_state_descriptor_offset = le32(fw, 48);
  rlc.avail_scratch_ram_locations = le32(fw, 52);
  rlc.reg_restore_list_size = le32(fw, 56);
  rlc.reg_list_format_start = le32(fw, 60);
  rlc.reg_list_format_separate_start = le32(fw, 64);
  rlc.starting_offsets_start = le32(fw, 68);
  rlc.reg_list_format_size_bytes = le32(fw, 72);
  rlc.reg_list_size_bytes = le32(fw, 80);
  const u32 fmt_off = le32(fw, 76), list_off = le32(fw, 84);
  // Added in 64 bits, since two large 32-bit sizes could wrap to a small sum and the copy loops
  // would then overrun the buffer.
  const u64 total = u64{rlc.reg_list_format_size_bytes} + rlc.reg_list_size_bytes;
  if (total > 0x7FFFFFFF) return -EINVAL;
  // Drops the lists of an earlier read, so reading again does not leak them.
  kfree(rlc.register_list_format);
  // Empty lists still get 4 bytes, so a null result means just one thing: the allocation failed.
  rlc.register_list_format = static_cast<u32*>(kmalloc(total ? total : 4, GFP_KERNEL));
  if (!rlc.register_list_format) return -ENOMEM;
  // Sizes are cut to whole dwords; a trailing partial dword is not copied.
  const u32 nfmt = rlc.reg_list_format_size_bytes / 4, nlist = rlc.reg_list_size_bytes / 4;
  for (u32 i = 0; i < nfmt; i++) rlc.register_list_format[i] = le32(fw, fmt_off + 4 * i);
  // Both lists share one allocation and this pointer lies inside it, so it must not be freed by
  // itself. sw_fini frees register_list_format and merely clears this one.
  rlc.register_restore = rlc.register_list_format + nfmt;
  for (u32 i = 0; i < nlist; i++) rlc.register_restore[i] = le32(fw, list_off + 4 * i);
  if (minor >= 1) {
    rlc.is_rlc_v2_1 = true;
    rlc.reg_list_format_direct_reg_list_length = le32(fw, 104);
    g.rlc_srlc_fw_version = le32(fw, 108);
    g.rlc_srlc_feature_version = le32(fw, 112);
    rlc.save_restore_list_cntl_size_bytes = le32(fw, 116);
    // Points into the firmware file instead of copying it, as do the list and image pointers
    // below. The file has to stay loaded for as long as they are used.
    rlc.save_restore_list_cntl = fw->data + le32(fw, 120);
    g.rlc_srlg_fw_version = le32(fw, 124);
    g.rlc_srlg_feature_version = le32(fw, 128);
    rlc.save_restore_list_gpm_size_bytes = le32(fw, 132);
    rlc.save_restore_list_gpm = fw->data + le32(fw, 136);
    g.rlc_srls_fw_version = le32(fw, 140);
    g.rlc_srls_feature_version = le32(fw, 144);
    rlc.save_restore_list_srm_size_bytes = le32(fw, 148);
    rlc.save_restore_list_srm = fw->data + le32(fw, 152);
    if (minor == 2) {
      rlc.rlc_iram_ucode_size_bytes = le32(fw, 156);
      rlc.rlc_iram_ucode = fw->data + le32(fw, 160);
      rlc.rlc_dram_ucode_size_bytes = le32(fw, 164);
      rlc.rlc_dram_ucode = fw->data + le32(fw, 168);
    }
  }
  // Hands the same pointers and sizes to the device's firmware record, so these share the lifetime
  // of the RLC file too.
  zeduve_rlc_fw_parts& p = adev->firmware.rlc;
  p.save_restore_list_cntl = rlc.save_restore_list_cntl;
  p.save_restore_list_cntl_size_bytes = rlc.save_restore_list_cntl_size_bytes;
  p.save_restore_list_gpm = rlc.save_restore_list_gpm;
  p.save_restore_list_gpm_size_bytes = rlc.save_restore_list_gpm_size_bytes;
  p.save_restore_list_srm = rlc.save_restore_list_srm;
  p.save_restore_list_srm_size_bytes = rlc.save_restore_list_srm_size_bytes;
  p.rlc_iram_ucode = rlc.rlc_iram_ucode;
  p.rlc_iram_ucode_size_bytes = rlc.rlc_iram_ucode_size_bytes;
  p.rlc_dram_ucode = rlc.rlc_dram_ucode;
  p.rlc_dram_ucode_size_bytes = rlc.rlc_dram_ucode_size_bytes;
  return 0;
}

void write_wait_check(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  g.cp_fw_write_wait = false;
  switch (adev->asic_type) {
    case CHIP_ZIZA10: case CHIP_VUDAZI_ROZEV: case CHIP_ZIZA14: case CHIP_ZIZA12:
      // On these four chips all six version and feature words must reach their minimum; a MEC
      // version of 0x5A alone is enough to turn the feature off. Other chips are taken to support
      // it.
      if (g.me_fw_version >= 0x46 && g.me_feature_version >= 27 && g.pfp_fw_version >= 0x68 &&
          g.pfp_feature_version >= 27 && g.mec_fw_version >= 0x5B && g.mec_feature_version >= 27)
        g.cp_fw_write_wait = true;
      break;
    default: g.cp_fw_write_wait = true; break;
  }
  if (!g.cp_fw_write_wait && !gfx10_fw_warning_printed) {
    gfx10_fw_warning_printed = true;
    printk(KERN_WARNING "[drm] CP firmware version too old, please update!");
  }
}

// Requests and validates one CP file; its version words go to the fields.
int request_cp(zeduve_device* adev, const firmware** fw, const char* name, u32* version, u32* feature) {
  int err = request_firmware(fw, name, adev->dev);
  if (err) return err;
  // On failure the file stays referenced through *fw. The caller's error exit releases it, so this
  // function does not.
  err = zeduve_ucode_check_header(*fw, ZEDUVE_UCODE_KIND_GFX);
  if (err) return err;
  // The jump-table fields read later are those of layout 1 (which the
  // common check bounds); another layout is refused.
  if (le16(*fw, 8) != 1) return -EINVAL;
  *version = le32(*fw, 16);
  *feature = le32(*fw, 32);
  return 0;
}

// Loads the files one after another and stops at the first failure. The name buffer is reused, so
// the error message shows the file being handled at that moment.
int init_microcode(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  const fw_names n = chip_fw_names(adev);
  char name[40];
  int err;
  snprintf(name, sizeof(name), "zeduve/%s_pfp%s.bin", n.prefix, n.suffix);
  err = request_cp(adev, &g.pfp_fw, name, &g.pfp_fw_version, &g.pfp_feature_version);
  if (err) goto out;
  snprintf(name, sizeof(name), "zeduve/%s_me%s.bin", n.prefix, n.suffix);
  err = request_cp(adev, &g.me_fw, name, &g.me_fw_version, &g.me_feature_version);
  if (err) goto out;
  snprintf(name, sizeof(name), "zeduve/%s_ce%s.bin", n.prefix, n.suffix);
  err = request_cp(adev, &g.ce_fw, name, &g.ce_fw_version, &g.ce_feature_version);
  if (err) goto out;
  if (!is_vf(adev)) {
    snprintf(name, sizeof(name), "zeduve/%s_rlc.bin", n.prefix);
    err = request_firmware(&g.rlc_fw, name, adev->dev);
    if (err) goto out;
    err = zeduve_ucode_check_header(g.rlc_fw, ZEDUVE_UCODE_KIND_RLC);
    // The order is binding: the common check, then the range checks, then the read, which trusts
    // the offsets it finds.
    if (!err) err = check_rlc_parts(g.rlc_fw);
    if (!err) err = read_rlc(adev);
    if (err) goto out;
  }
  snprintf(name, sizeof(name), "zeduve/%s_mec%s.bin", n.prefix, n.suffix);
  err = request_cp(adev, &g.mec_fw, name, &g.mec_fw_version, &g.mec_feature_version);
  if (err) goto out;
  snprintf(name, sizeof(name), "zeduve/%s_mec2%s.bin", n.prefix, n.suffix);
  // The second compute image is optional. A missing file is no error and clears the pointer, but a
  // file that is present and malformed fails the whole load.
  if (!request_firmware(&g.mec2_fw, name, adev->dev)) {
    err = zeduve_ucode_check_header(g.mec2_fw, ZEDUVE_UCODE_KIND_GFX);
    if (!err && le16(g.mec2_fw, 8) != 1) err = -EINVAL;
    if (err) goto out;
    g.mec2_fw_version = le32(g.mec2_fw, 16);
    g.mec2_feature_version = le32(g.mec2_fw, 32);
  } else {
    g.mec2_fw = nullptr;
  }
  // Registration reads sizes from the file headers and from the RLC record, so it waits until
  // every file has been parsed.
  if (psp_load(adev)) register_with_psp(adev);
  write_wait_check(adev);
  gfxoff_rule(adev);
  return 0;
// Releases the files that loaded correctly as well, so after a failure no microcode pointer is
// left set.
out:
  printk(KERN_ERR "zeduve: gfx10: Failed to load firmware \"%s\"\n", name);
  release_all_firmware(adev);
  gfxoff_rule(adev);
  return err;
}

// --- Software init pieces ---------------------------------------------------------------------

void gfx_v10_0_mec_fini(zeduve_device* adev) {
  zeduve_bo_free_kernel(&adev->gfx.mec.hpd_eop_obj, &adev->gfx.mec.hpd_eop_gpu_addr, nullptr);
  zeduve_bo_free_kernel(&adev->gfx.mec.mec_fw_obj, &adev->gfx.mec.mec_fw_gpu_addr, nullptr);
}

int mec_init(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  // The bitmap is cleared before queues are acquired, so no queue from an earlier init stays
  // marked.
  memset(g.mec.queue_bitmap, 0, sizeof(g.mec.queue_bitmap));
  zeduve_gfx_compute_queue_acquire(adev);
  // One buffer serves all compute rings, 2048 bytes each: 8 rings take 16384 bytes and ring 3
  // starts at byte 6144. With no rings it is not created.
  const u32 bytes = g.num_compute_rings * kEopBytes;
  if (bytes) {
    void* hpd = nullptr;
    int r = zeduve_bo_create_reserved(adev, bytes, 4096, ZEDUVE_GEM_DOMAIN_GTT, &g.mec.hpd_eop_obj,
                                      &g.mec.hpd_eop_gpu_addr, &hpd);
    if (r) {
      printk(KERN_WARNING "zeduve: (%d) create HDP EOP bo failed\n", r);
      gfx_v10_0_mec_fini(adev);
      return r;
    }
    memset(hpd, 0, bytes);
    // The CPU mapping is needed just for the clearing; afterwards the rings use the GPU address
    // kept in the record.
    zeduve_bo_kunmap(g.mec.hpd_eop_obj);
    zeduve_bo_unreserve(g.mec.hpd_eop_obj);
  }
  // With direct loading the compute image is copied here, once, and
  // gfx_v10_0_cp_compute_load_microcode later only points the hardware at it. The other engines
  // get their buffers at load time instead.
  if (direct_load(adev)) {
    const firmware* fw = g.mec_fw;
    const u32 size = le32(fw, 20), off = le32(fw, 24);
    void* p = nullptr;
    int r = zeduve_bo_create_reserved(adev, size, 4096, ZEDUVE_GEM_DOMAIN_GTT, &g.mec.mec_fw_obj,
                                      &g.mec.mec_fw_gpu_addr, &p);
    if (r) {
      printk(KERN_ERR "zeduve: (%d) failed to create mec fw bo\n", r);
      gfx_v10_0_mec_fini(adev);
      return r;
    }
    memcpy(p, fw->data + off, size);
    zeduve_bo_kunmap(g.mec.mec_fw_obj);
    zeduve_bo_unreserve(g.mec.mec_fw_obj);
  }
  return 0;
}

int gfx_ring_init(zeduve_device* adev, u32 ring_id, u32 me, u32 pipe, u32 queue) {
  zeduve_ring* ring = &adev->gfx.gfx_ring[ring_id];
  ring->me = me;
  ring->pipe = pipe;
  ring->queue = queue;
  ring->ring_obj = nullptr;
  ring->use_doorbell = true;
  // The doubled index is what the ring stores; gfx_v10_0_gfx_mqd_init compares against the same
  // doubled value to recognise the first graphics ring.
  ring->doorbell_index = adev->doorbell_index.gfx_ring0 << 1;
  snprintf(ring->name, sizeof(ring->name), "gfx_%d.%d.%d", ring->me, ring->pipe, ring->queue);
  return zeduve_ring_init(adev, ring, kRingDwords, &adev->gfx.eop_irq, pipe, 1, nullptr);
}

int compute_ring_init(zeduve_device* adev, u32 ring_id, u32 mec, u32 pipe, u32 queue) {
  zeduve_gfx& g = adev->gfx;
  zeduve_ring* ring = &g.compute_ring[ring_id];
  // Compute engines count from 1 in the ring's numbering, as 0 is the graphics engine. Formulas
  // that need the zero-based engine subtract 1 again.
  ring->me = mec + 1;
  ring->pipe = pipe;
  ring->queue = queue;
  ring->ring_obj = nullptr;
  ring->use_doorbell = true;
  ring->doorbell_index = (adev->doorbell_index.mec_ring0 + ring_id) << 1;
  ring->eop_gpu_addr = g.mec.hpd_eop_gpu_addr + u64{ring_id} * kEopBytes;
  snprintf(ring->name, sizeof(ring->name), "comp_%d.%d.%d", ring->me, ring->pipe, ring->queue);
  // Types 0 and 1 come before the compute ones. Engine 2, pipe 3 gives 2 + 1 * 4 + 3 = 9, the last
  // of the 10 types set up in early init, so more pipes or engines need a larger num_types.
  const u32 irq_type = 2 + (ring->me - 1) * g.mec.num_pipe_per_mec + ring->pipe;
  const u32 prio = zeduve_gfx_is_high_priority_compute_queue(adev, ring) ? 2 : 1;
  return zeduve_ring_init(adev, ring, kRingDwords, &g.eop_irq, irq_type, prio, nullptr);
}

void engine_config(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  zeduve_gfx_config& c = g.config;
  g.funcs = &gfx_v10_0_gfx_funcs;
  c.max_hw_contexts = 8;
  c.sc_prim_fifo_size_frontend = 0x20;
  c.sc_prim_fifo_size_backend = 0x100;
  c.sc_hiz_tile_fifo_size = adev->asic_type == CHIP_VUDAZI_ROZEV ? 0x30 : 0;
  c.sc_earlyz_tile_fifo_size = 0x4C0;
  u32 gb;
  if (adev->asic_type == CHIP_VUDAZI_ROZEV) {
    // A fixed value on this chip, where the others read the register. Decoded below it gives 16
    // pipes, 2 compressed fragments, 4 for num_se, 1 for num_rb_per_se and an interleave of 256.
    gb = 0x00100044;
  } else {
    gb = gfx10_rr(adev, gc10_GB_ADDR_CONFIG);
    // The packer field is decoded on the newer chips alone; on the others num_pkrs keeps its
    // previous value.
    if (!gfx10_is_nv1x(adev)) c.gb_addr_config_fields.num_pkrs = u8(1u << ((gb >> 8) & 7));
  }
  c.gb_addr_config = gb;
  c.gb_addr_config_fields.num_pipes = u8(1u << (gb & 7));
  c.max_tile_pipes = c.gb_addr_config_fields.num_pipes;
  c.gb_addr_config_fields.max_compress_frags = u8(1u << ((gb >> 6) & 3));
  c.gb_addr_config_fields.num_se = u8(1u << ((gb >> 19) & 3));
  c.gb_addr_config_fields.num_rb_per_se = u8(1u << ((gb >> 26) & 3));
  // The field is an exponent on top of 256: 0 gives 256 and 3 gives 2048.
  c.gb_addr_config_fields.pipe_interleave_size = u16(1u << (8 + ((gb >> 3) & 7)));
}

// --- IP operations: set-up ------------------------------------------------------------------------

int gfx_v10_0_early_init(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  if (adev->asic_type >= CHIP_ZIZA10 && adev->asic_type <= CHIP_VEZUDO_DURO) g.num_gfx_rings = 1;
  const int kcq = zeduve_gfx_get_num_kcq(adev);
  // Takes the smaller of the requested count and 8. The loops over compute rings, the EOP buffer
  // and the descriptors all follow from this number.
  g.num_compute_rings = u32(kcq < 8 ? kcq : 8);
  g.kiq.pmf = &gfx_v10_0_kiq_pm4_funcs;
  g.kiq.ring.funcs = &gfx_v10_0_ring_funcs_kiq;
  // The tables are installed now because the later stages rely on them: ring tests go through them
  // and descriptor init reads the ring type from them.
  for (u32 i = 0; i < g.num_gfx_rings; i++) g.gfx_ring[i].funcs = &gfx_v10_0_ring_funcs_gfx;
  for (u32 i = 0; i < g.num_compute_rings; i++) g.compute_ring[i].funcs = &gfx_v10_0_ring_funcs_compute;
  g.eop_irq.num_types = 10;
  g.eop_irq.funcs = &gfx_v10_0_eop_irq_funcs;
  g.kiq.irq.num_types = 1;
  g.kiq.irq.funcs = &gfx_v10_0_kiq_irq_funcs;
  g.priv_reg_irq.num_types = 1;
  g.priv_reg_irq.funcs = &gfx_v10_0_priv_reg_irq_funcs;
  g.priv_inst_irq.num_types = 1;
  g.priv_inst_irq.funcs = &gfx_v10_0_priv_inst_irq_funcs;
  adev->gds_size = 0x10000;
  adev->gws_size = 64;
  adev->oa_size = 16;
  // The highest wave number, hence the minus one: 2 engines, 2 arrays each and 10 units per array
  // give 1280 waves and an id of 1279. The configuration must already be filled in, since a zero
  // count would wrap to 0xFFFFFFFF.
  adev->gds_compute_max_wave_id =
      g.config.max_shader_engines * g.config.max_sh_per_se * g.config.max_cu_per_sh * 32 - 1;
  // Picked by chip and not by whether the device is a virtual function; the register helpers make
  // that second test themselves.
  g.rlc.funcs = (adev->asic_type == CHIP_ZIZA12 || adev->asic_type == CHIP_ROROZE_ZARUZOR)
                    ? &gfx_v10_0_rlc_funcs_sriov
                    : &gfx_v10_0_rlc_funcs;
  return 0;
}

int gfx_v10_0_sw_init(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  g.me.num_me = 1;
  g.me.num_pipe_per_me = 1;
  g.me.num_queue_per_pipe = 1;
  g.mec.num_mec = 2;
  g.mec.num_pipe_per_mec = 4;
  g.mec.num_queue_per_pipe = gfx10_is_nv1x(adev) ? 8 : 4;
  constexpr u32 kClient = 20;
  // The first failure skips the remaining registrations and is returned.
  int r = zeduve_irq_add(adev, kClient, 178, &g.kiq.irq);
  if (!r) r = zeduve_irq_add(adev, kClient, 181, &g.eop_irq);
  if (!r) r = zeduve_irq_add(adev, kClient, 184, &g.priv_reg_irq);
  if (!r) r = zeduve_irq_add(adev, kClient, 185, &g.priv_inst_irq);
  if (r) return r;
  g.gfx_current_status = 0;
  g.scratch.num_reg = 8;
  g.scratch.reg_base = gfx10_reg(adev, gc10_SCRATCH_REG0);
  // One bit per scratch register, so it has to match num_reg: 8 registers, 0xFF.
  g.scratch.free_mask = 0xFF;
  memset(g.me.queue_bitmap, 0, sizeof(g.me.queue_bitmap));
  zeduve_gfx_graphics_queue_acquire(adev);
  // Must come before the compute setup, which copies the MEC image out of the loaded file, and
  // follows the interrupt sources, so a failed load leaves those registered.
  r = init_microcode(adev);
  if (r) {
    DRM_ERROR("Failed to load gfx firmware!\n");
    return r;
  }
  r = g.rlc.funcs->init(adev);
  if (r) {
    DRM_ERROR("Failed to init rlc BOs!\n");
    return r;
  }
  r = mec_init(adev);
  if (r) {
    DRM_ERROR("Failed to init MEC BOs!\n");
    return r;
  }
  // The pipe is the innermost loop, so consecutive rings land on different pipes before a second
  // queue of one pipe is used. Ring numbers are given out just to queues enabled in the bitmap and
  // therefore have no gaps.
  u32 ring_id = 0;
  for (u32 i = 0; i < g.me.num_me; i++)
    for (u32 j = 0; j < g.me.num_queue_per_pipe; j++)
      for (u32 k = 0; k < g.me.num_pipe_per_me; k++) {
        if (!zeduve_gfx_is_me_queue_enabled(adev, int(i), int(k), int(j))) continue;
        if (ring_id >= ZEDUVE_MAX_GFX_RINGS) break;
        r = gfx_ring_init(adev, ring_id, i, k, j);
        if (r) return r;
        ring_id++;
      }
  ring_id = 0;
  for (u32 i = 0; i < g.mec.num_mec; i++)
    for (u32 j = 0; j < g.mec.num_queue_per_pipe; j++)
      for (u32 k = 0; k < g.mec.num_pipe_per_mec; k++) {
        if (!zeduve_gfx_is_mec_queue_enabled(adev, int(i), int(k), int(j))) continue;
        // Leaves the pipe loop alone; the outer loops run on and stop here again at the next
        // enabled queue, so no ring past the limit is set up.
        if (ring_id >= g.num_compute_rings) break;
        r = compute_ring_init(adev, ring_id, i, k, j);
        if (r) return r;
        ring_id++;
      }
  r = zeduve_gfx_kiq_init(adev, kEopBytes);
  if (r) {
    DRM_ERROR("Failed to init KIQ BOs!\n");
    return r;
  }
  r = zeduve_gfx_kiq_init_ring(adev, &g.kiq.ring, &g.kiq.irq);
  if (r) return r;
  // Runs after the rings exist, because the descriptors and their backups belong to rings.
  r = zeduve_gfx_mqd_sw_init(adev, kMqdSize);
  if (r) return r;
  g.ce_ram_size = 0x10000;
  engine_config(adev);
  return 0;
}

// Also runs after a sw_init that failed part way, through the wrapper in the function table, so
// each step has to cope with objects that were not created.
int gfx_v10_0_sw_fini(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  for (u32 i = 0; i < g.num_gfx_rings; i++) zeduve_ring_fini(&g.gfx_ring[i]);
  for (u32 i = 0; i < g.num_compute_rings; i++) zeduve_ring_fini(&g.compute_ring[i]);
  zeduve_gfx_mqd_sw_fini(adev);
  zeduve_gfx_kiq_free_ring(&g.kiq.ring);
  zeduve_gfx_kiq_fini(adev);
  zeduve_bo_free_kernel(&g.pfp.obj, &g.pfp.gpu_addr, reinterpret_cast<void**>(&g.pfp.ptr));
  zeduve_bo_free_kernel(&g.ce.obj, &g.ce.gpu_addr, reinterpret_cast<void**>(&g.ce.ptr));
  zeduve_bo_free_kernel(&g.me.me_fw_obj, &g.me.me_fw_gpu_addr, reinterpret_cast<void**>(&g.me.me_fw_ptr));
  // The free helper wants a writable pointer to clear, while the field is const. A local copy is
  // passed and the field is cleared by hand afterwards.
  void* cs = const_cast<u32*>(g.rlc.cs_ptr);
  zeduve_bo_free_kernel(&g.rlc.clear_state_obj, &g.rlc.clear_state_gpu_addr, &cs);
  g.rlc.cs_ptr = nullptr;
  void* cpt = const_cast<u32*>(g.rlc.cp_table_ptr);
  zeduve_bo_free_kernel(&g.rlc.cp_table_obj, &g.rlc.cp_table_gpu_addr, &cpt);
  g.rlc.cp_table_ptr = nullptr;
  gfx_v10_0_mec_fini(adev);
  release_all_firmware(adev);
  kfree(g.rlc.register_list_format);
  g.rlc.register_list_format = nullptr;
  g.rlc.register_restore = nullptr;
  return 0;
}

// The two references taken here are dropped at the start of hw_fini, so the calls must stay
// paired.
int gfx_v10_0_late_init(zeduve_device* adev) {
  int r = zeduve_irq_get(adev, &adev->gfx.priv_reg_irq, 0);
  if (r) return r;
  return zeduve_irq_get(adev, &adev->gfx.priv_inst_irq, 0);
}

// --- Hardware start ---------------------------------------------------------------------------------

void grbm_remap(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  if (c == CHIP_VEROZUD || c == CHIP_VEZUDO_DURO) return;
  const bool nv1x = gfx10_is_nv1x(adev);
  const gc10_reg r = nv1x ? gc10_VGT_ESGS_RING_SIZE_nv1x : gc10_VGT_ESGS_RING_SIZE_nv2x;
  // Probes whether the remapping is already active: the real register is zeroed, a marker is
  // written at the user-mode address, and the marker showing up in the real register proves the
  // redirection. The old value is saved first because the probe destroys it.
  const u32 saved = gfx10_rr(adev, r);
  gfx10_wr(adev, r, 0);
  gfx10_wr(adev, gc10_VGT_ESGS_RING_SIZE_UMD, 0xDEADBEEF);
  if (gfx10_rr(adev, r) == 0xDEADBEEF) {
    // The remapping works, so restoring through the user-mode address reaches the real register.
    gfx10_wr(adev, gc10_VGT_ESGS_RING_SIZE_UMD, saved);
    return;
  }
  gfx10_wr(adev, r, saved);
  // The saved value has been put back by now; a virtual function stops here and does not load the
  // table itself.
  if (is_vf(adev)) return;
  const u32* dst = nv1x ? gc10_remap_dst_nv1x : gc10_remap_dst_nv2x;
  gfx10_wr(adev, gc10_GRBM_CAM_INDEX, 0);
  for (u32 i = 0; i < 7; i++) {
    const u32 src = adev->reg_offset[GC_HWIP][0][1] + gc10_remap_src[i];
    const u32 tgt = adev->reg_offset[GC_HWIP][0][0] + dst[i];
    // The upper word is written before the lower one for each of the seven entries. The Vudazi
    // Rozev loader above writes the lower word alone.
    gfx10_wr(adev, gc10_GRBM_CAM_DATA_UPPER, 0);
    gfx10_wr(adev, gc10_GRBM_CAM_DATA, src | tgt << 16);
  }
}

// The mask has one bit per shader array across the chip: engine 2, array 1 with two arrays per
// engine is bit 5. On chips other than the two named, nothing is skipped.
bool skip_sa(zeduve_device* adev, u32 disabled_sa, u32 i, u32 j) {
  const u32 c = adev->asic_type;
  if (c != CHIP_ROROZE_ZARUZOR && c != CHIP_VEZUDO_DURO) return false;
  const u32 bit = i * adev->gfx.config.max_sh_per_se + j;
  return bit < 32 && (disabled_sa >> bit) & 1;
}

void setup_rb(zeduve_device* adev) {
  zeduve_gfx_config& c = adev->gfx.config;
  // Render backends per array, which is also the width of each array's field in the combined mask.
  // The zero test avoids a division by zero.
  const u32 width = c.max_sh_per_se ? c.max_backends_per_se / c.max_sh_per_se : 0;
  u32 active = 0;
  // Selecting an engine and array redirects later register accesses for everyone, so the lock is
  // held from the first selection until broadcast is restored.
  mutex_lock(&adev->grbm_idx_mutex);
  const u32 dis = gfx_v10_3_get_disabled_sa(adev);
  for (u32 i = 0; i < c.max_shader_engines; i++)
    for (u32 j = 0; j < c.max_sh_per_se; j++) {
      if (skip_sa(adev, dis, i, j)) continue;
      gfx_v10_0_select_se_sh(adev, i, j, 0xFFFFFFFF);
      // Each array has its own field: with 2 arrays per engine and 4 backends per array, engine 1,
      // array 0 starts at bit 8. Fields beyond bit 31 are dropped instead of shifted out of range.
      const u32 shift = (i * c.max_sh_per_se + j) * width;
      if (shift < 32) active |= gfx_v10_0_get_rb_active_bitmap(adev) << shift;
    }
  gfx_v10_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  mutex_unlock(&adev->grbm_idx_mutex);
  c.backend_enable_mask = active;
  c.num_rbs = u32(__builtin_popcount(active));
}

void get_cu_info(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  zeduve_gfx_config& c = g.config;
  zeduve_cu_info& cu = g.cu_info;
  // Room for 4 engines of 2 arrays, which is why the loop tests both indices before using it.
  unsigned disable_masks[4 * 2];
  zeduve_gfx_parse_disable_cu(disable_masks, 4, 2);
  u32 active_total = 0, ao_cu_mask = 0;
  mutex_lock(&adev->grbm_idx_mutex);
  const u32 dis = gfx_v10_3_get_disabled_sa(adev);
  for (u32 i = 0; i < c.max_shader_engines; i++)
    for (u32 j = 0; j < c.max_sh_per_se; j++) {
      if (skip_sa(adev, dis, i, j)) continue;
      gfx_v10_0_select_se_sh(adev, i, j, 0xFFFFFFFF);
      // The user's mask goes in before the active bitmap is read, so units it disables are already
      // missing from the counts. It sits from bit 16 upward, where the bitmap helper looks for it.
      if (i < 4 && j < 2 && disable_masks[i * 2 + j])
        gfx10_wr(adev, gc10_GC_USER_SHADER_ARRAY_CONFIG, disable_masks[i * 2 + j] << 16);
      const u32 wgp = gfx_v10_0_get_wgp_active_bitmap_per_sh(adev);
      u32 bitmap = 0;
      // One workgroup processor stands for two compute units, so each bit is doubled: 0b101
      // becomes 0b110011.
      for (u32 k = 0; k < 16; k++)
        if ((wgp >> k) & 1) bitmap |= 3u << (2 * k);
      // Limited to the units an array can have; the chip's total is counted from this value and
      // not from the wider bitmap.
      const u32 ao = bitmap & low_mask(c.max_cu_per_sh);
      active_total += u32(__builtin_popcount(ao));
      if (i < 2 && j < 2) ao_cu_mask |= ao << (i * 16 + j * 8);
      // Engines beyond the fourth fold into a later column: engine 5, array 0 is stored at [1][1].
      // Readers of the table must use the same index formula.
      cu.bitmap[i % 4][j + i / 4] = bitmap;
      cu.ao_cu_bitmap[i % 4][j + i / 4] = ao;
    }
  gfx_v10_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  mutex_unlock(&adev->grbm_idx_mutex);
  cu.number = active_total;
  cu.ao_cu_mask = ao_cu_mask;
  cu.simd_per_cu = 2;
}

void get_tcc_info(zeduve_device* adev) {
  const bool nv1x = gfx10_is_nv1x(adev);
  const u32 v = gfx10_rr(adev, nv1x ? gc10_CGTS_TCC_DISABLE_nv1x : gc10_CGTS_TCC_DISABLE_nv2x) |
                gfx10_rr(adev, nv1x ? gc10_CGTS_USER_TCC_DISABLE_nv1x : gc10_CGTS_USER_TCC_DISABLE_nv2x);
  // Rearranges the two fields: bits 16-31 move to the bottom and bits 8-15 to bits 16-23. A value
  // of 0x00010200 yields 0x20001.
  adev->gfx.config.tcc_disabled_mask = u64((v >> 16) | (((v >> 8) & 0xFF) << 16));
}

u32 ob2_or_zero(u32 n) { return n < 2 ? 0 : order_base_2(n); }

void tile_steering(zeduve_device* adev) {
  zeduve_gfx_config& c = adev->gfx.config;
  // Tested before anything is computed, because num_sc_per_sh is a divisor below.
  if (!gfx10_is_nv1x(adev) || !c.num_sc_per_sh) {
    c.pa_sc_tile_steering_override = 0;
    return;
  }
  const u32 num_sc = c.max_shader_engines * c.max_sh_per_se * c.num_sc_per_sh;
  const u32 num_rb_per_sc = u32(__builtin_popcount(gfx_v10_0_get_rb_active_bitmap(adev))) / c.num_sc_per_sh;
  const u32 num_packer = c.num_packer_per_sc;
  // Each count is stored as a base-2 logarithm in its own field. Four converters, four backends
  // per converter and two packers give 0x2000, 0x20000 and 0x100000, together 0x122000.
  // cp_gfx_start sends the result to the hardware.
  c.pa_sc_tile_steering_override = (ob2_or_zero(num_sc) << 12 & 0x3000) |
                                   (ob2_or_zero(num_rb_per_sc) << 16 & 0x30000) |
                                   (ob2_or_zero(num_packer) << 20 & 0x100000);
}

// Base and size alternate in one register run, so a VMID is 2 apart there, while the GWS and OA
// registers are 1 apart.
void gds_zero(zeduve_device* adev, u32 vmid) {
  gfx10_wreg(adev, gfx10_reg(adev, gc10_GDS_VMID0_BASE) + 2 * vmid, 0);
  gfx10_wreg(adev, gfx10_reg(adev, gc10_GDS_VMID0_SIZE) + 2 * vmid, 0);
  gfx10_wreg(adev, gfx10_reg(adev, gc10_GDS_GWS_VMID0) + vmid, 0);
  gfx10_wreg(adev, gfx10_reg(adev, gc10_GDS_OA_VMID0) + vmid, 0);
}

// Fills the configuration that later stages read: the backend and unit counts, the cache mask and
// the tile steering value that cp_gfx_start sends.
void constants_init(zeduve_device* adev) {
  rmw(adev, gc10_GRBM_CNTL, 0xFF, 0xFF);
  setup_rb(adev);
  get_cu_info(adev);
  get_tcc_info(adev);
  tile_steering(adev);
  const u32 bases = u32(kSharedApertureStart >> 48) << 16 | u32(kPrivateApertureStart >> 48);
  u32 num_ids = adev->vm_manager.id_mgr[0].num_ids;
  // Both an unset count and one above the 16 hardware VMIDs fall back to 16.
  if (!num_ids || num_ids > 16) num_ids = 16;
  // The shader-memory registers exist once per VMID and are reached by selecting it, so the lock
  // is held until VMID 0 is selected again. Leaving another one selected would misdirect later
  // accesses.
  mutex_lock(&adev->srbm_mutex);
  for (u32 i = 0; i < num_ids; i++) {
    nv_grbm_select(adev, 0, 0, 0, i);
    gfx10_wr(adev, gc10_SH_MEM_CONFIG, 0xC00C);
    // VMID 0 gets the memory mode but keeps its aperture bases.
    if (i) gfx10_wr(adev, gc10_SH_MEM_BASES, bases);
  }
  nv_grbm_select(adev, 0, 0, 0, 0);
  mutex_unlock(&adev->srbm_mutex);
  const u32 first = adev->vm_manager.first_kcd_vmid;
  mutex_lock(&adev->srbm_mutex);
  // Replaces the bases written above for the VMIDs from first_kcd_vmid upward, so this pass has to
  // stay after the general one.
  for (u32 i = first; i < 16; i++) {
    nv_grbm_select(adev, 0, 0, 0, i);
    gfx10_wr(adev, gc10_SH_MEM_CONFIG, 0xC00C);
    gfx10_wr(adev, gc10_SH_MEM_BASES, 0x60006000);
  }
  nv_grbm_select(adev, 0, 0, 0, 0);
  mutex_unlock(&adev->srbm_mutex);
  for (u32 i = first; i < 16; i++) gds_zero(adev, i);
  for (u32 i = 1; i < 16; i++) gds_zero(adev, i);
}

void tcp_harvest(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  if (c != CHIP_ZIZA10 && c != CHIP_ZIZA14 && c != CHIP_ZIZA12) return;
  zeduve_gfx_config& cfg = adev->gfx.config;
  const u32 w = cfg.max_cu_per_sh / 2;
  // The larger mask needs 4 * w + 5 bits of a 32-bit register, so w may be at most 6. Without
  // processors, or with more, nothing is programmed.
  if (!w || 4 * w + 5 > 32) return;
  const u32 mask_gcrd = low_mask(3 * w + 4), mask_utcl = low_mask(4 * w + 5);
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 i = 0; i < cfg.max_shader_engines; i++)
    for (u32 j = 0; j < cfg.max_sh_per_se; j++) {
      gfx_v10_0_select_se_sh(adev, i, j, 0xFFFFFFFF);
      const u32 a = gfx_v10_0_get_wgp_active_bitmap_per_sh(adev);
      u32 gcrd = 0, utcl = 0;
      // Adds the disable bits of each missing processor. With w = 5 and processor 1 absent, gcrd
      // gains bits 2, 3 and 11 (0x80C) and utcl bits 2, 3, 12 and 13 (0x300C).
      for (u32 k = 0; k < w; k++) {
        if ((a >> k) & 1) continue;
        gcrd |= 3u << (2 * k) | 1u << (2 * w + k);
        utcl |= 3u << (2 * k) | 3u << (2 * w + 2 * k);
      }
      u32 v = gfx10_rr(adev, gc10_UTCL1_UTCL0_INVREQ_DISABLE);
      // Replaces the per-processor bits below 4 * w and keeps the register's own bits above them;
      // the other register does the same from 3 * w.
      gfx10_wr(adev, gc10_UTCL1_UTCL0_INVREQ_DISABLE, (v & (0xFFFFFFFFu << (4 * w))) | (utcl & mask_utcl));
      v = gfx10_rr(adev, gc10_GCRD_SA_TARGETS_DISABLE);
      gfx10_wr(adev, gc10_GCRD_SA_TARGETS_DISABLE, (v & (0xFFFFFFFFu << (3 * w))) | (gcrd & mask_gcrd));
    }
  gfx_v10_0_select_se_sh(adev, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
  mutex_unlock(&adev->grbm_idx_mutex);
}

void pbb_mode(zeduve_device* adev) {
  const zeduve_gfx_config& c = adev->gfx.config;
  const u32 s = c.max_sh_per_se;
  const u32 d = gfx_v10_3_get_disabled_sa(adev);
  const u32 all = low_mask(s);
  for (u32 e = 0; e < c.max_shader_engines; e++) {
    if (e * s >= 32) break;
    // An engine counts as gone when all its arrays are disabled: with two per engine, a mask of
    // 0b1100 means engine 1. One such engine is enough, so the search ends there.
    if (((d >> (e * s)) & all) == all) {
      rmw(adev, gc10_PA_SC_ENHANCE_3, 0, 1u << 3);
      return;
    }
  }
}

void power_brake(zeduve_device* adev) {
  // Broadcast comes first so that the writes below are not confined to one array. In the indexed
  // pairs the index must precede its data.
  gfx10_wr(adev, gc10_GRBM_GFX_INDEX, 0xE0000000);
  gfx10_wr(adev, gc10_GC_CAC_IND_INDEX, 1);
  gfx10_wr(adev, gc10_GC_CAC_IND_DATA, 0x00F9C801);
  gfx10_wr(adev, gc10_GC_THROTTLE_CTRL, 0xA024);
  gfx10_wr(adev, gc10_DIDT_IND_INDEX, 0x1A);
  gfx10_wr(adev, gc10_DIDT_IND_DATA, 4);
}

int gfx_v10_0_hw_init(zeduve_device* adev) {
  init_golden_registers(adev);
  if (direct_load(adev)) {
    // With direct loading no PSP brings in the power firmware, so it is requested here; integrated
    // parts skip this.
    if (!(adev->flags & ZEDUVE_IS_APU)) {
      const int r = zeduve_pm_load_smu_firmware(adev, nullptr);
      if (r) return r;
    }
    rmw(adev, gc10_CPC_PSP_DEBUG, 0, GC10_PSP_DEBUG_GPA_OVERRIDE);
    rmw(adev, gc10_CPG_PSP_DEBUG, 0, GC10_PSP_DEBUG_GPA_OVERRIDE);
  }
  // On Vudazi Rozev the golden step has already loaded the remapping, so the probe inside can find
  // it working and return early.
  grbm_remap(adev);
  constants_init(adev);
  // The RLC is resumed before the command processors are started, and a failure ends the start
  // there, with the earlier register writes left in place.
  int r = adev->gfx.rlc.funcs->resume(adev);
  if (r) return r;
  tcp_harvest(adev);
  r = gfx_v10_0_cp_resume(adev);
  if (r) return r;
  if (adev->asic_type == CHIP_ROROZE_ZARUZOR) pbb_mode(adev);
  if (!gfx10_is_nv1x(adev)) power_brake(adev);
  return 0;
}

}  // namespace

void gfx_v10_0_init_spm_golden_registers(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  if (c == CHIP_ZIZA10 || c == CHIP_ZIZA14 || c == CHIP_ZIZA12) program(adev, spm_golden);
}

// A unit is disabled if either register says so. The mask covers bits for existing arrays alone,
// for example 8 bits with 4 engines of 2 arrays.
u32 gfx_v10_3_get_disabled_sa(zeduve_device* adev) {
  const zeduve_gfx_config& c = adev->gfx.config;
  const u32 d = ((gfx10_rr(adev, gc10_CC_GC_SA_UNIT_DISABLE) >> 8) & 0xFF) |
                ((gfx10_rr(adev, gc10_GC_USER_SA_UNIT_DISABLE) >> 8) & 0xFF);
  return d & low_mask(c.max_sh_per_se * c.max_shader_engines);
}

// Describes whichever engine and array is selected at the time, so the caller chooses the
// selection and holds the lock for it. With 4 backends and disable bits 0b0010 the result is
// 0b1101.
u32 gfx_v10_0_get_rb_active_bitmap(zeduve_device* adev) {
  const zeduve_gfx_config& c = adev->gfx.config;
  const u32 d = ((gfx10_rr(adev, gc10_CC_RB_BACKEND_DISABLE) | gfx10_rr(adev, gc10_GC_USER_RB_BACKEND_DISABLE)) >> 16) &
                0xFF;
  return ~d & low_mask(c.max_sh_per_se ? c.max_backends_per_se / c.max_sh_per_se : 0);
}

// Also depends on the current selection. It counts processors, half the number of compute units:
// 10 units give a 5-bit mask.
u32 gfx_v10_0_get_wgp_active_bitmap_per_sh(zeduve_device* adev) {
  const u32 d = (gfx10_rr(adev, gc10_CC_GC_SHADER_ARRAY_CONFIG) >> 16) |
                (gfx10_rr(adev, gc10_GC_USER_SHADER_ARRAY_CONFIG) >> 16);
  return ~d & low_mask(adev->gfx.config.max_cu_per_sh / 2);
}

// --- CP controls -------------------------------------------------------------------------------------

int gfx_v10_0_cp_gfx_enable(zeduve_device* adev, bool enable) {
  u32 v = gfx10_rr(adev, gc10_CP_ME_CNTL);
  constexpr u32 halt = GC10_CP_ME_CNTL_CE_HALT | GC10_CP_ME_CNTL_PFP_HALT | GC10_CP_ME_CNTL_ME_HALT;
  v = enable ? v & ~halt : v | halt;
  const u32 reg = gfx10_reg(adev, gc10_CP_ME_CNTL);
  // The flag for Ziza12 matters just on a virtual function, where the RLC hook receives it.
  gfx10_wreg_flags(adev, reg, v, adev->asic_type == CHIP_ZIZA12 ? 4 : 0);
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    if (gfx10_rr(adev, gc10_CP_STAT) == 0) return 0;
    udelay(1);
  }
  // A timeout is logged and the function still returns 0, so callers cannot tell from the result
  // that the engines did not settle.
  DRM_ERROR("failed to %s cp gfx\n", enable ? "unhalt" : "halt");
  return 0;
}

void gfx_v10_0_cp_compute_enable(zeduve_device* adev, bool enable) {
  const gc10_reg r = gfx10_is_nv1x(adev) ? gc10_CP_MEC_CNTL_nv1x : gc10_CP_MEC_CNTL_nv2x;
  if (enable) {
    gfx10_wr(adev, r, 0);
  } else {
    gfx10_wr(adev, r, GC10_CP_MEC_CNTL_MEC1_HALT | GC10_CP_MEC_CNTL_MEC2_HALT);
    // The KIQ runs on the halted compute engine, so nothing may be submitted to it until
    // gfx_v10_0_kiq_resume marks it ready again.
    adev->gfx.kiq.ring.sched.ready = false;
  }
  udelay(50);
}

void gfx_v10_0_enable_gui_idle_interrupt(zeduve_device* adev, bool enable) {
  if (is_vf(adev)) return;
  rmw(adev, gc10_CP_INT_CNTL_RING0, GC10_CP_INT_GUI_IDLE_BITS, enable ? GC10_CP_INT_GUI_IDLE_BITS : 0);
}

namespace {

// Points at the owning fields in the gfx record, so load_engine can serve three engines and still
// leave the buffers where sw_fini frees them.
struct engine_load {
  const gc10_cp_engine_regs* regs;
  const firmware* fw;
  zeduve_bo** obj;
  u64* gpu_addr;
  u32** ptr;
  u32 version;
  const char* name;   // "pfp", "ce", "me"
};

// The offset is relative to the second register segment. Waits up to 50000 polls of 1 microsecond,
// about 50 ms, for the completion bit.
int invalidate_icache(zeduve_device* adev, u32 op_cntl) {
  const u32 reg = adev->reg_offset[GC_HWIP][0][1] + op_cntl;
  gfx10_wreg(adev, reg, gfx10_rreg(adev, reg) | GC10_IC_OP_INVALIDATE);
  for (u32 i = 0; i < 50000; i++) {
    if (gfx10_rreg(adev, reg) & GC10_IC_OP_INVALIDATE_COMPLETE) return 0;
    udelay(1);
  }
  printk(KERN_ERR "zeduve: failed to invalidate instruction cache\n");
  return -EINVAL;
}

// Writes the jump table of an image (checked to lie inside the image).
void write_jump_table(zeduve_device* adev, const gc10_cp_engine_regs* r, const firmware* fw, u32 version) {
  const u32 s1 = adev->reg_offset[GC_HWIP][0][1];
  const u8* image = fw->data + le32(fw, 24);
  // Both fields are in dwords, so entry i lies at byte 4 * (jt_offset + i) of the image.
  const u32 jt_offset = le32(fw, 36), jt_size = le32(fw, 40);
  // The address is set to 0 once and the data writes follow in order; at the end the same register
  // receives the firmware version.
  gfx10_wreg(adev, s1 + r->ucode_addr, 0);
  for (u32 i = 0; i < jt_size; i++) gfx10_wreg(adev, s1 + r->ucode_data, zeduve_fw_le32(image + 4 * (jt_offset + i)));
  gfx10_wreg(adev, s1 + r->ucode_addr, version);
}

int load_engine(zeduve_device* adev, const engine_load& e) {
  const firmware* fw = e.fw;
  zeduve_ucode_print_gfx_hdr(fw->data);
  const u32 size = le32(fw, 20), off = le32(fw, 24);
  void* p = nullptr;
  int r = zeduve_bo_create_reserved(adev, size, 4096, ZEDUVE_GEM_DOMAIN_GTT, e.obj, e.gpu_addr, &p);
  if (r) {
    printk(KERN_ERR "zeduve: (%d) failed to create %s fw bo\n", r, e.name);
    // Runs with whatever was created before the failure and leaves the record's fields empty for a
    // later try.
    zeduve_bo_free_kernel(e.obj, e.gpu_addr, reinterpret_cast<void**>(e.ptr));
    return r;
  }
  *e.ptr = static_cast<u32*>(p);
  memcpy(p, fw->data + off, size);
  zeduve_bo_kunmap(*e.obj);
  zeduve_bo_unreserve(*e.obj);
  *e.ptr = nullptr;
  // The stale instructions are invalidated before the engine gets its new base. If this fails the
  // buffer stays in the record, and sw_fini frees it.
  r = invalidate_icache(adev, e.regs->ic_op_cntl);
  if (r) return r;
  const u32 s1 = adev->reg_offset[GC_HWIP][0][1];
  const u32 cntl = gfx10_rreg(adev, s1 + e.regs->ic_base_cntl);
  // Clears bits 0-3 and 23-25 and sets bit 4. The compute variant uses a mask that keeps bits 0-3.
  gfx10_wreg(adev, s1 + e.regs->ic_base_cntl, (cntl & 0xFC7FFFF0u) | 0x10);
  // The buffer was created with 4096-byte alignment, so masking off the low 12 bits loses nothing.
  gfx10_wreg(adev, s1 + e.regs->ic_base_lo, u32(*e.gpu_addr) & 0xFFFFF000u);
  gfx10_wreg(adev, s1 + e.regs->ic_base_hi, u32(*e.gpu_addr >> 32));
  write_jump_table(adev, e.regs, fw, e.version);
  return 0;
}

}  // namespace

int gfx_v10_0_cp_gfx_load_microcode(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  if (!g.me_fw || !g.pfp_fw || !g.ce_fw) return -EINVAL;
  // The engines must stand still while their instruction base and jump tables change;
  // gfx_v10_0_cp_gfx_start lets them run again.
  gfx_v10_0_cp_gfx_enable(adev, false);
  const engine_load loads[] = {
      {&gc10_cp_pfp, g.pfp_fw, &g.pfp.obj, &g.pfp.gpu_addr, &g.pfp.ptr, g.pfp_fw_version, "pfp"},
      {&gc10_cp_ce, g.ce_fw, &g.ce.obj, &g.ce.gpu_addr, &g.ce.ptr, g.ce_fw_version, "ce"},
      {&gc10_cp_me, g.me_fw, &g.me.me_fw_obj, &g.me.me_fw_gpu_addr, &g.me.me_fw_ptr, g.me_fw_version, "me"}};
  for (const engine_load& e : loads) {
    const int r = load_engine(adev, e);
    if (r) {
      printk(KERN_ERR "zeduve: (%d) failed to load %s fw\n", r, e.name);
      return r;
    }
  }
  return 0;
}

int gfx_v10_0_cp_compute_load_microcode(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  if (!g.mec_fw) return -EINVAL;
  // Halted for the same reason, and this also marks the KIQ not ready. The compute engines run
  // again from gfx_v10_0_kcq_resume.
  gfx_v10_0_cp_compute_enable(adev, false);
  zeduve_ucode_print_gfx_hdr(g.mec_fw->data);
  if (invalidate_icache(adev, gc10_cp_mec.ic_op_cntl)) return -EINVAL;
  const u32 s1 = adev->reg_offset[GC_HWIP][0][1];
  const u32 cntl = gfx10_rreg(adev, s1 + gc10_cp_mec.ic_base_cntl);
  gfx10_wreg(adev, s1 + gc10_cp_mec.ic_base_cntl, (cntl & 0xFC7FFFFFu) | 0x10);
  gfx10_wreg(adev, s1 + gc10_cp_mec.ic_base_lo, u32(g.mec.mec_fw_gpu_addr) & 0xFFFFF000u);
  gfx10_wreg(adev, s1 + gc10_cp_mec.ic_base_hi, u32(g.mec.mec_fw_gpu_addr >> 32));
  write_jump_table(adev, &gc10_cp_mec, g.mec_fw, g.mec_fw_version);
  return 0;
}

int gfx_v10_0_cp_gfx_start(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  gfx10_wr(adev, gc10_CP_MAX_CONTEXT, g.config.max_hw_contexts - 1);
  gfx10_wr(adev, gc10_CP_DEVICE_ID, 1);
  gfx_v10_0_cp_gfx_enable(adev, true);
  zeduve_ring* ring = &g.gfx_ring[0];
  // The extra 4 dwords are for the SET_BASE packet at the end; the rest must match
  // gfx_v10_0_get_csb_size. A packet added below needs the reservation enlarged as well.
  const int r = zeduve_ring_alloc(ring, gfx_v10_0_get_csb_size(adev) + 4);
  if (r) {
    DRM_ERROR("zeduve: cp failed to lock ring (%d).\n", r);
    return r;
  }
  zeduve_ring_write(ring, PACKET3(PACKET3_PREAMBLE_CNTL, 0));
  zeduve_ring_write(ring, PREAMBLE_BEGIN_CLEAR_STATE);
  // The count in a packet header is the number of following dwords minus one, so 1 here means the
  // two words below.
  zeduve_ring_write(ring, PACKET3(PACKET3_CONTEXT_CONTROL, 1));
  zeduve_ring_write(ring, 0x80000000);
  zeduve_ring_write(ring, 0x80000000);
  for (const gfx10_cs_section* sect = gfx10_cs_data; sect->section; ++sect)
    for (const gfx10_cs_extent* ext = sect->section; ext->extent; ++ext) {
      if (sect->id != GFX10_SECT_CONTEXT) continue;
      // The body is one offset word plus reg_count values, and by the minus-one rule that makes
      // the count exactly reg_count. It sits in bits 16-29.
      zeduve_ring_write(ring, PACKET3_SET_CONTEXT_REG_BASE_HDR | (ext->reg_count & 0x3FFF) << 16);
      zeduve_ring_write(ring, ext->reg_index - PACKET3_SET_CONTEXT_REG_START);
      for (u32 i = 0; i < ext->reg_count; i++) zeduve_ring_write(ring, ext->extent[i]);
    }
  // Sent apart from the table because the value is worked out for this device in constants_init,
  // while the table is constant.
  zeduve_ring_write(ring, PACKET3(PACKET3_SET_CONTEXT_REG, 1));
  zeduve_ring_write(ring, gfx10_reg(adev, gc10_PA_SC_TILE_STEERING_OVERRIDE) - PACKET3_SET_CONTEXT_REG_START);
  zeduve_ring_write(ring, g.config.pa_sc_tile_steering_override);
  zeduve_ring_write(ring, PACKET3(PACKET3_PREAMBLE_CNTL, 0));
  zeduve_ring_write(ring, PREAMBLE_END_CLEAR_STATE);
  zeduve_ring_write(ring, PACKET3(PACKET3_CLEAR_STATE, 0));
  zeduve_ring_write(ring, 0);
  zeduve_ring_write(ring, PACKET3(PACKET3_SET_BASE, 2));
  zeduve_ring_write(ring, 3);
  zeduve_ring_write(ring, 0x8000);
  zeduve_ring_write(ring, 0x8000);
  zeduve_ring_commit(ring);
  return 0;
}

int gfx_v10_0_cp_resume(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  if (!(adev->flags & ZEDUVE_IS_APU)) gfx_v10_0_enable_gui_idle_interrupt(adev, false);
  int r;
  // Needed for direct loading alone; in the other modes this path leaves the engines' microcode
  // untouched.
  if (direct_load(adev)) {
    r = gfx_v10_0_cp_gfx_load_microcode(adev);
    if (r) return r;
    r = gfx_v10_0_cp_compute_load_microcode(adev);
    if (r) return r;
  }
  // The KIQ comes first because the other queues are brought up through it. The tests at the end
  // then exercise each ring once everything is mapped.
  r = gfx_v10_0_kiq_resume(adev);
  if (r) return r;
  r = gfx_v10_0_kcq_resume(adev);
  if (r) return r;
  r = gfx_v10_0_cp_async_gfx_ring_resume(adev);
  if (r) return r;
  for (u32 i = 0; i < g.num_gfx_rings; i++) {
    r = zeduve_ring_test_helper(&g.gfx_ring[i]);
    if (r) return r;
  }
  for (u32 i = 0; i < g.num_compute_rings; i++) {
    r = zeduve_ring_test_helper(&g.compute_ring[i]);
    if (r) return r;
  }
  return 0;
}

// --- Queue descriptors -----------------------------------------------------------------------------

namespace {
inline u32 hqd(zeduve_device* adev, gc10_reg r) { return gfx10_rr(adev, r); }
// Addresses the descriptor by dword number. gfx_v10_0_kiq_init_register reads the same numbers
// back, so the two functions must be changed together.
u32& m_at(void* mqd, u32 dw) { return static_cast<u32*>(mqd)[dw]; }
}  // namespace

int gfx_v10_0_compute_mqd_init(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  // Valid just while with_mqd has the descriptor mapped. The registers read below belong to the
  // selected queue, so the caller must have selected it under srbm_mutex.
  void* m = ring->mqd_ptr;
  const u64 wb = adev->wb.gpu_addr;
  m_at(m, 0) = 0xC0310800;
  m_at(m, 11) = 1;
  m_at(m, 23) = m_at(m, 24) = m_at(m, 26) = m_at(m, 27) = 0xFFFFFFFF;
  m_at(m, 32) = 3;
  // The address is stored in 256-byte units over two words, which is why the second word shifts by
  // 40, that is 8 + 32.
  m_at(m, 165) = u32(ring->eop_gpu_addr >> 8);
  m_at(m, 166) = u32(ring->eop_gpu_addr >> 40);
  m_at(m, 167) = (hqd(adev, gc10_CP_HQD_EOP_CONTROL) & ~0x3Fu) | 8;
  u32 db = hqd(adev, gc10_CP_HQD_PQ_DOORBELL_CONTROL);
  // Keeps bits 0, 1, 29 and 30 of the current value, puts the index in from bit 2 and sets bit 30.
  // Index 0x10 therefore contributes 0x40.
  if (ring->use_doorbell) db = (db & 0x60000003u) | ((ring->doorbell_index << 2) & 0x0FFFFFFCu) | 0x40000000u;
  else db = 0;
  m_at(m, 143) = db;
  ring->wptr = 0;
  m_at(m, 152) = 0;
  m_at(m, 138) = 0;
  m_at(m, 182) = 0;
  m_at(m, 183) = 0;
  m_at(m, 128) = u32(ring->mqd_gpu_addr) & 0xFFFFFFFCu;
  m_at(m, 129) = u32(ring->mqd_gpu_addr >> 32);
  m_at(m, 162) = hqd(adev, gc10_CP_MQD_CONTROL) & ~0xFu;
  const u64 base = ring->gpu_addr >> 8;
  m_at(m, 136) = u32(base);
  m_at(m, 137) = u32(base >> 32);
  const u32 q = ring->ring_size / 4;
  // The size is a logarithm less one: a 4096-byte ring is 1024 dwords, so 10 - 1 = 9. Rings under
  // 2 dwords would give -1, which the 6-bit field holds as 0x3F.
  const u32 b = q < 2 ? 0x3F : (order_base_2(q) - 1) & 0x3F;
  m_at(m, 145) = (hqd(adev, gc10_CP_HQD_PQ_CONTROL) & ~(0x3Fu | 0x3F00u | 0x30000000u)) | b | 0xC0000000u;
  // The write-back offsets count dwords, hence the factor 4.
  const u64 rptr = wb + 4ull * ring->rptr_offs, wptr = wb + 4ull * ring->wptr_offs;
  m_at(m, 139) = u32(rptr) & 0xFFFFFFFCu;
  m_at(m, 140) = u32(rptr >> 32) & 0xFFFF;
  m_at(m, 141) = u32(wptr) & 0xFFFFFFFCu;
  m_at(m, 142) = u32(wptr >> 32) & 0xFFFF;
  m_at(m, 143) = db;
  ring->wptr = 0;
  // Replaces the 0 stored earlier with the pointer the hardware holds now.
  m_at(m, 138) = hqd(adev, gc10_CP_HQD_PQ_RPTR);
  m_at(m, 131) = 0;
  m_at(m, 132) = (hqd(adev, gc10_CP_HQD_PERSISTENT_STATE) & ~(0x3FFu << 8)) | 0x53u << 8;
  m_at(m, 149) = (hqd(adev, gc10_CP_HQD_IB_CONTROL) & ~(3u << 20)) | 3u << 20;
  if (ring->funcs->type == ZEDUVE_RING_TYPE_COMPUTE && zeduve_gfx_is_high_priority_compute_queue(adev, ring)) {
    m_at(m, 133) = 2;
    m_at(m, 134) = 15;
  }
  // The KIQ alone is marked active in its descriptor, because its registers are written directly
  // from it. Compute queues are left inactive here and enabled later by zeduve_gfx_enable_kcq.
  if (ring->funcs->type == ZEDUVE_RING_TYPE_KIQ) m_at(m, 130) = 1;
  return 0;
}

void gfx_v10_0_cp_gfx_set_doorbell(zeduve_device* adev, zeduve_ring* ring) {
  // The range runs from this ring's doorbell to the highest the field can hold, and the field is
  // narrower on the newer chips: 0xFFC against 0x0FFFFFFC.
  if (gfx10_is_nv1x(adev)) {
    gfx10_wr(adev, gc10_CP_RB_DOORBELL_RANGE_LOWER, (ring->doorbell_index << 2) & 0x0FFFFFFCu);
    gfx10_wr(adev, gc10_CP_RB_DOORBELL_RANGE_UPPER, 0x0FFFFFFCu);
  } else {
    gfx10_wr(adev, gc10_CP_RB_DOORBELL_RANGE_LOWER, (ring->doorbell_index << 2) & 0xFFCu);
    gfx10_wr(adev, gc10_CP_RB_DOORBELL_RANGE_UPPER, 0xFFCu);
  }
}

int gfx_v10_0_gfx_mqd_init(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  void* m = ring->mqd_ptr;
  const u64 wb = adev->wb.gpu_addr;
  m_at(m, 149) = 0;
  m_at(m, 150) = 0;
  m_at(m, 128) = u32(ring->mqd_gpu_addr) & 0xFFFFFFFCu;
  m_at(m, 129) = u32(ring->mqd_gpu_addr >> 32);
  m_at(m, 162) = (hqd(adev, gc10_CP_GFX_MQD_CONTROL) & ~(0xFu | 3u << 24)) | 1u << 8;
  m_at(m, 131) = 0;
  m_at(m, 134) = hqd(adev, gc10_CP_GFX_HQD_QUEUE_PRIORITY) & ~0xFu;
  m_at(m, 135) = hqd(adev, gc10_CP_GFX_HQD_QUANTUM) | 1;
  const u64 base = ring->gpu_addr >> 8;
  m_at(m, 136) = u32(base);
  m_at(m, 137) = u32(base >> 32);
  const u64 rptr = wb + 4ull * ring->rptr_offs, wptr = wb + 4ull * ring->wptr_offs;
  m_at(m, 139) = u32(rptr) & 0xFFFFFFFCu;
  m_at(m, 140) = u32(rptr >> 32) & 0xFFFF;
  m_at(m, 141) = u32(wptr) & 0xFFFFFFFCu;
  m_at(m, 142) = u32(wptr >> 32) & 0xFFFF;
  // The second field is two less than the first: a 4096-byte ring gives 9 and 7, so 0x709 in the
  // low bits.
  const u32 b = (order_base_2(ring->ring_size / 4) - 1) & 0x3F;
  m_at(m, 145) = (hqd(adev, gc10_CP_GFX_HQD_CNTL) & ~(0x3Fu | 0x3F00u)) | b | ((b - 2) & 0x3F) << 8;
  u32 db = hqd(adev, gc10_CP_RB_DOORBELL_CONTROL);
  if (ring->use_doorbell) db = (db & 0xF0000003u) | ((ring->doorbell_index << 2) & 0x0FFFFFFCu) | 0x40000000u;
  else db &= ~0x40000000u;
  m_at(m, 143) = db;
  // The doorbell range is shared by the graphics engine, so just the first graphics ring programs
  // it.
  if (ring->doorbell_index == adev->doorbell_index.gfx_ring0 << 1) gfx_v10_0_cp_gfx_set_doorbell(adev, ring);
  ring->wptr = 0;
  m_at(m, 138) = hqd(adev, gc10_CP_GFX_HQD_RPTR);
  m_at(m, 130) = 1;
  return 0;
}

// Copies the descriptor into the registers of the selected queue. The caller holds srbm_mutex, has
// selected the KIQ and has the descriptor mapped.
int gfx_v10_0_kiq_init_register(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const u32* m = static_cast<const u32*>(ring->mqd_ptr);
  if (is_vf(adev)) gfx10_wr(adev, gc10_CP_HQD_ACTIVE, 0);
  rmw(adev, gc10_CP_PQ_WPTR_POLL_CNTL, 1u << 31, 0);
  gfx10_wr(adev, gc10_CP_HQD_EOP_BASE_ADDR, m[165]);
  gfx10_wr(adev, gc10_CP_HQD_EOP_BASE_ADDR_HI, m[166]);
  gfx10_wr(adev, gc10_CP_HQD_EOP_CONTROL, m[167]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_DOORBELL_CONTROL, m[143]);
  // A queue still running from before has to be drained before its addresses change. If it does
  // not stop in time, programming goes on regardless.
  if (gfx10_rr(adev, gc10_CP_HQD_ACTIVE) & 1) {
    gfx10_wr(adev, gc10_CP_HQD_DEQUEUE_REQUEST, 1);
    for (u32 j = 0; poll_more(j, adev->usec_timeout, __func__); j++) {
      if (!(gfx10_rr(adev, gc10_CP_HQD_ACTIVE) & 1)) break;
      udelay(1);
    }
    gfx10_wr(adev, gc10_CP_HQD_DEQUEUE_REQUEST, m[152]);
    gfx10_wr(adev, gc10_CP_HQD_PQ_RPTR, m[138]);
    gfx10_wr(adev, gc10_CP_HQD_PQ_WPTR_LO, m[182]);
    gfx10_wr(adev, gc10_CP_HQD_PQ_WPTR_HI, m[183]);
  }
  gfx10_wr(adev, gc10_CP_MQD_BASE_ADDR, m[128]);
  gfx10_wr(adev, gc10_CP_MQD_BASE_ADDR_HI, m[129]);
  gfx10_wr(adev, gc10_CP_MQD_CONTROL, m[162]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_BASE, m[136]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_BASE_HI, m[137]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_CONTROL, m[145]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_RPTR_REPORT_ADDR, m[139]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_RPTR_REPORT_ADDR_HI, m[140]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_WPTR_POLL_ADDR, m[141]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_WPTR_POLL_ADDR_HI, m[142]);
  if (ring->use_doorbell) {
    // A shift by 3 equals doubling the index, as the rings do, and then shifting by 2 as the
    // doorbell field does.
    gfx10_wr(adev, gc10_CP_MEC_DOORBELL_RANGE_LOWER, adev->doorbell_index.kiq << 3);
    gfx10_wr(adev, gc10_CP_MEC_DOORBELL_RANGE_UPPER, adev->doorbell_index.userqueue_end << 3);
  }
  gfx10_wr(adev, gc10_CP_HQD_PQ_DOORBELL_CONTROL, m[143]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_WPTR_LO, m[182]);
  gfx10_wr(adev, gc10_CP_HQD_PQ_WPTR_HI, m[183]);
  gfx10_wr(adev, gc10_CP_HQD_VMID, m[131]);
  gfx10_wr(adev, gc10_CP_HQD_PERSISTENT_STATE, m[132]);
  // Comes after the addresses, pointers and control words, since the queue may start fetching as
  // soon as it is active.
  gfx10_wr(adev, gc10_CP_HQD_ACTIVE, m[130]);
  if (ring->use_doorbell) rmw(adev, gc10_CP_PQ_STATUS, 0, 1u << 1);
  return 0;
}

namespace {

void gfx_v10_0_kiq_setting(zeduve_ring* ring) {
  zeduve_device* adev = ring->adev;
  const gc10_reg r = gfx10_is_nv1x(adev) ? gc10_RLC_CP_SCHEDULERS_nv1x : gc10_RLC_CP_SCHEDULERS_nv2x;
  // Packs the queue's place into the low byte: engine 2, pipe 1, queue 0 gives 0x48, and the
  // second write adds bit 7 for 0xC8. The upper 24 bits are kept.
  const u32 v = (gfx10_rr(adev, r) & 0xFFFFFF00u) | ring->me << 5 | ring->pipe << 3 | ring->queue;
  gfx10_wr(adev, r, v);
  gfx10_wr(adev, r, v | 0x80);
}

// Maps a ring's descriptor for the CPU, runs `fn` and unmaps it.
template <typename Fn>
int with_mqd(zeduve_ring* ring, Fn fn) {
  // The pointer is set for the duration of the callback and null afterwards, so descriptor code
  // must run inside it. Unmapping and release follow even when the callback fails, and its result
  // is passed on.
  int r = zeduve_bo_reserve(ring->mqd_obj, false);
  if (r) return r;
  void* p = nullptr;
  r = zeduve_bo_kmap(ring->mqd_obj, &p);
  if (r) {
    zeduve_bo_unreserve(ring->mqd_obj);
    return r;
  }
  ring->mqd_ptr = p;
  r = fn();
  zeduve_bo_kunmap(ring->mqd_obj);
  ring->mqd_ptr = nullptr;
  zeduve_bo_unreserve(ring->mqd_obj);
  return r;
}

void clear_ring(zeduve_ring* ring) {
  // The mask is the last valid index, so the loop includes it: 1023 for a ring of 1024 dwords.
  for (u32 i = 0; i <= ring->buf_mask; i++) ring->ring[i] = ring->funcs->nop;
}

// Callers hold srbm_mutex and switch back to the all-zero selection before they release it.
void select_queue(zeduve_ring* ring) { nv_grbm_select(ring->adev, ring->me, ring->pipe, ring->queue, 0); }

}  // namespace

int gfx_v10_0_kiq_resume(zeduve_device* adev) {
  zeduve_ring* ring = &adev->gfx.kiq.ring;
  // The KIQ's backup uses the slot after those of the compute rings.
  void*& backup = adev->gfx.mec.mqd_backup[ZEDUVE_MAX_COMPUTE_RINGS];
  const int r = with_mqd(ring, [&] {
    gfx_v10_0_kiq_setting(ring);
    if (adev->in_gpu_reset) {
      // After a reset the descriptor is restored from the copy taken at first start instead of
      // being rebuilt; the ring is then emptied so that no old packets run again.
      if (backup) memcpy(ring->mqd_ptr, backup, kMqdSize);
      ring->wptr = 0;
      clear_ring(ring);
      mutex_lock(&adev->srbm_mutex);
      select_queue(ring);
      gfx_v10_0_kiq_init_register(ring);
      nv_grbm_select(adev, 0, 0, 0, 0);
      mutex_unlock(&adev->srbm_mutex);
    } else {
      memset(ring->mqd_ptr, 0, kMqdSize);
      mutex_lock(&adev->srbm_mutex);
      select_queue(ring);
      gfx_v10_0_compute_mqd_init(ring);
      gfx_v10_0_kiq_init_register(ring);
      nv_grbm_select(adev, 0, 0, 0, 0);
      mutex_unlock(&adev->srbm_mutex);
      // Taken after the registers are programmed, so that a later reset has a complete descriptor
      // to return to. Without a backup buffer both copies are skipped.
      if (backup) memcpy(backup, ring->mqd_ptr, kMqdSize);
    }
    return 0;
  });
  if (r) return r;
  ring->sched.ready = true;
  return 0;
}

int gfx_v10_0_kcq_resume(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  // The compute engines have to run before the KIQ can work on the request that enables these
  // queues at the end.
  gfx_v10_0_cp_compute_enable(adev, true);
  for (u32 i = 0; i < g.num_compute_rings; i++) {
    zeduve_ring* ring = &g.compute_ring[i];
    void* backup = g.mec.mqd_backup[i];
    const int r = with_mqd(ring, [&] {
      // Three cases: a first start builds and saves the descriptor, a reset restores it and
      // rewinds the pointers, and a resume from suspend keeps the descriptor and just clears the
      // ring. When both flags are set, the reset case applies.
      if (!adev->in_gpu_reset && !adev->in_suspend) {
        memset(ring->mqd_ptr, 0, kMqdSize);
        mutex_lock(&adev->srbm_mutex);
        select_queue(ring);
        gfx_v10_0_compute_mqd_init(ring);
        nv_grbm_select(adev, 0, 0, 0, 0);
        mutex_unlock(&adev->srbm_mutex);
        if (backup) memcpy(backup, ring->mqd_ptr, kMqdSize);
      } else if (adev->in_gpu_reset) {
        if (backup) memcpy(ring->mqd_ptr, backup, kMqdSize);
        ring->wptr = 0;
        // The write-back copy must be zeroed with the ring's own pointer, or the hardware would
        // see work in a ring that was just emptied.
        atomic64_write_slot(&adev->wb.wb[ring->wptr_offs], 0);
        clear_ring(ring);
      } else {
        clear_ring(ring);
      }
      return 0;
    });
    if (r) return r;
  }
  return zeduve_gfx_enable_kcq(adev);
}

int gfx_v10_0_cp_async_gfx_ring_resume(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  for (u32 i = 0; i < g.num_gfx_rings; i++) {
    zeduve_ring* ring = &g.gfx_ring[i];
    void* backup = g.me.mqd_backup[i];
    // Follows the same three cases as the compute queues, with the graphics layout of the
    // descriptor.
    const int r = with_mqd(ring, [&] {
      if (!adev->in_gpu_reset && !adev->in_suspend) {
        memset(ring->mqd_ptr, 0, kMqdSize);
        mutex_lock(&adev->srbm_mutex);
        select_queue(ring);
        gfx_v10_0_gfx_mqd_init(ring);
        nv_grbm_select(adev, 0, 0, 0, 0);
        mutex_unlock(&adev->srbm_mutex);
        if (backup) memcpy(backup, ring->mqd_ptr, kMqdSize);
      } else if (adev->in_gpu_reset) {
        if (backup) memcpy(ring->mqd_ptr, backup, kMqdSize);
        ring->wptr = 0;
        adev->wb.wb[ring->wptr_offs] = 0;
        clear_ring(ring);
      } else {
        clear_ring(ring);
      }
      return 0;
    });
    if (r) return r;
  }
  zeduve_ring* kiq_ring = &g.kiq.ring;
  const zeduve_kiq_pm4_funcs* pmf = g.kiq.pmf;
  if (!pmf || !pmf->kiq_map_queues) return -EINVAL;
  // Reserves room for the map packets of all graphics rings in one go, so they are submitted
  // together.
  int r = zeduve_ring_alloc(kiq_ring, pmf->map_queues_size * g.num_gfx_rings);
  if (r) {
    DRM_ERROR("Failed to lock KIQ (%d).\n", r);
    return r;
  }
  for (u32 i = 0; i < g.num_gfx_rings; i++) pmf->kiq_map_queues(kiq_ring, &g.gfx_ring[i]);
  // The test packet is queued behind the map requests, so its passing shows that the KIQ has got
  // past them.
  r = zeduve_ring_test_helper(kiq_ring);
  if (r) return r;
  // Writes to graphics ring 0, so it has to wait until that ring is mapped.
  r = gfx_v10_0_cp_gfx_start(adev);
  if (r) return r;
  for (u32 i = 0; i < g.num_gfx_rings; i++) g.gfx_ring[i].sched.ready = true;
  return 0;
}

namespace {

int gfx_v10_0_hw_fini(zeduve_device* adev) {
  zeduve_gfx& g = adev->gfx;
  zeduve_irq_put(adev, &g.priv_reg_irq, 0);
  zeduve_irq_put(adev, &g.priv_inst_irq, 0);
  if (!zeduve_device_skip_hw_access(adev)) {
    zeduve_ring* kiq_ring = &g.kiq.ring;
    const zeduve_kiq_pm4_funcs* pmf = g.kiq.pmf;
    // The reservation is attempted last and just when the hook exists, so a missing hook leaves
    // the KIQ ring untouched. A nonzero result counts as failure.
    bool failed = !pmf || !pmf->kiq_unmap_queues || zeduve_ring_alloc(kiq_ring, pmf->unmap_queues_size * g.num_gfx_rings);
    if (!failed) {
      // The queues are unmapped while the compute engine still runs, since the KIQ that carries
      // out the request lives on it. Failures here are logged and the teardown goes on.
      for (u32 i = 0; i < g.num_gfx_rings; i++) pmf->kiq_unmap_queues(kiq_ring, &g.gfx_ring[i], PREEMPT_QUEUES, 0, 0);
      failed = zeduve_ring_test_helper(kiq_ring) != 0;
    }
    if (failed) DRM_ERROR("KGQ disable failed\n");
    if (zeduve_gfx_disable_kcq(adev)) DRM_ERROR("KCQ disable failed\n");
  }
  if (is_vf(adev)) {
    gfx_v10_0_cp_gfx_enable(adev, false);
    // Clears the low byte that gfx_v10_0_kiq_setting wrote, so the KIQ is no longer named there. A
    // virtual function ends here without halting the compute engines.
    rmw(adev, gfx10_is_nv1x(adev) ? gc10_RLC_CP_SCHEDULERS_nv1x : gc10_RLC_CP_SCHEDULERS_nv2x, 0xFF, 0);
    return 0;
  }
  gfx_v10_0_cp_gfx_enable(adev, false);
  gfx_v10_0_cp_compute_enable(adev, false);
  gfx_v10_0_enable_gui_idle_interrupt(adev, false);
  return 0;
}

// Suspend and resume reuse the normal stop and start; the in_suspend and in_gpu_reset flags decide
// inside the queue code whether descriptors are rebuilt, restored or kept.
int gfx_v10_0_suspend(zeduve_device* adev) { return gfx_v10_0_hw_fini(adev); }
int gfx_v10_0_resume(zeduve_device* adev) { return gfx_v10_0_hw_init(adev); }

int set_cg(zeduve_device* adev, dov_clockgating_state s) { return gfx_v10_0_set_clockgating_state(adev, s); }
int set_pg(zeduve_device* adev, dov_powergating_state s) { return gfx_v10_0_set_powergating_state(adev, s); }

}  // namespace

// Software init goes through a wrapper that pairs it with sw_fini, which is why sw_init can return
// at the first failure without cleaning up itself.
constexpr zeduve_ip_funcs gfx_v10_0_ip_funcs = {
    .name = "gfx_v10_0",
    .early_init = gfx_v10_0_early_init,
    .late_init = gfx_v10_0_late_init,
    .sw_init = sw_init_or_undo<gfx_v10_0_sw_init, gfx_v10_0_sw_fini>,
    .sw_fini = gfx_v10_0_sw_fini,
    .early_fini = nullptr,
    .hw_init = gfx_v10_0_hw_init,
    .hw_fini = gfx_v10_0_hw_fini,
    .late_fini = nullptr,
    .suspend = gfx_v10_0_suspend,
    .resume = gfx_v10_0_resume,
    .is_idle = gfx_v10_0_is_idle,
    .wait_for_idle = gfx_v10_0_wait_for_idle,
    .check_soft_reset = nullptr,
    .pre_soft_reset = nullptr,
    .soft_reset = gfx_v10_0_soft_reset,
    .post_soft_reset = nullptr,
    .set_clockgating_state = set_cg,
    .set_powergating_state = set_pg,
    .get_clockgating_state = gfx_v10_0_get_clockgating_state,
    .enable_umd_pstate = nullptr,
};

constexpr zeduve_ip_block_version gfx_v10_0_ip_block = {DOV_IP_BLOCK_TYPE_GFX, 10, 0, 0, &gfx_v10_0_ip_funcs};

}  // namespace orv
