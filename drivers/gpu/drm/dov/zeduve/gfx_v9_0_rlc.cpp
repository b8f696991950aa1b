// The GFX 9 RLC: start, stop and reset, safe mode, the clear-state buffer
// with its table, the save/restore list, load balancing (LBPW), the direct
// firmware load and the RLCG register path of a virtual function.
#include "drivers/gpu/drm/dov/zeduve/gfx_v9_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/bitmap.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

// Load-balancing setting read by gfx_v9_0_rlc_resume. The default of -1 leaves the choice to the
// chip: CHIP_DADED turns balancing on for a nonzero value, CHIP_ZEDA20 for a value above zero. So
// -1 means on for the first and off for the second, 0 means off for both and 1 means on for both.
int zeduve_lbpw = -1;

namespace {

constexpr char kSrc[] = "drivers/gpu/drm/dov/zeduve/gfx_v9_0";

// --- The clear-state table: one context section of eight extents ---------------------------
constexpr u32 gfx9_cs_ext0[212] = {
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x40004000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x80000000, 0x40004000, 0x0000ffff,
    0x00000000, 0x40004000, 0x00000000, 0x40004000, 0x00000000, 0x40004000,
    0x00000000, 0x40004000, 0xaa99aaaa, 0x00000000, 0xffffffff, 0xffffffff,
    0x80000000, 0x40004000, 0x00000000, 0x00000000, 0x80000000, 0x40004000,
    0x80000000, 0x40004000, 0x80000000, 0x40004000, 0x80000000, 0x40004000,
    0x80000000, 0x40004000, 0x80000000, 0x40004000, 0x80000000, 0x40004000,
    0x80000000, 0x40004000, 0x80000000, 0x40004000, 0x80000000, 0x40004000,
    0x80000000, 0x40004000, 0x80000000, 0x40004000, 0x80000000, 0x40004000,
    0x80000000, 0x40004000, 0x80000000, 0x40004000, 0x80000000, 0x40004000,
    0x00000000, 0x3f800000, 0x00000000, 0x3f800000, 0x00000000, 0x3f800000,
    0x00000000, 0x3f800000, 0x00000000, 0x3f800000, 0x00000000, 0x3f800000,
    0x00000000, 0x3f800000, 0x00000000, 0x3f800000, 0x00000000, 0x3f800000,
    0x00000000, 0x3f800000, 0x00000000, 0x3f800000, 0x00000000, 0x3f800000,
    0x00000000, 0x3f800000, 0x00000000, 0x3f800000, 0x00000000, 0x3f800000,
    0x00000000, 0x3f800000,
};
constexpr u32 gfx9_cs_ext1[282] = {
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x01000000, 0x01000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000002, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
};
constexpr u32 gfx9_cs_ext2[4] = {
    0x00000000, 0x00000000, 0x00000000, 0x00000000,
};
constexpr u32 gfx9_cs_ext3[157] = {
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00090000, 0x00000004,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000100,
    0x00000080, 0x00000002, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000,
};
constexpr u32 gfx9_cs_ext4[2] = {
    0x00000000, 0x00000000,
};
constexpr u32 gfx9_cs_ext5[1] = {
    0x00000000,
};
constexpr u32 gfx9_cs_ext6[66] = {
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
};
constexpr u32 gfx9_cs_ext7[155] = {
    0x00000000, 0x00000000, 0x00001000, 0x00000000, 0x00000005, 0x3f800000,
    0x3f800000, 0x3f800000, 0x3f800000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0xffffffff, 0xffffffff, 0x00000000, 0x00000003, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x0000001e, 0x00000020, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
    0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
};

// Each entry gives the values, the first register and the register count, and the count must equal
// the length of its array because the buffer writer copies that many words. Runs are split where
// registers are skipped: the first covers 0xA000 to 0xA0D3 (212 registers) and the next starts at
// 0xA0D6, so 0xA0D4 and 0xA0D5 are not set. The null entry ends the walk and must stay last.
constexpr gfx9_cs_extent gfx9_sect_context[] = {
    {gfx9_cs_ext0, 0xA000, 212}, {gfx9_cs_ext1, 0xA0D6, 282}, {gfx9_cs_ext2, 0xA1F5, 4},
    {gfx9_cs_ext3, 0xA200, 157}, {gfx9_cs_ext4, 0xA2A0, 2},   {gfx9_cs_ext5, 0xA2A3, 1},
    {gfx9_cs_ext6, 0xA2A5, 66},  {gfx9_cs_ext7, 0xA2F5, 155}, {nullptr, 0, 0},
};

}  // namespace

// Sections are walked until a null section pointer, so the last entry is the terminator. A section
// with an id other than GFX9_SECT_CONTEXT makes the size function return 0 while the writer skips
// it, so a new kind of section needs changes in both.
const gfx9_cs_section gfx9_cs_data[] = {
    {gfx9_sect_context, GFX9_SECT_CONTEXT},
    {nullptr, GFX9_SECT_NONE},
};

// --- Clear-state buffer ---------------------------------------------------------------------

namespace {

// The table hangs off the device as an untyped pointer, which gfx_v9_0_rlc_init sets. Until then
// it may be null, and both callers check for that.
const gfx9_cs_section* cs_data(zeduve_device* adev) {
  return static_cast<const gfx9_cs_section*>(adev->gfx.rlc.cs_data);
}

}  // namespace

// Counts 32-bit words, not bytes, and must mirror gfx_v9_0_get_csb_buffer packet for packet, since
// the writer has no bound of its own. For the table above: 5 words of preamble, 879 register
// values plus 2 words for each of the 8 extents, and 4 closing words make 904. Without a table the
// size is 0.
u32 gfx_v9_0_get_csb_size(zeduve_device* adev) {
  const gfx9_cs_section* data = cs_data(adev);
  if (!data) return 0;
  u32 count = 2 + 3;   // preamble begin, context control
  for (const gfx9_cs_section* sect = data; sect->section; ++sect) {
    for (const gfx9_cs_extent* ext = sect->section; ext->extent; ++ext) {
      if (sect->id != GFX9_SECT_CONTEXT) return 0;
      // Two words of overhead per run: the packet header and the register offset.
      count += 2 + ext->reg_count;
    }
  }
  return count + 2 + 2;   // preamble end, clear state
}

// Emits the packet stream that gfx_v9_0_get_csb_size measures: begin marker, context control, one
// SET_CONTEXT_REG packet per extent, end marker, then CLEAR_STATE. The buffer must hold at least
// that many words. With no table or no buffer nothing is written.
void gfx_v9_0_get_csb_buffer(zeduve_device* adev, volatile u32* buffer) {
  const gfx9_cs_section* data = cs_data(adev);
  if (!data || !buffer) return;
  u32 n = 0;
  buffer[n++] = PACKET3(PACKET3_PREAMBLE_CNTL, 0);
  buffer[n++] = PREAMBLE_BEGIN_CLEAR_STATE;
  buffer[n++] = PACKET3(PACKET3_CONTEXT_CONTROL, 1);
  buffer[n++] = 0x80000000;
  buffer[n++] = 0x80000000;
  for (const gfx9_cs_section* sect = data; sect->section; ++sect)
    for (const gfx9_cs_extent* ext = sect->section; ext->extent; ++ext) {
      if (sect->id != GFX9_SECT_CONTEXT) continue;
      // The count field of a type 3 packet is the number of body words minus one. The body here is
      // the offset word plus reg_count values, so reg_count is already the right number: the
      // one-register extent gives a count of 1 and takes 3 words in all.
      buffer[n++] = PACKET3(PACKET3_SET_CONTEXT_REG, ext->reg_count);
      // The packet takes an offset from the start of the context register space, while the table
      // holds absolute register indices.
      buffer[n++] = ext->reg_index - PACKET3_SET_CONTEXT_REG_START;
      for (u32 i = 0; i < ext->reg_count; i++) buffer[n++] = ext->extent[i];
    }
  buffer[n++] = PACKET3(PACKET3_PREAMBLE_CNTL, 0);
  buffer[n++] = PREAMBLE_END_CLEAR_STATE;
  buffer[n++] = PACKET3(PACKET3_CLEAR_STATE, 0);
  buffer[n++] = 0;
}

namespace {

// Refills the clear-state buffer and then tells the RLC where it is and how long it is. The
// contents are written before the address registers, so the RLC is not pointed at a buffer that is
// still to be filled. A virtual function runs this too, hence the SOC15_RLC_SHADOWED flag that can
// route the writes through the RLCG path.
void gfx_v9_0_init_csb(zeduve_device* adev) {
  zeduve_rlc* rlc = &adev->gfx.rlc;
  gfx_v9_0_get_csb_buffer(adev, rlc->cs_ptr);
  gc9_wreg(adev, gc9_RLC_CSIB_ADDR_HI, static_cast<u32>(rlc->clear_state_gpu_addr >> 32), SOC15_RLC_SHADOWED);
  // The low half drops bits 0 and 1, so the buffer has to start on a 4-byte boundary for the
  // address to be exact.
  gc9_wreg(adev, gc9_RLC_CSIB_ADDR_LO, static_cast<u32>(rlc->clear_state_gpu_addr) & 0xfffffffc,
           SOC15_RLC_SHADOWED);
  gc9_wreg(adev, gc9_RLC_CSIB_LENGTH, rlc->clear_state_size, SOC15_RLC_SHADOWED);
}

// Number of CP jump tables for this chip: four on the three listed chips, five on the others.
int gfx_v9_0_cp_jump_table_num(zeduve_device* adev) {
  const u32 c = adev->asic_type;
  return (c == CHIP_VOVUDARU || c == CHIP_VAZEZI || c == CHIP_DERARERIZ) ? 4 : 5;
}

// --- Load balancing ---------------------------------------------------------------------------

struct lbpw_values {
  // The settings that differ between chips; init_lbpw writes the rest as fixed values.
  u32 thr2, thr4, cntr_max;
};

// Programs the thresholds and counters but leaves balancing off: the last control value,
// 0x80000094, has bit 0 clear, and enable_lbpw sets that bit later during resume.
void init_lbpw(zeduve_device* adev, const lbpw_values& v) {
  gc9_wreg(adev, gc9_RLC_LB_THR_CONFIG_1, 0x0000007F);
  gc9_wreg(adev, gc9_RLC_LB_THR_CONFIG_2, v.thr2);
  gc9_wreg(adev, gc9_RLC_LB_THR_CONFIG_3, 0x00000077);
  gc9_wreg(adev, gc9_RLC_LB_THR_CONFIG_4, v.thr4);
  gc9_wreg(adev, gc9_RLC_LB_CNTR_INIT, 0x00000000);
  gc9_wreg(adev, gc9_RLC_LB_CNTR_MAX, v.cntr_max);
  mutex_lock(&adev->grbm_idx_mutex);
  // All-ones selectors broadcast to every engine, array and instance. The index register is shared
  // by the whole device, so it is changed under grbm_idx_mutex, and the writes that depend on it
  // stay inside the lock.
  gfx_v9_0_select_se_sh(adev, 0xffffffff, 0xffffffff, 0xffffffff);
  gc9_wreg(adev, gc9_RLC_LB_INIT_CU_MASK, 0xffffffff);
  gc9_wreg(adev, gc9_RLC_LB_PARAMS, 0x033F1006);
  const u32 g7 = gc9_rreg(adev, gc9_RLC_GPM_GENERAL_7);
  // Keeps the low 16 bits and replaces the high half with 0x00C0. The addition cannot carry
  // because the high half was masked off first.
  gc9_wreg(adev, gc9_RLC_GPM_GENERAL_7, (g7 & 0xffff) + 0x00C00000);
  gc9_wreg(adev, gc9_RLC_LB_CNTL, 0x80000094);
  mutex_unlock(&adev->grbm_idx_mutex);
  // Must come after the unlock: this function takes grbm_idx_mutex itself, and a kernel mutex
  // cannot be taken twice by the same holder.
  gfx_v9_0_init_always_on_cu_mask(adev);
}

// Changes bit 0 alone, so the settings made by init_lbpw survive switching balancing on and off.
void enable_lbpw(zeduve_device* adev, bool enable) { gc9_rmw(adev, gc9_RLC_LB_CNTL, 1, enable ? 1 : 0); }

}  // namespace

// For each shader array, picks the lowest-numbered active compute units that are to stay on, up to
// a limit set by the chip type, then writes the mask to the hardware and records it in
// ao_cu_bitmap. Takes grbm_idx_mutex, so the caller must not hold it.
void gfx_v9_0_init_always_on_cu_mask(zeduve_device* adev) {
  zeduve_cu_info* cu_info = &adev->gfx.cu_info;
  const zeduve_gfx_config* c = &adev->gfx.config;
  u32 always_on_cu_num;
  if (adev->flags & ZEDUVE_IS_APU) always_on_cu_num = 4;
  else if (adev->asic_type == CHIP_ZEDA12) always_on_cu_num = 8;
  else always_on_cu_num = 12;
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 i = 0; i < c->max_shader_engines; i++)
    for (u32 j = 0; j < c->max_sh_per_se; j++) {
      u32 mask = 1, cu_bitmap = 0, counter = 0;
      // Points the register writes below at this one array; without it the mask of one array would
      // land in whichever was selected before.
      gfx_v9_0_select_se_sh(adev, i, j, 0xffffffff);
      // The bitmap has four rows, so engines from 4 upward fold into later columns: engine 5,
      // array 0 is found at [1][1]. The result is stored below with the same indexing.
      const u32 bitmap = cu_info->bitmap[i % 4][j + i / 4];
      // The bound of 32 matches the width of the mask, which would have shifted out to zero by
      // then.
      for (u32 k = 0; k < c->max_cu_per_sh && k < 32; k++) {
        if (bitmap & mask) {
          // With bitmap 0x37 and a limit of 4, units 0 and 1 give 0x3. On reaching unit 2 the
          // counter is 2, so 0x3 goes to the power-gating mask before unit 2 is added. Unit 3 is
          // absent, unit 4 brings the mask to 0x17, and unit 5 ends the loop because the limit is
          // reached. The power-gating mask is written only when a third active unit exists.
          if (counter == 2) gc9_wreg(adev, gc9_RLC_PG_ALWAYS_ON_CU_MASK, cu_bitmap);
          if (counter < always_on_cu_num) cu_bitmap |= mask;
          else break;
          counter++;
        }
        mask <<= 1;
      }
      gc9_wreg(adev, gc9_RLC_LB_ALWAYS_ACTIVE_CU_MASK, cu_bitmap);
      cu_info->ao_cu_bitmap[i % 4][j + i / 4] = cu_bitmap;
    }
  // Back to broadcast before the lock is dropped, so that later register writes are not confined
  // to the last array visited.
  gfx_v9_0_select_se_sh(adev, 0xffffffff, 0xffffffff, 0xffffffff);
  mutex_unlock(&adev->grbm_idx_mutex);
}

// --- Init -------------------------------------------------------------------------------------

namespace {

// Replaces the low 4 bits of the register with the VMID and keeps the rest. Larger VMIDs are cut
// to 4 bits: 0x12 would be written as 2.
void gfx_v9_0_update_spm_vmid(zeduve_device* adev, unsigned vmid) {
  // Bit 4 of the host's feature word selects access flag 2 for the write; otherwise no flag is
  // passed.
  const u32 flag = (adev->virt.gim_feature & (1u << 4)) ? 2 : 0;
  const u32 reg = gc9_addr(adev, gc9_RLC_SPM_MC_CNTL);
  const u32 data = (RREG32(reg) & ~0xfu) | (vmid & 0xf);
  gc9_wreg_addr(adev, reg, data, flag);
}

}  // namespace

// One-time setup before the RLC is first resumed. An error from either buffer allocation is
// returned at once, before the load-balancing and SPM registers are touched.
int gfx_v9_0_rlc_init(zeduve_device* adev) {
  zeduve_rlc* rlc = &adev->gfx.rlc;
  // Set before the clear-state buffer is created, because the size function reports 0 while this
  // pointer is null.
  rlc->cs_data = gfx9_cs_data;
  int r = zeduve_gfx_rlc_init_csb(adev);
  if (r) return r;
  if (adev->flags & ZEDUVE_IS_APU) {
    // 66 KiB, set before the call that creates the table. Only APUs get this table here.
    rlc->cp_table_size = 67584;   // the CP jump tables
    r = zeduve_gfx_rlc_init_cpt(adev);
    if (r) return r;
  }
  if (adev->asic_type == CHIP_DADED) init_lbpw(adev, {0x0333A5A7, 0x02FA4030, 0x00000500});
  else if (adev->asic_type == CHIP_ZEDA20) init_lbpw(adev, {0x033388F8, 0x02FA2710, 0x00000800});
  // The hook is optional, so it is tested first. 0xf is the highest VMID the 4-bit field can hold.
  if (rlc->funcs->update_spm_vmid) rlc->funcs->update_spm_vmid(adev, 0xf);
  return 0;
}

// --- Start, stop, reset ---------------------------------------------------------------------

bool gfx_v9_0_is_rlc_enabled(zeduve_device* adev) { return gc9_rreg(adev, gc9_RLC_CNTL) & 1; }

// Asks the RLC to enter safe mode and waits for its answer. The value 3 is the command bit (bit 0)
// plus the enter request (bit 1); the RLC clears bit 0 once it has taken the command. Running out
// of polls is not reported, so a caller cannot tell from the return that safe mode was reached.
void gfx_v9_0_set_safe_mode(zeduve_device* adev) {
  gc9_wreg(adev, gc9_RLC_SAFE_MODE, 3);
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); i++) {
    if (!(gc9_rreg(adev, gc9_RLC_SAFE_MODE) & 1)) break;
    udelay(1);
  }
}

// Command bit with the enter request clear, which asks the RLC to leave safe mode. Unlike entry,
// this does not wait for the acknowledgement.
void gfx_v9_0_unset_safe_mode(zeduve_device* adev) { gc9_wreg(adev, gc9_RLC_SAFE_MODE, 1); }

namespace {

// Waits for the serial register buses to go idle, first the compute-unit masters of each shader
// array in turn, then the remaining masters. A timeout in the first part prints a message and
// skips the second; a timeout in the second passes silently.
void wait_for_rlc_serdes(zeduve_device* adev) {
  const zeduve_gfx_config* c = &adev->gfx.config;
  mutex_lock(&adev->grbm_idx_mutex);
  for (u32 i = 0; i < c->max_shader_engines; i++)
    for (u32 j = 0; j < c->max_sh_per_se; j++) {
      gfx_v9_0_select_se_sh(adev, i, j, 0xffffffff);
      u32 k;
      for (k = 0; poll_more(k, adev->usec_timeout, __func__); k++) {
        if (gc9_rreg(adev, gc9_RLC_SERDES_CU_MASTER_BUSY) == 0) break;
        udelay(1);
      }
      // The loop leaves k at the limit only if the busy register was not seen at zero.
      if (k == adev->usec_timeout) {
        // The early exit has to undo the selection and the lock just as the normal path does, or
        // later users would address a single array or block on the mutex.
        gfx_v9_0_select_se_sh(adev, 0xffffffff, 0xffffffff, 0xffffffff);
        mutex_unlock(&adev->grbm_idx_mutex);
        DRM_INFO("Timeout wait for RLC serdes %u,%u\n", i, j);
        return;
      }
    }
  gfx_v9_0_select_se_sh(adev, 0xffffffff, 0xffffffff, 0xffffffff);
  mutex_unlock(&adev->grbm_idx_mutex);
  for (u32 k = 0; poll_more(k, adev->usec_timeout, __func__); k++) {
    // These masters are read once for the whole device, not per array. The mask covers bits 0 to
    // 19 except bit 17, so a set bit 17 does not hold up the wait.
    if ((gc9_rreg(adev, gc9_RLC_SERDES_NONCU_MASTER_BUSY) & 0xDFFFF) == 0) break;
    udelay(1);
  }
}

}  // namespace

// Clears the enable bit first, then turns off the GUI idle interrupt and waits for the serial
// buses to drain, so that transfers already under way can finish before the caller reprograms
// anything.
void gfx_v9_0_rlc_stop(zeduve_device* adev) {
  gc9_rmw(adev, gc9_RLC_CNTL, 1, 0);
  gfx_v9_0_enable_gui_idle_interrupt(adev, false);
  wait_for_rlc_serdes(adev);
}

// Pulses bit 2 of the soft-reset register, with 50 microseconds in reset and 50 more for recovery.
// The read-modify-write leaves the reset bits of other blocks alone.
void gfx_v9_0_rlc_reset(zeduve_device* adev) {
  gc9_rmw(adev, gc9_GRBM_SOFT_RESET, 1u << 2, 1u << 2);
  udelay(50);
  gc9_rmw(adev, gc9_GRBM_SOFT_RESET, 1u << 2, 0);
  udelay(50);
}

// Sets the enable bit and gives the RLC 50 microseconds to come up. On an APU the GUI idle
// interrupt is left as it is here.
void gfx_v9_0_rlc_start(zeduve_device* adev) {
  gc9_rmw(adev, gc9_RLC_CNTL, 1, 1);
  udelay(50);
  if (!(adev->flags & ZEDUVE_IS_APU)) {
    gfx_v9_0_enable_gui_idle_interrupt(adev, true);
    udelay(50);
  }
}

// --- Save/restore list --------------------------------------------------------------------------

namespace {

// These are both the sizes of the caller's arrays and the number of slots written to the hardware.
constexpr u32 kStartingOffsets = 10, kUniqueRegs = 8;

// Walks the indirect part of the register-list format from `start`: the
// starting offset of each run and the distinct indirect registers.  False
// when the list names more distinct registers than the RLC has index
// slots or a triple runs past the list's end (a malformed file).
bool parse_ind_reg_list(const u32* list, u32 start, u32 size, u32* starting, u32* n_starting, u32* unique,
                        u32* n_unique) {
  bool new_entry = true;
  *n_starting = 0;
  *n_unique = 0;
  // The body is a series of runs, each made of triples and closed by 0xFFFFFFFF. For triples
  // ending in 0x100 and 0x200, a terminator, another triple ending in 0x100 and a terminator,
  // parsed from index 0, the runs start at 0 and 7 and the distinct registers are 0x100 and 0x200.
  // Offsets count from the start of the whole list, not from `start`.
  for (u32 i = start; i < size; i++) {
    if (new_entry) {
      new_entry = false;
      // Runs beyond the tenth raise a warning and their offsets are dropped, but the walk goes on
      // and still collects their registers.
      if (*n_starting < kStartingOffsets) starting[(*n_starting)++] = i;
      else warn_at(kSrc, __LINE__, 0, nullptr);
    }
    if (list[i] == 0xFFFFFFFF) {
      new_entry = true;
      continue;
    }
    // The third word of the triple must lie inside the list. With 6 words, a triple at index 3
    // ends at 5 and is accepted; one at index 4 is not.
    if (i + 2 >= size) return false;
    i += 2;
    u32 k;
    for (k = 0; k < *n_unique; k++)
      if (unique[k] == list[i]) break;
    if (k == *n_unique) {
      if (*n_unique == kUniqueRegs) return false;
      unique[(*n_unique)++] = list[i];
    }
  }
  return true;
}

// Loads the save/restore list into the RLC: the register data into ARAM, the format list into
// scratch memory with register numbers turned into slot indices, then the sizes, run offsets and
// slot contents. If the list is rejected or cannot be copied, the function returns before its
// first register write.
void init_rlcg_reg_access_ctrl_list(zeduve_device* adev) {
  zeduve_rlc* rlc = &adev->gfx.rlc;
  const u32 fmt_words = rlc->reg_list_format_size_bytes / 4;
  const u32 direct = rlc->reg_list_format_direct_reg_list_length;
  // The loops below index the list up to the direct length, so a longer direct part would run past
  // the format data.
  if (direct > fmt_words) {
    dev_warn(adev->dev, "zeduve: RLC register list format is shorter than its direct part\n");
    return;
  }
  u32* list = static_cast<u32*>(kmemdup(rlc->register_list_format, fmt_words * 4 + 4, GFP_KERNEL));
  if (!list) return;
  u32 starting[kStartingOffsets] = {}, unique[kUniqueRegs] = {}, n_starting, n_unique;
  if (!parse_ind_reg_list(list, direct, fmt_words, starting, &n_starting, unique, &n_unique)) {
    dev_warn(adev->dev, "zeduve: RLC register list format is malformed, save/restore list not loaded\n");
    kfree(list);
    return;
  }
  // Bit 1 makes the ARAM address advance with each data write, so the address is set just once
  // before the loop.
  WREG32(gc9_addr(adev, gc9_RLC_SRM_CNTL), RREG32(gc9_addr(adev, gc9_RLC_SRM_CNTL)) | 2);
  WREG32(gc9_addr(adev, gc9_RLC_SRM_ARAM_ADDR), 0);
  for (u32 i = 0; i < rlc->reg_list_size_bytes / 4; i++)
    WREG32(gc9_addr(adev, gc9_RLC_SRM_ARAM_DATA), rlc->register_restore[i]);
  const u32 scratch_addr = gc9_addr(adev, gc9_RLC_GPM_SCRATCH_ADDR);
  const u32 scratch_data = gc9_addr(adev, gc9_RLC_GPM_SCRATCH_DATA);
  // Scratch memory works as an address and data pair: the start address is written once, and the
  // words that follow are streamed through the data register.
  WREG32(scratch_addr, rlc->reg_list_format_start);
  for (u32 i = 0; i < direct; i++) WREG32(scratch_data, list[i]);
  // Direct words went in unchanged; here the third word of each triple is replaced by its index in
  // `unique`. With 0x100 and 0x200 collected, a triple ending in 0x200 is written with 1 as its
  // last word. Terminators are copied as they are. Reading two words ahead relies on the parser
  // having refused a list that ends inside a triple.
  for (u32 i = direct; i < fmt_words; i++) {
    if (list[i] == 0xFFFFFFFF) {
      WREG32(scratch_data, list[i]);
      continue;
    }
    WREG32(scratch_data, list[i]);
    WREG32(scratch_data, list[i + 1]);
    u32 k = 0;
    while (k < n_unique && unique[k] != list[i + 2]) k++;
    WREG32(scratch_data, k);
    i += 2;
  }
  WREG32(scratch_addr, rlc->reg_restore_list_size);
  // The length is given in units of two 32-bit words: 64 bytes become 8.
  WREG32(scratch_data, rlc->reg_list_size_bytes >> 3);
  WREG32(scratch_addr, rlc->starting_offsets_start);
  // All ten slots are written; those without a run hold 0 from the array's initialiser.
  for (u32 i = 0; i < kStartingOffsets; i++) WREG32(scratch_data, starting[i]);
  // Slot i here must be the same i that was written into the triples above, so the order of
  // `unique` may not change between the two loops.
  for (u32 i = 0; i < kUniqueRegs; i++) {
    if (!unique[i]) continue;
    // One list word packs two values: the low 18 bits go to the address register and bits 20 and
    // up to the data register. 0x00312345 splits into 0x12345 and 0x3. The signed shift fills with
    // the top bit, so 0x80012345 gives 0xFFFFF800 for the data.
    WREG32(gc9_addr(adev, gc9_RLC_SRM_INDEX_CNTL_ADDR_0) + i, unique[i] & 0x3FFFF);
    WREG32(gc9_addr(adev, gc9_RLC_SRM_INDEX_CNTL_DATA_0) + i, static_cast<u32>(static_cast<s32>(unique[i]) >> 20));
  }
  kfree(list);
}

// Sets up what the RLC needs for save/restore and power gating, in stages that depend on the
// firmware version and pg_flags. The clear-state buffer is set up in every case; the later stages
// are skipped when their flags are absent.
void init_pg(zeduve_device* adev) {
  gfx_v9_0_init_csb(adev);
  if (adev->gfx.rlc.is_rlc_v2_1) {
    if (adev->asic_type == CHIP_ZEDA12 || (adev->apu_flags & ZEDUVE_APU_IS_DADED2))
      init_rlcg_reg_access_ctrl_list(adev);
    gc9_rmw(adev, gc9_RLC_SRM_CNTL, 1, 1);
  }
  if (!(adev->pg_flags & 0xE7)) return;
  // The jump table address is passed in units of 256 bytes, so the low 8 bits are lost and the
  // table must be aligned to that.
  gc9_wreg(adev, gc9_RLC_JUMP_TABLE_RESTORE, static_cast<u32>(adev->gfx.rlc.cp_table_gpu_addr >> 8));
  // A narrower test than the one above: flags from 0xE0 alone need the jump table but not the
  // delays that follow.
  if (!(adev->pg_flags & 0x7)) return;
  gc9_wreg(adev, gc9_CP_RB_WPTR_POLL_CNTL, (gc9_rreg(adev, gc9_CP_RB_WPTR_POLL_CNTL) & 0xffff) + 0x00600000);
  gc9_wreg(adev, gc9_RLC_PG_DELAY, 0x40101010);
  gc9_wreg(adev, gc9_RLC_PG_DELAY_2, (gc9_rreg(adev, gc9_RLC_PG_DELAY_2) & ~0xff00u) | 0x400);
  // Replaces the 16-bit field at bits 3 to 18; 0x2af80 is 0x55F0 shifted left by 3.
  gc9_wreg(adev, gc9_RLC_AUTO_PG_CTRL, (gc9_rreg(adev, gc9_RLC_AUTO_PG_CTRL) & ~0x7fff8u) | 0x2af80);
  if (adev->asic_type == CHIP_VAZEZI) return;
  const u32 pwr = soc15_reg(adev, PWR_HWIP, 0, 0, pwr_mmPWR_MISC_CNTL_STATUS);
  u32 data = RREG32(pwr);
  // Two steps, each written only if the register does not already hold the wanted value: first bit
  // 0, then the value 2 in bits 1 and 2. Starting from 0 the writes are 1 and then 5; starting
  // from 5 nothing is written.
  if (!(data & 1)) {
    data |= 1;
    WREG32(pwr, data);
  }
  if (((data >> 1) & 3) != 2) {
    data = (data & ~6u) | (2u << 1);
    WREG32(pwr, data);
  }
}

// Streams the firmware image word by word through one data register, after setting the start
// address. The RLC must be stopped meanwhile, which gfx_v9_0_rlc_resume sees to. Returns -EINVAL
// when no image was loaded.
int load_rlc_microcode(zeduve_device* adev) {
  const firmware* fw = adev->gfx.rlc_fw;
  if (!fw) return -EINVAL;
  zeduve_ucode_print_rlc_hdr(fw->data);
  // The header, little-endian, holds the byte offset of the code at 24 and its byte size at 20.
  // The size is divided down to whole words.
  const u32 off = zeduve_fw_le32(fw->data + 24), n = zeduve_fw_le32(fw->data + 20) / 4;
  gc9_wreg(adev, gc9_RLC_GPM_UCODE_ADDR, 0x2000);
  for (u32 i = 0; i < n; i++) gc9_wreg(adev, gc9_RLC_GPM_UCODE_DATA, zeduve_fw_le32(fw->data + off + 4 * i));
  // After the last data word the address register takes the firmware version, replacing the load
  // address.
  gc9_wreg(adev, gc9_RLC_GPM_UCODE_ADDR, adev->gfx.rlc_fw_version);
  return 0;
}

}  // namespace

// Brings the RLC up from any state: stop it, switch off clock gating, set up the lists and power
// gating, load firmware, choose load balancing, start it. If the firmware load fails, the error is
// returned and the RLC stays stopped.
int gfx_v9_0_rlc_resume(zeduve_device* adev) {
  // A virtual function programs just the clear-state buffer and leaves the running RLC alone.
  if (zeduve_sriov_vf(adev)) {
    gfx_v9_0_init_csb(adev);
    return 0;
  }
  adev->gfx.rlc.funcs->stop(adev);
  gc9_wreg(adev, gc9_RLC_CGCG_CGLS_CTRL, 0);
  init_pg(adev);
  // With PSP loading the image is not written from here.
  if (adev->firmware.load_type != ZEDUVE_FW_LOAD_PSP) {
    const int r = load_rlc_microcode(adev);
    if (r) return r;
  }
  if (adev->asic_type == CHIP_DADED) enable_lbpw(adev, zeduve_lbpw != 0);
  else if (adev->asic_type == CHIP_ZEDA20) enable_lbpw(adev, zeduve_lbpw > 0);
  adev->gfx.rlc.funcs->start(adev);
  return 0;
}

// --- The RLCG register path of a virtual function -------------------------------------------------

void gfx_v9_0_sriov_wreg(zeduve_device* adev, u32 offset, u32 value, u32 acc_flags, u32 hwip) {
  (void)hwip;
  // The detour through the RLC is taken only for a flagged register on a virtual function outside
  // its runtime phase. Other writes go straight to the device, with bit 1 of acc_flags passed on.
  const bool rlcg = (acc_flags & SOC15_RLC_SHADOWED) && zeduve_sriov_vf(adev) && !zeduve_sriov_runtime(adev);
  if (!rlcg) {
    zeduve_device_write_reg(adev, offset, value, acc_flags & 2);
    return;
  }
  // A pointer to 32-bit words, so the register indices are added as they are, and scratch0 + 1 is
  // the next register.
  volatile u32* mmio = static_cast<volatile u32*>(adev->rmmio);
  const u32 scratch0 = gc9_addr(adev, gc9_SCRATCH_REG0);
  const u32 grbm_cntl = gc9_addr(adev, gc9_GRBM_GFX_CNTL), grbm_idx = gc9_addr(adev, gc9_GRBM_GFX_INDEX);
  // The two GRBM selection registers are written directly, with a copy left in the third or fourth
  // scratch register, and need no handshake.
  if (offset == grbm_cntl || offset == grbm_idx) {
    writel(value, mmio + scratch0 + (offset == grbm_cntl ? 2 : 3));
    writel(value, mmio + offset);
    return;
  }
  // The handshake: value first, then the register offset with bit 31 set as a pending mark, then
  // the interrupt that wakes the RLC. The order matters, because both words must be in place when
  // the RLC looks at them. Bit 31 falling back to 0 tells that the write was done.
  writel(value, mmio + scratch0);
  writel(offset | 0x80000000, mmio + scratch0 + 1);
  writel(1, mmio + gc9_addr(adev, gc9_RLC_SPARE_INT));
  u32 i;
  // Up to 50000 polls 10 microseconds apart, so at least half a second before giving up. A timeout
  // is only logged; the function returns nothing to the caller.
  for (i = 0; i < 50000; i++) {
    if (!(readl(mmio + scratch0 + 1) & 0x80000000)) break;
    udelay(10);
  }
  if (i >= 50000) printk(KERN_ERR "zeduve: timeout: rlcg program reg:0x%05x failed !\n", offset);
}

namespace {

// True for exactly two registers, the GRBM index and the SQ indirect index.
bool gfx_v9_0_is_rlcg_access_range(zeduve_device* adev, u32 offset) {
  return offset == gc9_addr(adev, gc9_GRBM_GFX_INDEX) || offset == gc9_addr(adev, gc9_SQ_IND_INDEX);
}

}  // namespace

// The RLC operations for this generation. gfx_v9_0_rlc_resume calls stop and start through the
// device's table rather than by name. sriov_rreg is null, so code using it has to test it first.
const zeduve_rlc_funcs gfx_v9_0_rlc_funcs = {
    .is_rlc_enabled = gfx_v9_0_is_rlc_enabled,
    .set_safe_mode = gfx_v9_0_set_safe_mode,
    .unset_safe_mode = gfx_v9_0_unset_safe_mode,
    .init = gfx_v9_0_rlc_init,
    .get_csb_size = gfx_v9_0_get_csb_size,
    .get_csb_buffer = gfx_v9_0_get_csb_buffer,
    .get_cp_table_num = gfx_v9_0_cp_jump_table_num,
    .resume = gfx_v9_0_rlc_resume,
    .stop = gfx_v9_0_rlc_stop,
    .reset = gfx_v9_0_rlc_reset,
    .start = gfx_v9_0_rlc_start,
    .update_spm_vmid = gfx_v9_0_update_spm_vmid,
    .sriov_wreg = gfx_v9_0_sriov_wreg,
    .sriov_rreg = nullptr,
    .is_rlcg_access_range = gfx_v9_0_is_rlcg_access_range,
};

}  // namespace orv
