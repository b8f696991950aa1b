// The legacy power-state core: the power-play table's shared parts, the
// state pick and the locked switch, the display queries and printing.
//
// Every read of the power-play table is bounded by the table's structure
// size (which the data-table lookup has already checked against the
// image): a sub-table whose offset or entries reach past it makes the
// parse fail with -22 instead of reading beyond the table.
#include "drivers/gpu/drm/dov/pm/zeduve_legacy_dpm.h"

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_i2c.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring.h"
#include "include/drm/drm_crtc.h"
#include "include/drm/drm_modes.h"
#include "include/drm/drm_print.h"
#include "include/kernel/i2c.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/string.h"

namespace orv {

namespace {

// Index passed to the data-table lookup in zeduve_pptable_locate to find the power-play table.
constexpr int ATOM_DT_POWERPLAYINFO = 15;

// The DPM setting: -1 automatic (on, states not printed).
constexpr int zeduve_dpm_setting = -1;

// A bounded view of the power-play table.
struct pp_view {
  // Points into the BIOS image held by the atom context. The view owns nothing, so it must not
  // outlive that image.
  const u8* base = nullptr;
  u32 size = 0;
  // Written as a subtraction so that a large offset cannot wrap. With size 100, off 0xFFFFFFFF and
  // n 2, off + n would wrap to 1 and pass, while off <= size rejects it at once.
  bool has(u32 off, u32 n) const { return off <= size && n <= size - off; }
  // An out-of-range read gives 0. Offsets and counts therefore read as absent or empty, and code
  // that must tell truncation from a real zero has to call has() first.
  u8 b(u32 off) const { return has(off, 1) ? base[off] : 0; }
  // Little-endian and assembled byte by byte, so the offset needs no alignment: bytes 34 12 give
  // 0x1234.
  u16 w(u32 off) const { return has(off, 2) ? static_cast<u16>(base[off] | base[off + 1] << 8) : 0; }
  u32 d(u32 off) const { return has(off, 4) ? static_cast<u32>(w(off)) | static_cast<u32>(w(off + 2)) << 16 : 0; }
  // A 24-bit clock: low u16, then the high byte.
  u32 clk24(u32 off) const { return w(off) | static_cast<u32>(b(off + 2)) << 16; }
};

// Fills the view only on success. A successful locate also proves that atom_context is non-null,
// which the bios access below relies on.
bool pp_table(zeduve_device* adev, pp_view* v) {
  u32 off, size;
  if (zeduve_pptable_locate(adev, &off, &size)) return false;
  v->base = adev->mode_info.atom_context->bios + off;
  v->size = size;
  return true;
}

// The memory comes back zeroed and belongs to the caller. Because a count of 0 still allocates, a
// null result means only that memory ran out, and callers turn it into -ENOMEM.
template <typename T>
T* alloc_entries(u32 n) {
  // One element at least, so an empty table still owns an allocation.
  return static_cast<T*>(kcalloc(n ? n : 1, sizeof(T), GFP_KERNEL));
}

// A clock/voltage dependency table at `off`: count byte and 5-byte entries.
int parse_dep(const pp_view& v, u32 off, zeduve_clock_voltage_dependency_table* t) {
  // The count byte is checked on its own before it is used, since b() would report a missing byte
  // as an empty table. The count is at most 255, so 5 * n stays at or below 1275 and cannot
  // overflow.
  if (!v.has(off, 1)) return -EINVAL;
  const u32 n = v.b(off);
  if (!v.has(off + 1, 5 * n)) return -EINVAL;
  return zeduve_parse_clk_voltage_dep_table(t, v.base + off, v.size - off);
}

// The CRTC list may be walked only once the mode configuration is set up; before that its list
// head has no valid links to follow.
bool drm_crtcs_ready(zeduve_device* adev) {
  return adev->mode_info.num_crtc && adev->mode_info.mode_config_initialized;
}

// The first CRTC enabled in the DRM and the driver record with a
// programmed pixel clock.
zeduve_crtc* first_active_crtc(zeduve_device* adev) {
  if (!drm_crtcs_ready(adev)) return nullptr;
  drm_crtc* crtc;
  list_for_each_entry(crtc, &adev_to_drm(adev)->mode_config.crtc_list, head) {
    zeduve_crtc* zc = to_zeduve_crtc(crtc);
    // The clock test matters to zeduve_dpm_get_vblank_time, which divides by this value.
    if (crtc->enabled && zc->enabled && crtc->hwmode.clock) return zc;
  }
  return nullptr;
}

}  // namespace

// Finds the table in the image and hands back its start and length. Both outputs are written only
// on success, so a caller must not use them after -EINVAL. The minimum of 33 bytes covers the
// fixed fields read without a further check, the last being the fan speed byte at offset 30.
int zeduve_pptable_locate(zeduve_device* adev, u32* offset, u32* size) {
  atom_context* ctx = adev->mode_info.atom_context;
  u16 len, start;
  u8 frev, crev;
  if (!ctx || !zeduve_atom_parse_data_header(ctx, ATOM_DT_POWERPLAYINFO, &len, &frev, &crev, &start)) return -EINVAL;
  // The header up to the platform caps and thermal record is always read.
  if (len < 33) return -EINVAL;
  *offset = start;
  *size = len;
  return 0;
}

// --- Display queries --------------------------------------------------------------

void zeduve_dpm_get_active_displays(zeduve_device* adev) {
  // Reset before the readiness test, so a device without usable CRTCs reports no active displays
  // instead of the previous result.
  adev->pm.dpm.new_active_crtcs = 0;
  adev->pm.dpm.new_active_crtc_count = 0;
  if (!drm_crtcs_ready(adev)) return;
  drm_crtc* crtc;
  list_for_each_entry(crtc, &adev_to_drm(adev)->mode_config.crtc_list, head) {
    zeduve_crtc* zc = to_zeduve_crtc(crtc);
    if (!zc->enabled) continue;
    // The mask is indexed by crtc_id and not by list position: CRTCs 0 and 2 enabled give mask 0x5
    // and count 2.
    adev->pm.dpm.new_active_crtcs |= 1u << zc->crtc_id;
    adev->pm.dpm.new_active_crtc_count++;
  }
}

u32 zeduve_dpm_get_vblank_time(zeduve_device* adev) {
  // Gives the blanking time in microseconds, taken from the first active CRTC only. With no active
  // CRTC it returns the largest value, meaning that blanking sets no limit.
  zeduve_crtc* zc = first_active_crtc(adev);
  if (!zc) return 0xffffffff;
  const drm_display_mode& m = zc->base.hwmode;
  // In 64 bits: tall blanking at a low clock overflows 32-bit products.
  const s64 lines = s64(m.crtc_v_blank_end) - m.crtc_v_display + 2 * s64(zc->v_border);
  if (lines <= 0) return 0;
  // The mode clock is in kHz, so the factor 1000 yields microseconds. A total width of 2200, 45
  // blank lines and a clock of 148500 give 99000000 / 148500 = 666. Results beyond 32 bits are
  // clamped on the next line, not truncated.
  const u64 t = u64(m.crtc_h_total) * u64(lines) * 1000u / u64(m.clock);
  return t > 0xffffffffull ? 0xffffffffu : static_cast<u32>(t);
}

u32 zeduve_dpm_get_vrefresh(zeduve_device* adev) {
  // Looks at the same CRTC as zeduve_dpm_get_vblank_time, so the two values describe one display.
  // No active CRTC gives 0.
  zeduve_crtc* zc = first_active_crtc(adev);
  return zc ? static_cast<u32>(drm_mode_vrefresh(&zc->base.hwmode)) : 0;
}

// --- Power-play table readers -----------------------------------------------------

int zeduve_get_platform_caps(zeduve_device* adev) {
  // Must run before zeduve_parse_extended_power_table, which looks at platform_caps to choose the
  // layout of the leakage entries. The fields read here lie inside the 33 bytes that the locate
  // step guarantees.
  pp_view v;
  if (!pp_table(adev, &v)) return -EINVAL;
  adev->pm.dpm.platform_caps = v.d(21);
  adev->pm.dpm.backbias_response_time = v.w(15);
  adev->pm.dpm.voltage_response_time = v.w(17);
  return 0;
}

// Reads a count byte followed by entries of a 3-byte clock and a 2-byte voltage. The entries
// pointer is overwritten without being freed, so the table must not own an allocation on entry. On
// failure the table's count is left as it was.
int zeduve_parse_clk_voltage_dep_table(zeduve_clock_voltage_dependency_table* table, const u8* raw, u32 avail) {
  const u32 n = avail ? raw[0] : 0;
  // Also rejects avail 0, where n was taken as 0 and 0 < 1 holds. Three entries need 1 + 15 = 16
  // bytes.
  if (avail < 1 + 5 * n) return -EINVAL;
  table->entries = alloc_entries<zeduve_clock_voltage_dependency_entry>(n);
  if (!table->entries) return -ENOMEM;
  for (u32 i = 0; i < n; ++i) {
    const u8* e = raw + 1 + 5 * i;
    table->entries[i].clk = static_cast<u32>(e[0] | e[1] << 8) | static_cast<u32>(e[2]) << 16;
    table->entries[i].v = static_cast<u16>(e[3] | e[4] << 8);
  }
  table->count = n;
  return 0;
}

// Releases the tables hanging off dyn_state and leaves null pointers and zero counts, so it may
// run after a partial parse or twice in a row. Plain values such as the fan settings and power
// limits are not reset.
void zeduve_free_extended_power_table(zeduve_device* adev) {
  zeduve_dpm_dynamic_state* d = &adev->pm.dpm.dyn_state;
  // Takes the pointer by reference so that the field itself becomes null, not a copy of it.
  // Freeing null is a no-op, which covers tables that were never parsed.
  auto drop = [](auto*& p) {
    kfree(p);
    p = nullptr;
  };
  drop(d->vddc_dependency_on_sclk.entries);
  drop(d->vddci_dependency_on_mclk.entries);
  drop(d->vddc_dependency_on_mclk.entries);
  drop(d->mvdd_dependency_on_mclk.entries);
  drop(d->cac_leakage_table.entries);
  drop(d->phase_shedding_limits_table.entries);
  drop(d->ppm_table);
  drop(d->cac_tdp_table);
  drop(d->vce_clock_voltage_dependency_table.entries);
  drop(d->uvd_clock_voltage_dependency_table.entries);
  drop(d->samu_clock_voltage_dependency_table.entries);
  drop(d->acp_clock_voltage_dependency_table.entries);
  drop(d->vddgfx_dependency_on_sclk.entries);
  d->vddc_dependency_on_sclk.count = d->vddci_dependency_on_mclk.count = d->vddc_dependency_on_mclk.count = 0;
  d->mvdd_dependency_on_mclk.count = d->cac_leakage_table.count = d->phase_shedding_limits_table.count = 0;
  d->vce_clock_voltage_dependency_table.count = d->uvd_clock_voltage_dependency_table.count = 0;
  d->samu_clock_voltage_dependency_table.count = d->acp_clock_voltage_dependency_table.count = 0;
  d->vddgfx_dependency_on_sclk.count = 0;
}

namespace {

// Indexed directly by the controller type byte, so the order is fixed by the table format.
// zeduve_add_thermal_controller rejects types above 19, the last index here; a new name needs that
// limit moved too.
constexpr const char* thermal_controller_names[] = {
    "NONE",   "lm63",          "adm1032", "adm1030", "max6649", "lm64",   "f75375",  "Zuvu6",   "Zuvu7",  "adt7473",
    "NONE",   "External GPIO", "Verdezo", "emc2103", "Sozu",    "Nevuzi", "Sevuzi",  "lm96163", "Cevuzi", "Razozo/Vavuzi",
};

// The extended header's tables (step 4 of the parse).
int parse_ext_header(zeduve_device* adev, const pp_view& v, u32 ext) {
  struct zeduve_dpm* dpm = &adev->pm.dpm;
  zeduve_dpm_dynamic_state* d = &dpm->dyn_state;
  if (!v.has(ext, 2)) return -EINVAL;
  const u16 hsize = v.w(ext);
  // Yields the offset of a sub-table, or 0 when it is absent. The header grew over time, so a
  // field counts only if the header is long enough to contain it: the field at 10 needs a size of
  // at least 12. The offsets are relative to the start of the power-play table, not to this
  // header.
  auto sub = [&](u32 at, u32 need) -> u32 { return hsize >= need ? v.w(ext + at) : 0; };

  if (const u32 t = sub(10, 12)) {   // VCE
    // Three arrays lie back to back, each a count byte followed by its entries, so each start
    // depends on the count before it. With t = 200, 3 clocks and 2 limits, the clocks start at
    // 201, the limits at 201 + 1 + 18 = 220 and the states at 220 + 1 + 6 = 227.
    const u32 clocks = t + 1;
    const u32 nclk = v.b(clocks);
    const u32 limits = clocks + 1 + 6 * nclk;
    const u32 nlim = v.b(limits);
    const u32 states = limits + 1 + 3 * nlim;
    const u32 nst = v.b(states);
    // Checking after the counts were read works because b() gives 0 past the end, and these tests
    // then reject the missing count byte itself.
    if (!v.has(clocks, 1 + 6 * nclk) || !v.has(limits, 1 + 3 * nlim) || !v.has(states, 1 + 2 * nst))
      return -EINVAL;
    auto* e = alloc_entries<zeduve_vce_clock_voltage_dependency_entry>(nlim);
    if (!e) return -ENOMEM;
    for (u32 i = 0; i < nlim; ++i) {
      // A limit entry is a 2-byte voltage and a 1-byte index into the clock array. An index past
      // nclk would pick up bytes of the next array as clocks, so it fails the parse.
      const u32 idx = v.b(limits + 1 + 3 * i + 2);
      if (idx >= nclk) {
        kfree(e);
        return -EINVAL;
      }
      const u32 c = clocks + 1 + 6 * idx;
      e[i].evclk = v.clk24(c);
      e[i].ecclk = v.clk24(c + 3);
      e[i].v = v.w(limits + 1 + 3 * i);
    }
    // From here dyn_state owns the entries. The error return in the state loop below therefore
    // does not free them; zeduve_parse_extended_power_table does so for a failed parse.
    d->vce_clock_voltage_dependency_table.entries = e;
    d->vce_clock_voltage_dependency_table.count = static_cast<u8>(nlim);
    // The number of states is clamped to 6 before vce_states is indexed; further states in the
    // table are ignored.
    dpm->num_of_vce_states = nst < 6 ? nst : 6;
    for (u32 i = 0; i < dpm->num_of_vce_states; ++i) {
      const u32 idx = v.b(states + 1 + 2 * i);
      const u8 second = v.b(states + 1 + 2 * i + 1);
      if (idx >= nclk) return -EINVAL;
      const u32 c = clocks + 1 + 6 * idx;
      dpm->vce_states[i].evclk = v.clk24(c);
      dpm->vce_states[i].ecclk = v.clk24(c + 3);
      // The second byte packs two values: 0x85 gives clock index 5 from the low six bits and
      // pstate 2 from the top two.
      dpm->vce_states[i].clk_idx = second & 0x3F;
      dpm->vce_states[i].pstate = static_cast<u8>(second >> 6);
    }
  }
  if (const u32 t = sub(12, 14)) {   // UVD
    // Same scheme as the VCE tables, without a state array: 6-byte clock pairs, then 3-byte limits
    // that refer to them by index.
    const u32 clocks = t + 1;
    const u32 nclk = v.b(clocks);
    const u32 limits = clocks + 1 + 6 * nclk;
    const u32 nlim = v.b(limits);
    if (!v.has(clocks, 1 + 6 * nclk) || !v.has(limits, 1 + 3 * nlim)) return -EINVAL;
    auto* e = alloc_entries<zeduve_uvd_clock_voltage_dependency_entry>(nlim);
    if (!e) return -ENOMEM;
    for (u32 i = 0; i < nlim; ++i) {
      const u32 idx = v.b(limits + 1 + 3 * i + 2);
      if (idx >= nclk) {
        kfree(e);
        return -EINVAL;
      }
      const u32 c = clocks + 1 + 6 * idx;
      e[i].vclk = v.clk24(c);
      e[i].dclk = v.clk24(c + 3);
      e[i].v = v.w(limits + 1 + 3 * i);
    }
    d->uvd_clock_voltage_dependency_table.entries = e;
    d->uvd_clock_voltage_dependency_table.count = static_cast<u8>(nlim);
  }
  // SAMU and ACP: revision byte, count, 5-byte {voltage, clock} entries.
  auto clock_table = [&](u32 t, zeduve_clock_voltage_dependency_table* out) {
    // Here the voltage comes before the clock, the reverse of the order
    // zeduve_parse_clk_voltage_dep_table reads, so that parser cannot be used for these tables.
    // Two entries need 1 + 10 = 11 bytes from the count byte on.
    const u32 n = v.b(t + 1);
    if (!v.has(t + 1, 1 + 5 * n)) return -EINVAL;
    auto* e = alloc_entries<zeduve_clock_voltage_dependency_entry>(n);
    if (!e) return -ENOMEM;
    for (u32 i = 0; i < n; ++i) {
      e[i].v = v.w(t + 2 + 5 * i);
      e[i].clk = v.clk24(t + 2 + 5 * i + 2);
    }
    out->entries = e;
    out->count = n;
    return 0;
  };
  if (const u32 t = sub(14, 16))
    if (const int r = clock_table(t, &d->samu_clock_voltage_dependency_table)) return r;
  if (const u32 t = sub(16, 18)) {   // PPM
    // 36 bytes are the revision byte, the design byte, a 2-byte core count and eight 4-byte
    // values.
    if (!v.has(t, 36)) return -EINVAL;
    auto* p = static_cast<zeduve_ppm_table*>(kzalloc(sizeof(zeduve_ppm_table), GFP_KERNEL));
    if (!p) return -ENOMEM;
    p->ppm_design = v.b(t + 1);
    p->cpu_core_number = v.w(t + 2);
    // The pointers stand in the order of the values in the table, and the loop pairs them by
    // position. Reordering this list would put values in the wrong fields.
    u32* f[] = {&p->platform_tdp, &p->small_ac_platform_tdp, &p->platform_tdc, &p->small_ac_platform_tdc,
                &p->apu_tdp,      &p->dgpu_tdp,              &p->dgpu_ulv_power, &p->tj_max};
    for (u32 i = 0; i < 8; ++i) *f[i] = v.d(t + 4 + 4 * i);
    d->ppm_table = p;
  }
  if (const u32 t = sub(18, 20))
    if (const int r = clock_table(t, &d->acp_clock_voltage_dependency_table)) return r;
  if (const u32 t = sub(20, 22)) {   // power tune
    const u8 rev = v.b(t);
    // Seven 2-byte values after the revision byte make 15 bytes; revision 1 and later append one
    // more, making 17. A missing revision byte reads as 0 and then fails the shorter check.
    if (!v.has(t, rev >= 1 ? 17 : 15)) return -EINVAL;
    auto* c = static_cast<zeduve_cac_tdp_table*>(kzalloc(sizeof(zeduve_cac_tdp_table), GFP_KERNEL));
    if (!c) return -ENOMEM;
    u16* f[] = {&c->tdp, &c->configurable_tdp, &c->tdc, &c->battery_power_limit, &c->small_power_limit,
                &c->low_cac_leakage, &c->high_cac_leakage};
    for (u32 i = 0; i < 7; ++i) *f[i] = v.w(t + 1 + 2 * i);
    // Older revisions do not carry this limit and get 255 instead.
    c->maximum_power_delivery_limit = rev >= 1 ? v.w(t + 15) : 255;
    d->cac_tdp_table = c;
  }
  if (const u32 t = sub(22, 24)) {   // SCLK-VDDGFX
    const int r = parse_dep(v, t, &d->vddgfx_dependency_on_sclk);
    // The pointer has to be nulled after the free, because the error also makes
    // zeduve_parse_extended_power_table release every table, and a stale pointer would be freed
    // twice.
    if (r) {
      kfree(d->vddgfx_dependency_on_sclk.entries);
      d->vddgfx_dependency_on_sclk.entries = nullptr;
      d->vddgfx_dependency_on_sclk.count = 0;
      return r == -ENOMEM ? -ENOMEM : -EINVAL;
    }
  }
  return 0;
}

int parse_extended(zeduve_device* adev, const pp_view& v) {
  struct zeduve_dpm* dpm = &adev->pm.dpm;
  zeduve_dpm_dynamic_state* d = &dpm->dyn_state;
  // The header states its own size, which tells how many of the later fields exist. Each block
  // below tests it against the end of the last field it needs: 46 for the offsets at 42 and 44, 66
  // for those up to 64, 88 for those up to 86.
  const u16 tsize = v.w(19);

  if (tsize >= 46 && v.w(42)) {   // fan table
    const u32 f = v.w(42);
    // The fan record grows with its format: 14 bytes at first, 16 from format 2 with the maximum
    // temperature, 21 from format 3 with the control mode and sensitivity. Each step is checked
    // before its extra fields are read.
    if (!v.has(f, 14)) return -EINVAL;
    const u8 format = v.b(f);
    dpm->fan.t_hyst = v.b(f + 1);
    dpm->fan.t_min = v.w(f + 2);
    dpm->fan.t_med = v.w(f + 4);
    dpm->fan.t_high = v.w(f + 6);
    dpm->fan.pwm_min = v.w(f + 8);
    dpm->fan.pwm_med = v.w(f + 10);
    dpm->fan.pwm_high = v.w(f + 12);
    if (format >= 2) {
      if (!v.has(f, 16)) return -EINVAL;
      dpm->fan.t_max = v.w(f + 14);
    } else {
      // Formats below 2 have no maximum temperature, so a fixed one is used.
      dpm->fan.t_max = 10900;
    }
    dpm->fan.cycle_delay = 100000;
    if (format >= 3) {
      if (!v.has(f, 21)) return -EINVAL;
      dpm->fan.control_mode = v.b(f + 16);
      dpm->fan.default_max_fan_pwm = v.w(f + 17);
      dpm->fan.default_fan_output_sensitivity = 4836;
      dpm->fan.fan_output_sensitivity = v.w(f + 19);
    }
    // Set only once a fan table has been read in full; without one the flag keeps its earlier
    // value.
    dpm->fan.ucode_fan_control = true;
  }

  if (tsize >= 66) {
    struct {
      u32 at;
      zeduve_clock_voltage_dependency_table* t;
    } deps[] = {{54, &d->vddc_dependency_on_sclk},
                {56, &d->vddci_dependency_on_mclk},
                {58, &d->vddc_dependency_on_mclk},
                {64, &d->mvdd_dependency_on_mclk}};
    // An offset of 0 means the table is absent and its entry in dyn_state stays untouched. On an
    // error the tables already parsed stay in place for the caller to free.
    for (auto& dep : deps)
      if (const u32 o = v.w(dep.at))
        if (const int r = parse_dep(v, o, dep.t)) return r;
    if (const u32 o = v.w(60)) {   // maximum clocks and voltages on DC
      // One count byte plus the first record: two 3-byte clocks and two 2-byte voltages, 11 bytes
      // together. Only that first record is used, and only when the count is not 0.
      if (!v.has(o, 11)) return -EINVAL;
      if (v.b(o)) {
        d->max_clock_voltage_on_dc.sclk = v.clk24(o + 1);
        d->max_clock_voltage_on_dc.mclk = v.clk24(o + 4);
        d->max_clock_voltage_on_dc.vddc = v.w(o + 7);
        d->max_clock_voltage_on_dc.vddci = v.w(o + 9);
      }
    }
    if (const u32 o = v.w(62)) {   // phase shedding
      const u32 n = v.b(o);
      // Each entry is a 2-byte voltage and two 3-byte clocks, 8 bytes. If the count byte itself is
      // out of range, n is 0 and this check still fails.
      if (!v.has(o, 1 + 8 * n)) return -EINVAL;
      auto* e = alloc_entries<zeduve_phase_shedding_limits_entry>(n);
      if (!e) return -ENOMEM;
      for (u32 i = 0; i < n; ++i) {
        const u32 at = o + 1 + 8 * i;
        e[i].voltage = v.w(at);
        e[i].sclk = v.clk24(at + 2);
        e[i].mclk = v.clk24(at + 5);
      }
      d->phase_shedding_limits_table.entries = e;
      d->phase_shedding_limits_table.count = n;
    }
  }

  if (tsize >= 88) {
    dpm->tdp_limit = v.d(66);
    dpm->near_tdp_limit = v.d(70);
    // Starts equal to the plain limit, matching the adjustment of 0 set below.
    dpm->near_tdp_limit_adjusted = dpm->near_tdp_limit;
    dpm->tdp_od_limit = v.w(84);
    // Power control is on only if the table allows a non-zero overdrive limit.
    dpm->power_control = dpm->tdp_od_limit != 0;
    dpm->tdp_adjustment = 0;
    dpm->sq_ramping_threshold = v.d(74);
    dpm->cac_leakage = v.d(80);
    dpm->load_line_slope = v.w(86);
    if (const u32 o = v.w(78)) {
      const u32 n = v.b(o);
      if (!v.has(o, 1 + 6 * n)) return -EINVAL;
      auto* e = alloc_entries<zeduve_cac_leakage_entry>(n);
      if (!e) return -ENOMEM;
      // The same 6 bytes have two meanings: three 2-byte voltages with the EVV capability,
      // otherwise a 2-byte voltage and a 4-byte leakage value. platform_caps must already be
      // loaded, or the wrong layout is chosen.
      const bool evv = dpm->platform_caps & ATOM_PP_PLATFORM_CAP_EVV;
      for (u32 i = 0; i < n; ++i) {
        const u32 at = o + 1 + 6 * i;
        if (evv) {
          e[i].vddc1 = v.w(at);
          e[i].vddc2 = v.w(at + 2);
          e[i].vddc3 = v.w(at + 4);
        } else {
          e[i].vddc = v.w(at);
          e[i].leakage = v.d(at + 2);
        }
      }
      d->cac_leakage_table.entries = e;
      d->cac_leakage_table.count = n;
    }
  }

  if (tsize >= 46 && v.w(44)) return parse_ext_header(adev, v, v.w(44));
  return 0;
}

}  // namespace

// Parses everything or keeps no table: any error releases the tables read before it, so users of
// dyn_state do not meet a half-filled set. A second call without zeduve_free_extended_power_table
// in between would lose the earlier allocations.
int zeduve_parse_extended_power_table(zeduve_device* adev) {
  pp_view v;
  if (!pp_table(adev, &v)) return -EINVAL;
  const int r = parse_extended(adev, v);
  if (r) zeduve_free_extended_power_table(adev);
  return r;
}

void zeduve_add_thermal_controller(zeduve_device* adev) {
  pp_view v;
  if (!pp_table(adev, &v)) return;
  // The address byte holds the 8-bit form, with the read/write bit lowest. The I2C core wants the
  // 7-bit form, so 0x98 becomes 0x4C.
  const u8 type = v.b(25), line = v.b(26), addr = static_cast<u8>(v.b(27) >> 1), fan = v.b(28);
  if (!type) return;
  // Bit 7 of the fan byte means no fan, and the low four bits are tachometer pulses per
  // revolution. The speed range is read only with a non-zero pulse count.
  adev->pm.no_fan = (fan & 0x80) != 0;
  adev->pm.fan_pulses_per_revolution = fan & 0x0F;
  if (adev->pm.fan_pulses_per_revolution) {
    adev->pm.fan_min_rpm = v.b(29);
    adev->pm.fan_max_rpm = v.b(30);
  }
  const char* with = (fan & 0x80) ? "without" : "with";
  u32 internal = 0;
  // Types that name a sensor inside the chip need no I2C device, so they are recorded and the
  // function returns before any bus lookup.
  switch (type) {
    case 7: internal = THERMAL_TYPE_RV6XX; break;
    case 8: internal = THERMAL_TYPE_RV770; break;
    case 12: internal = THERMAL_TYPE_EVERGREEN; break;
    case 14: internal = THERMAL_TYPE_SUMO; break;
    case 15: internal = THERMAL_TYPE_NI; break;
    case 16: internal = THERMAL_TYPE_SI; break;
    case 18: internal = THERMAL_TYPE_CI; break;
    case 19: internal = THERMAL_TYPE_KV; break;
    default: break;
  }
  if (internal) {
    DRM_INFO("Internal thermal controller %s fan control\n", with);
    adev->pm.int_thermal_type = internal;
    return;
  }
  if (type == 11) {
    DRM_INFO("External GPIO thermal controller %s fan control\n", with);
    adev->pm.int_thermal_type = THERMAL_TYPE_EXTERNAL_GPIO;
    return;
  }
  // This type and 141 below lie past the end of the name array, so both must be handled before the
  // test for types above 19.
  if (type == 137) {
    DRM_INFO("ADT7473 with internal thermal controller %s fan control\n", with);
    adev->pm.int_thermal_type = THERMAL_TYPE_ADT7473_WITH_INTERNAL;
    return;
  }
  if (type == 141) {
    DRM_INFO("EMC2103 with internal thermal controller %s fan control\n", with);
    adev->pm.int_thermal_type = THERMAL_TYPE_EMC2103_WITH_INTERNAL;
    return;
  }
  if (type > 19) {
    DRM_INFO("Unknown thermal controller type %d at 0x%02x %s fan control\n", type, addr, with);
    return;
  }
  // The remaining types are at most 19 and so within the name array. They are treated as external
  // chips on the I2C line given by the table.
  const char* name = thermal_controller_names[type];
  DRM_INFO("Possible %s thermal controller at 0x%02x %s fan control\n", name, addr, with);
  adev->pm.int_thermal_type = THERMAL_TYPE_EXTERNAL;
  const zeduve_i2c_bus_rec rec = zeduve_atomrom_lookup_i2c_gpio(adev, line);
  zeduve_i2c_chan* chan = zeduve_i2c_lookup(adev, &rec);
  // Null if no channel matches the line; the controller type stays recorded as external, but no
  // client is created.
  adev->pm.i2c_bus = chan ? &chan->adapter : nullptr;
  if (adev->pm.i2c_bus) {
    i2c_board_info info = {};
    info.addr = addr;
    // The name is cut to the size of the type field if needed and always ends in a zero byte.
    strscpy(info.type, name, 20 < I2C_NAME_SIZE ? 20 : I2C_NAME_SIZE);
    (void)i2c_new_client(adev->pm.i2c_bus, &info);
  }
}

u32 zeduve_get_pcie_gen_support(zeduve_device*, u32 sys_mask, u32 asic_gen, u32 default_gen) {
  // A generation of 0 to 2 is a forced setting and is returned unchanged. Anything higher means
  // automatic: a faster generation is chosen only if the system mask has its bit and the default
  // asks for it, otherwise 0. With mask 0x40000 and default 2 the result is 2; with mask 0x20000
  // and default 2 it is 0.
  if (asic_gen <= 2) return asic_gen;
  if ((sys_mask & 0x40000) && default_gen == 2) return 2;
  if ((sys_mask & 0x20000) && default_gen == 1) return 1;
  return 0;
}

dov_vce_state* zeduve_get_vce_clock_state(void* handle, u32 idx) {
  // The pointer leads into the device's own array, so the caller must not free it. An index at or
  // past the number of parsed states gives null.
  auto* adev = static_cast<zeduve_device*>(handle);
  return idx < adev->pm.dpm.num_of_vce_states ? &adev->pm.dpm.vce_states[idx] : nullptr;
}

void zeduve_dpm_parse_non_clock_info(zeduve_device* adev, zeduve_ps* rps, const u8* rec, u32 size) {
  // Both readers give 0 for fields that do not fit in the record, so a short record yields zeros
  // instead of an overread.
  auto w = [&](u32 o) -> u32 { return o + 2 <= size ? static_cast<u32>(rec[o] | rec[o + 1] << 8) : 0; };
  auto d = [&](u32 o) -> u32 { return o + 4 <= size ? w(o) | w(o + 2) << 16 : 0; };
  rps->caps = d(4);
  rps->class_ = w(0);
  rps->class2 = w(9);
  // Only records longer than 12 bytes carry their own video clocks. For shorter ones, states
  // classed for video decoding get fixed clocks and the others get 0.
  if (size > 12) {
    rps->vclk = d(11);
    rps->dclk = d(15);
  } else if ((rps->class_ & (ATOM_PPLIB_CLASSIFICATION_UVDSTATE | ATOM_PPLIB_CLASSIFICATION_HD2STATE |
                             ATOM_PPLIB_CLASSIFICATION_HDSTATE | ATOM_PPLIB_CLASSIFICATION_SDSTATE)) ||
             (rps->class2 & ATOM_PPLIB_CLASSIFICATION2_MVC)) {
    rps->vclk = 53300;
    rps->dclk = 40000;
  } else {
    rps->vclk = rps->dclk = 0;
  }
  // The device keeps a pointer to rps, not a copy, so rps must stay at its address while these
  // pointers are in use. If several records carry the same class bit, the last one parsed wins.
  if (rps->class_ & ATOM_PPLIB_CLASSIFICATION_BOOT) adev->pm.dpm.boot_ps = rps;
  if (rps->class_ & ATOM_PPLIB_CLASSIFICATION_UVDSTATE) adev->pm.dpm.uvd_ps = rps;
}

// --- Printing ---------------------------------------------------------------------

void zeduve_dpm_print_class_info(u32 class_, u32 class2) {
  const char* ui;
  switch (class_ & ATOM_PPLIB_CLASSIFICATION_UI_MASK) {
    case ATOM_PPLIB_CLASSIFICATION_UI_BATTERY: ui = "battery"; break;
    case ATOM_PPLIB_CLASSIFICATION_UI_BALANCED: ui = "balanced"; break;
    case ATOM_PPLIB_CLASSIFICATION_UI_PERFORMANCE: ui = "performance"; break;
    default: ui = "none"; break;
  }
  printk("\tui class: %s\n", ui);
  printk("\tinternal class:");
  // "none" appears only if no bit outside the UI field is set in either word. The UI field is
  // masked off because it was printed on the line above.
  if (!(class_ & ~ATOM_PPLIB_CLASSIFICATION_UI_MASK) && !class2) {
    pr_cont(" none");
  } else {
    static const struct {
      u32 bit;
      const char* name;
    } c1[] = {{0x8, " boot"},    {0x10, " thermal"},  {0x20, " limited_pwr"}, {0x40, " rest"},
              {0x80, " forced"}, {0x100, " 3d_perf"}, {0x200, " ovrdrv"},     {0x400, " uvd"},
              {0x800, " 3d_low"}, {0x1000, " acpi"},  {0x2000, " uvd_hd2"},   {0x4000, " uvd_hd"},
              {0x8000, " uvd_sd"}},
      c2[] = {{0x1, " limited_pwr2"}, {0x2, " ulv"}, {0x4, " uvd_mvc"}};
    // Bits without an entry in these tables are not printed, so a state with only such bits shows
    // an empty list.
    for (const auto& c : c1)
      if (class_ & c.bit) pr_cont("%s", c.name);
    for (const auto& c : c2)
      if (class2 & c.bit) pr_cont("%s", c.name);
  }
  pr_cont("\n");
}

void zeduve_dpm_print_cap_info(u32 caps) {
  printk("\tcaps:");
  if (caps & ATOM_PPLIB_SINGLE_DISPLAY_ONLY) pr_cont(" single_disp");
  if (caps & ATOM_PPLIB_SUPPORTS_VIDEO_PLAYBACK) pr_cont(" video");
  if (caps & ATOM_PPLIB_DISALLOW_ON_DC) pr_cont(" no_dc");
  pr_cont("\n");
}

void zeduve_dpm_print_ps_status(zeduve_device* adev, zeduve_ps* rps) {
  printk("\tstatus:");
  // One state can carry several marks, for example "c b" right after boot when the boot state is
  // still current.
  if (rps == adev->pm.dpm.current_ps) pr_cont(" c");
  if (rps == adev->pm.dpm.requested_ps) pr_cont(" r");
  if (rps == adev->pm.dpm.boot_ps) pr_cont(" b");
  pr_cont("\n");
}

// --- State pick and switch ---------------------------------------------------------

zeduve_ps* zeduve_dpm_pick_power_state(zeduve_device* adev, u32 dpm_state) {
  struct zeduve_dpm* dpm = &adev->pm.dpm;
  // Zero displays also count as single. A vertical blank that is too short overrides this, which
  // rules out the states marked for a single display.
  bool single_display = dpm->new_active_crtc_count < 2;
  if (adev->pp_funcs && adev->pp_funcs->vblank_too_short && adev->pp_funcs->vblank_too_short(adev->pp_handle))
    single_display = false;
  // The order of these two lines matters. A performance request looks for a 3D performance state
  // first, and a balanced request becomes a performance one; swapped, a balanced request would end
  // up as 3D performance.
  if (dpm_state == POWER_STATE_TYPE_PERFORMANCE) dpm_state = POWER_STATE_TYPE_INTERNAL_3DPERF;
  if (dpm_state == POWER_STATE_TYPE_BALANCED) dpm_state = POWER_STATE_TYPE_PERFORMANCE;

  // Each pass searches the whole list for one kind of state and, if none fits, moves on to a
  // substitute. The substitutes form no cycle, so the loop ends: thermal leads to ACPI, battery,
  // performance and then null.
  for (;;) {
    for (int i = 0; i < dpm->num_ps; ++i) {
      zeduve_ps* ps = &dpm->ps[i];
      const u32 ui = ps->class_ & ATOM_PPLIB_CLASSIFICATION_UI_MASK;
      const bool single_only = ps->caps & ATOM_PPLIB_SINGLE_DISPLAY_ONLY;
      switch (dpm_state) {
        case POWER_STATE_TYPE_BATTERY:
          if (ui == ATOM_PPLIB_CLASSIFICATION_UI_BATTERY && (!single_only || single_display)) return ps;
          break;
        case POWER_STATE_TYPE_BALANCED:
          if (ui == ATOM_PPLIB_CLASSIFICATION_UI_BALANCED && (!single_only || single_display)) return ps;
          break;
        case POWER_STATE_TYPE_PERFORMANCE:
          if (ui == ATOM_PPLIB_CLASSIFICATION_UI_PERFORMANCE && (!single_only || single_display)) return ps;
          break;
        case POWER_STATE_TYPE_INTERNAL_UVD:
          // The answer does not depend on the list entry, so the first pass through the loop
          // returns it. It is null if no parsed state was classed for UVD.
          return dpm->uvd_ps;
        case POWER_STATE_TYPE_INTERNAL_UVD_SD:
          if (ps->class_ & ATOM_PPLIB_CLASSIFICATION_SDSTATE) return ps;
          break;
        case POWER_STATE_TYPE_INTERNAL_UVD_HD:
          if (ps->class_ & ATOM_PPLIB_CLASSIFICATION_HDSTATE) return ps;
          break;
        case POWER_STATE_TYPE_INTERNAL_UVD_HD2:
          if (ps->class_ & ATOM_PPLIB_CLASSIFICATION_HD2STATE) return ps;
          break;
        case POWER_STATE_TYPE_INTERNAL_UVD_MVC:
          if (ps->class2 & ATOM_PPLIB_CLASSIFICATION2_MVC) return ps;
          break;
        case POWER_STATE_TYPE_INTERNAL_BOOT:
          return dpm->boot_ps;
        case POWER_STATE_TYPE_INTERNAL_THERMAL:
          if (ps->class_ & ATOM_PPLIB_CLASSIFICATION_THERMAL) return ps;
          break;
        case POWER_STATE_TYPE_INTERNAL_ACPI:
          if (ps->class_ & ATOM_PPLIB_CLASSIFICATION_ACPI) return ps;
          break;
        case POWER_STATE_TYPE_INTERNAL_ULV:
          if (ps->class2 & ATOM_PPLIB_CLASSIFICATION2_ULV) return ps;
          break;
        case POWER_STATE_TYPE_INTERNAL_3DPERF:
          if (ps->class_ & ATOM_PPLIB_CLASSIFICATION_3DPERFORMANCE) return ps;
          break;
        default: break;
      }
    }
    // Nothing matched: the fall-backs.
    switch (dpm_state) {
      // A missing SD state is replaced by an HD one, and only after that by the general UVD state
      // or a performance state.
      case POWER_STATE_TYPE_INTERNAL_UVD_SD: dpm_state = POWER_STATE_TYPE_INTERNAL_UVD_HD; break;
      case POWER_STATE_TYPE_INTERNAL_UVD_HD:
      case POWER_STATE_TYPE_INTERNAL_UVD_HD2:
      case POWER_STATE_TYPE_INTERNAL_UVD_MVC:
        if (dpm->uvd_ps) return dpm->uvd_ps;
        dpm_state = POWER_STATE_TYPE_PERFORMANCE;
        break;
      case POWER_STATE_TYPE_INTERNAL_THERMAL: dpm_state = POWER_STATE_TYPE_INTERNAL_ACPI; break;
      case POWER_STATE_TYPE_INTERNAL_ACPI: dpm_state = POWER_STATE_TYPE_BATTERY; break;
      case POWER_STATE_TYPE_BATTERY:
      case POWER_STATE_TYPE_BALANCED:
      case POWER_STATE_TYPE_INTERNAL_3DPERF: dpm_state = POWER_STATE_TYPE_PERFORMANCE; break;
      // Performance is the last resort, so failing here means no state is usable. Boot and UVD
      // requests also arrive here when the list is empty.
      default: return nullptr;
    }
  }
}

namespace {

// Runs with pm.lock held and expects the new active CRTC values to be up to date, since the pick
// depends on the display count.
void change_power_state_locked(zeduve_device* adev) {
  struct zeduve_dpm* dpm = &adev->pm.dpm;
  const zeduve_pm_funcs* f = adev->pp_funcs;
  void* h = adev->pp_handle;
  if (!adev->dpm_enabled || !f) return;
  // The user's choice waits while a thermal or UVD state is in force, and is taken up by a later
  // call once both are over.
  if (dpm->user_state != dpm->state && !dpm->thermal_active && !dpm->uvd_active) dpm->state = dpm->user_state;
  zeduve_ps* ps = zeduve_dpm_pick_power_state(adev, dpm->state);
  if (!ps) return;
  // Recorded before the hooks run, since they receive only the handle and must find the target
  // state through the device.
  dpm->requested_ps = ps;
  if (zeduve_dpm_setting == 1 && f->print_power_state) {
    printk("switching from power state:\n");
    f->print_power_state(h, dpm->current_ps);
    printk("switching to power state:\n");
    f->print_power_state(h, dpm->requested_ps);
  }
  ps->vce_active = dpm->vce_active;
  if (f->display_configuration_changed) f->display_configuration_changed(h);
  // A non-zero result abandons the switch. The current CRTC values are then not updated, so they
  // still describe the last completed switch.
  if (f->pre_set_power_state && f->pre_set_power_state(h)) return;
  if (f->check_state_equal) {
    bool equal = false;
    // If the comparison itself fails, the states are taken as different and the switch goes ahead.
    if (f->check_state_equal(h, dpm->current_ps, dpm->requested_ps, &equal)) equal = false;
    if (equal) return;
  }
  if (f->set_power_state) f->set_power_state(h);
  if (f->post_set_power_state) f->post_set_power_state(h);
  // Reached only after the set hooks have run, so these values name the displays the applied state
  // was chosen for.
  dpm->current_active_crtcs = dpm->new_active_crtcs;
  dpm->current_active_crtc_count = dpm->new_active_crtc_count;
  if (f->force_performance_level) {
    if (dpm->thermal_active) {
      // The level is saved and put back because the hook may overwrite forced_level. Thermal
      // throttling thus holds the lowest level without losing the user's setting, which applies
      // again on the first switch after it ends.
      const u32 level = dpm->forced_level;
      f->force_performance_level(h, ZEDUVE_DPM_FORCED_LEVEL_LOW);
      dpm->forced_level = level;
    } else {
      f->force_performance_level(h, dpm->forced_level);
    }
  }
}

// The power state changes once the rings have run what they were given.
// The recompute runs under the display's locks (dc_lock in a Display Core
// commit, the mode-configuration locks in a legacy CRTC switch), and a GPU
// reset takes those locks (its display suspend) before it gives a hung job's
// fence its answer, so a wait without end here would keep the reset, and
// with it the fence, from ever coming.  The rings are therefore waited for
// together at most half the shortest job time-out among them: a ring still
// busy by then holds a job its scheduler's time-out will deal with, and the
// power state changes without it.
void wait_for_rings(zeduve_device* adev) {
  // Each wait gets what the ones before it left of the bound.
  long left = zeduve_fence_idle_bound(adev);
  for (int i = 0; i < ZEDUVE_MAX_RINGS; ++i) {
    zeduve_ring* ring = adev->rings[i];
    // Rings that are absent or whose scheduler is not running are skipped and use up none of the
    // bound.
    if (!ring || !ring->sched.ready) continue;
    // A result of 0 leaves nothing of the bound, so the later rings are only polled. A negative
    // result is an error and leaves the bound as it was.
    const long r = zeduve_fence_wait_empty_timeout(ring, left);
    if (r >= 0 && left) left = r;   // a check at 0 answers 1 when signalled
  }
}

}  // namespace

// Despite its name it takes pm.lock itself, so callers must not hold it; kernel mutexes do not
// nest. The bandwidth update and the ring wait come first and outside the lock, so a slow ring
// does not block its other users.
void zeduve_dpm_change_power_state_locked(zeduve_device* adev) {
  if (adev->mode_info.num_crtc && adev->mode_info.funcs && adev->mode_info.funcs->bandwidth_update)
    adev->mode_info.funcs->bandwidth_update(adev);
  wait_for_rings(adev);
  const zeduve_pm_funcs* f = adev->pp_funcs;
  if (f && f->dispatch_tasks) {
    // Without Display Core the display settings are gathered here from the CRTC list. With it this
    // step is skipped and only the task is dispatched.
    if (!zeduve_device_has_dc_support(adev)) {
      mutex_lock(&adev->pm.lock);
      zeduve_dpm_get_active_displays(adev);
      zeduve_pp_display_configuration* cfg = &adev->pm.pm_display_cfg;
      cfg->num_display = static_cast<u32>(adev->pm.dpm.new_active_crtc_count);
      cfg->vrefresh = zeduve_dpm_get_vrefresh(adev);
      cfg->min_vblank_time = zeduve_dpm_get_vblank_time(adev);
      // Above 120 Hz the blanking time is reported as 0, so the receiver sees no usable blanking,
      // whatever was calculated.
      if (cfg->vrefresh > 120) cfg->min_vblank_time = 0;
      if (f->display_configuration_change) f->display_configuration_change(adev->pp_handle, cfg);
      mutex_unlock(&adev->pm.lock);
    }
    // Dispatched after pm.lock has been released. This path replaces the state switch below, so a
    // device uses one or the other, never both.
    f->dispatch_tasks(adev->pp_handle, ZEDUVE_PP_TASK_DISPLAY_CONFIG_CHANGE, nullptr);
    return;
  }
  mutex_lock(&adev->pm.lock);
  // Must come before the switch and under the same lock, so that the pick sees the display count
  // gathered here.
  zeduve_dpm_get_active_displays(adev);
  change_power_state_locked(adev);
  mutex_unlock(&adev->pm.lock);
}

}  // namespace orv
