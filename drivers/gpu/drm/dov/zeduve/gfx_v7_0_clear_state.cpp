// The GFX 7 clear-state table: the default values of the graphics context
// registers, in seven runs, and the clear-state buffer the RLC carries
// (the same packets the graphics ring's preamble replays).
#include "drivers/gpu/drm/dov/zeduve/gfx_v7_0.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_pm4.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx7.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"

namespace orv {

namespace {

// The default of one context register; every register not listed is 0.
constexpr u32 cs_default(u32 reg) {
  // Registers 0xA092 and 0xA093 are left out on purpose: they fall through to the switch, which
  // has no case for them, and come out as 0. Elsewhere in the range the low bit decides, so 0xA094
  // gives 0x80000000 and 0xA095 gives 0x40004000.
  if (reg >= 0xA090 && reg <= 0xA0B3 && reg != 0xA092 && reg != 0xA093)   // scissor and viewport pairs
    return (reg & 1) ? 0x40004000 : 0x80000000;
  // 0x3F800000 is 1.0 as a 32-bit float. Just the odd registers take it; the even ones between
  // them fall through and become 0.
  if (reg >= 0xA0B5 && reg <= 0xA0D3 && (reg & 1)) return 0x3F800000;       // viewport depth maxima
  if (reg >= 0xA2FA && reg <= 0xA2FD) return 0x3F800000;
  switch (reg) {
    case 0xA00D: case 0xA082: case 0xA085: case 0xA087: case 0xA089: case 0xA08B: return 0x40004000;
    case 0xA081: return 0x80000000;
    case 0xA083: return 0xFFFF;
    case 0xA08C: return 0xAA99AAAA;
    case 0xA08E: case 0xA08F: case 0xA100: case 0xA30E: case 0xA30F: return 0xFFFFFFFF;
    case 0xA1B6: return 0x2;
    case 0xA204: return 0x90000;
    case 0xA205: return 0x4;
    case 0xA295: return 0x100;
    case 0xA296: return 0x80;
    case 0xA297: return 0x2;
    case 0xA2AA: return 0xFF;
    case 0xA2F7: return 0x1000;
    case 0xA2F9: return 0x5;
    case 0xA316: return 0xE;
    case 0xA317: return 0x10;
    default: return 0;
  }
}

template <u32 First, u32 Count>
struct cs_run {
  // Filled from cs_default by the constexpr constructor, so the constants below are computed at
  // compile time and v[i] is the default of register First + i.
  u32 v[Count];
  constexpr cs_run() : v{} {
    for (u32 i = 0; i < Count; ++i) v[i] = cs_default(First + i);
  }
};

// A run stops where registers must be skipped: 212 is 0xD4, so this one ends at 0xA0D3, and the
// next starts at 0xA0D6.
constexpr cs_run<0xA000, 212> kRun1;
constexpr cs_run<0xA0D6, 274> kRun2;
constexpr cs_run<0xA1F5, 6> kRun3;
constexpr cs_run<0xA200, 157> kRun4;
constexpr cs_run<0xA2A0, 2> kRun5;
constexpr cs_run<0xA2A3, 1> kRun6;
constexpr cs_run<0xA2A5, 233> kRun7;

// Start and count repeat the template arguments above and must be changed together with them; a
// count larger than its array would make the packet writer read past the end.
constexpr gfx_v7_0_cs_extent kContextRegs[] = {
    {kRun1.v, 0xA000, 212}, {kRun2.v, 0xA0D6, 274}, {kRun3.v, 0xA1F5, 6}, {kRun4.v, 0xA200, 157},
    {kRun5.v, 0xA2A0, 2},   {kRun6.v, 0xA2A3, 1},   {kRun7.v, 0xA2A5, 233}, {nullptr, 0, 0},
};

// The raster pair the clear-state buffer carries, by chip.
void csb_raster_pair(u32 chip, u32* rc, u32* rc1) {
  // Not interchangeable with gfx_v7_0_raster_config: Razozo gets 0 here but 0x2 there.
  switch (chip) {
    case CHIP_ZUVADIV: *rc = 0x16000012; *rc1 = 0; break;
    case CHIP_VURURI: *rc = 0x3A00161A; *rc1 = 0x2E; break;
    default: *rc = 0; *rc1 = 0; break;   // Razozo, Vavuzi, Zodudev
  }
}

}  // namespace

const gfx_v7_0_cs_section gfx_v7_0_clear_state_table[] = {
    {kContextRegs, GFX7_SECT_CONTEXT},
    {nullptr, 0},
};

// Must count exactly the dwords gfx_v7_0_get_csb_buffer writes. For the full table that is 5 up
// front, 885 values plus 2 header dwords for each of 7 runs (899), and 8 at the end: 912.
u32 gfx_v7_0_get_csb_size(zeduve_device* adev) {
  const auto* table = static_cast<const gfx_v7_0_cs_section*>(adev->gfx.rlc.cs_data);
  if (!table) return 0;
  u32 count = 2 + 3;   // begin clear state, context control
  for (const gfx_v7_0_cs_section* sect = table; sect->section; ++sect) {
    if (sect->id != GFX7_SECT_CONTEXT) return 0;
    for (const gfx_v7_0_cs_extent* ext = sect->section; ext->extent; ++ext) count += 2 + ext->reg_count;
  }
  return count + 4 + 2 + 2;   // raster pair, end clear state, clear state
}

void gfx_v7_0_get_csb_buffer(zeduve_device* adev, volatile u32* buffer) {
  const auto* table = static_cast<const gfx_v7_0_cs_section*>(adev->gfx.rlc.cs_data);
  if (!table || !buffer) return;
  u32 n = 0;
  buffer[n++] = PACKET3(PACKET3_PREAMBLE_CNTL, 0);
  buffer[n++] = PREAMBLE_BEGIN_CLEAR_STATE;
  buffer[n++] = PACKET3(PACKET3_CONTEXT_CONTROL, 1);
  buffer[n++] = 0x80000000;
  buffer[n++] = 0x80000000;
  for (const gfx_v7_0_cs_section* sect = table; sect->section; ++sect) {
    if (sect->id != GFX7_SECT_CONTEXT) return;
    for (const gfx_v7_0_cs_extent* ext = sect->section; ext->extent; ++ext) {
      // A type 3 packet's count field holds the payload length minus one. The payload is one
      // offset plus reg_count values, so reg_count itself goes in.
      buffer[n++] = PACKET3_SET_CONTEXT_REG_BASE_HDR | (ext->reg_count & 0x3FFF) << 16;
      buffer[n++] = ext->reg_index - PACKET3_SET_CONTEXT_REG_START;
      for (u32 i = 0; i < ext->reg_count; ++i) buffer[n++] = ext->extent[i];
    }
  }
  u32 rc, rc1;
  csb_raster_pair(adev->asic_type, &rc, &rc1);
  // A count of 2 means three payload dwords: the offset, then values for two consecutive
  // registers.
  buffer[n++] = PACKET3(PACKET3_SET_CONTEXT_REG, 2);
  buffer[n++] = regs::gfx7::mmPA_SC_RASTER_CONFIG - PACKET3_SET_CONTEXT_REG_START;
  buffer[n++] = rc;
  buffer[n++] = rc1;
  buffer[n++] = PACKET3(PACKET3_PREAMBLE_CNTL, 0);
  buffer[n++] = PREAMBLE_END_CLEAR_STATE;
  buffer[n++] = PACKET3(PACKET3_CLEAR_STATE, 0);
  buffer[n++] = 0;
}

}  // namespace orv
