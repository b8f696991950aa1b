// The software SMU's shared operations: the MP1 mailbox, the index maps, the
// feature bitmaps, table transfers, the metrics cache, the GPU-metrics
// header, MP1 state requests and the version cache.  Every operation takes
// the context first and returns 0 or a negative error unless said; all of
// them may sleep (the mailbox takes `message_lock` and busy-polls).
#pragma once

#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"

namespace orv {

struct zeduve_device;
struct i2c_msg;
struct i2c_adapter;
struct i2c_algorithm;
struct i2c_adapter_quirks;

// Messages and texts of this layer carry this prefix.
#define SMU_ERR(fmt, ...) ::orv::printk(KERN_ERR "zeduve: " fmt "\n", ##__VA_ARGS__)
#define SMU_INFO(fmt, ...) ::orv::printk(KERN_INFO "zeduve: " fmt "\n", ##__VA_ARGS__)

// The printable name of a generic message ("unknown smu message" past 205).
const char* smu_get_message_name(smu_context* smu, u32 type);

// Thread context only: a send entered with interrupts masked or from an
// interrupt handler warns once and gives -16 without touching the mailbox.
[[nodiscard]] int smu_cmn_send_smc_msg_with_param(smu_context* smu, u32 msg, u32 param, u32* read_arg);
[[nodiscard]] int smu_cmn_send_smc_msg(smu_context* smu, u32 msg, u32* read_arg);
// The caller holds `message_lock`.
int smu_cmn_send_msg_without_waiting(smu_context* smu, u16 msg_index, u32 param);
int smu_cmn_wait_for_response(smu_context* smu);

int smu_cmn_to_asic_specific_index(smu_context* smu, u32 type, u32 index);

bool smu_cmn_feature_is_supported(smu_context* smu, u32 mask);
bool smu_cmn_feature_is_enabled(smu_context* smu, u32 mask);
bool smu_cmn_clk_dpm_is_enabled(smu_context* smu, u32 clk_type);
int smu_cmn_get_enabled_mask(smu_context* smu, u32* feature_mask, u32 num);
int smu_cmn_get_enabled_32_bits_mask(smu_context* smu, u32* feature_mask, u32 num);
int smu_cmn_feature_update_enable_state(smu_context* smu, u64 feature_mask, bool enabled);
int smu_cmn_feature_set_enabled(smu_context* smu, u32 mask, bool enable);
int smu_cmn_set_pp_feature_mask(smu_context* smu, u64 new_mask);
size_t smu_cmn_get_pp_feature_mask(smu_context* smu, char* buf);
int smu_cmn_disable_all_features_with_exception(smu_context* smu, bool no_hw_disablement, u32 mask);
int smu_cmn_get_smc_version(smu_context* smu, u32* if_version, u32* smu_version);

// Direction of a table transfer: true towards the SMU.
int smu_cmn_update_table(smu_context* smu, u32 table_index, int argument, void* table_data, bool drv2smu);
int smu_cmn_write_watermarks_table(smu_context* smu);
// Hands the watermarks table to the firmware once: when ranges exist and it is
// not yet loaded ("Failed to update WMTABLE!" on failure, loaded stays clear).
int smu_cmn_load_watermarks_once(smu_context* smu);
// Fills an APU watermarks table from `clock_ranges` (pp_smu_wm_range_sets): two
// rows of four 10-byte entries (writers row 0, readers row 1), each four
// little-endian 16-bit clocks and the instance, and the type when `with_type`.
// Marks the ranges as existing; -EINVAL past four sets a row.
int smu_cmn_fill_apu_watermarks(smu_context* smu, u8* wm, const void* clock_ranges, bool with_type);
int smu_cmn_write_pptable(smu_context* smu);
// Whether an APU clock's DPM runs: GFX/SCLK, SOCCLK by their DPM features,
// VCLK/DCLK by `vcn_feature`, UCLK/FCLK/MCLK by `fclk_feature`; any other clock
// counts as running.
bool smu_cmn_apu_clk_dpm_enabled(smu_context* smu, u32 clk, u32 vcn_feature, u32 fclk_feature);
// The APUs' feature bookkeeping after a system-features request: clears the
// bits; when enabling, reads both 32-bit words back from the firmware as the
// enabled and supported bits. When disabling, returns `disable_result`.
int smu_cmn_apu_reload_features(smu_context* smu, bool enable, int disable_result);
// Reads a 32-bit sensor through `value` under the sensor lock; the size is 4
// on success.
int smu_cmn_read_sensor_locked(smu_context* smu, u32 sensor, void* data, u32* size,
                               int (*value)(smu_context* smu, u32 sensor, u32* out));
// The caller holds `metrics_lock`.
int smu_cmn_get_metrics_table_locked(smu_context* smu, void* metrics_table, bool bypass_cache);
int smu_cmn_get_metrics_table(smu_context* smu, void* metrics_table, bool bypass_cache);

void smu_cmn_init_soft_gpu_metrics(void* table, u8 frev, u8 crev);
u64 smu_cmn_get_indep_throttler_status(u32 dep_status, const u8* throttler_map);
int smu_cmn_set_mp1_state(smu_context* smu, u32 mp1_state);
bool smu_cmn_is_audio_func_enabled(zeduve_device* adev);

// Clock ranges through the firmware's clock numbers (an unmapped clock:
// -22).  The soft and hard ranges do nothing while the clock's DPM is off;
// they send the maximum, then the minimum, each only when nonzero, as
// (firmware clock << 16) | MHz; the soft range of GFXCLK holds GFXOFF off
// meanwhile, and a hard range with both bounds 0 is -22.  The range query
// sends GetMaxDpmFreq, then GetMinDpmFreq, for the outputs given.
int smu_cmn_set_soft_freq_range(smu_context* smu, u32 clk_type, u32 min, u32 max);
int smu_cmn_set_hard_freq_range(smu_context* smu, u32 clk_type, u32 min, u32 max);
int smu_cmn_get_dpm_freq_range(smu_context* smu, u32 clk_type, u32* min, u32* max);

// Shared by the SMU 11 and SMU 13 generations.
// The boot values of the firmware-info table (at least 64 bytes at `d`):
// revision, GFXCLK, UCLK, the four voltages, the cooling id and (content 3
// on) the PPTable id, with the table's revisions.
void smu_cmn_read_boot_fields(smu_bios_boot_up_values* b, const u8* d, u8 frev, u8 crev);
// A boot clock in MHz through the video BIOS's clock query (table 41);
// left as it was when the query fails.  The five clocks both generations
// read (SOCCLK, DCEFCLK, ECLK, VCLK, DCLK) and, from format 3 content 2,
// FCLK.
void smu_cmn_read_boot_clock(zeduve_device* adev, u8 clk_id, u8 pll_id, u32* out);
void smu_cmn_read_boot_clocks(zeduve_device* adev, smu_bios_boot_up_values* b);
// The driver table's and the tool (PM status log) table's GPU addresses,
// high word first; nothing is sent for a table without an address.
int smu_cmn_set_driver_table_location(smu_context* smu);
int smu_cmn_set_tool_table_location(smu_context* smu);
// Releases the SMC firmware file and forgets its version.
void smu_cmn_fini_microcode(smu_context* smu);
// The frequency of a DPM level (0xFF: the level count) with bit 31
// cleared; 0 and the value untouched while the clock's DPM is off.
int smu_cmn_get_dpm_freq_by_index(smu_context* smu, u32 clk_type, u16 level, u32* value);
// The clock's DPM range; while its DPM is off, the boot clock in MHz for
// GFXCLK/SCLK, SOCCLK and UCLK/MCLK (0 for the rest) as both bounds.
int smu_cmn_get_dpm_ultimate_freq(smu_context* smu, u32 clk_type, u32* min, u32* max);
// The failure line names the generation ("SMU11", "SMU13").
int smu_cmn_set_min_deep_sleep_dcefclk(smu_context* smu, u32 clk, const char* generation);
// The start of a display clock request: -22 without a request, 0 (nothing
// to do) while neither DCEFCLK nor UCLK DPM is on, else the generic clock
// and its MHz and 1; an unknown clock type logs "[caller] Invalid Clock
// Type!" and gives -22.
int smu_cmn_display_clock_request(smu_context* smu, const void* req, const char* caller, u32* clk, u32* mhz);

// The UMD p-state clocks of a chip's GFXCLK, UCLK and SOCCLK DPM tables:
// each table's minimum and maximum; the standard clocks are GFXCLK level 3,
// UCLK level 2 and SOCCLK level 3 when every table has that level, else
// each table's minimum.
template <class Table>
void smu_cmn_set_pstate_from_levels(smu_umd_pstate_table* p, const Table& gfx, const Table& uclk, const Table& soc) {
  p->gfxclk_pstate.min = gfx.min;
  p->gfxclk_pstate.peak = gfx.max;
  p->uclk_pstate.min = uclk.min;
  p->uclk_pstate.peak = uclk.max;
  p->socclk_pstate.min = soc.min;
  p->socclk_pstate.peak = soc.max;
  const bool standard = gfx.count > 3 && uclk.count > 2 && soc.count > 3;
  p->gfxclk_pstate.standard = standard ? gfx.dpm_levels[3].value : gfx.min;
  p->uclk_pstate.standard = standard ? uclk.dpm_levels[2].value : uclk.min;
  p->socclk_pstate.standard = standard ? soc.dpm_levels[3].value : soc.min;
}

// The generation's driver-side tables: the PPTable copy (of the PPTABLE
// table's size), the maximum sustainable clocks record, and when the chip
// declares an OVERDRIVE table the edited and boot copies (and with
// `user_overdrive` the user's).  On a failure everything allocated here is
// freed again: -12.  May sleep.
[[nodiscard]] int smu_cmn_init_driver_tables(smu_context* smu, u32 max_sustainable_bytes, bool user_overdrive);

// A chip's software tables: allocates its metrics copy, GPU-metrics record,
// DPM context and the current and requested power-state records, then runs
// the generation's table set-up.  On any failure everything allocated here is
// freed again and the sizes are cleared.  May sleep.
[[nodiscard]] int smu_cmn_init_chip_tables(smu_context* smu, u32 metrics_bytes, u32 gpu_metrics_bytes,
                                           u32 dpm_context_bytes, u32 power_state_bytes,
                                           int (*generation_init)(smu_context*));

// The SMU-driven I2C transfer of the 52-byte request (a 4-byte head: port,
// speed 2, address << 1, command count; then 24 two-byte commands {data,
// flags: bit 0 stop, bit 1 restart, bit 2 write}).  Every byte of every
// message is one command; a transfer needing more than 24 is refused with
// -22 before anything is sent.  Read bytes come back in their commands' data
// byte.  Holds `smu->lock` for the transfer and the copy of the reply.
// Returns num or a negative error.  May sleep.
inline constexpr u32 SMU_CMN_I2C_REQUEST_BYTES = 52, SMU_CMN_I2C_MAX_COMMANDS = 24;
u32 smu_cmn_i2c_commands(const i2c_msg* msgs, int num);
int smu_cmn_i2c_xfer_24(smu_context* smu, i2c_msg* msgs, int num, u8 port);
// Sends a built I2C command table to the firmware under the SMU lock and
// copies the read bytes back into the messages: byte `c` of the transfer
// stands at `reply_at + reply_stride * c` of the driver table. Returns `num`
// on success.
int smu_cmn_i2c_run_commands(smu_context* smu, u8* req, i2c_msg* msgs, int num, u32 reply_at, u32 reply_stride);

// The SMU's I2C adapter "ZEDUVE SMU": owner none, the given class,
// algorithm and quirks, the GPU's PCI device as parent; registered with
// i2c_add_adapter (a failure logs "Failed to register hw i2c, err: %d" and
// is returned).  The quirks of the 16-command request (8 bytes a message,
// combined 2 and 6) and of the 24-command one (24, combined 2 and 22);
// plain I2C plus emulated SMBus.  May sleep.
extern const i2c_adapter_quirks smu_cmn_i2c_quirks_8, smu_cmn_i2c_quirks_24;
u32 smu_cmn_i2c_func(i2c_adapter* adap);
int smu_cmn_i2c_control_init(smu_context* smu, i2c_adapter* control, const i2c_algorithm* algo,
                             const i2c_adapter_quirks* quirks, u32 adapter_class);
void smu_cmn_i2c_control_fini(smu_context* smu, i2c_adapter* control);

// For tests: every kind of mailbox text starts a fresh rate-limit interval.
void smu_cmn_reset_print_limits();

}  // namespace orv
