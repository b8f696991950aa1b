// The graphics-engine state of a GPU (the device field `gfx`) and the
// generation-independent services on it: queue-bitmap arithmetic, the
// scratch-register pool, the disabled-CU setting, the compute and graphics
// queue ownership policy, the kernel interface queue (KIQ) with its queue
// descriptors and register access, GFXOFF control, RLC safe mode and the
// RLC buffers, and the GFX RAS hooks.  Each GFX generation fills the tables
// and the counts in its early and software init.
//
// This header does not include the device record (zeduve.h includes it);
// everything that takes the device takes it by pointer.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ring_types.h"
#include "include/kernel/mutex.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/types.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct zeduve_device;
struct zeduve_bo;
struct firmware;
struct zeduve_ras_block_if;
struct zeduve_ras_err_data;
struct ras_inject_info;

// --- limits -------------------------------------------------------------------------

inline constexpr u32 ZEDUVE_MAX_GFX_RINGS = 2;
inline constexpr u32 ZEDUVE_MAX_COMPUTE_RINGS = 8;
inline constexpr u32 ZEDUVE_MAX_COMPUTE_QUEUES = 128;
inline constexpr u32 ZEDUVE_MAX_GFX_QUEUES = 128;
// Words of a 128-bit queue bitmap: bit n is bit n % 32 of word n / 32.
inline constexpr u32 ZEDUVE_QUEUE_BITMAP_WORDS = 4;
// The MQD backup slot of the KIQ behind the compute rings' slots.
inline constexpr u32 ZEDUVE_MAX_MQD_BACKUP = ZEDUVE_MAX_COMPUTE_RINGS + 1;

// The GFXOFF bit of the power-management feature mask.
inline constexpr u32 ZEDUVE_PP_GFXOFF_MASK = 0x8000;
// Clock-gating flags that make RLC safe mode necessary: GFX medium-grain,
// coarse-grain and 3D coarse-grain gating.
inline constexpr u32 ZEDUVE_CG_SUPPORT_GFX_MGCG = 1u << 0;
inline constexpr u32 ZEDUVE_CG_SUPPORT_GFX_CGCG = 1u << 2;
inline constexpr u32 ZEDUVE_CG_SUPPORT_GFX_3D_CGCG = 1u << 20;
inline constexpr u32 ZEDUVE_GFX_SAFE_MODE_CG_MASK =
    ZEDUVE_CG_SUPPORT_GFX_MGCG | ZEDUVE_CG_SUPPORT_GFX_CGCG | ZEDUVE_CG_SUPPORT_GFX_3D_CGCG;

// GFX state-change notices to power management.
inline constexpr u32 ZEDUVE_GFX_STATE_S0IX_EXIT = 1;   // resuming from S0ix
inline constexpr u32 ZEDUVE_GFX_STATE_S0IX_ENTRY = 2;  // entering S0ix

// KIQ register access: polls of 5000 us, up to 1000 retries 5 ms apart.
inline constexpr u32 ZEDUVE_KIQ_POLL_US = 5000;
inline constexpr u32 ZEDUVE_KIQ_RETRY_COUNT = 1000;
inline constexpr u32 ZEDUVE_KIQ_RETRY_SLEEP_MS = 5;
inline constexpr u32 ZEDUVE_KIQ_REG_ACCESS_DW = 32;
inline constexpr u32 ZEDUVE_KIQ_RING_MAX_DW = 1024;

// UNMAP_QUEUES actions.
enum zeduve_unmap_queues_action : u32 {
  PREEMPT_QUEUES = 0,
  RESET_QUEUES = 1,
  DISABLE_PROCESS_QUEUES = 2,
  PREEMPT_QUEUES_NO_UNMAP = 3,
};

// --- configuration -----------------------------------------------------------------

// The render-backend words of one shader engine and array, cached by the
// graphics block for the register-read service.
struct zeduve_rb_config {
  u32 rb_backend_disable;
  u32 user_rb_backend_disable;
  u32 raster_config;
  u32 raster_config_1;
};

// Decoded fields of the GPU address configuration.
struct zeduve_gb_addr_config_fields {
  u16 pipe_interleave_size;
  u8 num_pipes;
  u8 max_compress_frags;
  u8 num_banks;
  u8 num_se;
  u8 num_rb_per_se;
  u8 num_pkrs;
};

// Shader-array and memory-layout configuration; each generation fills what
// it uses, the GPU information firmware and the video BIOS the rest.
struct zeduve_gfx_config {
  u32 max_shader_engines;
  u32 max_tile_pipes;
  u32 max_cu_per_sh;
  u32 max_sh_per_se;
  u32 max_backends_per_se;
  u32 max_texture_channel_caches;
  u32 max_gprs;
  u32 max_gs_threads;
  u32 max_hw_contexts;
  u32 sc_prim_fifo_size_frontend;
  u32 sc_prim_fifo_size_backend;
  u32 sc_hiz_tile_fifo_size;
  u32 sc_earlyz_tile_fifo_size;
  u32 num_tile_pipes;
  u32 backend_enable_mask;
  u32 mem_max_burst_length_bytes;
  u32 mem_row_size_in_kb;
  u32 shader_engine_tile_size;
  u32 num_gpus;
  u32 multi_gpu_tile_size;
  u32 mc_arb_ramcfg;
  u32 num_banks;
  u32 num_ranks;
  u32 gb_addr_config;   // cached GPU address configuration, answered to user space
  u32 num_rbs;
  u32 gs_vgt_table_depth;
  u32 gs_prim_buffer_depth;
  u32 tile_mode_array[32];
  u32 macrotile_mode_array[16];
  zeduve_gb_addr_config_fields gb_addr_config_fields;
  zeduve_rb_config rb_config[4][2];   // per shader engine, per shader array
  u32 double_offchip_lds_buf;
  u32 db_debug2;        // cached DB_DEBUG2
  u32 num_sc_per_sh;
  u32 num_packer_per_sc;
  u32 pa_sc_tile_steering_override;
  u64 tcc_disabled_mask;
};

// Active compute units.  An engine e of 4 or more uses row e % 4, column
// array + e / 4 of the bitmaps.
struct zeduve_cu_info {
  u32 simd_per_cu;
  u32 max_waves_per_simd;
  u32 wave_front_size;
  u32 max_scratch_slots_per_cu;
  u32 lds_size;
  u32 number;        // active CUs in total
  u32 ao_cu_mask;    // always-on CUs of engines 0-1, arrays 0-1: 8 bits at 16 se + 8 sh
  u32 ao_cu_bitmap[4][4];
  u32 bitmap[4][4];
};

// --- operations tables ---------------------------------------------------------------

// Per-generation GFX operations.  Any slot may be empty.  The selection
// slots run with the caller holding "&adev->grbm_idx_mutex" (select_se_sh)
// or "&adev->srbm_mutex" (select_me_pipe_q); none sleeps.
struct zeduve_gfx_funcs {
  u64 (*get_gpu_clock_counter)(zeduve_device* adev);   // may sleep (clock mutex)
  // 0xffffffff in a position selects broadcast.
  void (*select_se_sh)(zeduve_device* adev, u32 se_num, u32 sh_num, u32 instance);
  void (*read_wave_data)(zeduve_device* adev, u32 simd, u32 wave, u32* dst, int* no_fields);
  void (*read_wave_vgprs)(zeduve_device* adev, u32 simd, u32 wave, u32 thread, u32 start, u32 size, u32* dst);
  void (*read_wave_sgprs)(zeduve_device* adev, u32 simd, u32 wave, u32 start, u32 size, u32* dst);
  void (*select_me_pipe_q)(zeduve_device* adev, u32 me, u32 pipe, u32 queue, u32 vmid);
  void (*init_spm_golden)(zeduve_device* adev);   // GFXOFF exit, under the GFXOFF mutex
  void (*update_perfmon_mgcg)(zeduve_device* adev, bool enable);
};

// Per-generation RLC operations.  Any slot may be empty.
struct zeduve_rlc_funcs {
  bool (*is_rlc_enabled)(zeduve_device* adev);
  void (*set_safe_mode)(zeduve_device* adev);     // under the gating code's serialisation
  void (*unset_safe_mode)(zeduve_device* adev);
  int (*init)(zeduve_device* adev);               // software init; may sleep
  u32 (*get_csb_size)(zeduve_device* adev);       // clear-state buffer size in dwords
  void (*get_csb_buffer)(zeduve_device* adev, volatile u32* buffer);
  int (*get_cp_table_num)(zeduve_device* adev);   // firmware jump tables
  int (*resume)(zeduve_device* adev);             // hardware init; may sleep
  void (*stop)(zeduve_device* adev);
  void (*reset)(zeduve_device* adev);
  void (*start)(zeduve_device* adev);
  void (*update_spm_vmid)(zeduve_device* adev, unsigned vmid);
  // The RLC-gated register access of a virtual function.
  void (*sriov_wreg)(zeduve_device* adev, u32 offset, u32 v, u32 acc_flags, u32 hwip);
  u32 (*sriov_rreg)(zeduve_device* adev, u32 offset, u32 acc_flags, u32 hwip);
  bool (*is_rlcg_access_range)(zeduve_device* adev, u32 reg);
};

// The KIQ's packet emitters (each writes only its packet into a reservation
// the caller made of the size below, under the KIQ ring lock) and their
// dword counts.
struct zeduve_kiq_pm4_funcs {
  void (*kiq_set_resources)(zeduve_ring* kiq_ring, u64 queue_mask);
  void (*kiq_map_queues)(zeduve_ring* kiq_ring, zeduve_ring* ring);
  void (*kiq_unmap_queues)(zeduve_ring* kiq_ring, zeduve_ring* ring, zeduve_unmap_queues_action action,
                           u64 gpu_addr, u64 seq);
  void (*kiq_query_status)(zeduve_ring* kiq_ring, zeduve_ring* ring, u64 addr, u64 seq);
  void (*kiq_invalidate_tlbs)(zeduve_ring* kiq_ring, u16 pasid, u32 flush_type, bool all_hub);
  u32 set_resources_size;
  u32 map_queues_size;
  u32 unmap_queues_size;
  u32 query_status_size;
  u32 invalidate_tlbs_size;
};

// The GFX RAS hooks, one table per chip generation that has one.  Every
// caller tests the table and the slot.  They run on the device-init or RAS
// threads and may sleep.
struct zeduve_gfx_ras_funcs {
  int (*ras_late_init)(zeduve_device* adev);
  void (*ras_fini)(zeduve_device* adev);
  int (*ras_error_inject)(zeduve_device* adev, ras_inject_info* info);
  int (*query_ras_error_count)(zeduve_device* adev, zeduve_ras_err_data* err_data);
  void (*reset_ras_error_count)(zeduve_device* adev);
  void (*query_ras_error_status)(zeduve_device* adev);
  void (*reset_ras_error_status)(zeduve_device* adev);
  void (*enable_watchdog_timer)(zeduve_device* adev);
};

// --- sub-records ----------------------------------------------------------------------

// A firmware image copied into GPU memory.
struct zeduve_gfx_fw_buf {
  zeduve_bo* obj;
  u64 gpu_addr;
  u32* ptr;
};

// The graphics micro engine.
struct zeduve_me {
  zeduve_bo* me_fw_obj;
  u64 me_fw_gpu_addr;
  u32* me_fw_ptr;
  u32 num_me;
  u32 num_pipe_per_me;
  u32 num_queue_per_pipe;
  void* mqd_backup[ZEDUVE_MAX_GFX_RINGS];
  u32 queue_bitmap[ZEDUVE_QUEUE_BITMAP_WORDS];
};

// The compute micro engines.
struct zeduve_mec {
  zeduve_bo* hpd_eop_obj;
  u64 hpd_eop_gpu_addr;
  zeduve_bo* mec_fw_obj;
  u64 mec_fw_gpu_addr;
  u32 num_mec;
  u32 num_pipe_per_mec;
  u32 num_queue_per_pipe;
  void* mqd_backup[ZEDUVE_MAX_MQD_BACKUP];   // 0-7 the compute rings, 8 the KIQ
  u32 queue_bitmap[ZEDUVE_QUEUE_BITMAP_WORDS];   // the compute queues the driver owns
};

// The kernel interface queue.
struct zeduve_kiq {
  u64 eop_gpu_addr;
  zeduve_bo* eop_obj;
  spinlock_t ring_lock;   // reserve to commit of every KIQ use; interrupts masked
  zeduve_ring ring;
  zeduve_irq_src irq;
  const zeduve_kiq_pm4_funcs* pmf;   // null: the generation has no KIQ
};

// The scratch-register pool of the ring tests.
struct zeduve_scratch {
  u32 num_reg;
  u32 reg_base;
  u32 free_mask;   // bit n set: register n free
};

// The RLC's buffers, firmware-list data and operations.
struct zeduve_rlc {
  zeduve_bo* save_restore_obj;
  u64 save_restore_gpu_addr;
  volatile u32* sr_ptr;
  const u32* reg_list;
  u32 reg_list_size;
  zeduve_bo* clear_state_obj;
  u64 clear_state_gpu_addr;
  volatile u32* cs_ptr;
  const void* cs_data;
  u32 clear_state_size;
  zeduve_bo* cp_table_obj;
  u64 cp_table_gpu_addr;
  volatile u32* cp_table_ptr;
  u32 cp_table_size;
  bool in_safe_mode;
  const zeduve_rlc_funcs* funcs;
  u32 save_and_restore_offset;
  u32 clear_state_descriptor_offset;
  u32 avail_scratch_ram_locations;
  u32 reg_restore_list_size;
  u32 reg_list_format_start;
  u32 reg_list_format_separate_start;
  u32 starting_offsets_start;
  u32 reg_list_format_size_bytes;
  u32 reg_list_size_bytes;
  u32 reg_list_format_direct_reg_list_length;
  u32 save_restore_list_cntl_size_bytes;
  u32 save_restore_list_gpm_size_bytes;
  u32 save_restore_list_srm_size_bytes;
  u32 rlc_iram_ucode_size_bytes;
  u32 rlc_dram_ucode_size_bytes;
  u32* register_list_format;   // one allocation: format words, then restore words
  u32* register_restore;       // inside register_list_format's allocation
  const u8* save_restore_list_cntl;
  const u8* save_restore_list_gpm;
  const u8* save_restore_list_srm;
  const u8* rlc_iram_ucode;
  const u8* rlc_dram_ucode;
  bool is_rlc_v2_1;
  // Generation-specific fields follow here (GFX10).
};

// Deferred SQ interrupt handling (GFX8).
struct zeduve_sq_work {
  work_struct work;
  u32 ih_data;
};

// --- the record -----------------------------------------------------------------------

struct zeduve_gfx {
  mutex gpu_clock_mutex;   // "&adev->gfx.gpu_clock_mutex"
  zeduve_gfx_config config;
  zeduve_rlc rlc;
  zeduve_gfx_fw_buf pfp, ce;
  zeduve_me me;
  zeduve_mec mec;
  zeduve_kiq kiq;
  zeduve_scratch scratch;
  const firmware* me_fw;
  u32 me_fw_version;
  const firmware* pfp_fw;
  u32 pfp_fw_version;
  const firmware* ce_fw;
  u32 ce_fw_version;
  const firmware* rlc_fw;
  u32 rlc_fw_version;
  const firmware* mec_fw;
  u32 mec_fw_version;
  const firmware* mec2_fw;
  u32 mec2_fw_version;
  u32 me_feature_version;
  u32 ce_feature_version;
  u32 pfp_feature_version;
  u32 rlc_feature_version;
  u32 rlc_srlc_fw_version;
  u32 rlc_srlc_feature_version;
  u32 rlc_srlg_fw_version;
  u32 rlc_srlg_feature_version;
  u32 rlc_srls_fw_version;
  u32 rlc_srls_feature_version;
  u32 mec_feature_version;
  u32 mec2_feature_version;
  bool mec_fw_write_wait;
  bool me_fw_write_wait;
  bool cp_fw_write_wait;
  zeduve_ring gfx_ring[ZEDUVE_MAX_GFX_RINGS];
  u32 num_gfx_rings;
  zeduve_ring compute_ring[ZEDUVE_MAX_COMPUTE_RINGS];
  u32 num_compute_rings;
  zeduve_irq_src eop_irq;
  zeduve_irq_src priv_reg_irq;
  zeduve_irq_src priv_inst_irq;
  zeduve_irq_src cp_ecc_error_irq;
  zeduve_irq_src sq_irq;
  zeduve_sq_work sq_work;
  u32 gfx_current_status;   // 0: normal mode
  u32 ce_ram_size;          // bytes
  zeduve_cu_info cu_info;
  const zeduve_gfx_funcs* funcs;
  u32 grbm_soft_reset;
  u32 srbm_soft_reset;
  bool gfx_off_state;       // GFXOFF entered
  mutex gfx_off_mutex;      // "&adev->gfx.gfx_off_mutex": the three GFXOFF fields
  u32 gfx_off_req_count;    // requests to keep GFX powered; the device core starts it at 1
  delayed_work gfx_off_delay_work;
  mutex pipe_reserve_mutex; // "&adev->gfx.pipe_reserve_mutex"
  u32 pipe_reserve_bitmap[ZEDUVE_QUEUE_BITMAP_WORDS];
  zeduve_ras_block_if* ras_if;
  const zeduve_gfx_ras_funcs* ras_funcs;
};

// --- settings ------------------------------------------------------------------------------

extern const char* zeduve_disable_cu;   // "" : none
extern int zeduve_compute_multipipe;    // -1: per chip
// zeduve_num_kcq (-1: 8; the pre-init hook sets 1) is in zeduve_drv.h.
extern int zeduve_async_gfx_ring;       // 1

// --- queue bitmaps -------------------------------------------------------------------------

inline bool zeduve_gfx_bitmap_test(const u32* bitmap, u32 bit) {
  return bit < 128 && (bitmap[bit / 32] >> (bit % 32)) & 1u;
}
// Sets a bit with interrupts masked (the queue bitmaps' atomic set).
void zeduve_gfx_bitmap_set(u32* bitmap, u32 bit);
u32 zeduve_gfx_bitmap_weight(const u32* bitmap);

int zeduve_gfx_mec_queue_to_bit(zeduve_device* adev, int mec, int pipe, int queue);
void zeduve_gfx_bit_to_mec_queue(zeduve_device* adev, int bit, int* mec, int* pipe, int* queue);
bool zeduve_gfx_is_mec_queue_enabled(zeduve_device* adev, int mec, int pipe, int queue);
int zeduve_gfx_me_queue_to_bit(zeduve_device* adev, int me, int pipe, int queue);
void zeduve_gfx_bit_to_me_queue(zeduve_device* adev, int bit, int* me, int* pipe, int* queue);
bool zeduve_gfx_is_me_queue_enabled(zeduve_device* adev, int me, int pipe, int queue);
// SET_RESOURCES bit of a compute queue: mec * 32 + pipe * 8 + queue.
int zeduve_gfx_queue_bit_to_set_resource_bit(zeduve_device* adev, int queue_bit);

// --- shared helpers ------------------------------------------------------------------------

[[nodiscard]] int zeduve_gfx_scratch_get(zeduve_device* adev, u32* reg);
void zeduve_gfx_scratch_free(zeduve_device* adev, u32 reg);
void zeduve_gfx_parse_disable_cu(unsigned* mask, unsigned max_se, unsigned max_sh);
bool zeduve_gfx_is_high_priority_compute_queue(zeduve_device* adev, zeduve_ring* ring);
void zeduve_gfx_compute_queue_acquire(zeduve_device* adev);
void zeduve_gfx_graphics_queue_acquire(zeduve_device* adev);
int zeduve_gfx_get_num_kcq(zeduve_device* adev);
int zeduve_gfx_process_ras_data_cb(zeduve_device* adev, zeduve_ras_err_data* err_data, zeduve_iv_entry* entry);

// --- KIQ and queue descriptors -----------------------------------------------------------

[[nodiscard]] int zeduve_gfx_kiq_init(zeduve_device* adev, unsigned hpd_size);
[[nodiscard]] int zeduve_gfx_kiq_init_ring(zeduve_device* adev, zeduve_ring* ring, zeduve_irq_src* irq);
void zeduve_gfx_kiq_free_ring(zeduve_ring* ring);
void zeduve_gfx_kiq_fini(zeduve_device* adev);
[[nodiscard]] int zeduve_gfx_mqd_sw_init(zeduve_device* adev, unsigned mqd_size);
void zeduve_gfx_mqd_sw_fini(zeduve_device* adev);
[[nodiscard]] int zeduve_gfx_enable_kcq(zeduve_device* adev);
[[nodiscard]] int zeduve_gfx_disable_kcq(zeduve_device* adev);
// Register access through the KIQ (a virtual function at run time; may
// sleep between retries outside interrupt context).
u32 zeduve_kiq_rreg(zeduve_device* adev, u32 reg);
void zeduve_kiq_wreg(zeduve_device* adev, u32 reg, u32 v);
// Has the KIQ write ref to reg0 and wait until reg1 shows mask, with the
// retries of the register accesses (but no fail-fast during a reset: the
// TLB flush of a reset needs it).  The KIQ ring must be ready.
void zeduve_virt_kiq_reg_write_reg_wait(zeduve_device* adev, u32 reg0, u32 reg1, u32 ref, u32 mask);

// --- GFXOFF, state change, RLC safe mode and buffers ---------------------------------------

void zeduve_gfx_off_ctrl(zeduve_device* adev, bool enable);   // may sleep
int zeduve_gfx_get_gfx_off_status(zeduve_device* adev, u32* value);
void zeduve_gfx_state_change_set(zeduve_device* adev, u32 state);
void zeduve_gfx_rlc_enter_safe_mode(zeduve_device* adev);
void zeduve_gfx_rlc_exit_safe_mode(zeduve_device* adev);
[[nodiscard]] int zeduve_gfx_rlc_init_sr(zeduve_device* adev, u32 dws);
[[nodiscard]] int zeduve_gfx_rlc_init_csb(zeduve_device* adev);
[[nodiscard]] int zeduve_gfx_rlc_init_cpt(zeduve_device* adev);
void zeduve_gfx_rlc_setup_cp_table(zeduve_device* adev);
void zeduve_gfx_rlc_fini(zeduve_device* adev);
// The RLC's resume through the generation's table (mode-2 reset); 0 when
// the generation has no RLC operations.
int zeduve_gfx_rlc_resume(zeduve_device* adev);
// The RLC-gated register access of a virtual function: true when the
// generation's table has the slot and the access went through it.
bool zeduve_rlc_vf_rreg(zeduve_device* adev, u32 reg, u32 flag, u32 hwip, u32* v);
bool zeduve_rlc_vf_wreg(zeduve_device* adev, u32 reg, u32 v, u32 flag, u32 hwip);

// --- RAS hooks --------------------------------------------------------------------------------

int zeduve_gfx_ras_late_init(zeduve_device* adev);
void zeduve_gfx_ras_fini(zeduve_device* adev);
int zeduve_gfx_cp_ecc_error_irq(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);

}  // namespace orv
