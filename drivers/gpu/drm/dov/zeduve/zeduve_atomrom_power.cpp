// The classic video BIOS's clock and power facts: spread spectrum (table
// 26), the clock-divider, memory-PLL, memory-timing and voltage-query
// command tables, the voltage objects (table 32) and the memory
// controller's register table (28).  Reads of the image are bounded; a
// command table runs with a parameter block of known size.
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"

#include "include/drm/drm_print.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

bool data_table(zeduve_device* adev, int index, u16* size, u8* frev, u8* crev, u32* off) {
  atom_context* ctx = adev->mode_info.atom_context;
  u16 o;
  if (!ctx || !zeduve_atom_parse_data_header(ctx, index, size, frev, crev, &o)) return false;
  *off = o;
  return true;
}

// Also false when there is no ATOM context. ps_block::run does not test the context, so a caller
// must get true here before it runs a table.
bool cmd_table(zeduve_device* adev, int index, u8* frev, u8* crev) {
  atom_context* ctx = adev->mode_info.atom_context;
  return ctx && zeduve_atom_parse_cmd_header(ctx, index, frev, crev);
}

// A parameter block of N dwords, addressed by byte as the tables lay it out.
template <u32 N>
struct ps_block {
  // Both input and output: a run leaves its results in the same dwords, so inputs must be set
  // before it and results read after it. Bytes a caller does not set go in as 0.
  u32 d[N] = {};
  // Byte 0 is the low byte of d[0], whatever the host's byte order: b(5) is bits 8 to 15 of d[1].
  u8 b(u32 i) const { return static_cast<u8>(d[i / 4] >> (8 * (i % 4))); }
  u16 w(u32 i) const { return static_cast<u16>(b(i) | b(i + 1) << 8); }
  // Clears the byte before setting it, so the other three bytes of the dword keep their values.
  void set_b(u32 i, u8 v) {
    const u32 sh = 8 * (i % 4);
    d[i / 4] = (d[i / 4] & ~(0xFFu << sh)) | static_cast<u32>(v) << sh;
  }
  void set_w(u32 i, u16 v) {
    set_b(i, static_cast<u8>(v));
    set_b(i + 1, static_cast<u8>(v >> 8));
  }
  // N tells the interpreter the block's length in dwords. A non-zero result is an error code,
  // which callers pass on without reading the block.
  int run(zeduve_device* adev, int index) {
    return zeduve_atom_execute_table_sized(adev->mode_info.atom_context, index, d, N);
  }
};

// The voltage-object table, when its revision is the one this code reads:
// 0 with the table's offset and size, -22 after the error line, 1 when the
// table is absent.
int voltage_objects(zeduve_device* adev, u32* t, u16* size) {
  u8 frev, crev;
  if (!data_table(adev, ATOM_DT_VOLTAGE_OBJECT, size, &frev, &crev, t)) return 1;
  if (frev != 3 || crev != 1) {
    DRM_ERROR("unknown voltage object table\n");
    return -EINVAL;
  }
  return 0;
}

// The first object with the type and mode, or 0.  Objects follow from
// offset 4 up to the table size; an object whose size is below its 4-byte
// header ends the walk (it would not step).
u32 find_voltage_object(zeduve_device* adev, u32 t, u16 size, u8 type, u8 mode) {
  // Each step is at least 4, so the walk ends. 0 can stand for "not found" because an object
  // starts at t + 4 or later.
  for (u32 o = 4; o + 4 <= size;) {
    const u32 obj = t + o;
    if (zeduve_bios8(adev, obj) == type && zeduve_bios8(adev, obj + 1) == mode) return obj;
    const u16 obj_size = zeduve_bios16(adev, obj + 2);
    if (obj_size < 4) return 0;
    o += obj_size;
  }
  return 0;
}

}  // namespace

// Finds the spread-spectrum settings for a clock source at the given clock. *ss is left alone when
// the firmware flags rule the source out or the table is missing, and is zeroed once the table is
// found, even if false is returned later.
bool zeduve_atomrom_get_asic_ss_info(zeduve_device* adev, zeduve_atom_ss* ss, int id, u32 clock) {
  const u32 flags = adev->mode_info.firmware_flags;
  if (id == ASIC_INTERNAL_MEMORY_SS && !(flags & 0x8)) return false;
  if (id == ASIC_INTERNAL_ENGINE_SS && !(flags & 0x10)) return false;
  u16 size;
  u8 frev, crev;
  u32 t;
  if (!data_table(adev, ATOM_DT_ASIC_SS, &size, &frev, &crev, &t)) return false;
  *ss = {};
  if (frev < 1 || frev > 3) {
    DRM_ERROR("Unsupported ASIC_InternalSS_Info table: %d %d\n", frev, crev);
    return false;
  }
  const bool mem_or_engine = id == ASIC_INTERNAL_MEMORY_SS || id == ASIC_INTERNAL_ENGINE_SS;
  // Entries are 12 bytes after a 4-byte header: clock limit at 0, percentage at 4, rate at 6, id
  // at 8, mode at 9. A size of 40 gives 3 entries.
  const u32 n = size >= 4 ? (size - 4u) / 12 : 0;
  for (u32 i = 0; i < n; i++) {
    const u32 e = t + 4 + i * 12;
    // Takes the first entry of this id whose limit is not below the clock, so the table's order
    // matters: with limits 20000 and 40000, a clock of 30000 uses the second.
    if (zeduve_bios8(adev, e + 8) != id || zeduve_bios32(adev, e) < clock) continue;
    const u8 mode = zeduve_bios8(adev, e + 9);
    ss->percentage = zeduve_bios16(adev, e + 4);
    ss->type = mode;
    ss->rate = zeduve_bios16(adev, e + 6);
    // The percentage is passed on as stored, and this says what to divide it by: 100, or 1000 when
    // a revision 3 entry has mode bit 4.
    ss->percentage_divider = 100;
    if (frev == 2 && crev == 2 && mem_or_engine) ss->rate /= 100;
    if (frev == 3) {
      if (mode & 0x10) ss->percentage_divider = 1000;
      // Memory and engine rates are stored 100 times larger in this revision, as in 2.2: 3000
      // becomes 30.
      if (mem_or_engine) ss->rate /= 100;
      // On an APU the system-info table may override the entry. This follows the scaling above, so
      // an override is used as it stands.
      if (adev->flags & ZEDUVE_IS_APU) {
        u8 ifrev, icrev;
        u32 igp;
        if (data_table(adev, ATOM_DT_INTEGRATED_SYSTEM_INFO, nullptr, &ifrev, &icrev, &igp)) {
          if (icrev >= 6 && icrev <= 9) {
            u32 at = 0;
            if (id == 4) at = 284;
            else if (id == 5) at = 280;
            else if (id == 6) at = 276;
            if (at) {
              // A zero word means no override and keeps the entry's value; percentage and rate are
              // decided separately.
              if (const u16 pct = zeduve_bios16(adev, igp + at)) ss->percentage = pct;
              if (const u16 rate = zeduve_bios16(adev, igp + at + 2)) ss->rate = rate;
            }
          } else {
            // Only the override is lost here; the entry's own values are still returned as found.
            DRM_ERROR("Unsupported IGP table: %d %d\n", ifrev, icrev);
          }
        }
      }
    }
    return true;
  }
  return false;
}

// The table's content revision selects the layout of both request and result. The unnamed flag has
// no effect, and *dividers is zeroed first, so fields a revision does not supply read as 0.
int zeduve_atomrom_get_clock_dividers(zeduve_device* adev, u8 clock_type, u32 clock, bool,
                                      atom_clock_dividers* dividers) {
  *dividers = {};
  u8 frev, crev;
  if (!cmd_table(adev, ATOM_CMD_COMPUTE_CLOCK_DIVIDERS, &frev, &crev)) return -EINVAL;
  ps_block<4> ps;
  switch (crev) {
    case 2:
    case 3:
    case 5: {
      if (clock_type != COMPUTE_ENGINE_PLL_PARAM) return -EINVAL;
      // The top byte is a selector and the low 24 bits are the clock. The clock is not masked
      // here, so it must be below 1 << 24 to leave the selector intact.
      ps.d[0] = clock | 2u << 24;
      if (const int r = ps.run(adev, ATOM_CMD_COMPUTE_CLOCK_DIVIDERS)) return r;
      dividers->post_div = ps.b(5);
      const u8 f = ps.b(6);
      dividers->enable_post_div = (f & 1) != 0;
      // This bit is inverted: dithering is on when bit 2 is clear. A flag byte of 5 gives the post
      // divider enabled, dithering off and vco_mode 0.
      dividers->enable_dithen = (f & 4) == 0;
      dividers->vco_mode = (f >> 1) & 1;
      // The run has replaced the clock in the first dword: 0x00321000 means a whole part of 0x32 =
      // 50 and a fraction of 0x1000 = 4096.
      dividers->whole_fb_div = ps.w(2) & 0xFFF;
      dividers->frac_fb_div = ps.w(0) & 0x3FFF;
      dividers->ref_div = ps.b(4);
      return 0;
    }
    case 4:
      ps.d[0] = clock & 0xFFFFFF;
      if (const int r = ps.run(adev, ATOM_CMD_COMPUTE_CLOCK_DIVIDERS)) return r;
      // The result is packed like the request: 0x0200C350 is a post divider of 2 and a real clock
      // of 50000.
      dividers->post_div = dividers->post_divider = ps.b(3);
      dividers->real_clock = ps.d[0] & 0xFFFFFF;
      return 0;
    case 6:
      // The caller's clock type goes in the top byte, so this revision is not limited to the
      // engine PLL as 2, 3 and 5 are.
      ps.d[0] = (clock & 0xFFFFFF) | static_cast<u32>(clock_type) << 24;
      if (const int r = ps.run(adev, ATOM_CMD_COMPUTE_CLOCK_DIVIDERS)) return r;
      dividers->whole_fb_div = ps.w(6) & 0xFFF;
      dividers->frac_fb_div = ps.w(4) & 0x3FFF;
      dividers->ref_div = ps.b(8);
      dividers->post_div = ps.b(9);
      dividers->flags = ps.b(10);
      dividers->real_clock = ps.d[0] & 0xFFFFFF;
      dividers->post_divider = ps.b(3);
      return 0;
    default:
      return -EINVAL;
  }
}

// Accepts only table revision 2.1. *mpll is zeroed before the check, so it is all zero after a
// failure.
int zeduve_atomrom_get_memory_pll_dividers(zeduve_device* adev, u32 clock, bool strobe_mode, atom_mpll_param* mpll) {
  *mpll = {};
  u8 frev, crev;
  if (!cmd_table(adev, ATOM_CMD_COMPUTE_MEMORY_CLOCK_PARAM, &frev, &crev) || frev != 2 || crev != 1) return -EINVAL;
  ps_block<2> ps;
  ps.d[0] = clock;
  // Byte 6 carries the strobe request in and the flag bits out, so the flags below are valid only
  // after the run.
  ps.set_b(6, strobe_mode ? 1 : 0);
  if (const int r = ps.run(adev, ATOM_CMD_COMPUTE_MEMORY_CLOCK_PARAM)) return r;
  mpll->clkfrac = ps.w(0) & 0xFFF;
  mpll->clkf = ps.w(2) & 0xFFF;
  mpll->post_div = ps.b(5);
  mpll->dll_speed = ps.b(4);
  mpll->bwcntl = ps.b(7);
  // For example 0x0D gives vco_mode 1, yclk_sel 1, qdr 1 and half_rate 0.
  const u8 f = ps.b(6);
  mpll->vco_mode = f & 3;
  mpll->yclk_sel = (f >> 2) & 1;
  mpll->qdr = (f >> 3) & 1;
  mpll->half_rate = (f >> 4) & 1;
  return 0;
}

// Best effort: a missing table or a failed run is not reported to the caller. A mem_clock of 0
// leaves the second dword 0.
void zeduve_atomrom_set_engine_dram_timings(zeduve_device* adev, u32 eng_clock, u32 mem_clock) {
  if (!cmd_table(adev, ATOM_CMD_DYNAMIC_MEMORY_SETTINGS, nullptr, nullptr)) return;
  ps_block<2> ps;
  ps.d[0] = (eng_clock & 0xFFFFFF) | 2u << 24;
  if (mem_clock) ps.d[1] = mem_clock & 0xFFFFFF;
  (void)ps.run(adev, ATOM_CMD_DYNAMIC_MEMORY_SETTINGS);
}

// *voltage is written only on success. Revision 2 ignores both the type and the id; only revision
// 3 uses them.
int zeduve_atomrom_query_voltage(zeduve_device* adev, u8 voltage_type, u16 voltage_id, u16* voltage) {
  u8 frev, crev;
  if (!cmd_table(adev, ATOM_CMD_GET_VOLTAGE_INFO, &frev, &crev)) return -EINVAL;
  ps_block<2> ps;
  switch (crev) {
    case 1:
      return -EINVAL;
    case 2:
      ps.set_b(0, 6);   // the maximum VDDC: level 0
      break;
    case 3:
      ps.set_b(0, voltage_type);
      ps.set_b(1, 6);
      ps.set_w(2, voltage_id);
      break;
    default:
      DRM_ERROR("Unknown table version %d, %d\n", frev, crev);
      return -EINVAL;
  }
  if (const int r = ps.run(adev, ATOM_CMD_GET_VOLTAGE_INFO)) return r;
  *voltage = ps.w(2);
  return 0;
}

// The leakage index takes the place of the voltage id, so it matters only with revision 3 of the
// table.
int zeduve_atomrom_query_vddc(zeduve_device* adev, u16* voltage, u16 leakage_idx) {
  return zeduve_atomrom_query_voltage(adev, SET_VOLTAGE_TYPE_ASIC_VDDC, leakage_idx, voltage);
}

int zeduve_atomrom_get_svi2_info(zeduve_device* adev, u8 voltage_type, u8* svd_gpio_id, u8* svc_gpio_id) {
  u32 t;
  u16 size;
  const int r = voltage_objects(adev, &t, &size);
  // An absent table is success with both ids unwritten, so the caller must set them beforehand. An
  // unknown revision, or a table without a matching object, is an error.
  if (r) return r > 0 ? 0 : r;
  const u32 obj = find_voltage_object(adev, t, size, voltage_type, VOLTAGE_OBJ_SVID2);
  if (!obj) return -EINVAL;
  *svd_gpio_id = zeduve_bios8(adev, obj + 6);
  *svc_gpio_id = zeduve_bios8(adev, obj + 7);
  return 0;
}

// The mode is the caller's choice, so this tests for an object of that mode, not just a GPIO one.
// An absent or unknown table also answers false.
bool zeduve_atomrom_is_voltage_gpio(zeduve_device* adev, u8 voltage_type, u8 voltage_mode) {
  u32 t;
  u16 size;
  if (voltage_objects(adev, &t, &size)) return false;
  return find_voltage_object(adev, t, size, voltage_type, voltage_mode) != 0;
}

int zeduve_atomrom_get_voltage_table(zeduve_device* adev, u8 voltage_type, u8 voltage_mode,
                                     zeduve_voltage_table* voltage_table) {
  u32 t;
  u16 size;
  if (voltage_objects(adev, &t, &size)) return -EINVAL;
  const u32 obj = find_voltage_object(adev, t, size, voltage_type, voltage_mode);
  if (!obj) return -EINVAL;
  const u8 count = zeduve_bios8(adev, obj + 5);
  // Checked before the first write, so the entries array is not overrun and a failed call leaves
  // *voltage_table untouched.
  if (count > ZEDUVE_MAX_VOLTAGE_ENTRIES) return -EINVAL;
  voltage_table->mask_low = zeduve_bios32(adev, obj + 8);
  voltage_table->phase_delay = zeduve_bios8(adev, obj + 6);
  voltage_table->count = count;
  for (u32 i = 0; i < count; i++) {
    // An entry is 6 bytes, a 32-bit smio_low and a 16-bit value, so the third one starts at obj +
    // 24.
    const u32 e = obj + 12 + i * 6;
    voltage_table->entries[i].smio_low = zeduve_bios32(adev, e);
    voltage_table->entries[i].value = zeduve_bios16(adev, e + 4);
  }
  return 0;
}

// Reads the list of register addresses first, then the data blocks of one memory module, whose
// values are matched to that list by position. An error can come after part of *reg_table is
// filled, so use it only when 0 is returned.
int zeduve_atomrom_init_mc_reg_table(zeduve_device* adev, u8 module_index, zeduve_mc_reg_table* reg_table) {
  *reg_table = {};
  u8 frev, crev;
  u32 t;
  if (!data_table(adev, ATOM_DT_VRAM_INFO, nullptr, &frev, &crev, &t)) return -EINVAL;
  if (frev == 1) {
    DRM_ERROR("old table version %d, %d\n", frev, crev);
    return -EINVAL;
  }
  if (frev != 2 || crev != 1) {
    DRM_ERROR("Unknown table version %d, %d\n", frev, crev);
    return -EINVAL;
  }
  if (module_index >= zeduve_bios8(adev, t + 16)) return -EINVAL;

  // The block starts with the byte sizes of the address list and of one data block. The list
  // follows at 4 and the data blocks come right after it.
  const u32 reg_block = t + zeduve_bios16(adev, t + 6);
  const u32 index_size = zeduve_bios16(adev, reg_block);
  const u32 data_size = zeduve_bios16(adev, reg_block + 2);
  // The last 3-byte slot is not counted: 30 bytes give 9 addresses. The value is signed because a
  // list shorter than 3 bytes gives -1, which makes the loop below run zero times.
  const int addresses = static_cast<int>(index_size / 3) - 1;
  if (addresses > VBIOS_MC_REGISTER_ARRAY_SIZE) return -EINVAL;
  int last = 0;
  for (; last < addresses; last++) {
    const u32 e = reg_block + 4 + 3u * static_cast<u32>(last);
    const u8 flags = zeduve_bios8(adev, e + 2);
    // Bit 7 ends the list early; last then counts only the addresses before it.
    if (flags & 0x80) break;
    reg_table->mc_reg_address[last].s1 = zeduve_bios16(adev, e);
    reg_table->mc_reg_address[last].pre_reg_data = flags;
  }
  reg_table->last = static_cast<u8>(last);

  int matched = 0;
  // Each block begins with a dword holding the module index in the top byte and the clock limit
  // below it: 0x0101E848 is module 1 up to 125000. data_size includes that dword, and a zero dword
  // ends the list.
  for (u32 block = reg_block + 4 + index_size;; block += data_size) {
    const u32 word = zeduve_bios32(adev, block);
    if (word == 0) break;
    // A data block of size 0 would be read again and again.
    if (data_size == 0) return -EINVAL;
    // matched is the index of the next entry, so a full array has to stop here before the write
    // below.
    if (matched == VBIOS_MAX_AC_TIMING_ENTRIES) return -EINVAL;
    if ((word >> 24) != module_index) continue;
    zeduve_mc_reg_entry* entry = &reg_table->mc_reg_table_entry[matched];
    entry->mclk_max = word & 0xFFFFFF;
    u32 data = block + 4;
    for (int j = 0; j < last; j++) {
      // The low nibble says where a register's value comes from: 4 takes the next dword of the
      // block, 0 repeats the previous register's value and uses no data. Nibbles 4, 0, 4 with data
      // A, B give A, A, B. Other nibbles leave 0 and also use no data.
      const u8 nibble = reg_table->mc_reg_address[j].pre_reg_data & 0xF;
      if (nibble == 4) {
        entry->mc_data[j] = zeduve_bios32(adev, data);
        data += 4;
      } else if (nibble == 0 && j > 0) {
        entry->mc_data[j] = entry->mc_data[j - 1];
      }
    }
    matched++;
  }
  reg_table->num_entries = static_cast<u8>(matched);
  return 0;
}

}  // namespace orv
