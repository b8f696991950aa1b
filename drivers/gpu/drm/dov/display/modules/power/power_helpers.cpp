// Adaptive backlight management tables (see power_helpers.h).
#include "drivers/gpu/drm/dov/display/modules/power/power_helpers.h"

#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/abm.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/dmcu.h"
#include "include/kernel/printk.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Configuration set x aggressiveness level -> index into the reduction tables.
constexpr u8 kAbmConfig[4][NUM_AGGR_LEVEL] = {{2, 5, 7, 8}, {2, 5, 8, 11}, {0, 2, 4, 8}, {3, 6, 10, 12}};

// The reduction tables have 13 entries because the largest index in kAbmConfig is 12. At each
// index the minimum table holds the larger byte, for example 0xff against 0xf5 at index 0.
constexpr u8 kMinReduction[13] = {0xff, 0xfa, 0xf0, 0xf0, 0xd9, 0xcd, 0xc0, 0xb1, 0x99, 0x93, 0x80, 0x82, 0x66};
constexpr u8 kMaxReduction[13] = {0xf5, 0xe5, 0xd9, 0xcd, 0xb1, 0xa5, 0xa5, 0x80, 0x65, 0x4d, 0x4d, 0x4d, 0x32};
constexpr u8 kMinReductionV22[13] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xeb, 0xd4, 0xc0, 0xc0};
constexpr u8 kMaxReductionV22[13] = {0xf5, 0xe5, 0xbf, 0xb1, 0xa5, 0x85, 0x7c, 0x65, 0x4d, 0x40, 0x32, 0x20, 0x20};

// kAbmSettings initialises this by position, so moving a field silently reassigns the numbers in
// each row.
struct abm_parameters {
  u8 min_reduction, max_reduction, bright_pos_gain, dark_pos_gain, hybrid_factor, contrast_factor, deviation_gain,
      min_knee, max_knee;
  u16 blRampReduction, blRampStart;
};

// Version 2.3 settings per aggressiveness level; sets 0 and 1 only.
constexpr abm_parameters kAbmSettings[2][NUM_AGGR_LEVEL] = {
    {{0xff, 0xbf, 0x20, 0x00, 0xff, 0x99, 0xb3, 0x40, 0xe0, 0xf777, 0xcccc},
     {0xde, 0x85, 0x20, 0x00, 0xe0, 0x90, 0xa8, 0x40, 0xc8, 0xf777, 0xcccc},
     {0xb0, 0x50, 0x20, 0x00, 0xc0, 0x88, 0x78, 0x70, 0xa0, 0xeeee, 0x9999},
     {0x82, 0x40, 0x20, 0x00, 0x00, 0xb8, 0xb3, 0x70, 0x70, 0xe333, 0xb333}},
    {{0xf0, 0xd9, 0x20, 0x00, 0x00, 0xff, 0xb3, 0x70, 0x70, 0xcccc, 0xcccc},
     {0xcd, 0xa5, 0x20, 0x00, 0x00, 0xff, 0xb3, 0x70, 0x70, 0xcccc, 0xcccc},
     {0x99, 0x65, 0x20, 0x00, 0x00, 0xff, 0xb3, 0x70, 0x70, 0xcccc, 0xcccc},
     {0x82, 0x4d, 0x20, 0x00, 0x00, 0xff, 0xb3, 0x70, 0x70, 0xcccc, 0xcccc}},
};

// Also initialised by position: thresholds, offsets, then slopes, held in host order until
// put_power_curve writes them out.
struct power_curve {
  u16 thresholds[NUM_POWER_FN_SEGS];
  u16 offsets[NUM_POWER_FN_SEGS];
  u16 slopes[NUM_POWER_FN_SEGS];
};

constexpr power_curve kCurveV2 = {
    {0x13b6, 0x1648, 0x18e3, 0x1b41, 0x1d46, 0x1f21, 0x2167, 0x2384},
    {0x2999, 0x3999, 0x4666, 0x5999, 0x6333, 0x7800, 0x8c00, 0xa000},
    {0x3147, 0x2978, 0x23a2, 0x1f55, 0x1c63, 0x1a0f, 0x178d, 0x15ab}};
// Shared by the 2.2 and 2.3 IRAM layouts and the DMUB table, so an edit here reaches all three.
// Its offsets equal those of kCurveV2; only thresholds and slopes differ.
constexpr power_curve kCurveV22 = {
    {0x127c, 0x151b, 0x17d5, 0x1a56, 0x1c83, 0x1e72, 0x20f0, 0x232b},
    {0x2999, 0x3999, 0x4666, 0x5999, 0x6333, 0x7800, 0x8c00, 0xa000},
    {0x3609, 0x2dfa, 0x27ea, 0x235d, 0x2042, 0x1dc3, 0x1b1a, 0x1910}};

// Stores the low 16 bits of v and drops the rest. Writing byte by byte keeps the result
// independent of host byte order and lets p be unaligned, as at 0x6b or 0xf7. Big endian turns
// 0x1648 into 0x16, 0x48.
void put16(u8* p, u32 v, bool big_endian) {
  if (big_endian) {
    p[0] = static_cast<u8>(v >> 8);
    p[1] = static_cast<u8>(v);
  } else {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
  }
}

// Sets 2 and 3 have no 2.3 settings; they take set 0's.  Sets above 3 do
// not exist and are read as set 0 everywhere.
u32 config_set(const dmcu_iram_parameters& p) { return p.set <= 3 ? p.set : 0; }
// Expects level below NUM_AGGR_LEVEL; only the set is brought into range.
const abm_parameters& settings(const dmcu_iram_parameters& p, int level) {
  return kAbmSettings[config_set(p) <= 1 ? config_set(p) : 0][level];
}

// The low 16 bits of lookup entry `index`; an index beyond the table warns
// and takes the last entry.
u16 lut_entry(const dmcu_iram_parameters& p, u32 index) {
  // An absent or empty table has to leave here, since the clamp below would compute size - 1 from
  // 0 and wrap.
  if (!p.backlight_lut_array || p.backlight_lut_array_size == 0) return 0;
  if (WARN_ON_ONCE(index >= p.backlight_lut_array_size)) index = p.backlight_lut_array_size - 1;
  return static_cast<u16>(p.backlight_lut_array[index]);
}

// Samples the backlight lookup table at evenly spaced inputs. The first and last points are
// written outside the loop so that they hit the first and last entries exactly. An empty table
// still gets its thresholds, with zero offsets.
void fill_curve(const dmcu_iram_parameters& p, u8* thresholds, u8* offsets, bool big_endian, bool version2) {
  const u32 n = p.backlight_lut_array_size;
  put16(thresholds, 0, big_endian);
  put16(offsets, lut_entry(p, 0), big_endian);
  for (u32 i = 1; i < NUM_BL_CURVE_SEGS - 1; ++i) {
    // The two layouts pick different entries. With 101 entries and i = 8, version 2 truncates 100
    // * 8 / 15 to 53, while the other rounds 808 / 16 to 51. Rounding can overshoot a tiny table:
    // one entry and i = 8 give 16 / 16 = 1, which lut_entry warns about and pulls back to 0.
    const u32 index = version2 ? (n ? (n - 1) * i / 15 : 0) : (i * n + 8) / 16;
    // Steps of 0x1000, so i = 8 gives 0x8000.
    put16(thresholds + 2 * i, (i * 65536 + 8) / 16, big_endian);
    put16(offsets + 2 * i, lut_entry(p, index), big_endian);
  }
  // Full scale would be 0x10000, which does not fit in 16 bits, so the curve ends at 0xFFFF.
  put16(thresholds + 2 * (NUM_BL_CURVE_SEGS - 1), 0xFFFF, big_endian);
  put16(offsets + 2 * (NUM_BL_CURVE_SEGS - 1), lut_entry(p, n ? n - 1 : 0), big_endian);
}

// The three positions are byte offsets into table. Each array takes 2 * NUM_POWER_FN_SEGS bytes,
// and callers place them 16 bytes apart.
void put_power_curve(u8* table, const power_curve& c, bool big_endian, int thresholds_at, int offsets_at,
                     int slopes_at) {
  for (int i = 0; i < NUM_POWER_FN_SEGS; ++i) {
    put16(table + thresholds_at + 2 * i, c.thresholds[i], big_endian);
    put16(table + offsets_at + 2 * i, c.offsets[i], big_endian);
    put16(table + slopes_at + 2 * i, c.slopes[i], big_endian);
  }
}

// Per level and ambient row (rows all equal).
void put_levels(u8* at, const u8 per_level[NUM_AGGR_LEVEL]) {
  // Fills NUM_AMBI_LEVEL * NUM_AGGR_LEVEL consecutive bytes, which sets the distance between the
  // blocks that callers pass.
  for (int row = 0; row < NUM_AMBI_LEVEL; ++row)
    for (int j = 0; j < NUM_AGGR_LEVEL; ++j) at[row * NUM_AGGR_LEVEL + j] = per_level[j];
}

// Fills the layout used for versions other than 2.2 to 2.4. It relies on dmcu_fill_iram having
// zeroed the table, because gains that stay 0 are not written.
void fill_iram_v_2(const dmcu_iram_parameters& p, u8* t) {
  const u32 set = config_set(p);
  put16(t + 0x00, p.min_abm_backlight, true);
  u8 min_red[NUM_AGGR_LEVEL], max_red[NUM_AGGR_LEVEL], bright[NUM_AGGR_LEVEL] = {0x20, 0x20, 0x20, 0x20};
  for (int j = 0; j < NUM_AGGR_LEVEL; ++j) {
    // Two lookups: set 1 at level 2 gives index 8, hence a minimum of 0x99 and a maximum of 0x65.
    min_red[j] = kMinReduction[kAbmConfig[set][j]];
    max_red[j] = kMaxReduction[kAbmConfig[set][j]];
  }
  put_levels(t + 0x02, min_red);
  put_levels(t + 0x16, max_red);
  put_levels(t + 0x2a, bright);
  // Bright negative, dark positive and dark negative gains stay 0.
  for (int i = 0; i < NUM_AMBI_LEVEL; ++i) t[0x7a + i] = 0x65;
  t[0x7f] = 0xb3;
  put_power_curve(t, kCurveV2, true, 0x80, 0x90, 0xa0);
  fill_curve(p, t + 0xb0, t + 0xd0, true, true);
  // These ramp values sit above the firmware's bytes, which is why dmcu_load_iram needs a second
  // upload for this layout.
  put16(t + 0xf7, p.backlight_ramping_reduction, true);
  put16(t + 0xf9, p.backlight_ramping_start, true);
}

// Uses the same set-to-index mapping as version 2 but its own reduction tables, and keeps the
// minimum backlight at 0x6b instead of 0x00. Hybrid, contrast and deviation are the same for each
// set. The ramping parameters have no place in this layout.
void fill_iram_v_2_2(const dmcu_iram_parameters& p, u8* t) {
  const u32 set = config_set(p);
  u8 min_red[NUM_AGGR_LEVEL], max_red[NUM_AGGR_LEVEL], bright[NUM_AGGR_LEVEL] = {0x20, 0x20, 0x20, 0x20};
  for (int j = 0; j < NUM_AGGR_LEVEL; ++j) {
    min_red[j] = kMinReductionV22[kAbmConfig[set][j]];
    max_red[j] = kMaxReductionV22[kAbmConfig[set][j]];
  }
  put_levels(t + 0x02, min_red);
  put_levels(t + 0x16, max_red);
  put_levels(t + 0x2a, bright);
  const u8 hybrid[4] = {0xff, 0xff, 0xff, 0xc0}, contrast[4] = {0x99, 0x99, 0x90, 0x80},
           deviation[4] = {0xb3, 0xa8, 0x98, 0x68};
  memcpy(t + 0x52, hybrid, 4);
  memcpy(t + 0x56, contrast, 4);
  memcpy(t + 0x5a, deviation, 4);
  for (int i = 0; i < NUM_AMBI_LEVEL; ++i) t[0x5e + i] = 0x65;
  put16(t + 0x6b, p.min_abm_backlight, true);
  put_power_curve(t, kCurveV22, true, 0x80, 0x90, 0xa0);
  fill_curve(p, t + 0xb0, t + 0xd0, true, false);
}

// The 2.3 fields per level: reductions, gains, factors and knees.
struct v23_fields {
  u8 min_red[4], max_red[4], bright[4], dark[4], hybrid[4], contrast[4], deviation[4], min_knee[4], max_knee[4];
};

// Turns the per-level records into per-field arrays, the order in which the tables store them. For
// set 0, min_red becomes 0xff, 0xde, 0xb0, 0x82; sets 2 and 3 give the same result through
// settings().
v23_fields v23_of(const dmcu_iram_parameters& p) {
  v23_fields f{};
  for (int j = 0; j < NUM_AGGR_LEVEL; ++j) {
    const abm_parameters& s = settings(p, j);
    f.min_red[j] = s.min_reduction;
    f.max_red[j] = s.max_reduction;
    f.bright[j] = s.bright_pos_gain;
    f.dark[j] = s.dark_pos_gain;
    f.hybrid[j] = s.hybrid_factor;
    f.contrast[j] = s.contrast_factor;
    f.deviation[j] = s.deviation_gain;
    f.min_knee[j] = s.min_knee;
    f.max_knee[j] = s.max_knee;
  }
  return f;
}

// Takes its per-level values from kAbmSettings rather than the reduction tables, and adds the dark
// gain and the knees to the positions used by 2.2.
void fill_iram_v_2_3(const dmcu_iram_parameters& p, u8* t) {
  const v23_fields f = v23_of(p);
  put_levels(t + 0x02, f.min_red);
  put_levels(t + 0x16, f.max_red);
  put_levels(t + 0x2a, f.bright);
  put_levels(t + 0x3e, f.dark);
  memcpy(t + 0x52, f.hybrid, 4);
  memcpy(t + 0x56, f.contrast, 4);
  memcpy(t + 0x5a, f.deviation, 4);
  for (int i = 0; i < NUM_AMBI_LEVEL; ++i) t[0x5e + i] = 0x65;
  memcpy(t + 0x63, f.min_knee, 4);
  memcpy(t + 0x67, f.max_knee, 4);
  put16(t + 0x6b, p.min_abm_backlight, true);
  put_power_curve(t, kCurveV22, true, 0x80, 0x90, 0xa0);
  fill_curve(p, t + 0xb0, t + 0xd0, true, false);
}

}  // namespace

// Uses the rounded sampling, so its offsets can differ from those in a version 2 IRAM image.
void fill_backlight_curve(const dmcu_iram_parameters& params, u8* thresholds, u8* offsets, bool big_endian) {
  fill_curve(params, thresholds, offsets, big_endian, false);
}

void dmcu_fill_iram(u32 abm_version, const dmcu_iram_parameters& params, u8 iram[IRAM_SIZE]) {
  // The fillers write only their own fields, so the clear gives each gap a defined zero.
  memset(iram, 0, IRAM_SIZE);
  if (abm_version == 0x24 || abm_version == 0x23)
    fill_iram_v_2_3(params, iram);
  else if (abm_version == 0x22)
    fill_iram_v_2_2(params, iram);
  else
    fill_iram_v_2(params, iram);
}

// Builds the whole image on the stack, then uploads it around the firmware's range.
bool dmcu_load_iram(dmcu* dmcu, dmcu_iram_parameters params) {
  if (!dmcu) return false;
  // A controller that reports itself uninitialised is not an error: nothing is uploaded and the
  // caller sees success. Without the hook, it is taken as ready.
  if (dmcu->funcs->is_dmcu_initialized && !dmcu->funcs->is_dmcu_initialized(dmcu)) return true;
  if (!dmcu->funcs->load_iram) return false;
  u8 iram[IRAM_SIZE];
  const u32 version = dmcu->dmcu_version.abm_version;
  dmcu_fill_iram(version, params, iram);
  // Bytes 0xF0 to 0xF6 belong to the firmware; they are never written.
  bool result = dmcu->funcs->load_iram(dmcu, 0, iram, 0xF0);
  // Only the version 2 layout has data from 0xF7 up. This version list has to match the one in
  // dmcu_fill_iram, and a failed first upload skips the second.
  if (version != 0x24 && version != 0x23 && version != 0x22 && result)
    result = dmcu->funcs->load_iram(dmcu, 0xF7, iram + 0xF7, IRAM_SIZE - 0xF7);
  return result;
}

// Packs the same settings as the 2.3 IRAM image into another layout, little endian and with ramp
// values per level. The fixed offsets are the contract with the receiver, so a field cannot move
// on its own.
void dmub_fill_abm_config(const dmcu_iram_parameters& params, u8 config[ABM_CONFIG_TABLE_SIZE]) {
  memset(config, 0, ABM_CONFIG_TABLE_SIZE);
  put_power_curve(config, kCurveV22, false, 0, 16, 32);
  fill_curve(params, config + 48, config + 80, false, false);
  put16(config + 122, params.min_abm_backlight, false);
  const v23_fields f = v23_of(params);
  put_levels(config + 124, f.min_red);
  put_levels(config + 144, f.max_red);
  put_levels(config + 164, f.bright);
  put_levels(config + 184, f.dark);
  memcpy(config + 204, f.hybrid, 4);
  memcpy(config + 208, f.contrast, 4);
  memcpy(config + 212, f.deviation, 4);
  memcpy(config + 216, f.min_knee, 4);
  memcpy(config + 220, f.max_knee, 4);
  for (int i = 0; i < NUM_AMBI_LEVEL; ++i) config[224 + i] = 0x65;
  for (int j = 0; j < NUM_AGGR_LEVEL; ++j) {
    const abm_parameters& s = settings(params, j);
    // An override replaces the ramp values of all levels with one pair; otherwise each level keeps
    // its own, such as 0xf777 and 0xcccc at level 0 of set 0.
    const u32 reduction = params.backlight_ramping_override ? params.backlight_ramping_reduction & 0xFFFF : s.blRampReduction;
    const u32 start = params.backlight_ramping_override ? params.backlight_ramping_start & 0xFFFF : s.blRampStart;
    put16(config + 232 + 2 * j, reduction, false);
    put16(config + 240 + 2 * j, start, false);
  }
}

bool dmub_init_abm_config(resource_pool* res_pool, dmcu_iram_parameters params, unsigned int inst) {
  // The bounds check comes before the array access; an instance out of range is treated like one
  // without its own ABM.
  abm* panel_abm = inst < MAX_PIPES ? res_pool->multiple_abms[inst] : nullptr;
  if (!res_pool->abm && !panel_abm) return false;
  u8 config[ABM_CONFIG_TABLE_SIZE];
  dmub_fill_abm_config(params, config);
  // The panel's own ABM wins and is addressed by inst, while the shared one is addressed as
  // instance 0. If the chosen one lacks the hook, the call fails without trying the other.
  abm* target = panel_abm ? panel_abm : res_pool->abm;
  const unsigned int target_inst = panel_abm ? inst : 0;
  if (!target->funcs || !target->funcs->init_abm_config) return false;
  return target->funcs->init_abm_config(target, reinterpret_cast<const char*>(config), ABM_CONFIG_TABLE_SIZE,
                                        target_inst);
}

}  // namespace orv
