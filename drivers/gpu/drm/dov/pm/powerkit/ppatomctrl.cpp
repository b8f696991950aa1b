// The legacy video BIOS's power facts: data tables read through the master
// data table and command tables run with their parameter blocks.  Nothing is
// kept between calls.  Every offset and count in a data table is the BIOS's
// own, so each read stays inside the table (see `vbios_table`), and every
// walk over entries stops at the table's end.
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom_args.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"

namespace orv::pk {

// The \001 followed by the digit 4 is the kernel's log prefix for a warning. The message is passed
// through %s, so a percent sign in it is printed as it stands, and the rate limit keeps a bad
// table that is read again and again from flooding the log.
#define PP_WARN(msg) printk_ratelimited("\0014zeduve: %s\n", msg)

// Looks up one data table by index and returns a view holding its address, size and two revision
// numbers. The routines below test the view before they read from it, because a BIOS need not
// carry the table.
vbios_table pk_vbios_table(pp_hwmgr* hwmgr, u32 index) {
  vbios_table t;
  t.p = smu_atom_get_data_table(hwmgr->adev, index, &t.size, &t.frev, &t.crev);
  return t;
}

namespace {

constexpr const char kInvalidVram[] = "Invalid VramInfo table.";

// VRAM_Info fields.
enum : u32 { VRAM_MC_PATCH_TABLE = 6, VRAM_NUM_MODULES = 16 };
// Memory clock patch table fields, from its start.
enum : u32 { MC_INDEX_SIZE = 0, MC_DATA_BLOCK_SIZE = 2, MC_INDEX_TABLE = 4, MC_INDEX_ENTRY = 3 };
// A set top bit in an index entry's third byte ends the register list early; the low four bits of
// that byte say where the register's value comes from.
constexpr u8 MC_PRE_REG_END = 0x80;
constexpr u8 MC_DATA_OWN_VALUE = 4, MC_DATA_SAME_AS_PREVIOUS = 0;

// First half of loading the memory register table: fills the register addresses and sets `last`,
// which the second half uses as its column count. Returns -1 on a malformed table, and `last` is
// then left unset.
int atomctrl_set_mc_reg_address_table(const vbios_table& vram, u32 patch, atomctrl_mc_reg_table* table) {
  // The index size is in bytes and counts a closing entry, hence the minus one: 33 bytes at 3 per
  // entry make 11 entries, of which 10 can be registers.
  const u8 n = static_cast<u8>(vram.r16(patch + MC_INDEX_SIZE) / MC_INDEX_ENTRY - 1);
  if (n > VBIOS_MC_REGISTER_ARRAY_SIZE) {
    PP_WARN(kInvalidVram);
    return -1;
  }
  u32 copied = 0;
  u32 at = patch + MC_INDEX_TABLE;
  // The walk ends at the count or at an end-marked entry, whichever comes first, so `copied` can
  // be smaller than `n`.
  while (copied < n) {
    if (!vram.holds(at, MC_INDEX_ENTRY)) {
      PP_WARN(kInvalidVram);
      return -1;
    }
    const u8 pre = static_cast<u8>(vram.r8(at + 2));
    if (pre & MC_PRE_REG_END) break;
    table->mc_reg_address[copied].s1 = static_cast<u16>(vram.r16(at));
    table->mc_reg_address[copied].uc_pre_reg_data = pre;
    copied++;
    at += MC_INDEX_ENTRY;
  }
  table->last = static_cast<u8>(copied);
  return 0;
}

// Second half: walks the timing blocks behind the index table and keeps those of one memory
// module, one entry for each clock range. It needs `last` and the pre-register bytes left by
// atomctrl_set_mc_reg_address_table, so it must run after it.
int atomctrl_retrieve_ac_timing(const vbios_table& vram, u32 patch, u8 module_index, atomctrl_mc_reg_table* table) {
  const u32 block_size = vram.r16(patch + MC_DATA_BLOCK_SIZE);
  // The blocks start right behind the index table: past the two 16-bit sizes (4 bytes) and then
  // the index size in bytes.
  u32 at = patch + MC_INDEX_TABLE + vram.r16(patch + MC_INDEX_SIZE);
  u32 matched = 0;
  for (;;) {
    if (!vram.holds(at, 4)) {
      PP_WARN(kInvalidVram);
      return -1;
    }
    // A block's first dword packs the module number in the top byte and the upper memory clock in
    // the low 24 bits. 0x02027100 is module 2 up to clock 160000. A dword of zero ends the list.
    const u32 header = vram.r32(at);
    if (!header) break;
    // A block shorter than its header could never reach the end mark.
    if (block_size < 4) {
      PP_WARN(kInvalidVram);
      return -1;
    }
    if ((header >> 24) == module_index) {
      // A further match with the table full is an error, not a silent cut, because dropping a
      // clock range would leave memory clocks without timings.
      if (matched == VBIOS_MAX_AC_TIMING_ENTRIES) {
        PP_WARN(kInvalidVram);
        return -1;
      }
      atomctrl_mc_reg_entry* e = &table->mc_reg_table_entry[matched];
      e->mclk_max = header & 0x00FFFFFF;
      u32 value_at = at + 4;
      // Values are packed: just the registers marked as having their own value take a dword from
      // the block, so `value_at` moves separately from `i`. With kinds 4, 0, 4 the block holds two
      // dwords, and the second register repeats the first one's value.
      for (u32 i = 0; i < table->last; i++) {
        const u8 kind = table->mc_reg_address[i].uc_pre_reg_data & 0x0F;
        if (kind == MC_DATA_OWN_VALUE) {
          if (!vram.holds(value_at, 4)) {
            PP_WARN(kInvalidVram);
            return -1;
          }
          e->mc_data[i] = vram.r32(value_at);
          value_at += 4;
        } else if (kind == MC_DATA_SAME_AS_PREVIOUS && i != 0) {
          // Register 0 has no predecessor, so the condition above keeps `i - 1` from wrapping. For
          // a register of some other kind, `mc_data` is left as the caller had it.
          e->mc_data[i] = e->mc_data[i - 1];
        }
      }
      matched++;
    } else if (matched == VBIOS_MAX_AC_TIMING_ENTRIES) {
      // Once the table is full, only the end mark is accepted next; a block for another module
      // also fails the load.
      PP_WARN(kInvalidVram);
      return -1;
    }
    // The step is the block size the BIOS states, not the number of values consumed, so blocks of
    // other modules are passed over without being decoded.
    at += block_size;
  }
  table->num_entries = static_cast<u8>(matched);
  return 0;
}

// Parameter blocks of the command tables; fields a routine does not set stay 0.
constexpr u32 clock_word(u32 clock, u32 flag) { return (clock & 0x00FFFFFF) | flag << 24; }
// These flags travel in the top byte of a clock dword. Clock 80000 (0x13880) with the engine flag
// becomes 0x01013880; clock bits above the 24th are cut off so that they can't alter the flag.
enum : u32 { PLL_FLAG_DEFAULT_CLOCK = 0, PLL_FLAG_ENGINE_CLOCK = 1, MEM_FLAG_DRAM_TIMING = 2, MEM_FLAG_AC_TIMING = 3 };

// Runs a command table on a typed parameter block. The block is both input and output: results
// come back in the same bytes, so a caller must take them out of `args` after the run and only
// trust them when the return value is 0.
template <u32 Bytes>
int run(pp_hwmgr* hwmgr, int index, atom_args<Bytes>* args) {
  return atom_run(hwmgr->adev, index, args);
}

// Finds the spread spectrum settings for a clock. Returns 0 when found, 1 when no entry fits and
// -1 when the BIOS has no such table; `ss` is zeroed first, so it reads as no spread in both
// failing cases.
int atomctrl_lookup_internal_ss(pp_hwmgr* hwmgr, u32 clock, u8 kind, atomctrl_ss_info* ss) {
  memset(ss, 0, sizeof(*ss));
  const vbios_table t = pk_vbios_table(hwmgr, ATOMCTRL_ASIC_INTERNAL_SS);
  if (!t) return -1;
  const u32 frev = t.frev & 0x3F, crev = t.crev & 0x3F;
  // Newer revisions store the rate in hundredths, older ones in whole units. A stored 3300 under
  // revision 2.2 gives 33, with the fraction dropped.
  const bool rate_in_hundredths = frev == 3 || (frev == 2 && crev >= 2);
  for (u32 at = 4; at < t.size && t.holds(at, 12); at += 12) {
    // Each entry starts with the highest clock it covers, and the first fitting one wins, so the
    // result relies on the BIOS listing a kind's entries by rising clock. With limits 40000 and
    // 80000, a clock of 60000 takes the second.
    if (t.r8(at + 8) != kind || t.r32(at) < clock) continue;
    ss->speed_spectrum_percentage = t.r16(at + 4);
    ss->speed_spectrum_rate = rate_in_hundredths ? t.r16(at + 6) / 100 : t.r16(at + 6);
    ss->speed_spectrum_mode = t.r8(at + 9) == 1 ? 1 : 0;
    return 0;
  }
  return 1;
}

vbios_table get_gpio_lookup_table(pp_hwmgr* hwmgr) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMCTRL_GPIO_PIN_LUT);
  if (!t) PP_WARN("Error retrieving BIOS Table Address!");
  return t;
}

}  // namespace

// Loads the register list and then the timings of one memory module. The order is fixed, as the
// timing pass depends on what the address pass stored. On failure the table may be partly filled
// and must not be used.
int atomctrl_init_mc_reg_table(pp_hwmgr* hwmgr, u8 module_index, atomctrl_mc_reg_table* table) {
  const vbios_table vram = pk_vbios_table(hwmgr, ATOMCTRL_VRAM_INFO);
  if (!vram) {
    pr_err("zeduve: Could not retrieve the VramInfo table!\n");
    return -EINVAL;
  }
  // The module index must be below the module count the BIOS gives, and the patch table is only
  // looked for from table revision 2 on.
  if (module_index >= vram.r8(VRAM_NUM_MODULES) || vram.frev < 2) {
    pr_err("zeduve: Invalid VramInfo table.\n");
    return -1;
  }
  const u32 patch = vram.r16(VRAM_MC_PATCH_TABLE);
  int r = atomctrl_set_mc_reg_address_table(vram, patch, table);
  if (!r) r = atomctrl_retrieve_ac_timing(vram, patch, module_index, table);
  return r;
}

int atomctrl_init_mc_reg_table_v2(pp_hwmgr* hwmgr, u8 module_index, atomctrl_mc_reg_table* table) {
  return atomctrl_init_mc_reg_table(hwmgr, module_index, table);
}

// Passes both clocks in one block: the engine clock dword carries the flag that selects the DRAM
// timing action, while the memory clock dword has a zero top byte.
int atomctrl_program_dram_timings(pp_hwmgr* hwmgr, u32 engine_clock, u32 memory_clock) {
  atom_args<8> a;
  a.put32(0, clock_word(engine_clock, MEM_FLAG_DRAM_TIMING));
  a.put32(4, clock_word(memory_clock, 0));
  return run(hwmgr, ATOMCTRL_CMD_DYNAMIC_MEMORY_SETTINGS, &a);
}

// Uses the same command table as atomctrl_program_dram_timings, but the flag selects AC timings,
// the first dword is the memory clock and byte 4 is the level.
int atomctrl_program_ac_timing_ai(pp_hwmgr* hwmgr, u32 memory_clock, u8 level) {
  atom_args<8> a;
  a.put32(0, clock_word(memory_clock, MEM_FLAG_AC_TIMING));
  a.b[4] = level;
  return run(hwmgr, ATOMCTRL_CMD_DYNAMIC_MEMORY_SETTINGS, &a);
}

// Byte 6 has two roles: it carries the strobe request in and the result flags out, so it is read
// again after the run. `params` is untouched if the run fails.
int atomctrl_compute_mpll_si(pp_hwmgr* hwmgr, u32 clock, atomctrl_mpll_params* params, bool strobe_mode) {
  atom_args<8> a;
  a.put32(0, clock);
  a.b[6] = strobe_mode ? 1 : 0;
  const int r = run(hwmgr, ATOMCTRL_CMD_MEMORY_CLOCK_PARAMETERS, &a);
  if (r) return r;
  const u32 flags = a.b[6];
  // The word at offset 2 goes into bits 0 to 11 and the word at offset 0 into bits 12 to 23. Words
  // of 0x064 and 0x800 give 0x800064.
  params->mpll_fb_divider = (a.get16(2) & 0xFFF) | (a.get16(0) & 0xFFF) << 12;
  params->dll_speed = a.b[4];
  params->mpll_post_divider = a.b[5];
  // The flag byte is split by bits: 0x15 gives VCO mode 1, yclk_sel 1, qdr 0 and half_rate 1.
  params->vco_mode = flags & 0x3;
  params->yclk_sel = (flags >> 2) & 1;
  params->qdr = (flags >> 3) & 1;
  params->half_rate = (flags >> 4) & 1;
  params->bw_ctrl = a.b[7];
  return 0;
}

// Only the post divider is taken from the result; the other fields of `params` keep their values.
int atomctrl_compute_mpll_vi(pp_hwmgr* hwmgr, u32 clock, atomctrl_mpll_params* params) {
  atom_args<8> a;
  a.put32(0, clock_word(clock, 0));
  const int r = run(hwmgr, ATOMCTRL_CMD_MEMORY_CLOCK_PARAMETERS, &a);
  if (!r) params->mpll_post_divider = a.b[3];
  return r;
}

int atomctrl_compute_mpll_ai(pp_hwmgr* hwmgr, u32 clock, atomctrl_mpll_params_ai* params) {
  atom_args<8> a;
  a.put32(0, clock_word(clock, 0));
  const int r = run(hwmgr, ATOMCTRL_CMD_MEMORY_CLOCK_PARAMETERS, &a);
  // The table's results settle a little after it returns.
  udelay(10);
  if (r) return r;
  params->ulClock = a.get32(0) & 0x00FFFFFF;
  params->ulPostDiv = a.b[3];
  params->ulMclk_fcw_frac = static_cast<u16>(a.get16(4));
  params->ulMclk_fcw_int = static_cast<u16>(a.get16(6));
  return 0;
}

// The returned dword has the same shape as the one sent: the top byte, which carried the flag, now
// holds the post divider, and the low 24 bits hold the clock actually reached, which can differ
// from the one asked for.
int atomctrl_compute_sclk_apu(pp_hwmgr* hwmgr, u32 clock, atomctrl_sclk_dividers_apu* dividers) {
  atom_args<4> a;
  a.put32(0, clock_word(clock, PLL_FLAG_ENGINE_CLOCK));
  const int r = run(hwmgr, ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL, &a);
  if (r) return r;
  dividers->pll_post_divider = a.b[3];
  dividers->real_clock = a.get32(0) & 0x00FFFFFF;
  return 0;
}

namespace {
// Shared by the engine clock and default clock variants, which differ only in the flag byte.
// `dividers` is written only after a successful run.
int compute_pll_vi(pp_hwmgr* hwmgr, u32 clock, u32 flag, atomctrl_sclk_dividers_vi* dividers) {
  atom_args<12> a;
  a.put32(0, clock_word(clock, flag));
  const int r = run(hwmgr, ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL, &a);
  if (r) return r;
  dividers->pll_post_divider = a.b[3];
  dividers->real_clock = a.get32(0) & 0x00FFFFFF;
  // Joins two words into one 26-bit divider: 14 low bits from offset 4 and 12 high bits from
  // offset 6. Words of 0x2000 and 40 give 40 * 16384 + 8192 = 663552.
  dividers->ul_fb_div = (a.get16(4) & 0x3FFF) | (a.get16(6) & 0xFFF) << 14;
  dividers->uc_pll_ref_div = a.b[8];
  dividers->uc_pll_post_div = a.b[9];
  dividers->uc_pll_cntl_flag = a.b[10];
  return 0;
}
}  // namespace

int atomctrl_compute_sclk_vi(pp_hwmgr* hwmgr, u32 clock, atomctrl_sclk_dividers_vi* dividers) {
  return compute_pll_vi(hwmgr, clock, PLL_FLAG_ENGINE_CLOCK, dividers);
}

int atomctrl_compute_dfs_vi(pp_hwmgr* hwmgr, u32 clock, atomctrl_sclk_dividers_vi* dividers) {
  return compute_pll_vi(hwmgr, clock, PLL_FLAG_DEFAULT_CLOCK, dividers);
}

// Here the result fills a 24-byte block. The word at offset 16 is not read, which is why the
// offsets step from 14 to 18.
int atomctrl_compute_sclk_ai(pp_hwmgr* hwmgr, u32 clock, atomctrl_sclk_dividers_ai* dividers) {
  atom_args<24> a;
  a.put32(0, clock_word(clock, PLL_FLAG_ENGINE_CLOCK));
  const int r = run(hwmgr, ATOMCTRL_CMD_COMPUTE_MEMORY_ENGINE_PLL, &a);
  if (r) return r;
  dividers->usSclk_fcw_frac = static_cast<u16>(a.get16(4));
  dividers->usSclk_fcw_int = static_cast<u16>(a.get16(6));
  dividers->ucSclkPostDiv = a.b[8];
  dividers->ucSclkVcoMode = a.b[9];
  dividers->ucSclkPllRange = a.b[10];
  dividers->ucSscEnable = a.b[11];
  dividers->usSsc_fcw1_frac = static_cast<u16>(a.get16(12));
  dividers->usSsc_fcw1_int = static_cast<u16>(a.get16(14));
  dividers->usPcc_fcw_int = static_cast<u16>(a.get16(18));
  dividers->usSsc_fcw_slew_frac = static_cast<u16>(a.get16(20));
  dividers->usPcc_fcw_slew_frac = static_cast<u16>(a.get16(22));
  return 0;
}

namespace {
constexpr u32 kDefaultReferenceClock = 2700;
enum : u32 { FWI_REFERENCE_CLOCK = 82, FWI_MPLL_REFERENCE_CLOCK = 84, FWI_V2_MPLL_MIN_SIZE = 92 };
}  // namespace

// Falls back to a fixed default when the BIOS has no firmware info table, so callers that divide
// by the clock still get a number in that case.
u32 atomctrl_reference_clock(pp_hwmgr* hwmgr) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMCTRL_FIRMWARE_INFO);
  return t ? t.r16(FWI_REFERENCE_CLOCK) : kDefaultReferenceClock;
}

u32 atomctrl_mpll_reference_clock(pp_hwmgr* hwmgr) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMCTRL_FIRMWARE_INFO);
  if (!t) return kDefaultReferenceClock;
  // The separate memory PLL clock is read only from a revision 2 table that is long enough;
  // otherwise the general reference clock stands in for it.
  if (t.frev == 2 && t.size >= FWI_V2_MPLL_MIN_SIZE) return t.r16(FWI_MPLL_REFERENCE_CLOCK);
  return t.r16(FWI_REFERENCE_CLOCK);
}

// Objects differ in length and each states its own, so the walk hops from one to the next: an
// object at 4 with size 24 puts the next at 28. On success `off` and `size` bound the object
// within the table; on failure they are not written.
bool pk_find_voltage_object(const vbios_table& t, u8 voltage_type, u8 voltage_mode, u32* off, u32* size) {
  for (u32 at = 4; at < t.size;) {
    const u32 n = t.r16(at + 2);
    // A size below the 4-byte object header is refused, since a size of 0 would keep the walk on
    // the same object for ever. An object that runs past the table also ends the search.
    if (n < 4 || !t.holds(at, n)) return false;
    if (t.r8(at) == voltage_type && t.r8(at + 1) == voltage_mode) {
      *off = at;
      *size = n;
      return true;
    }
    at += n;
  }
  return false;
}

namespace {
// GPIO lookup object fields, from the object's start.
enum : u32 { GPIO_OBJ_COUNT = 5, GPIO_OBJ_PHASE_DELAY = 6, GPIO_OBJ_MASK = 8, GPIO_OBJ_ENTRIES = 12, GPIO_OBJ_ENTRY = 6 };
// SVI2 object fields.
enum : u32 { SVI2_LOAD_LINE = 4, SVI2_SVD_GPIO = 6, SVI2_SVC_GPIO = 7 };
}  // namespace

bool atomctrl_is_voltage_controlled_by_gpio_v3(pp_hwmgr* hwmgr, u8 voltage_type, u8 voltage_mode) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMCTRL_VOLTAGE_OBJECT_INFO);
  if (!t) {
    PP_WARN("Could not find Voltage Table in BIOS.");
    return false;
  }
  u32 off, size;
  return pk_find_voltage_object(t, voltage_type, voltage_mode, &off, &size);
}

// Copies a GPIO voltage object into `table`. The checks all come before the first write, so a
// failure leaves the caller's table as it was.
int atomctrl_get_voltage_table_v3(pp_hwmgr* hwmgr, u8 voltage_type, u8 voltage_mode, atomctrl_voltage_table* table) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMCTRL_VOLTAGE_OBJECT_INFO);
  if (!t) {
    PP_WARN("Could not find Voltage Table in BIOS.");
    return -1;
  }
  u32 off, size;
  if (!pk_find_voltage_object(t, voltage_type, voltage_mode, &off, &size)) return -1;
  const u32 count = t.r8(off + GPIO_OBJ_COUNT);
  // The limit is checked before the copy because `entries` is a fixed array in the caller's
  // structure.
  if (count > PP_MAX_VOLTAGE_ENTRIES) {
    PP_WARN("Too many voltage entries!");
    return -1;
  }
  // The entries belong to the object: a count that runs past it is the
  // BIOS's fault, not room to read on.
  if (GPIO_OBJ_ENTRIES + count * GPIO_OBJ_ENTRY > size) {
    PP_WARN("Invalid voltage object in BIOS.");
    return -1;
  }
  for (u32 i = 0; i < count; i++) {
    // An entry is 6 bytes, a 32-bit GPIO pattern and then a 16-bit voltage, so entry 2 starts 12 +
    // 2 * 6 = 24 bytes into the object.
    const u32 e = off + GPIO_OBJ_ENTRIES + i * GPIO_OBJ_ENTRY;
    table->entries[i].smio_low = t.r32(e);
    table->entries[i].value = static_cast<u16>(t.r16(e + 4));
  }
  table->mask_low = t.r32(off + GPIO_OBJ_MASK);
  table->count = count;
  table->phase_delay = t.r8(off + GPIO_OBJ_PHASE_DELAY);
  return 0;
}

// Looks for the SVID2 form of the voltage object. The three outputs are written only when it is
// found.
int atomctrl_get_svi2_info(pp_hwmgr* hwmgr, u8 voltage_type, u8* svd_gpio_id, u8* svc_gpio_id, u16* load_line) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMCTRL_VOLTAGE_OBJECT_INFO);
  if (!t) {
    PP_WARN("Could not find Voltage Table in BIOS.");
    return -EINVAL;
  }
  u32 off, size;
  if (!pk_find_voltage_object(t, voltage_type, VOLTAGE_OBJ_SVID2, &off, &size)) return -EINVAL;
  *load_line = static_cast<u16>(t.r16(off + SVI2_LOAD_LINE));
  *svd_gpio_id = static_cast<u8>(t.r8(off + SVI2_SVD_GPIO));
  *svc_gpio_id = static_cast<u8>(t.r8(off + SVI2_SVC_GPIO));
  return 0;
}

bool atomctrl_get_pp_assign_pin(pp_hwmgr* hwmgr, u32 gpio_id, atomctrl_gpio_pin* pin) {
  const vbios_table t = get_gpio_lookup_table(hwmgr);
  if (!t) {
    PP_WARN("Could not find GPIO lookup Table in BIOS.");
    return false;
  }
  // Entries are 4 bytes: a 16-bit register index, a bit shift and the pin id. The id is a single
  // byte, so a `gpio_id` above 255 matches nothing; with duplicate ids the first is used.
  for (u32 at = 4; at < t.size && t.holds(at, 4); at += 4) {
    if (t.r8(at + 3) != gpio_id) continue;
    pin->us_gpio_pin_aindex = static_cast<u16>(t.r16(at));
    pin->uc_gpio_pin_bit_shift = static_cast<u8>(t.r8(at + 2));
    return true;
  }
  return false;
}

// Tells only that the table exists; a lookup for a given clock can still find no entry.
bool atomctrl_has_internal_ss(pp_hwmgr* hwmgr) { return bool(pk_vbios_table(hwmgr, ATOMCTRL_ASIC_INTERNAL_SS)); }

// Memory and engine clocks share one table and are told apart by the kind byte, 1 here and 2 in
// atomctrl_engine_clock_ss.
int atomctrl_memory_clock_ss(pp_hwmgr* hwmgr, u32 memory_clock, atomctrl_ss_info* ss) {
  return atomctrl_lookup_internal_ss(hwmgr, memory_clock, 1, ss);
}

int atomctrl_engine_clock_ss(pp_hwmgr* hwmgr, u32 engine_clock, atomctrl_ss_info* ss) {
  return atomctrl_lookup_internal_ss(hwmgr, engine_clock, 2, ss);
}

// Reads the bits from `start_index` to `end_index`, both included. The output is 0 on each failing
// path.
int atomctrl_read_efuse(pp_hwmgr* hwmgr, u16 start_index, u16 end_index, u32* efuse) {
  *efuse = 0;
  // One efuse read gives one dword: a range that runs backwards or is wider
  // than 32 bits has no mask to apply.
  if (end_index < start_index || end_index - start_index > 31) return -EINVAL;
  const u32 length = end_index - start_index + 1u;
  // Shifting a 32-bit value by 32 is undefined in C++, so the full-width mask is written out
  // separately.
  const u32 mask = length == 32 ? 0xFFFFFFFFu : (1u << length) - 1;
  atom_args<4> a;
  // The command takes the byte offset of a dword, then a bit shift and a length. Bits 70 to 77
  // give offset 8, shift 6, length 8 and mask 0xFF.
  a.put16(0, (start_index / 32u) * 4u);
  a.b[2] = static_cast<u8>(start_index % 32u);
  a.b[3] = static_cast<u8>(length);
  const int r = run(hwmgr, ATOMCTRL_CMD_READ_EFUSE, &a);
  if (!r) *efuse = a.get32(0) & mask;
  return r;
}

// The output is written whether or not the run succeeded, so a caller has to check the return
// value before using it.
int atomctrl_read_leakage_id(pp_hwmgr* hwmgr, u16* leakage_id) {
  atom_args<4> a;
  a.b[0] = 0;
  a.b[1] = 8;   // read the leakage id
  const int r = run(hwmgr, ATOMCTRL_CMD_SET_VOLTAGE, &a);
  *leakage_id = static_cast<u16>(a.get16(2));
  return r;
}

namespace {
constexpr u8 VOLTAGE_MODE_EVV = 9;
// Fills the request shared by the three EVV routines. The answer overwrites the start of the same
// block, and each caller reads the width it needs: 16 bits in the older form, 32 bits in the `_ai`
// one.
int run_evv(pp_hwmgr* hwmgr, u8 voltage_type, u32 sclk, u16 virtual_voltage_id, atom_args<8>* a) {
  a->b[0] = voltage_type;
  a->b[1] = VOLTAGE_MODE_EVV;
  a->put16(2, virtual_voltage_id);
  a->put32(4, sclk);
  return run(hwmgr, ATOMCTRL_CMD_GET_VOLTAGE_INFO, a);
}
}  // namespace

int atomctrl_evv_voltage_on_sclk(pp_hwmgr* hwmgr, u8 voltage_type, u32 sclk, u16 virtual_voltage_id, u16* voltage) {
  atom_args<8> a;
  const int r = run_evv(hwmgr, voltage_type, sclk, virtual_voltage_id, &a);
  *voltage = r ? 0 : static_cast<u16>(a.get16(0));
  return r;
}

int atomctrl_evv_voltage_on_sclk_ai(pp_hwmgr* hwmgr, u8 voltage_type, u32 sclk, u16 virtual_voltage_id, u32* voltage) {
  atom_args<8> a;
  const int r = run_evv(hwmgr, voltage_type, sclk, virtual_voltage_id, &a);
  *voltage = r ? 0 : a.get32(0);
  return r;
}

// Takes the engine clock from the dependency table, where `v` still holds the virtual id as a
// placeholder for a voltage. It must therefore run before such ids are replaced by real voltages.
// On failure `voltage` is left unchanged.
int atomctrl_evv_voltage(pp_hwmgr* hwmgr, u16 virtual_voltage_id, u16* voltage) {
  const phm_clock_voltage_dependency_table* dep = hwmgr->vddc_dependency_on_sclk;
  if (!dep) return -EINVAL;
  for (u32 i = 0; i < dep->count; i++) {
    if (dep->entries[i].v != virtual_voltage_id) continue;
    atom_args<8> a;
    const int r = run_evv(hwmgr, VOLTAGE_TYPE_VDDC, dep->entries[i].clk, virtual_voltage_id, &a);
    if (!r) *voltage = static_cast<u16>(a.get16(0));
    return r;
  }
  return -EINVAL;
}

namespace {
// ASIC_ProfilingInfo leakage layout.
enum : u32 {
  LKG_NUM_BINS = 4, LKG_BIN_ARRAY = 5, LKG_NUM_VDDC_IDS = 7, LKG_VDDC_ID_ARRAY = 8, LKG_VDDC_LEVELS = 10,
  LKG_NUM_VDDCI_IDS = 12, LKG_VDDCI_ID_ARRAY = 13, LKG_VDDCI_LEVELS = 15,
};

// The level of the first id equal to `v` and the first bin at or above `l`;
// the output keeps its value when either is missing or the level lies
// outside the table.
void lookup_leakage_level(const vbios_table& t, u32 num_ids, u32 ids, u32 levels, u16 v, u16 l, u16* out) {
  // The id, bin and level arrays are found through byte offsets that the table itself stores, so
  // each element is checked against the table's end before it is compared.
  const u32 num_bins = t.r8(LKG_NUM_BINS), bins = t.r16(LKG_BIN_ARRAY);
  u32 i = 0, j = 0;
  while (i < num_ids && !(t.holds(ids + 2 * i, 2) && t.r16(ids + 2 * i) == v)) i++;
  while (j < num_bins && !(t.holds(bins + 2 * j, 2) && t.r16(bins + 2 * j) >= l)) j++;
  if (i == num_ids || j == num_bins) return;
  // Levels form a grid of 16-bit values with one row per bin and one column per id. With 3 ids,
  // bin 2 and id 1 give element 7, 14 bytes into the levels.
  const u32 at = levels + 2 * (j * num_ids + i);
  if (t.holds(at, 2)) *out = static_cast<u16>(t.r16(at));
}
}  // namespace

// Looks up the same virtual id and leakage value in two grids, one for each rail. A return of 0
// doesn't mean a hit: a rail without a match stays 0, so callers need to look at the values too.
int atomctrl_leakage_vddc_lookup(pp_hwmgr* hwmgr, u16* vddc, u16* vddci, u16 virtual_voltage_id, u16 efuse_leakage_id) {
  *vddc = 0;
  *vddci = 0;
  const vbios_table t = pk_vbios_table(hwmgr, ATOMCTRL_ASIC_PROFILING_INFO);
  if (!t) return -EINVAL;
  // The last header field used is the 16-bit offset at byte 15, so the table has to be at least 17
  // bytes long. An older layout is not an error and just yields zeros.
  if (t.frev < 2 || t.crev == 0 || t.size <= 16) return 0;
  lookup_leakage_level(t, t.r8(LKG_NUM_VDDC_IDS), t.r16(LKG_VDDC_ID_ARRAY), t.r16(LKG_VDDC_LEVELS),
                       virtual_voltage_id, efuse_leakage_id, vddc);
  lookup_leakage_level(t, t.r8(LKG_NUM_VDDCI_IDS), t.r16(LKG_VDDCI_ID_ARRAY), t.r16(LKG_VDDCI_LEVELS),
                       virtual_voltage_id, efuse_leakage_id, vddci);
  return 0;
}

void atomctrl_voltage_range(pp_hwmgr* hwmgr, u32* max_vddc, u32* min_vddc) {
  *max_vddc = 0;
  *min_vddc = 0;
  const vbios_table t = pk_vbios_table(hwmgr, ATOMCTRL_ASIC_PROFILING_INFO);
  if (!t) return;
  // Both the position and the unit of the limits depend on the chip family. A stored 4800 in the
  // first group and 120000 in the second both mean 1200 mV; for other chips both outputs stay 0.
  switch (hwmgr->chip_id) {
    case CHIP_VIVUR:
    case CHIP_DUVA:
      *max_vddc = t.r32(12) / 4;   // 0.25 mV units
      *min_vddc = t.r32(16) / 4;
      break;
    case CHIP_DEDUZUV10:
    case CHIP_DEDUZUV11:
    case CHIP_DEDUZUV12:
      *max_vddc = t.r32(4) / 100;   // 0.01 mV units
      *min_vddc = t.r32(8) / 100;
      break;
    default:
      break;
  }
}

// Copies the fields one by one from fixed offsets, because the layout is packed: the 32-bit field
// at 214 follows a 16-bit one at 212 with no padding. An offset changed here has to agree with the
// BIOS layout, not with the C++ structure.
int atomctrl_read_avfs_parameters(pp_hwmgr* hwmgr, atomctrl_avfs_parameters* p) {
  if (!p) return -EINVAL;
  const vbios_table t = pk_vbios_table(hwmgr, ATOMCTRL_ASIC_PROFILING_INFO);
  if (!t) return -1;
  p->ulAVFS_meanNsigma_Acontant0 = t.r32(196);
  p->ulAVFS_meanNsigma_Acontant1 = t.r32(200);
  p->ulAVFS_meanNsigma_Acontant2 = t.r32(204);
  p->usAVFS_meanNsigma_DC_tol_sigma = static_cast<u16>(t.r16(208));
  p->usAVFS_meanNsigma_Platform_mean = static_cast<u16>(t.r16(210));
  p->usAVFS_meanNsigma_Platform_sigma = static_cast<u16>(t.r16(212));
  p->ulGB_VDROOP_TABLE_CKSOFF_a0 = t.r32(214);
  p->ulGB_VDROOP_TABLE_CKSOFF_a1 = t.r32(218);
  p->ulGB_VDROOP_TABLE_CKSOFF_a2 = t.r32(222);
  p->ulGB_VDROOP_TABLE_CKSON_a0 = t.r32(226);
  p->ulGB_VDROOP_TABLE_CKSON_a1 = t.r32(230);
  p->ulGB_VDROOP_TABLE_CKSON_a2 = t.r32(234);
  p->ulAVFSGB_FUSE_TABLE_CKSOFF_m1 = t.r32(238);
  p->usAVFSGB_FUSE_TABLE_CKSOFF_m2 = static_cast<u16>(t.r16(242));
  p->ulAVFSGB_FUSE_TABLE_CKSOFF_b = t.r32(244);
  p->ulAVFSGB_FUSE_TABLE_CKSON_m1 = t.r32(248);
  p->usAVFSGB_FUSE_TABLE_CKSON_m2 = static_cast<u16>(t.r16(252));
  p->ulAVFSGB_FUSE_TABLE_CKSON_b = t.r32(254);
  p->usMaxVoltage_0_25mv = static_cast<u16>(t.r16(258));
  p->ucEnableGB_VDROOP_TABLE_CKSOFF = static_cast<u8>(t.r8(260));
  p->ucEnableGB_VDROOP_TABLE_CKSON = static_cast<u8>(t.r8(261));
  p->ucEnableGB_FUSE_TABLE_CKSOFF = static_cast<u8>(t.r8(262));
  p->ucEnableGB_FUSE_TABLE_CKSON = static_cast<u8>(t.r8(263));
  p->usPSM_Age_ComFactor = static_cast<u16>(t.r16(264));
  p->ucEnableApplyAVFS_CKS_OFF_Voltage = static_cast<u8>(t.r8(266));
  return 0;
}

namespace {
enum : u32 { SMU_NUM_SCLK_RANGES = 4, SMU_SHARED_RAIL = 6, SMU_SCLK_RANGES = 12, SMU_SCLK_RANGE_ENTRY = 12 };
}  // namespace

// Fills at most `capacity` entries, and fewer if the BIOS lists fewer. The number filled is not
// returned and the rest are not cleared, so the caller should set up the array beforehand.
int atomctrl_read_sclk_range_table(pp_hwmgr* hwmgr, atomctrl_sclk_range_entry* entries, u32 capacity) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMCTRL_SMU_INFO);
  if (!t) return -EINVAL;
  const u32 n = t.r8(SMU_NUM_SCLK_RANGES);
  for (u32 i = 0; i < n && i < capacity; i++) {
    // Entries are 12 bytes apart, but only 8 bytes of each are read. The base of 12 is where the
    // first value read for entry 0 lies, so entry 1 is read from 24.
    const u32 e = SMU_SCLK_RANGES + i * SMU_SCLK_RANGE_ENTRY;
    entries[i].ucVco_setting = static_cast<u8>(t.r8(e));
    entries[i].ucPostdiv = static_cast<u8>(t.r8(e + 1));
    entries[i].usFcw_pcc = static_cast<u16>(t.r16(e + 2));
    entries[i].usFcw_trans_upper = static_cast<u16>(t.r16(e + 4));
    entries[i].usRcw_trans_lower = static_cast<u16>(t.r16(e + 6));
  }
  return 0;
}

int atomctrl_read_shared_rail(pp_hwmgr* hwmgr, u8* shared_rail) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMCTRL_SMU_INFO);
  if (!t) return -1;
  *shared_rail = static_cast<u8>(t.r8(SMU_SHARED_RAIL));
  return 0;
}

int atomctrl_read_edc_hilo_offsets(pp_hwmgr* hwmgr, atomctrl_edc_hilo_offsets* offsets) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMCTRL_GFX_INFO);
  if (!t) return -ENOENT;
  offsets->leakage_threshold = static_cast<u16>(t.r16(12));
  offsets->edc_didt_lo_offset = static_cast<u16>(t.r16(14));
  offsets->edc_didt_hi_offset = static_cast<u16>(t.r16(16));
  return 0;
}

// `offset` counts bytes from the start of the table, not dwords. The array must have room for
// ATOMCTRL_EDC_LEAKAGE_TABLE_SIZE dwords, as that many are written each time the table exists.
int atomctrl_read_edc_leakage_table(pp_hwmgr* hwmgr, u32* table, u16 offset) {
  const vbios_table t = pk_vbios_table(hwmgr, ATOMCTRL_GFX_INFO);
  if (!t) return -ENOENT;
  for (u32 i = 0; i < ATOMCTRL_EDC_LEAKAGE_TABLE_SIZE; i++) table[i] = t.r32(offset + 4u * i);
  return 0;
}

}  // namespace orv::pk
