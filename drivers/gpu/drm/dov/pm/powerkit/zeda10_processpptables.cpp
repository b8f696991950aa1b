// The Zeda10 VezerIvir table parser.  The table comes from the video BIOS
// (or from a user), so every offset, count and record is checked against the
// table's size before it is read.
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_processpptables.h"

#include "drivers/gpu/drm/dov/pm/powerkit/pptable_view.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu_helper.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/pci.h"
#include "include/kernel/printk.h"
#include "include/kernel/ratelimit.h"
#include "include/kernel/slab.h"

namespace orv::pk {

namespace {

// Decodes the VezerIvir power table into a zeda10_pptable_info record and into settings on the
// hardware manager. view_of supplies the bytes, from pp_table_image when it is set and otherwise
// from the video BIOS. zeda10_pp_tables_initialize works in a fixed order: header check,
// capabilities, thermal and fan data, overdrive limits, clock and power tables, then voltage
// lookups; a failing step ends the run. The state-array and BACO entry points open the image
// themselves and do not read the parsed record. zeda10_pp_tables_release frees what initialization
// built.
#define PP_WARN(msg) printk_ratelimited("\0014zeduve: [powerkit] %s\n", msg)

constexpr u32 VBIOS_TABLE_VEZERIVIR = 15;
constexpr char kInvalid[] = "Invalid VezerIvir Table!";
constexpr char kMissing[] = "Missing VezerIvir Table!";

// Header fields.
enum : u32 {
  // Byte offsets from the start of the table. Fields such as H_THERMAL, H_GFXCLK and H_PCIE hold
  // 16-bit offsets of sub-tables, again from the table start, with 0 meaning absent. HEADER_SIZE
  // is the end of the last field, 0x54 + 2 = 0x56.
  H_SIZE = 0x00, H_FORMAT_REV = 0x02, H_PLATFORM_CAPS = 0x11, H_OD_GFXCLK = 0x15, H_OD_MCLK = 0x19,
  H_POWER_CONTROL_LIMIT = 0x1d, H_ULV_OFFSET = 0x1f, H_ULV_SMNCLK_DID = 0x21, H_ULV_MP1CLK_DID = 0x23,
  H_ULV_GFXCLK_BYPASS = 0x25, H_GFXCLK_SLEW_RATE = 0x27, H_VOLTAGE_MODES = 0x29, H_STATES = 0x30, H_FAN = 0x32,
  H_THERMAL = 0x34, H_SOCCLK = 0x36, H_MCLK = 0x38, H_GFXCLK = 0x3a, H_DCEFCLK = 0x3c, H_VDDC = 0x3e,
  H_VDDMEM = 0x40, H_MM = 0x42, H_POWER_TUNE = 0x48, H_HARD_LIMIT = 0x4a, H_VDDCI = 0x4c, H_PCIE = 0x4e,
  H_PIXCLK = 0x50, H_DISPCLK = 0x52, H_PHYCLK = 0x54, HEADER_SIZE = 0x56,
};
// Packed sizes in bytes, which have to agree with the reads in the parsers. An MM entry is one
// index byte and four 32-bit clocks, 1 + 4 * 4 = 17; a hard-limit entry is three 32-bit clocks and
// three 16-bit voltages, 3 * 4 + 3 * 2 = 18.
constexpr u32 CLK_ENTRY = 5, MCLK_ENTRY = 7, MM_ENTRY = 17, LOOKUP_ENTRY = 2, PCIE_ENTRY = 6, HARD_LIMIT_ENTRY = 18;
constexpr u32 THERMAL_SIZE = 7;
constexpr u32 OD_GFXCLK_CAP = 198000;       // 1,980 MHz without ACG
constexpr u32 DCEFCLK_QUIRK_CLOCK = 90000;  // 900 MHz
constexpr u32 DCEFCLK_QUIRK_ROOM = 8;

// Revision 0 entries end after the AVFS offset, 4 + 1 + 2 + 2 = 9 bytes. The 13-byte form adds,
// among others, the ACG byte at offset 9. Revisions above 1 also get 13, so callers have to rule
// them out first.
u32 gfxclk_entry_size(u8 rev) { return rev == 0 ? 9 : 13; }

zeda10_pptable_info* info_of(pp_hwmgr* hwmgr) { return static_cast<zeda10_pptable_info*>(hwmgr->pptable_info); }

table_view view_of(pp_hwmgr* hwmgr) {
  // The fetch stores both pointer and size in hwmgr, so the size may be read only after this line.
  // If nothing is found the view is null with size 0, and callers test t.p before parsing.
  const u8* t = hwmgr->pp_table_image ? hwmgr->pp_table_image : zeda10_fetch_powerkit_table(hwmgr);
  return table_view{t, t ? hwmgr->pp_table_image_size : 0};
}

// Clearing matters as much as setting: a capability left from earlier is dropped when this table
// does not claim it.
void cap_from(pp_hwmgr* hwmgr, u32 cap, bool on) {
  if (on)
    phm_cap_set(hwmgr, cap);
  else
    phm_cap_unset(hwmgr, cap);
}

// The entry count of the list at `off` whose `entry`-byte entries follow
// from offset 2; 0 when it has none or they would run past the table.
u32 entries_of(table_view& t, u32 off, u32 entry) {
  // The two-byte head, revision then count, has to lie inside the table before the count is read.
  if (!t.fits(off, 2)) return 0;
  const u32 n = t.b(off + 1);
  // The count is a single byte, so n * entry is at most 255 * 18 = 4590 and cannot overflow.
  if (!n || !t.fits(off + 2, n * entry)) return 0;
  return n;
}

// Returns 0, or -1 after warning about the first fault found. H_SIZE only has to be nonzero; the
// bounds used for parsing come from the view's own size.
int check_powerkit_tables(table_view& t) {
  const char* fault = nullptr;
  // Read ahead of the header size check: a table too short to hold this byte reads as 0 and is
  // refused as an unsupported format.
  if (t.b(H_FORMAT_REV) < 8)
    fault = "Unsupported PPTable format!";
  else if (!t.w(H_STATES))
    fault = "State table is not set!";
  else if (!t.w(H_SIZE) || !t.fits(0, HEADER_SIZE) || !t.fits(t.w(H_STATES), 2) || !t.b(t.w(H_STATES) + 1))
    fault = kInvalid;
  if (!fault) return 0;
  PP_WARN(fault);
  return -1;
}

// The thermal controller table is mandatory and the fan table optional. With a zero or
// out-of-range fan offset, or a fan revision below 10, the result is still 0 and the fan
// parameters other than ulCycleDelay keep their values.
int init_thermal_controller(pp_hwmgr* hwmgr, table_view& t) {
  const u32 tc = t.w(H_THERMAL);
  if (!tc) {
    PP_WARN("Thermal controller table not set!");
    return -EINVAL;
  }
  if (!t.fits(tc, THERMAL_SIZE)) {
    PP_WARN(kInvalid);
    return -1;
  }
  auto& c = hwmgr->thermal_controller;
  c.ucType = t.b(tc + 1);
  c.ucI2cLine = t.b(tc + 2);
  c.ucI2cAddress = t.b(tc + 3);
  // Byte 4 packs two values: 0x82 gives no_fan = 1 from bit 7 and 2 tachometer pulses from the low
  // four bits.
  c.no_fan = (t.b(tc + 4) >> 7) & 1;
  c.fanInfo_ucTachometerPulsesPerRevolution = t.b(tc + 4) & 0xF;
  // The table stores fan speeds in hundreds of RPM, so a byte of 33 becomes 3300.
  c.fan_min_rpm = u32(t.b(tc + 5)) * 100;
  c.fan_max_rpm = u32(t.b(tc + 6)) * 100;
  hwmgr->fan_control_parameters.ulCycleDelay = 100000;
  cap_from(hwmgr, phm_cap_thermal_controller, c.ucType != 0);

  const u32 fan = t.w(H_FAN);
  if (!fan || !t.fits(fan, 1)) return 0;
  const u8 rev = t.b(fan);
  if (rev < 10) return 0;
  // Where each field sits in revision 10 and in revisions 11 and later.
  struct layout {
    // Offsets are relative to the start of the fan table. The two 16-bit fields at 1 and 5 are
    // absent here because they sit in the same place in both layouts.
    u8 size, acoustic, target_temp, min_pwm, target_gfxclk, gains, zero_rpm, stop_temp, start_temp;
  };
  static constexpr layout kRev10 = {0x22, 0x07, 0x09, 0x0b, 0x0d, 0x0f, 0x1d, 0x1e, 0x20};
  static constexpr layout kRev11 = {0x23, 0x03, 0x07, 0x09, 0x0b, 0x0d, 0x1b, 0x1c, 0x1e};
  const layout& l = rev == 10 ? kRev10 : kRev11;
  // Revision 12 and later keep the offsets of revision 11 and append a 16-bit value at 0x23, which
  // makes the size 0x23 + 2 = 0x25.
  const u32 size = rev >= 12 ? 0x25 : l.size;
  // One check covers all the reads below. In revision 10 the last field, start_temp, is 16 bits at
  // 0x20 and ends at 0x22.
  if (!t.fits(fan, size)) {
    PP_WARN(kInvalid);
    return -1;
  }
  // Claimed only once the fan table is known to fit, so a cut-off table does not turn the
  // capability on.
  phm_cap_set(hwmgr, phm_cap_microcode_fan_control);
  auto& f = hwmgr->fan_control_parameters;
  f.usFanOutputSensitivity = t.w(fan + 1);
  f.usFanRPMMaxLimit = t.w(fan + 5);
  f.ulMinFanSCLKAcousticLimit = t.w(fan + l.acoustic);
  f.usTMax = t.w(fan + l.target_temp);
  f.usPWMMin = t.w(fan + l.min_pwm);
  f.ulTargetGfxClk = t.w(fan + l.target_gfxclk);
  // The gains are consecutive 16-bit values in exactly this order, so reordering the array would
  // swap them. In revision 10 they fill 0x0f to 0x1c, and zero_rpm follows at 0x1d.
  u16* const gains[] = {&f.usFanGainEdge, &f.usFanGainHotspot, &f.usFanGainLiquid, &f.usFanGainVrVddc,
                        &f.usFanGainVrMvdd, &f.usFanGainPlx, &f.usFanGainHbm};
  for (u32 i = 0; i < 7; i++) *gains[i] = t.w(fan + l.gains + 2 * i);
  f.ucEnableZeroRPM = t.b(fan + l.zero_rpm);
  f.usZeroRPMStopTemperature = t.w(fan + l.stop_temp);
  f.usZeroRPMStartTemperature = t.w(fan + l.start_temp);
  if (rev == 10) {
    f.usMaxFanRPM = t.w(fan + 3);
  } else {
    // From revision 11 the fan table has its own tachometer and speed range, which replace the
    // values taken from the thermal controller table above.
    c.fanInfo_ucTachometerPulsesPerRevolution = t.b(fan + 0x20) & 0xF;
    c.fan_min_rpm = u32(t.b(fan + 0x21)) * 100;
    c.fan_max_rpm = u32(t.b(fan + 0x22)) * 100;
    f.usMaxFanRPM = u16(t.b(fan + 0x22) * 100);
  }
  if (rev >= 12) f.usMGpuThrottlingRPMLimit = t.w(fan + 0x23);
  return 0;
}

// The engine-clock overdrive limit is capped unless the top GFXCLK level
// runs with ACG.
void init_over_drive_limits(pp_hwmgr* hwmgr, table_view& t) {
  u32 limit = t.d(H_OD_GFXCLK);
  bool acg = false;
  // Reads the raw GFXCLK list because vdd_dep_on_gfxclk is not built until
  // init_powerkit_extended_tables runs. A list that is absent, of another revision, empty or cut
  // off counts as having no ACG.
  if (const u32 g = t.w(H_GFXCLK); g && t.fits(g, 2) && t.b(g) == 1) {
    const u32 n = entries_of(t, g, gfxclk_entry_size(1));
    // Looks at the last entry. With 8 levels that entry starts at g + 2 + 7 * 13 = g + 93, and its
    // ACG byte is at g + 102.
    if (n) acg = t.b(g + 2 + (n - 1) * gfxclk_entry_size(1) + 9) != 0;
  }
  // Clocks are in units of 10 kHz. Without ACG a table limit of 240000 is lowered to 198000, while
  // 190000 stays.
  if (!acg && limit > OD_GFXCLK_CAP) limit = OD_GFXCLK_CAP;
  hwmgr->od_engine_clock_limit = limit;
  hwmgr->od_memory_clock_limit = t.d(H_OD_MCLK);
  hwmgr->min_od_vddc = 0;
  hwmgr->max_od_vddc = 0;
  hwmgr->od_vddc_step = 0;
}

// Returns 0, -1 for an empty or cut-off list, or -ENOMEM. `*out` is written only on success, and
// the table then belongs to the info record.
int get_mm_clock_voltage_table(phm_ppt_v1_mm_clock_table** out, table_view& t, u32 off) {
  const u32 n = entries_of(t, off, MM_ENTRY);
  if (!n) {
    PP_WARN(kInvalid);
    return -1;
  }
  auto* mm = alloc_table<phm_ppt_v1_mm_clock_table, phm_ppt_v1_mm_clock_record>(n);
  if (!mm) return -ENOMEM;
  mm->count = n;
  for (u32 i = 0; i < n; i++) {
    const u32 e = off + 2 + i * MM_ENTRY;
    phm_ppt_v1_mm_clock_record& r = mm->entries[i];
    // The index byte comes first, so the 32-bit clocks start at 1, 5, 9 and 13, and the last one
    // ends at 17, the entry size.
    r.vddc_index = t.b(e);
    r.dclk = t.d(e + 1);
    r.vclk = t.d(e + 5);
    r.eclk = t.d(e + 9);
    r.samclock = t.d(e + 13);   // the PSP clock
  }
  *out = mm;
  return 0;
}

// The I2C line id's clock and data pins; 0 and 0 for an unknown id.
struct line_pins {
  u8 line, scl, sda;
};
constexpr line_pins kLinePins[] = {
    {0x90, 1, 0}, {0x91, 3, 2}, {0x92, 5, 4}, {0x93, 66, 65}, {0x94, 73, 72}, {0x95, 75, 74}, {0x96, 41, 40}, {0x97, 77, 76},
};

// Fills a phm_tdp_table and also sets hwmgr->load_line_slope. The fields up to 0x1e have the same
// place in all revisions; the layouts part at 0x1f.
int get_power_tune_table(pp_hwmgr* hwmgr, phm_tdp_table** out, table_view& t, u32 off) {
  // The revision picks the size to check, which is the end of the last field read: 0x27 + 2 = 0x29
  // up to revision 5, 0x24 + 2 = 0x26 for revision 6, and 0x2a + 4 = 0x2e from revision 7.
  const u8 rev = t.b(off);
  // Revisions up to 5 share the layout of revision 5 (an offset past the
  // table reads as revision 0 and fails the size check).
  if (!t.fits(off, rev <= 5 ? 0x29 : rev == 6 ? 0x26 : 0x2e)) {
    PP_WARN(kInvalid);
    return -1;
  }
  auto* tdp = static_cast<phm_tdp_table*>(kzalloc(sizeof(phm_tdp_table), GFP_KERNEL));
  if (!tdp) return -ENOMEM;
  tdp->maximum_power_delivery_limit = t.w(off + 0x01);
  tdp->tdc = t.w(off + 0x07);
  tdp->edc_limit = t.w(off + 0x09);
  tdp->software_shutdown_temp = t.w(off + 0x0b);
  tdp->temperature_limit_hotspot = t.w(off + 0x0d);
  tdp->temperature_limit_liquid1 = t.w(off + 0x0f);
  tdp->temperature_limit_liquid2 = t.w(off + 0x11);
  tdp->temperature_limit_hbm = t.w(off + 0x13);
  tdp->temperature_limit_vr_soc = t.w(off + 0x15);
  tdp->temperature_limit_vr_mem = t.w(off + 0x17);
  tdp->temperature_limit_plx = t.w(off + 0x19);
  hwmgr->load_line_slope = t.w(off + 0x1b);
  tdp->liquid1_i2c_address = t.b(off + 0x1d);
  tdp->liquid2_i2c_address = t.b(off + 0x1e);
  // The older layout stores the clock and data pins of each bus as two separate bytes, which are
  // copied as they are.
  if (rev <= 5) {
    tdp->vr_i2c_address = t.b(off + 0x1f);
    tdp->plx_i2c_address = t.b(off + 0x20);
    tdp->liquid_i2c_line = t.b(off + 0x21);
    tdp->liquid_i2c_sda = t.b(off + 0x22);
    tdp->vr_i2c_line = t.b(off + 0x23);
    tdp->vr_i2c_sda = t.b(off + 0x24);
    tdp->plx_i2c_line = t.b(off + 0x25);
    tdp->plx_i2c_sda = t.b(off + 0x26);
    tdp->temperature_limit_tedge = t.w(off + 0x27);
  } else {
    // The newer layout stores one line id per bus, expanded here into the two pins so that users
    // of the record see the same form for all revisions. Id 0x93 gives clock pin 66 and data pin
    // 65.
    zeda10_i2c_line_to_pins(t.b(off + 0x1f), &tdp->liquid_i2c_line, &tdp->liquid_i2c_sda);
    tdp->vr_i2c_address = t.b(off + 0x20);
    zeda10_i2c_line_to_pins(t.b(off + 0x21), &tdp->vr_i2c_line, &tdp->vr_i2c_sda);
    tdp->plx_i2c_address = t.b(off + 0x22);
    zeda10_i2c_line_to_pins(t.b(off + 0x23), &tdp->plx_i2c_line, &tdp->plx_i2c_sda);
    tdp->temperature_limit_tedge = t.w(off + 0x24);
    if (rev >= 7) {
      tdp->boost_start_temperature = t.w(off + 0x26);
      tdp->boost_stop_temperature = t.w(off + 0x28);
      tdp->boost_clock = t.d(off + 0x2a);
    }
  }
  *out = tdp;
  return 0;
}

// A clock-voltage table of `n` entries from the list at `off`: the clock and
// VDDC index that every clock's entry starts with.
phm_ppt_v1_clock_voltage_table* read_clock_table(table_view& t, u32 off, u32 entry, u32 n, u32 room) {
  // The caller must have checked `n` with entries_of and owns the result. `room` may be larger
  // than `n`; the count already includes the extra entries, so the caller has to fill them, as the
  // DCEFCLK parser does.
  auto* dep = alloc_table<phm_ppt_v1_clock_voltage_table, phm_ppt_v1_clock_voltage_record>(room);
  if (!dep) return nullptr;
  dep->count = room;
  // `entry` is the stride from one entry to the next. Bytes after the first five are left for the
  // GFXCLK and MCLK parsers to read in a second pass.
  for (u32 i = 0; i < n && i < room; i++) {
    const u32 e = off + 2 + i * entry;
    dep->entries[i].clk = t.d(e);
    dep->entries[i].vdd_index = t.b(e + 4);
  }
  return dep;
}

// SOCCLK, pixel, display and PHY clocks: 5-byte entries.
int get_clk_voltage_dependency_table(phm_ppt_v1_clock_voltage_table** out, table_view& t, u32 off) {
  const u32 n = entries_of(t, off, CLK_ENTRY);
  if (!n) {
    PP_WARN(kInvalid);
    return -1;
  }
  *out = read_clock_table(t, off, CLK_ENTRY, n, n);
  return *out ? 0 : -ENOMEM;
}

// The pixel, display and PHY clock tables share the SOCCLK table's entry layout.
constexpr auto get_pix_clk_voltage_dependency_table = get_clk_voltage_dependency_table;

int get_gfxclk_voltage_dependency_table(phm_ppt_v1_clock_voltage_table** out, table_view& t, u32 off) {
  // A list that starts past the end passes as revision 0 here and is then refused by entries_of,
  // so it is reported as invalid and not as unsupported.
  const u8 rev = t.fits(off, 1) ? t.b(off) : 0;
  if (rev > 1) {
    PP_WARN("Unsupported GFXClockDependencyTable Revision!");
    return -EINVAL;
  }
  const u32 size = gfxclk_entry_size(rev);
  const u32 n = entries_of(t, off, size);
  if (!n) {
    PP_WARN(kInvalid);
    return -1;
  }
  phm_ppt_v1_clock_voltage_table* dep = read_clock_table(t, off, size, n, n);
  if (!dep) return -ENOMEM;
  for (u32 i = 0; i < n; i++) {
    const u32 e = off + 2 + i * size;
    // Bit 15 disables the feature and the low seven bits are the offset: 0x8005 gives cks_enable =
    // 0 and cks_voffset = 5, while 0x0005 gives 1 and 5.
    const u16 cks = t.w(e + 5);
    dep->entries[i].cks_enable = (cks & 0x8000) ? 0 : 1;
    dep->entries[i].cks_voffset = cks & 0x7F;
    dep->entries[i].sclk_offset = t.w(e + 7);   // the AVFS offset
  }
  *out = dep;
  return 0;
}

int get_mclk_voltage_dependency_table(phm_ppt_v1_clock_voltage_table** out, table_view& t, u32 off) {
  const u32 n = entries_of(t, off, MCLK_ENTRY);
  if (!n) {
    PP_WARN(kInvalid);
    return -1;
  }
  // The shared reader takes the clock and VDDC index; the loop below adds the two index bytes at 5
  // and 6 that complete the 7-byte entry.
  phm_ppt_v1_clock_voltage_table* dep = read_clock_table(t, off, MCLK_ENTRY, n, n);
  if (!dep) return -ENOMEM;
  for (u32 i = 0; i < n; i++) {
    const u32 e = off + 2 + i * MCLK_ENTRY;
    dep->entries[i].mvdd_index = t.b(e + 5);
    dep->entries[i].vddci_index = t.b(e + 6);
  }
  *out = dep;
  return 0;
}

// One board revision needs a 900 MHz DCEFCLK level its table lacks: the
// level is added (within 8 levels) with the top entry's voltage index.
int get_dcefclk_voltage_dependency_table(pp_hwmgr* hwmgr, phm_ppt_v1_clock_voltage_table** out, table_view& t,
                                         u32 off) {
  const u32 n = entries_of(t, off, CLK_ENTRY);
  if (!n) {
    PP_WARN(kInvalid);
    return -1;
  }
  // Without a PCI device the board cannot be identified, so the extra level is not added.
  const pci_dev* pdev = hwmgr->adev ? hwmgr->adev->pdev : nullptr;
  const u32 last = off + 2 + (n - 1) * CLK_ENTRY;
  u32 room = n;
  // With 7 levels ending at 85000 (850 MHz), room becomes 8 and entries[7] gets 90000. A list that
  // already has 8 levels, or whose last clock is 90000 or more, is kept unchanged.
  if (pdev && pdev->device == 0x6863 && pdev->revision == 0 && t.d(last) < DCEFCLK_QUIRK_CLOCK &&
      n < DCEFCLK_QUIRK_ROOM)
    room = n + 1;
  phm_ppt_v1_clock_voltage_table* dep = read_clock_table(t, off, CLK_ENTRY, n, room);
  if (!dep) return -ENOMEM;
  if (room > n) {
    dep->entries[n].clk = DCEFCLK_QUIRK_CLOCK;
    dep->entries[n].vdd_index = t.b(last + 4);
  }
  *out = dep;
  return 0;
}

// The PCIe levels follow the GFXCLK levels: entries past them are dropped.
// Without a GFXCLK table there is nothing to follow and all are kept.
int get_pcie_table(const zeda10_pptable_info* info, phm_ppt_v1_pcie_table** out, table_view& t, u32 off) {
  if (!t.fits(off, 2)) {
    PP_WARN(kInvalid);
    return -1;
  }
  u32 n = t.b(off + 1);
  // An empty list draws a warning but is not an error: `*out` is left alone and parsing goes on,
  // unlike the clock lists, where a count of 0 fails.
  if (!n) {
    PP_WARN(kInvalid);
    return 0;
  }
  if (!t.fits(off + 2, n * PCIE_ENTRY)) {
    PP_WARN(kInvalid);
    return -1;
  }
  // With 10 PCIe entries and 8 GFXCLK levels the first 8 are kept. The GFXCLK parser refuses empty
  // lists, so n stays at least 1.
  if (info->vdd_dep_on_gfxclk && n > info->vdd_dep_on_gfxclk->count) {
    PP_WARN(
        "Number of Pcie Entries exceed the number of GFXCLK Dpm Levels! Disregarding the excess entries...");
    n = info->vdd_dep_on_gfxclk->count;
  }
  auto* pcie = alloc_table<phm_ppt_v1_pcie_table, phm_ppt_v1_pcie_record>(n);
  if (!pcie) return -ENOMEM;
  pcie->count = n;
  for (u32 i = 0; i < n; i++) {
    const u32 e = off + 2 + i * PCIE_ENTRY;
    pcie->entries[i].pcie_sclk = t.d(e);   // LCLK
    pcie->entries[i].gen_speed = t.b(e + 4);
    pcie->entries[i].lane_width = t.b(e + 5);
  }
  *out = pcie;
  return 0;
}

int get_hard_limits(zeda10_pptable_info* info, table_view& t, u32 off) {
  // The whole list has to fit, but the limits are taken from its first entry alone.
  if (!entries_of(t, off, HARD_LIMIT_ENTRY)) {
    PP_WARN(kInvalid);
    return -1;
  }
  phm_clock_voltage_limits& l = info->max_clock_voltage_on_dc;
  l.sclk = t.d(off + 2);   // SOCCLK
  l.gfxclk = t.d(off + 6);
  l.mclk = t.d(off + 10);
  l.vddc = t.w(off + 14);
  l.vddci = t.w(off + 16);
  l.vddmem = t.w(off + 18);
  return 0;
}

// Runs the sub-table parsers in turn. An offset of 0 skips a table without error, and once r is
// nonzero the remaining parsers are skipped too. Tables built before a failure stay in info for
// zeda10_pp_tables_release.
int init_powerkit_extended_tables(pp_hwmgr* hwmgr, table_view& t) {
  zeda10_pptable_info* info = info_of(hwmgr);
  int r = 0;
  if (const u32 o = t.w(H_MM); o && !r) r = get_mm_clock_voltage_table(&info->mm_dep_table, t, o);
  if (const u32 o = t.w(H_POWER_TUNE); o && !r) r = get_power_tune_table(hwmgr, &info->tdp_table, t, o);
  if (const u32 o = t.w(H_SOCCLK); o && !r) r = get_clk_voltage_dependency_table(&info->vdd_dep_on_socclk, t, o);
  if (const u32 o = t.w(H_GFXCLK); o && !r) r = get_gfxclk_voltage_dependency_table(&info->vdd_dep_on_gfxclk, t, o);
  if (const u32 o = t.w(H_PIXCLK); o && !r) r = get_pix_clk_voltage_dependency_table(&info->vdd_dep_on_pixclk, t, o);
  if (const u32 o = t.w(H_PHYCLK); o && !r) r = get_pix_clk_voltage_dependency_table(&info->vdd_dep_on_phyclk, t, o);
  if (const u32 o = t.w(H_DISPCLK); o && !r) r = get_pix_clk_voltage_dependency_table(&info->vdd_dep_on_dispclk, t, o);
  if (const u32 o = t.w(H_DCEFCLK); o && !r)
    r = get_dcefclk_voltage_dependency_table(hwmgr, &info->vdd_dep_on_dcefclk, t, o);
  if (const u32 o = t.w(H_MCLK); o && !r) r = get_mclk_voltage_dependency_table(&info->vdd_dep_on_mclk, t, o);
  // Has to come after the GFXCLK line, because get_pcie_table trims its levels to
  // info->vdd_dep_on_gfxclk.
  if (const u32 o = t.w(H_PCIE); o && !r) r = get_pcie_table(info, &info->pcie_table, t, o);
  if (const u32 o = t.w(H_HARD_LIMIT); o && !r) r = get_hard_limits(info, t, o);
  // Without a hard-limit table these copies are 0, as info was allocated zeroed. The gfxclk and
  // vddmem limits are not copied and remain in info.
  if (!r) {
    hwmgr->max_clock_voltage_on_dc.sclk = info->max_clock_voltage_on_dc.sclk;
    hwmgr->max_clock_voltage_on_dc.mclk = info->max_clock_voltage_on_dc.mclk;
    hwmgr->max_clock_voltage_on_dc.vddc = info->max_clock_voltage_on_dc.vddc;
    hwmgr->max_clock_voltage_on_dc.vddci = info->max_clock_voltage_on_dc.vddci;
  }
  struct valid {
    phm_clock_value_array** out;
    const phm_ppt_v1_clock_voltage_table* dep;
  };
  // Built only after the parsers have run, since it copies the table pointers by value. An absent
  // table is a null `dep` and gets no list of valid clocks.
  const valid lists[] = {
      {&info->valid_socclk_values, info->vdd_dep_on_socclk},
      {&info->valid_gfxclk_values, info->vdd_dep_on_gfxclk},
      {&info->valid_dcefclk_values, info->vdd_dep_on_dcefclk},
      {&info->valid_mclk_values, info->vdd_dep_on_mclk},
  };
  for (const valid& v : lists)
    if (!r && v.dep && v.dep->count) r = get_valid_clk(v.out, v.dep);
  if (r) PP_WARN("init_powerkit_extended_tables failed");
  return r;
}

// 0, 1 for an empty (or cut-off) table, or -12.  At most `room` voltages
// are kept.
int get_vddc_lookup_table(phm_ppt_v1_voltage_lookup_table** out, table_view& t, u32 off, u32 room) {
  u32 n = entries_of(t, off, LOOKUP_ENTRY);
  if (!n) {
    PP_WARN("Invalid SOC_VDDD Lookup Table!");
    return 1;
  }
  // A VDDC list of 10 voltages is cut to the first 8, the VDDC room.
  if (n > room) n = room;
  // Allocated at the struct's fixed size whatever n is, so the cut to `room` above is what bounds
  // the writes to entries.
  auto* l = static_cast<phm_ppt_v1_voltage_lookup_table*>(kzalloc(sizeof(phm_ppt_v1_voltage_lookup_table), GFP_KERNEL));
  if (!l) return -ENOMEM;
  l->count = n;
  for (u32 i = 0; i < n; i++) l->entries[i].us_vdd = t.w(off + 2 + i * LOOKUP_ENTRY);
  *out = l;
  return 0;
}

int init_dpm_2_parameters(pp_hwmgr* hwmgr, table_view& t) {
  zeda10_pptable_info* info = info_of(hwmgr);
  info->us_ulv_voltage_offset = t.w(H_ULV_OFFSET);
  info->us_ulv_smnclk_did = t.w(H_ULV_SMNCLK_DID);
  info->us_ulv_mp1clk_did = t.w(H_ULV_MP1CLK_DID);
  info->us_ulv_gfxclk_bypass = t.w(H_ULV_GFXCLK_BYPASS);
  info->us_gfxclk_slew_rate = t.w(H_GFXCLK_SLEW_RATE);
  u8* const modes[] = {&info->uc_gfx_voltage_mode, &info->uc_soc_voltage_mode, &info->uc_uclk_voltage_mode,
                       &info->uc_uvd_voltage_mode, &info->uc_vce_voltage_mode, &info->uc_mp0_voltage_mode,
                       &info->uc_dcef_voltage_mode};
  // Seven single bytes at 0x29 to 0x2f, ending just before H_STATES at 0x30; the array order must
  // follow the table.
  for (u32 i = 0; i < 7; i++) *modes[i] = t.b(H_VOLTAGE_MODES + i);
  hwmgr->tdp_od_limit = t.w(H_POWER_CONTROL_LIMIT);
  // A limit of 0 leaves the capability as it was; this does not clear it.
  if (hwmgr->tdp_od_limit) phm_cap_set(hwmgr, phm_cap_power_control);
  hwmgr->tdp_adjustment = 0;
  hwmgr->vid_min_limit = 0;
  // With vid_step at 6250 the range from 0 to 1500000 spans 240 steps.
  hwmgr->vid_max_limit = 1500000;
  hwmgr->vid_step = 6250;
  hwmgr->vid_adjustment = 0;
  hwmgr->vid_adjustment_polarity = false;
  struct lookup {
    u32 field, room;
    phm_ppt_v1_voltage_lookup_table** out;
  };
  const lookup tables[] = {
      {H_VDDC, ZEDA10_VDDC_LOOKUP_ROOM, &info->vddc_lookup_table},
      {H_VDDMEM, ZEDA10_VDDMEM_LOOKUP_ROOM, &info->vddmem_lookup_table},
      {H_VDDCI, ZEDA10_VDDCI_LOOKUP_ROOM, &info->vddci_lookup_table},
  };
  int r = 0;
  // A failure does not stop the loop, so an empty VDDC list still lets the VDDMEM and VDDCI lists
  // be read. The first nonzero result is returned, which may be the positive 1 for an empty list.
  for (const lookup& l : tables) {
    const u32 o = t.w(l.field);
    if (!o) continue;
    const int one = get_vddc_lookup_table(l.out, t, o, l.room);
    if (!r) r = one;
  }
  if (r) PP_WARN("init_dpm_2_parameters failed");
  return r;
}

// The caller must have checked that the 14-byte state fits: the second word read here starts at 12
// and ends at 14.
u32 classification_flags(table_view& t, u32 state) {
  const u16 c = t.w(state + 6), c2 = t.w(state + 12);
  struct bit {
    u16 from;
    u32 to;
  };
  // Maps table bits to class flags. A first word of 0x1008 gives 0x1 | 0x800 = 0x801, and bit 0 of
  // the second word would raise that to 0x40801.
  static constexpr bit kBits[] = {{0x8, 0x1}, {0x10, 0x2}, {0x20, 0x4}, {0x40, 0x8}, {0x80, 0x10}, {0x1000, 0x800}};
  u32 f = 0;
  for (const bit& b : kBits)
    if (c & b.from) f |= b.to;
  if (c2 & 0x1) f |= 0x40000;
  return f;
}

}  // namespace

// Stores pointer and size together so that view_of can reuse them. On failure it returns null and
// leaves the image fields of hwmgr untouched.
const u8* zeda10_fetch_powerkit_table(pp_hwmgr* hwmgr) {
  u16 size = 0;
  u8 frev = 0, crev = 0;
  const u8* t = smu_atom_get_data_table(hwmgr->adev, VBIOS_TABLE_VEZERIVIR, &size, &frev, &crev);
  if (t) {
    hwmgr->pp_table_image = t;
    hwmgr->pp_table_image_size = size;
  }
  return t;
}

// Both outputs are cleared first, so neither keeps an old value when no id matches; both pointers
// must be valid.
void zeda10_i2c_line_to_pins(u8 line, u8* scl, u8* sda) {
  *scl = 0;
  *sda = 0;
  for (const line_pins& p : kLinePins)
    if (p.line == line) {
      *scl = p.scl;
      *sda = p.sda;
    }
}

int zeda10_pp_tables_initialize(pp_hwmgr* hwmgr) {
  auto* info = static_cast<zeda10_pptable_info*>(kzalloc(sizeof(zeda10_pptable_info), GFP_KERNEL));
  if (!info) {
    PP_WARN("Failed to allocate hwmgr->pptable!");
    return -ENOMEM;
  }
  // Stored before any parsing because info_of reads it from hwmgr, and so that
  // zeda10_pp_tables_release can reach tables built before a failure.
  hwmgr->pptable_info = info;
  table_view t = view_of(hwmgr);
  if (!t.p) {
    PP_WARN(kMissing);
    return -1;
  }
  // Must pass before the header is used: it establishes that all HEADER_SIZE bytes are present.
  int r = check_powerkit_tables(t);
  if (r) {
    PP_WARN("check_powerkit_tables failed");
    return r;
  }
  const u32 caps = t.d(H_PLATFORM_CAPS);
  cap_from(hwmgr, phm_cap_powerkit_support, caps & 0x1);
  cap_from(hwmgr, phm_cap_sbios_power_source, caps & 0x2);
  cap_from(hwmgr, phm_cap_automatic_dc_transition, caps & 0x4);
  cap_from(hwmgr, phm_cap_baco, caps & 0x8);
  cap_from(hwmgr, phm_cap_combine_pcc_with_thermal_signal, caps & 0x10);
  r = init_thermal_controller(hwmgr, t);
  if (r) {
    PP_WARN("init_thermal_controller failed");
    return r;
  }
  init_over_drive_limits(hwmgr, t);
  r = init_powerkit_extended_tables(hwmgr, t);
  if (r) return r;
  r = init_dpm_2_parameters(hwmgr, t);
  // An empty lookup table is an invalid table, reported as one.
  return r > 0 ? -1 : r;
}

// A null record is skipped, so this can follow a failed allocation. pp_table_image is left set,
// which means a later initialization parses the same image again.
int zeda10_pp_tables_release(pp_hwmgr* hwmgr) {
  if (zeda10_pptable_info* info = info_of(hwmgr)) {
    free_table(info->vdd_dep_on_gfxclk);
    free_table(info->vdd_dep_on_mclk);
    free_table(info->vdd_dep_on_socclk);
    free_table(info->vdd_dep_on_dcefclk);
    free_table(info->vdd_dep_on_pixclk);
    free_table(info->vdd_dep_on_dispclk);
    free_table(info->vdd_dep_on_phyclk);
    free_table(info->valid_gfxclk_values);
    free_table(info->valid_mclk_values);
    free_table(info->valid_socclk_values);
    free_table(info->valid_dcefclk_values);
    free_table(info->mm_dep_table);
    free_table(info->tdp_table);
    free_table(info->vddc_lookup_table);
    free_table(info->vddmem_lookup_table);
    free_table(info->vddci_lookup_table);
    free_table(info->pcie_table);
    kfree(info);
  }
  free_table(hwmgr->dyn_cac_dtp_table);
  hwmgr->pptable_info = nullptr;
  return 0;
}

// Returns the state count, or -1. The count is taken as stored; whether a given state fits in the
// table is checked in zeda10_get_powerkit_table_entry.
int zeda10_get_number_of_powerkit_table_entries(pp_hwmgr* hwmgr) {
  table_view t = view_of(hwmgr);
  if (!t.p) {
    PP_WARN(kMissing);
    return -1;
  }
  if (t.b(H_FORMAT_REV) < 8) {
    PP_WARN("Incorrect VezerIvir table revision!");
    return -1;
  }
  const u32 array = t.w(H_STATES);
  if (!array || !t.fits(array, 2)) {
    PP_WARN("Invalid VezerIvir Table State Array Offset.");
    return -1;
  }
  return t.b(array + 1);
}

int zeda10_get_powerkit_table_entry(pp_hwmgr* hwmgr, u32 entry_index, pp_power_state* power_state,
                                    zeda10_state_callback callback) {
  table_view t = view_of(hwmgr);
  if (!t.p) {
    PP_WARN(kMissing);
    return -1;
  }
  // Recorded before the checks, so the index is set even when the call fails.
  power_state->table_index = entry_index;
  int result = 0;
  // For a format below 8 nothing is decoded and result stays 0, which still leads to the
  // boot-state step at the end.
  if (t.b(H_FORMAT_REV) >= 8) {
    const u32 array = t.w(H_STATES);
    if (!array || !t.fits(array, 2)) {
      PP_WARN("Invalid VezerIvir Table State Array Offset.");
      return -1;
    }
    const u32 n = t.b(array + 1);
    if (!n) {
      PP_WARN("Invalid VezerIvir Table State Array.");
      return -1;
    }
    // With the array at 0x56, state 2 starts at 0x56 + 2 + 2 * 14 = 0x74. The index is compared
    // with the count before the size check, so an index past the list is refused.
    const u32 state = array + 2 + entry_index * ZEDA10_STATE_ENTRY_SIZE;
    if (entry_index >= n || !t.fits(state, ZEDA10_STATE_ENTRY_SIZE)) {
      PP_WARN("Invalid VezerIvir Table State Array Entry.");
      return -1;
    }
    if (callback) result = callback(hwmgr, t.p + state, power_state, t.p, classification_flags(t, state));
  }
  // Comes after the callback because it reads class_flags from the record the callback fills. The
  // boot-state hook is optional and is skipped after an error.
  if (!result && (power_state->class_flags & PP_CLASS_BOOT) && hwmgr->hwmgr_funcs &&
      hwmgr->hwmgr_funcs->patch_boot_state)
    result = hwmgr->hwmgr_funcs->patch_boot_state(hwmgr, &power_state->hardware);
  return result;
}

// Probes BACO support without zeda10_pp_tables_initialize: it validates the table and updates that
// single capability, allocating no info record.
int zeda10_baco_set_cap(pp_hwmgr* hwmgr) {
  table_view t = view_of(hwmgr);
  if (!t.p) {
    PP_WARN(kMissing);
    return -1;
  }
  const int r = check_powerkit_tables(t);
  if (r) {
    PP_WARN("check_powerkit_tables failed");
    return r;
  }
  cap_from(hwmgr, phm_cap_baco, t.d(H_PLATFORM_CAPS) & 0x8);
  return 0;
}

// The two VCE state hooks are null, so code that calls through this struct has to test them first.
constexpr pp_table_funcs zeda10_pptable_funcs = {
    .pptable_init = zeda10_pp_tables_initialize,
    .pptable_fini = zeda10_pp_tables_release,
    .pptable_get_number_of_vce_state_table_entries = nullptr,
    .pptable_get_vce_state_table_entry = nullptr,
};

}  // namespace orv::pk
