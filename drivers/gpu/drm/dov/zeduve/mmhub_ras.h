// MM hub error counting: the RAS operations table of the server-class MM
// hubs (v1.0, v9.4, v1.7), their constant counter, status and field lists,
// and the walkers the three members share.  The operations keep no state
// and take no lock; they run on the RAS core's query and reset paths, the
// device core's reset path and the memory controller's late init.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"

namespace orv {

struct zeduve_mmhub_ras_funcs {
  int (*ras_late_init)(zeduve_device* adev);   // may sleep
  void (*ras_fini)(zeduve_device* adev);
  void (*query_ras_error_count)(zeduve_device* adev, zeduve_ras_err_data* err);
  void (*query_ras_error_status)(zeduve_device* adev);
  void (*reset_ras_error_count)(zeduve_device* adev);
  void (*reset_ras_error_status)(zeduve_device* adev);
};

// One register of a list: block id, instance, segment, dword offset in the
// segment, three words these lists leave zero.
struct soc15_reg_entry {
  u32 hwip, inst, seg, reg_offset;
  u32 reg_value, se_num, instance;
};
static_assert(sizeof(soc15_reg_entry) == 28);

// One counter field: the sub-block's name, where its register lies, and
// the SEC and DED count fields (mask 0: no such counter).
struct soc15_ras_field_entry {
  const char* name;
  u32 hwip, inst, seg, reg_offset;
  u32 sec_count_mask, sec_count_shift;
  u32 ded_count_mask, ded_count_shift;
};

// A member's lists.
struct mmhub_ras_lists {
  const soc15_reg_entry* cnt_regs;
  u32 num_cnt_regs;
  const soc15_reg_entry* status_regs;
  u32 num_status_regs;
  const soc15_ras_field_entry* fields;
  u32 num_fields;
  bool write_clears;   // counters clear by writing 0 (v1.7), else by reading
};

extern const mmhub_ras_lists mmhub_v1_0_ras_lists;
extern const mmhub_ras_lists mmhub_v9_4_ras_lists;
extern const mmhub_ras_lists mmhub_v1_7_ras_lists;

extern const zeduve_mmhub_ras_funcs mmhub_v1_0_ras_funcs;
extern const zeduve_mmhub_ras_funcs mmhub_v9_4_ras_funcs;
extern const zeduve_mmhub_ras_funcs mmhub_v1_7_ras_funcs;

// The RAS table of a chip (the memory controller's early init), or null.
const zeduve_mmhub_ras_funcs* mmhub_ras_funcs_of(zeduve_device* adev);

// Shared by the members.
bool mmhub_ras_supported(zeduve_device* adev);
void mmhub_ras_query_error_count(zeduve_device* adev, const mmhub_ras_lists& l, zeduve_ras_err_data* err);
void mmhub_ras_reset_error_count(zeduve_device* adev, const mmhub_ras_lists& l);
void mmhub_ras_query_error_status(zeduve_device* adev, const mmhub_ras_lists& l);
void mmhub_ras_reset_error_status(zeduve_device* adev, const mmhub_ras_lists& l);

// EA layout.
inline constexpr u32 MMEA_DIST = 0x140;            // dwords between two EAs of one hub instance
inline constexpr u32 MMEA_CNT2_OFFSET = 0xE;       // the third counter register
inline constexpr u32 MMEA_ERR_STATUS_OFFSET = 0xB;
inline constexpr u32 MMEA_ERR_STATUS_CLEAR = 1u << 11;

// Compile-time builders of the lists: a row template per sub-block,
// expanded for every EA with the name "MMEA<n>_<sub-block>"; the EAs
// differ only in their first counter register.
namespace mmhub_ras_detail {

struct row {
  const char* sub;
  u32 reg;       // 0, 1 or 0xE: the counter register of the EA
  int sec_bit;   // low bit of the 2-bit SEC field, -1: none
  int ded_bit;
};

inline constexpr u32 kNameLen = 32;

template <u32 N>
struct names {
  char n[N][kNameLen];
};
template <u32 N>
struct fields {
  soc15_ras_field_entry e[N];
};
template <u32 N>
struct reg_list {
  soc15_reg_entry e[N];
};

template <u32 EAs, u32 Rows>
constexpr names<EAs * Rows> make_names(const row (&rows)[Rows]) {
  names<EAs * Rows> t{};
  for (u32 ea = 0; ea < EAs; ++ea)
    for (u32 r = 0; r < Rows; ++r) {
      char* out = t.n[ea * Rows + r];
      const char prefix[] = "MMEA";
      u32 n = 0;
      for (u32 i = 0; prefix[i]; ++i) out[n++] = prefix[i];
      out[n++] = static_cast<char>('0' + ea);
      out[n++] = '_';
      for (u32 i = 0; rows[r].sub[i] && n + 1 < kNameLen; ++i) out[n++] = rows[r].sub[i];
      out[n] = 0;
    }
  return t;
}

template <u32 EAs, u32 Rows>
constexpr fields<EAs * Rows> make_fields(const names<EAs * Rows>& nm, const u32 (&first)[EAs], const row (&rows)[Rows],
                                         u32 seg) {
  fields<EAs * Rows> t{};
  for (u32 ea = 0; ea < EAs; ++ea)
    for (u32 r = 0; r < Rows; ++r) {
      const row& w = rows[r];
      t.e[ea * Rows + r] = {nm.n[ea * Rows + r], MMHUB_HWIP, 0, seg, first[ea] + w.reg,
                            w.sec_bit < 0 ? 0u : 3u << w.sec_bit, w.sec_bit < 0 ? 0u : u32(w.sec_bit),
                            w.ded_bit < 0 ? 0u : 3u << w.ded_bit, w.ded_bit < 0 ? 0u : u32(w.ded_bit)};
    }
  return t;
}

// Counter registers per EA in the order +0, +1 (+0xE with three).
template <u32 EAs, u32 PerEa>
constexpr reg_list<EAs * PerEa> make_counters(const u32 (&first)[EAs], u32 seg) {
  constexpr u32 rel[3] = {0, 1, MMEA_CNT2_OFFSET};
  reg_list<EAs * PerEa> t{};
  for (u32 ea = 0; ea < EAs; ++ea)
    for (u32 k = 0; k < PerEa; ++k) t.e[ea * PerEa + k] = {MMHUB_HWIP, 0, seg, first[ea] + rel[k], 0, 0, 0};
  return t;
}

template <u32 EAs>
constexpr reg_list<EAs> make_status(const u32 (&first)[EAs], u32 seg) {
  reg_list<EAs> t{};
  for (u32 ea = 0; ea < EAs; ++ea) t.e[ea] = {MMHUB_HWIP, 0, seg, first[ea] + MMEA_ERR_STATUS_OFFSET, 0, 0, 0};
  return t;
}

}  // namespace mmhub_ras_detail

}  // namespace orv
