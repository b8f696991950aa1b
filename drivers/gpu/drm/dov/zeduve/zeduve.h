// The GPU device record and its IP blocks: the fields that the device core,
// the SoC code, the display and the power code reach through one pointer,
// the register access layer, the IP-block list with its gating operations,
// and device init.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "drivers/gpu/drm/dov/display/zeduve_dm/zeduve_dm_record.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gart.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gfx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_gmc.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ids.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mes.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ih.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_nbio.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_psp.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vcn.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_jpeg.h"
#include "include/drm/drm_device.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/zeduve_smu.h"
#include "include/kernel/bitmap.h"
#include "include/kernel/i2c.h"
#include "include/kernel/mutex.h"
#include "include/kernel/pci.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/list.h"
#include "include/kernel/types.h"
#include "include/kernel/wait.h"
#include "include/kernel/xarray.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct zeduve_device;
struct zeduve_bo;
struct zeduve_ring;
struct firmware;
struct drm_file;
struct drm_gpu_scheduler;

// --- IP blocks ----------------------------------------------------------------

enum dov_ip_block_type : u32 {
  DOV_IP_BLOCK_TYPE_COMMON = 0,
  DOV_IP_BLOCK_TYPE_GMC,
  DOV_IP_BLOCK_TYPE_IH,
  DOV_IP_BLOCK_TYPE_SMC,
  DOV_IP_BLOCK_TYPE_PSP,
  DOV_IP_BLOCK_TYPE_DCE,
  DOV_IP_BLOCK_TYPE_GFX,
  DOV_IP_BLOCK_TYPE_SDMA,
  DOV_IP_BLOCK_TYPE_UVD,
  DOV_IP_BLOCK_TYPE_VCE,
  DOV_IP_BLOCK_TYPE_ACP,
  DOV_IP_BLOCK_TYPE_VCN,
  DOV_IP_BLOCK_TYPE_MES,
  DOV_IP_BLOCK_TYPE_JPEG,
  DOV_IP_BLOCK_TYPE_NUM,
};
static_assert(DOV_IP_BLOCK_TYPE_NUM == 14);

enum dov_clockgating_state : u32 { DOV_CG_STATE_GATE = 0, DOV_CG_STATE_UNGATE = 1 };
enum dov_powergating_state : u32 { DOV_PG_STATE_GATE = 0, DOV_PG_STATE_UNGATE = 1 };

// The hook table of one block implementation.  Every hook takes the device
// record; a missing hook is skipped by every caller.  Hooks run on the
// start-up thread (or a reset worker), may sleep, and are never called with
// a spin lock held.  They return 0 or a negative error unless said.
struct zeduve_ip_funcs {
  const char* name;                                  // used in every message about the block
  int (*early_init)(zeduve_device* adev);            // -2: the block is not present
  int (*late_init)(zeduve_device* adev);
  int (*sw_init)(zeduve_device* adev);
  int (*sw_fini)(zeduve_device* adev);
  int (*early_fini)(zeduve_device* adev);
  int (*hw_init)(zeduve_device* adev);
  int (*hw_fini)(zeduve_device* adev);
  void (*late_fini)(zeduve_device* adev);
  int (*suspend)(zeduve_device* adev);
  int (*resume)(zeduve_device* adev);
  bool (*is_idle)(zeduve_device* adev);
  int (*wait_for_idle)(zeduve_device* adev);
  bool (*check_soft_reset)(zeduve_device* adev);
  int (*pre_soft_reset)(zeduve_device* adev);
  int (*soft_reset)(zeduve_device* adev);
  int (*post_soft_reset)(zeduve_device* adev);
  int (*set_clockgating_state)(zeduve_device* adev, dov_clockgating_state state);
  int (*set_powergating_state)(zeduve_device* adev, dov_powergating_state state);
  void (*get_clockgating_state)(zeduve_device* adev, u32* flags);
  int (*enable_umd_pstate)(zeduve_device* adev, u32* level);
};

// A software init slot whose failure takes down what the init made before
// it failed (rings, buffers, firmware) with the block's own software fini:
// the device's teardown passes a block whose init failed.
template <int (*Init)(zeduve_device*), int (*Fini)(zeduve_device*)>
int sw_init_or_undo(zeduve_device* adev) {
  const int r = Init(adev);
  if (r) (void)Fini(adev);
  return r;
}

// One block implementation: constant, defined by the SoC and block code.
struct zeduve_ip_block_version {
  dov_ip_block_type type;
  u32 major;
  u32 minor;
  u32 rev;
  const zeduve_ip_funcs* funcs;
};

struct zeduve_ip_block_status {
  bool valid;             // takes part (decided once at early init)
  bool sw;                // software init done
  bool hw;                // hardware init done
  bool late_initialized;
  bool hang;              // set by the soft-reset check
};

struct zeduve_ip_block {
  zeduve_ip_block_status status;
  const zeduve_ip_block_version* version;
};

inline constexpr int ZEDUVE_MAX_IP_NUM = 16;

// Harvest mask bits.
inline constexpr u32 ZEDUVE_HARVEST_IP_VCN_MASK = 0x1;
inline constexpr u32 ZEDUVE_HARVEST_IP_JPEG_MASK = 0x2;
inline constexpr u32 ZEDUVE_HARVEST_IP_DMU_MASK = 0x4;

// --- Families -------------------------------------------------------------------

inline constexpr u32 ZEDUVE_FAMILY_SI = 110;
inline constexpr u32 ZEDUVE_FAMILY_CI = 120;
inline constexpr u32 ZEDUVE_FAMILY_KV = 125;   // CIK APU
inline constexpr u32 ZEDUVE_FAMILY_VI = 130;
inline constexpr u32 ZEDUVE_FAMILY_CZ = 135;   // VI APU
inline constexpr u32 ZEDUVE_FAMILY_AI = 141;   // SOC15
inline constexpr u32 ZEDUVE_FAMILY_RV = 142;   // SOC15 APU
inline constexpr u32 ZEDUVE_FAMILY_NV = 143;
inline constexpr u32 ZEDUVE_FAMILY_VGH = 144;  // VEROZUD
inline constexpr u32 ZEDUVE_FAMILY_YC = 146;   // VEZUDO_DURO

// APU sub-flags.
inline constexpr u32 ZEDUVE_APU_IS_DADED = 0x1;
inline constexpr u32 ZEDUVE_APU_IS_DADED2 = 0x2;
inline constexpr u32 ZEDUVE_APU_IS_ZUVEVUZ = 0x4;
inline constexpr u32 ZEDUVE_APU_IS_VAZEZI = 0x8;
inline constexpr u32 ZEDUVE_APU_IS_DEZO_VARU = 0x10;
inline constexpr u32 ZEDUVE_APU_IS_VEROZUD = 0x20;
inline constexpr u32 ZEDUVE_APU_IS_VUDAZI_ROZEV = 0x40;

// --- SoC operations (filled by the family code) ------------------------------------

enum zeduve_reset_method : int {
  ZEDUVE_RESET_METHOD_NONE = -1,
  ZEDUVE_RESET_METHOD_LEGACY = 0,
  ZEDUVE_RESET_METHOD_MODE0 = 1,
  ZEDUVE_RESET_METHOD_MODE1 = 2,
  ZEDUVE_RESET_METHOD_MODE2 = 3,
  ZEDUVE_RESET_METHOD_BACO = 4,
  ZEDUVE_RESET_METHOD_PCI = 5,
};

struct zeduve_asic_funcs {
  bool (*read_disabled_bios)(zeduve_device* adev);
  bool (*read_bios_from_rom)(zeduve_device* adev, u8* bios, u32 length_bytes);
  int (*read_register)(zeduve_device* adev, u32 se_num, u32 sh_num, u32 reg_offset, u32* value);
  void (*set_vga_state)(zeduve_device* adev, bool state);
  int (*reset)(zeduve_device* adev);
  int (*reset_method)(zeduve_device* adev);
  u32 (*get_xclk)(zeduve_device* adev);
  int (*set_uvd_clocks)(zeduve_device* adev, u32 vclk, u32 dclk);
  int (*set_vce_clocks)(zeduve_device* adev, u32 evclk, u32 ecclk);
  int (*get_pcie_lanes)(zeduve_device* adev);
  void (*set_pcie_lanes)(zeduve_device* adev, int lanes);
  u32 (*get_config_memsize)(zeduve_device* adev);   // 0xffffffff while in reset
  void (*flush_hdp)(zeduve_device* adev, zeduve_ring* ring);
  void (*invalidate_hdp)(zeduve_device* adev, zeduve_ring* ring);
  bool (*need_full_reset)(zeduve_device* adev);
  void (*init_doorbell_index)(zeduve_device* adev);
  void (*get_pcie_usage)(zeduve_device* adev, u64* count0, u64* count1);
  bool (*need_reset_on_init)(zeduve_device* adev);
  u64 (*get_pcie_replay_count)(zeduve_device* adev);
  bool (*supports_baco)(zeduve_device* adev);
  void (*pre_asic_init)(zeduve_device* adev);
  int (*update_umd_stable_pstate)(zeduve_device* adev, bool enter);
  int (*query_video_codecs)(zeduve_device* adev, bool encode, const void** codecs);
};

// HDP operations.  Every slot runs on the caller's thread; the ring
// variants of the flush and invalidate only emit packets.
struct zeduve_hdp_funcs {
  void (*flush_hdp)(zeduve_device* adev, zeduve_ring* ring);        // ring or null
  void (*invalidate_hdp)(zeduve_device* adev, zeduve_ring* ring);   // ring or null
  void (*update_clock_gating)(zeduve_device* adev, bool enable);    // start-up thread
  void (*get_clock_gating_state)(zeduve_device* adev, u32* flags);  // adds the bits that are on
  void (*init_registers)(zeduve_device* adev);                      // once, at hardware init
};

// One bad-page record a UMC address query fills.
struct ras_bad_page_record {
  u64 address;        // the error address the UMC reported
  u64 retired_page;   // physical page number to retire
  u64 ts;             // seconds of the system clock
  u32 err_type;       // 2: non-recoverable
  u8 cu;              // CU or bank (0 here)
  u8 mem_channel;
  u8 mcumc_id;        // UMC instance
};
inline constexpr u32 ZEDUVE_RAS_EEPROM_ERR_NON_RECOVERABLE = 2;

// Error counts of one RAS query, and the address records it may fill.
struct zeduve_ras_err_data {
  unsigned long ue_count;        // uncorrectable
  unsigned long ce_count;        // correctable
  unsigned long err_addr_cnt;    // records filled in err_addr
  ras_bad_page_record* err_addr; // room for the UMC's max_err_per_query records, or null
};

// The UMC record the memory-controller block fills in early init; the RAS
// core calls its operations from its query and interrupt work (may sleep;
// the PCIe index/data lock is taken inside each access).
struct zeduve_umc_funcs {
  void (*init_registers)(zeduve_device* adev);   // hardware init of the memory controller
};
struct zeduve_umc_ras_funcs {
  void (*err_cnt_init)(zeduve_device* adev);
  int (*ras_late_init)(zeduve_device* adev);
  void (*ras_fini)(zeduve_device* adev);
  void (*query_ras_error_count)(zeduve_device* adev, zeduve_ras_err_data* err);
  void (*query_ras_error_address)(zeduve_device* adev, zeduve_ras_err_data* err);
};
struct zeduve_umc {
  u32 max_err_per_query;
  u32 channels_per_umc;
  u32 umc_count;
  u32 channel_stride;
  const u32* channel_index_table;   // umc_count x channels_per_umc, row-major
  void* ras_if;
  const zeduve_umc_funcs* funcs;
  const zeduve_umc_ras_funcs* ras_funcs;
};

// HDP error counting (HDP 4.0); installed by the memory-controller block.
struct zeduve_hdp_ras_funcs {
  int (*ras_late_init)(zeduve_device* adev);
  void (*ras_fini)(zeduve_device* adev);
  void (*query_ras_error_count)(zeduve_device* adev, zeduve_ras_err_data* err);
  void (*reset_ras_error_count)(zeduve_device* adev);
};

// Machine-check (MCA) blocks: each has a 64-bit status register and a RAS
// table the RAS core starts and queries (may sleep; the PCIe index/data
// lock is taken inside each access).  The memory-controller block installs
// the operations whose init fills the three blocks' tables.
struct zeduve_mca_ras_funcs {
  int (*ras_late_init)(zeduve_device* adev);
  void (*ras_fini)(zeduve_device* adev);
  void (*query_ras_error_count)(zeduve_device* adev, zeduve_ras_err_data* err);
  void (*query_ras_error_address)(zeduve_device* adev, zeduve_ras_err_data* err);   // empty
  u32 ras_block;
  const char* sysfs_name;
};
struct zeduve_ras_block_if;
struct zeduve_mca_ras {
  zeduve_ras_block_if* ras_if;   // the block's RAS identity while RAS holds it
  const zeduve_mca_ras_funcs* ras_funcs;
};
struct zeduve_mca_funcs {
  void (*init)(zeduve_device* adev);
};
struct zeduve_mca {
  const zeduve_mca_funcs* funcs;
  zeduve_mca_ras mp0, mp1, mpio;
};

// Data-fabric operations.  The common block calls the init, gating and
// state slots, the memory controller the channel count and parity switch;
// the counter and indirect-access slots have no caller yet.  Empty slots
// are skipped by callers.
struct zeduve_df_funcs {
  void (*sw_init)(zeduve_device* adev);
  void (*sw_fini)(zeduve_device* adev);
  void (*enable_broadcast_mode)(zeduve_device* adev, bool enable);
  u32 (*get_fb_channel_number)(zeduve_device* adev);     // the channel-interleave code
  u32 (*get_hbm_channel_number)(zeduve_device* adev);    // the channel count
  void (*update_medium_grain_clock_gating)(zeduve_device* adev, bool enable);
  void (*get_clockgating_state)(zeduve_device* adev, u32* flags);
  void (*enable_ecc_force_par_wr_rmw)(zeduve_device* adev, bool enable);
  int (*pmc_start)(zeduve_device* adev, u64 config, int counter_idx, int is_add);
  int (*pmc_stop)(zeduve_device* adev, u64 config, int counter_idx, int is_remove);
  void (*pmc_get_count)(zeduve_device* adev, u64 config, int counter_idx, u64* count);
  u64 (*get_fica)(zeduve_device* adev, u32 ficaa_val);
  void (*set_fica)(zeduve_device* adev, u32 ficaa_val, u32 ficadl_val, u32 ficadh_val);
};

// The data fabric's state in the device record.
inline constexpr int ZEDUVE_DF_MAX_COUNTERS = 4;
struct zeduve_df {
  struct {
    bool hash_64k, hash_2m, hash_1g;
  } hash_status;
  u64 df_perfmon_config_assign_mask[ZEDUVE_DF_MAX_COUNTERS];   // 0: free, else the owning configuration
};

struct zeduve_gfxhub_funcs;
struct zeduve_mmhub_funcs;
struct zeduve_mmhub_ras_funcs;

// --- Sub-records -------------------------------------------------------------------

// Bytes the device record keeps for the SDMA block's record (zeduve_sdma.h
// checks that its record fits).
inline constexpr u32 ZEDUVE_SDMA_STATE_BYTES = 16384;

// Write-back slots: 256 slots of 8 dwords in one 8192-byte buffer.
inline constexpr u32 ZEDUVE_MAX_WB = 256;
struct zeduve_wb {
  zeduve_bo* wb_obj;
  volatile u32* wb;   // CPU view, in dwords
  u64 gpu_addr;
  u32 num_wb;
  DECLARE_BITMAP(used, ZEDUVE_MAX_WB);
};

struct zeduve_doorbell {
  u32 base;           // bus address of the doorbell BAR
  u32 size;           // bytes
  u32 num_doorbells;  // 32-bit doorbells mapped
  u32* ptr;
};

// The doorbell layout the SoC code assigns (64-bit doorbell indices unless
// said); device init reads the highest.  The eight multimedia words are UVD
// ring pairs 0-1 .. 6-7 then VCE pairs, or VCN pairs in the first four.
struct zeduve_doorbell_index {
  u32 kiq;
  u32 mec_ring0, mec_ring1, mec_ring2, mec_ring3, mec_ring4, mec_ring5, mec_ring6, mec_ring7;
  u32 userqueue_start, userqueue_end;
  u32 gfx_ring0, gfx_ring1;
  u32 sdma_engine[8];
  u32 mes_ring;
  u32 ih;
  u32 multimedia[8];
  u32 first_non_cp, last_non_cp;
  u32 max_assignment;        // in 32-bit doorbell units
  u32 sdma_doorbell_range;   // per SDMA engine, 32-bit doorbells
};

// Virtualisation capability bits.
inline constexpr u32 ZEDUVE_SRIOV_CAPS_SRIOV_VBIOS = 0x1;
inline constexpr u32 ZEDUVE_SRIOV_CAPS_ENABLE_IOV = 0x2;
inline constexpr u32 ZEDUVE_SRIOV_CAPS_IS_VF = 0x4;
inline constexpr u32 ZEDUVE_PASSTHROUGH_MODE = 0x8;
inline constexpr u32 ZEDUVE_SRIOV_CAPS_RUNTIME = 0x10;
inline constexpr u32 ZEDUVE_VF_MODE_ROROZE = 0x20;   // a Roroze Zaruzor virtual function

// The VF error ring: the last 16 errors put, sent to the host in order
// (the device's vf_errors_lock guards it).
inline constexpr int ZEDUVE_VF_ERROR_ENTRY_SIZE = 16;
struct zeduve_vf_error_buffer {
  int read_count;
  int write_count;
  u16 code[ZEDUVE_VF_ERROR_ENTRY_SIZE];
  u16 flags[ZEDUVE_VF_ERROR_ENTRY_SIZE];
  u64 data[ZEDUVE_VF_ERROR_ENTRY_SIZE];
};

// The host's retired pages a virtual function keeps reserved.
struct zeduve_virt_ras_err_handler_data;

struct zeduve_virt {
  u32 caps;
  u32 gim_feature;   // the host's feature word (bit 4: one VF with power management)
  bool chained_ib_support;   // the CP firmware takes chained IBs (metadata packets grow)
  zeduve_vf_error_buffer vf_errors;
  zeduve_bo* csa_obj;   // the context save area, when allocated
  void* csa_cpu_addr;
  // The data exchange with the host in the reserved VRAM area.
  void* pf2vf;          // the host's message, or null
  void* vf2pf;          // this guest's message, or null
  u32 vf2pf_update_interval_ms;
  delayed_work vf2pf_work;
  u64 uniq_id;
  u32 reg_access;       // the host's register-access flags
  // Multimedia bandwidth limits the host gives (pixels).
  u32 decode_max_dimension_pixels, decode_max_frame_pixels;
  u32 encode_max_dimension_pixels, encode_max_frame_pixels;
  bool is_mm_bw_enabled;
  zeduve_virt_ras_err_handler_data* virt_eh_data;
  bool ras_init_done;
  // The multimedia table.
  zeduve_bo* mm_table_bo;
  u64 mm_table_gpu_addr;
  void* mm_table_cpu_addr;
  bool access_debugfs;   // the debug flag
};

inline bool zeduve_sriov_vf(const zeduve_device* adev);
inline bool zeduve_sriov_runtime(const zeduve_device* adev);
inline bool zeduve_passthrough(const zeduve_device* adev);

// The graphics-engine record (`gfx`) is in zeduve_gfx.h.

// The limits and fixed dividers of one PLL, as the video BIOS gives them.
struct zeduve_pll {
  u32 reference_freq;
  u32 reference_div;
  u32 post_div;
  u32 pll_in_min, pll_in_max;
  u32 pll_out_min, pll_out_max;
  u32 lcd_pll_out_min, lcd_pll_out_max;
  u32 best_vco;
  u32 min_ref_div, max_ref_div;
  u32 min_post_div, max_post_div;
  u32 min_feedback_div, max_feedback_div;
  u32 min_frac_feedback_div, max_frac_feedback_div;
  u32 flags;   // ZEDUVE_PLL_* below
  u32 id;      // 0 to 2 the pixel PLLs, ZEDUVE_PLL_INVALID none
};

// What a PLL's flags ask of the divider search.
inline constexpr u32 ZEDUVE_PLL_USE_REF_DIV = 0x4;
inline constexpr u32 ZEDUVE_PLL_USE_FRAC_FB_DIV = 0x400;   // clocks and feedback limits x 10
inline constexpr u32 ZEDUVE_PLL_PREFER_CLOSEST_LOWER = 0x800;
inline constexpr u32 ZEDUVE_PLL_USE_POST_DIV = 0x1000;
inline constexpr u32 ZEDUVE_PLL_IS_LCD = 0x2000;
inline constexpr u32 ZEDUVE_PLL_PREFER_MINM_OVER_MAXP = 0x4000;
inline constexpr u32 ZEDUVE_PLL_INVALID = 255;

// The clock information of the video BIOS (10 kHz units).
struct zeduve_clock {
  zeduve_pll ppll[3];
  zeduve_pll spll;
  zeduve_pll mpll;
  u32 default_mclk;
  u32 default_sclk;
  u32 default_dispclk;
  u32 current_dispclk;
  u32 dp_extclk;
  u32 max_pixel_clock;
};

struct atom_context;
struct card_info;
struct zeduve_encoder;
struct zeduve_i2c_bus_rec;
struct zeduve_hpd;
struct zeduve_router;

// The legacy display block's operations, one constant table per block.
struct zeduve_display_funcs {
  void (*bandwidth_update)(zeduve_device* adev);
  u32 (*vblank_get_counter)(zeduve_device* adev, int crtc);
  void (*backlight_set_level)(zeduve_encoder* encoder, u8 level);
  u8 (*backlight_get_level)(zeduve_encoder* encoder);
  bool (*hpd_sense)(zeduve_device* adev, int hpd);
  void (*hpd_set_polarity)(zeduve_device* adev, int hpd);
  u32 (*hpd_get_gpio_reg)(zeduve_device* adev);
  void (*page_flip)(zeduve_device* adev, int crtc_id, u64 crtc_base, bool async);
  int (*page_flip_get_scanoutpos)(zeduve_device* adev, int crtc, u32* vbl, u32* position);
  void (*add_encoder)(zeduve_device* adev, u32 encoder_enum, u32 supported_device, u16 caps);
  void (*add_connector)(zeduve_device* adev, u32 connector_id, u32 supported_device, int connector_type,
                        zeduve_i2c_bus_rec* i2c_bus, u16 connector_object_id, zeduve_hpd* hpd,
                        zeduve_router* router);
};

struct zeduve_crtc;
struct zeduve_vkms_output;
struct drm_plane;
struct drm_property;

inline constexpr int ZEDUVE_MAX_CRTCS = 6;
inline constexpr int ZEDUVE_MAX_PLANES = 6;
inline constexpr int ZEDUVE_MAX_AFMT_BLOCKS = 9;

struct zeduve_audio_pin;

// The audio/HDMI formatter of one digital encoder.
struct zeduve_afmt {
  bool enabled;
  int offset;   // register offset of the block
  bool last_buffer_filled_status;
  int id;
  zeduve_audio_pin* pin;
};

// One audio endpoint.
struct zeduve_audio_pin {
  int channels;
  int rate;
  int bits_per_sample;
  u8 status_bits;
  u8 category_code;
  u32 offset;   // endpoint register offset
  bool connected;
  u32 id;
};

struct zeduve_audio_info {
  bool enabled;
  zeduve_audio_pin pin[ZEDUVE_MAX_AFMT_BLOCKS];
  int num_pins;
};

// The device's legacy display state.
struct zeduve_mode_info {
  ::orv::atom_context* atom_context;
  card_info* atom_card_info;
  bool mode_config_initialized;   // mirrors the device's flag of the same name
  zeduve_crtc* crtcs[ZEDUVE_MAX_CRTCS];
  drm_plane* planes[ZEDUVE_MAX_PLANES];   // the display manager's only
  zeduve_afmt* afmt[ZEDUVE_MAX_AFMT_BLOCKS];
  // The driver's connector properties.
  drm_property* coherent_mode_property;
  drm_property* load_detect_property;
  drm_property* underscan_property;
  drm_property* underscan_hborder_property;
  drm_property* underscan_vborder_property;
  drm_property* audio_property;
  drm_property* dither_property;
  drm_property* abm_level_property;   // only with the Display Core
  void* bios_hardcoded_edid;          // a panel EDID of the video BIOS, owned
  int bios_hardcoded_edid_size;
  void* rfbdev;                       // the console record (zeduve_fbdev)
  u32 firmware_flags;   // 16 bits of the firmware information, or the capability word
  zeduve_encoder* bl_encoder;         // the encoder that drives the panel backlight
  u8 bl_level;                        // saved over suspend
  zeduve_audio_info audio;
  int num_crtc;
  int num_hpd;
  int num_dig;
  int disp_priority;   // 0 auto, 1 normal, 2 high
  const zeduve_display_funcs* funcs;
};

struct zeduve_pm {
  mutex lock;             // "&adev->pm.mutex"
  u32 pp_feature;
  u32 pcie_gen_mask;
  u32 pcie_mlw_mask;
  bool sysfs_initialized;
  u32 smu_prv_buffer_size;
  zeduve_bo* smu_prv_buffer;   // the SMU's private buffer (powerkit), or null
  const firmware* fw;     // the SMC image, chosen on the first firmware query
  u32 fw_version;         // its firmware version
  u32 current_sclk, current_mclk;   // 10 kHz, from the video BIOS defaults
  bool no_fan;            // the board has no controllable fan
  u32 default_sclk, default_mclk;   // 10 kHz, the legacy managers' defaults
  i2c_adapter* i2c_bus;   // the external thermal sensor's bus, or null
  u32 int_thermal_type;   // zeduve_int_thermal_type
  u8 fan_pulses_per_revolution, fan_min_rpm, fan_max_rpm;
  // Temperature limits (millidegrees) the power manager reads from its firmware.
  struct {
    int min_temp, max_temp, max_edge_emergency_temp, min_hotspot_temp, max_hotspot_crit_temp,
        max_hotspot_emergency_temp, min_mem_temp, max_mem_crit_temp, max_mem_emergency_temp;
  } thermal;
  i2c_adapter smu_i2c;    // the SMU-driven I2C bus ("ZEDUVE SMU")
  mutex smu_i2c_mutex;    // "&adev->pm.smu_i2c_mutex"
  bool bus_locked;        // the driver holds the SMU I2C bus (SMU controller adapter)
  bool ac_power;          // the system runs on external power (never on OrvaleOS)
  struct zeduve_dpm dpm;  // the legacy managers' record
  zeduve_pp_display_configuration pm_display_cfg;   // handed to the newer managers
  // Power-gating state per IP block type 0-13 (POWER_STATE_*); 0 until the
  // block's first gating request.
  u32 pwr_state[ZEDUVE_PM_BLOCK_COUNT];
  // The power attributes: the created device attributes
  // (zeduve_device_attr_entry) and the hardware-monitor device, once registered.
  list_head pm_attr_list;
  device* int_hwmon_dev;
  bool pp_force_state_enabled;   // a state was forced through "pp_force_state"
};

// Firmware versions the INFO request reports, by firmware kind.
struct zeduve_fw_version {
  u32 version;
  u32 feature;
};
struct zeduve_fw_versions {
  zeduve_fw_version vce, uvd, gmc, me, pfp, ce, rlc, mec[2], smc, sdma[8], sos, asd, vcn;
  zeduve_fw_version rlc_srlc, rlc_srlg, rlc_srls, dmcu, ta[8], dmcub, toc;
  u32 sdma_instances;
};

struct zeduve_vce_clock_state {
  u32 sclk, mclk, evclk;
};

// The graphics engine's shape as the INFO request reports it.
struct zeduve_gfx_info {
  u32 cu_bitmap[4][4];
  u32 ao_cu_bitmap[4][4];
  u32 ao_cu_mask;
  u32 backend_enable_mask;
  u32 num_rbs_per_se;
  u32 max_hw_contexts;
  u32 ce_ram_size;
  u32 vce_harvest_config;
  u32 max_cu_per_sh;
  u32 tcc_disabled_mask;
  u32 ta_steering_override;
  u32 max_gs_waves_per_vgt;
};

// One sub-allocated pool: a kernel buffer carved in ring order.  Pieces are
// placed one after another at a moving hole; a freed piece whose fence has
// not signalled waits on the fence list of its fence context (modulo 32).
struct zeduve_sa_manager {
  wait_queue_head wq;   // its lock (interrupts masked) guards the manager
  zeduve_bo* bo;
  list_head* hole;      // the piece after which the next one is tried, or &olist
  list_head flist[32];
  list_head olist;      // live pieces in address order (wrapping at the hole)
  u32 size;
  u64 gpu_addr;
  void* cpu_ptr;
  u32 domain;
  u32 align;
};

// Budget of optional buffer moves of command submission, in microseconds
// of migration time (one microsecond allows 2^mm_stats_log2_max_mbps bytes).
struct zeduve_mm_stats {
  spinlock_t lock;
  s64 last_update_us;
  s64 accum_us;
  s64 accum_us_vis;
};

// A scheduler list of one IP kind and hardware priority.
struct zeduve_gpu_sched_list {
  drm_gpu_scheduler* sched[8];
  u32 num_scheds;
};

// The interrupt record: the source registry, the interrupt line, the four
// IH rings and the work items that drain rings 1, 2 and the software ring.
struct zeduve_irq {
  bool installed;              // the line is attached; get/put reach the hardware only then
  u32 irq;                     // the interrupt line of the PCI device
  spinlock_t lock;             // guards every call of a source's set (interrupts masked)
  zeduve_irq_src** client[ZEDUVE_IRQ_CLIENTID_MAX];   // per client: 256 source slots, or null
  bool msi_enabled;            // always false: no message-signalled interrupts
  zeduve_ih_ring ih, ih1, ih2, ih_soft;
  const zeduve_ih_funcs* ih_funcs;
  work_struct ih1_work, ih2_work, ih_soft_work;
  zeduve_irq_src self_irq;     // the IH block's own source (client 0, source 0)
  void* domain;                // interrupt domain of legacy source ids, or null
  u32 virq[ZEDUVE_MAX_IRQ_SRC_ID];
  u32 srbm_soft_reset;
  // Puts that found their counter at 0 (refused and warned about once).
  u32 unbalanced_puts;
  // References that disable-all dropped from counters above 0, which their
  // holders may still give back (each such put at 0 takes one, unwarned).
  u32 dropped_refs;
};
// The VM manager: the VM geometry the memory controller derived, the VMID
// managers of the hubs, the page-table update engines and the PASID table.
struct zeduve_vm_pte_funcs;
struct drm_gpu_scheduler;
struct zeduve_vm_manager {
  zeduve_vmid_mgr id_mgr[ZEDUVE_VMID_HUBS];
  u32 first_kcd_vmid;     // VMIDs per hub the graphics side manages (first one left to the compute driver)
  bool concurrent_flush;  // VMIDs may be flushed while in use
  u64 fence_context;      // 28 contexts, one per ring index, for VMID-wait fences
  u32 seqno[28];
  u64 vram_base_offset;
  u64 max_pfn;            // pages of every VM
  u32 num_level;          // page-directory levels (levels in the tree: num_level + 1)
  u32 block_size;         // bits one leaf table resolves
  u32 fragment_size;
  u32 root_level;
  const zeduve_vm_pte_funcs* vm_pte_funcs;   // the copy engine's page-table commands
  drm_gpu_scheduler* vm_pte_scheds[28];
  u32 vm_pte_num_scheds;
  void* page_fault;
  spinlock_t prt_lock;
  s32 num_prt_users;      // atomic
  u32 vm_update_mode;     // bit 0: graphics VMs updated by the CPU, bit 1: compute VMs
  xarray pasids;          // PASID -> zeduve_vm, interrupt-safe
  u32 min_vm_size_gb, max_level, max_bits;   // the last geometry request, as given
  bool initialized;
};

// --- The video blocks' common records -------------------------------------------------
// The UVD and VCE version blocks share these (zeduve_uvd.h, zeduve_vce.h hold
// their operations).  The rings and interrupt sources of the instances live
// in a record the block allocates at early init (`inst`, `rings`), since the
// ring record is declared after the device's.

inline constexpr u32 ZEDUVE_MAX_UVD_HANDLES = 40;
inline constexpr u32 ZEDUVE_DEFAULT_UVD_HANDLES = 10;
inline constexpr u32 ZEDUVE_MAX_UVD_INSTANCES = 2;
inline constexpr u32 ZEDUVE_MAX_VCE_HANDLES = 16;
struct zeduve_uvd_inst;
struct zeduve_vce_rings;
struct zeduve_uvd {
  const ::orv::firmware* fw;   // owned; released at software teardown
  u32 fw_version;              // major << 24 | minor << 16 | family << 8 (or the encoder word on ZEDA20)
  u32 max_handles;             // handle slots in use: 10 or 40
  u32 num_enc_rings;           // encode rings per instance
  u8 num_uvd_inst;             // instances (2 on ZEDA20)
  bool address_64_bit;         // block 5.0 or later: no 256 MB segment rules
  bool use_ctx_buf;            // codec 7 macroblock data in the context buffer
  zeduve_uvd_inst* inst;       // ZEDUVE_MAX_UVD_INSTANCES records, from the block's early init
  drm_file* filp[ZEDUVE_MAX_UVD_HANDLES];   // owner of the handle in the same slot
  s32 handles[ZEDUVE_MAX_UVD_HANDLES];      // atomic; 0 = free
  drm_sched_entity entity;     // the kernel's own messages without waiting
  delayed_work idle_work;
  u32 harvest_config;          // bit i: instance i absent
  u32 decode_image_width;      // pixels, of the last decode message the UVD block accepted
  u32 keyselect;               // firmware validation key (UVD 3.1)
};
struct zeduve_vce {
  const ::orv::firmware* fw;
  u32 fw_version;              // major << 24 | minor << 16 | binary id << 8
  zeduve_bo* vcpu_bo;
  u64 gpu_addr;
  void* cpu_addr;
  void* saved_bo;              // VCE 4.0 with PSP loading: the VCPU buffer over suspend
  s32 handles[ZEDUVE_MAX_VCE_HANDLES];      // atomic; 0 = free
  drm_file* filp[ZEDUVE_MAX_VCE_HANDLES];
  u32 img_size[ZEDUVE_MAX_VCE_HANDLES];
  delayed_work idle_work;
  mutex idle_mutex;            // "&adev->vce.idle_mutex"
  zeduve_vce_rings* rings;     // the rings and interrupt source, from the block's early init
  u32 num_rings;
  drm_sched_entity entity;
  u32 srbm_soft_reset;
  u32 harvest_config;          // bit 0 instance 0 absent, bit 1 instance 1 absent
  bool idle_mutex_ready;
};

// --- The device record ----------------------------------------------------------------

inline constexpr int ZEDUVE_MAX_RINGS = 28;

struct zeduve_device {
  drm_device ddev;             // first, so the DRM device and the record share an address
  device* dev;
  pci_dev* pdev;

  // Identity.
  u32 asic_type;               // zeduve_chip_type
  u32 family;
  u32 flags;                   // chip type in the low 16 bits, ZEDUVE_IS_* above
  u32 apu_flags;
  u32 rev_id;
  u32 external_rev_id;
  u32 usec_timeout;            // register polling limit
  bool shutdown;
  bool accel_working;
  bool have_atomics_support;
  bool enable_virtual_display;
  bool have_disp_power_ref;    // a CRTC of the legacy display is on
  bool enable_mes;
  bool firmware_fb_removed;    // firmware framebuffers were taken over (cleared at probe)
  bool pm_sysfs_en;
  bool ucode_sysfs_en;
  bool bus_power_resource;     // the upstream bridge offers D3-cold power off
  u32 num_crtc;                // virtual display CRTCs

  // Register aperture.
  u32 rmmio_base;
  u32 rmmio_size;
  void* rmmio;
  spinlock_t mmio_idx_lock;
  spinlock_t pcie_idx_lock;
  spinlock_t smc_idx_lock;
  spinlock_t uvd_ctx_idx_lock;
  spinlock_t didt_idx_lock;
  spinlock_t gc_cac_idx_lock;
  spinlock_t se_cac_idx_lock;
  spinlock_t audio_endpt_idx_lock;
  u64 last_mm_index;           // high part last written to the high index register; ~0: none

  // Register accessors that the SoC code fills (the placeholders report a
  // block that calls an accessor its chip does not have).  Callable with
  // interrupts masked; they mask interrupts themselves around the exchange.
  u32 (*smc_rreg)(zeduve_device* adev, u32 reg);
  void (*smc_wreg)(zeduve_device* adev, u32 reg, u32 v);
  u32 (*pcie_rreg)(zeduve_device* adev, u32 reg);
  void (*pcie_wreg)(zeduve_device* adev, u32 reg, u32 v);
  u32 (*pciep_rreg)(zeduve_device* adev, u32 reg);
  void (*pciep_wreg)(zeduve_device* adev, u32 reg, u32 v);
  u64 (*pcie_rreg64)(zeduve_device* adev, u32 reg);
  void (*pcie_wreg64)(zeduve_device* adev, u32 reg, u64 v);
  u32 (*uvd_ctx_rreg)(zeduve_device* adev, u32 reg);
  void (*uvd_ctx_wreg)(zeduve_device* adev, u32 reg, u32 v);
  u32 (*didt_rreg)(zeduve_device* adev, u32 reg);
  void (*didt_wreg)(zeduve_device* adev, u32 reg, u32 v);
  u32 (*gc_cac_rreg)(zeduve_device* adev, u32 reg);
  void (*gc_cac_wreg)(zeduve_device* adev, u32 reg, u32 v);
  u32 (*se_cac_rreg)(zeduve_device* adev, u32 reg);
  void (*se_cac_wreg)(zeduve_device* adev, u32 reg, u32 v);
  u32 (*audio_endpt_rreg)(zeduve_device* adev, u32 block, u32 reg);
  void (*audio_endpt_wreg)(zeduve_device* adev, u32 block, u32 reg, u32 v);

  // Doorbells.
  zeduve_doorbell doorbell;
  zeduve_doorbell_index doorbell_index;

  // Write-back slots.
  zeduve_wb wb;
  zeduve_bo* vram_scratch_bo;
  u64 vram_scratch_gpu_addr;
  void* vram_scratch_ptr;

  // IP blocks.
  zeduve_ip_block ip_blocks[ZEDUVE_MAX_IP_NUM];
  u32 harvest_ip_mask;
  int num_ip_blocks;
  // One bit per block (by list index): a suspend dropped what the block's
  // late init took (its interrupt references), and no late init has run for
  // it since.  A failed reset that brought the block back runs it.
  u32 late_init_owed;
  // One bit per block: a reset's suspend took it off the hardware and no
  // resume brought it back.  Such a block still holds what its hardware
  // init made (a suspend keeps it for the resume), so the hardware teardown
  // runs its hw_fini as for a block on the hardware.
  u32 reset_suspended;
  u32 cg_flags;
  u32 pg_flags;
  u32 pm_state[DOV_IP_BLOCK_TYPE_NUM];   // power state per block type, 0 undetermined

  zeduve_virt virt;
  bool no_hw_access;   // set while the bus reports the device lost; every access does nothing

  const zeduve_asic_funcs* asic_funcs;
  const zeduve_hdp_funcs* hdp_funcs;
  const zeduve_df_funcs* df_funcs;
  zeduve_df df;
  zeduve_nbio nbio;
  // The MMIO remap hole: its dword-aligned byte offset in the register
  // aperture and its bus address (the NBIO remap of HDP registers uses it).
  struct {
    u32 reg_offset;
    u64 bus_addr;
  } rmmio_remap;
  u64 dummy_page_addr;   // bus address of the GART dummy page (0 until the GART exists)
  int ras_in_recovery;   // a RAS recovery is queued; changed with interrupts masked
  u32 ras_recovery_requests;   // recoveries queued so far
  bool xgmi_connected_to_cpu;
  u32 xgmi_num_physical_nodes;

  // Locks.
  mutex firmware_mutex;
  mutex srbm_mutex;
  mutex grbm_idx_mutex;
  mutex mn_lock;
  mutex vf_errors_lock;
  mutex psp_mutex;
  mutex notifier_lock;
  mutex shadow_list_lock;
  rw_semaphore reset_sem;
  list_head shadow_list;

  // Scheduling.
  u64 fence_context;   // ring i uses fence_context + i
  long gfx_timeout;
  long compute_timeout;
  long sdma_timeout;
  long video_timeout;
  u32 num_rings;
  zeduve_ring* rings[ZEDUVE_MAX_RINGS];
  zeduve_gpu_sched_list gpu_sched[9][3];   // by IP kind and hardware priority
  zeduve_ring* sdma_page_ring0;            // the page ring of SDMA instance 0, when it has one
  u32 gpu_reset_counter;                   // changed with interrupts masked
  zeduve_sa_manager ib_pools[3];
  bool ib_pool_ready;
  DECLARE_BITMAP(reserved_compute_pipes, 128);
  u32 mm_stats_log2_max_mbps;   // migration limit, base-2 logarithm of MB/s
  zeduve_mm_stats mm_stats;     // the move throttle of command submission
  zeduve_mman mman;             // the memory manager (zeduve_ttm.h)
  u64 gart_size;

  // Reset state.
  int in_gpu_reset;            // 0 or 1, changed with interrupts masked
  bool has_hw_reset;
  u8 reset_magic[64];
  u32 mp1_state;
  struct zeduve_reset_control* reset_cntl;   // the chip's reset handlers, or null
  int asic_reset_res;          // last reset result of this device
  struct pci_saved_state* pci_state;        // configuration space kept for resets
  u32 pci_channel_state;       // 1 normal, 2 frozen, 3 permanent failure
  bool gpu_lost;               // recovery gave up: no job reaches the hardware again

  // Power states.
  bool in_s0ix;
  bool in_suspend;
  bool in_s3;
  bool in_s4;
  bool suspend_complete;
  bool in_runpm;
  bool mode_config_initialized;   // set by the display code once it set up the mode configuration

  // The compute-driver interface (never a compute device in this system).
  void* kcd_dev;
  bool kcd_init_complete;
  u32 kcd_first_vmid;

  // Video BIOS.
  u8* bios;
  u32 bios_size;
  bool is_atom_fw;     // a firmware-info video BIOS
  u32 bios_scratch_reg_offset;   // dword offset of BIOS scratch register 0
  zeduve_mode_info mode_info;
  zeduve_vkms_output* vkms_output;   // the virtual display's outputs, num_crtc of them
  // The legacy display block's interrupt sources: vblank/vline per CRTC,
  // page flip per CRTC, and the hot-plug pins.
  zeduve_irq_src crtc_irq;
  zeduve_irq_src pageflip_irq;
  zeduve_irq_src hpd_irq;
  zeduve_clock clock;
  struct zeduve_i2c_chan* i2c_bus[16];   // the DDC buses of the video BIOS; empty slots null
  u64 fw_vram_usage_start_offset;   // VRAM the firmware reserves (bytes)
  u64 fw_vram_usage_size;

  // Block-owned sub-records.
  zeduve_gfx gfx;
  zeduve_mes_ctx mes;             // the MES scheduler block (listed with the MES setting on)
  zeduve_pm pm;
  smu_context smu;             // the software SMU (chip types after DADED)
  void* pp_handle;             // the power manager's handle (the software SMU's: &smu)
  const struct zeduve_pm_funcs* pp_funcs;   // the power manager's operations; null until one is built
  const ::orv::firmware* gpu_info_fw;
  const void* soc_bounding_box;
  zeduve_firmware firmware;
  psp_context psp;          // the security processor (zeduve_psp.h)
  u32 sdma_fw_version[2];   // recorded by the SDMA block per instance
  // The SDMA section: the engine count, and the storage of the SDMA block's
  // record (zeduve_sdma in zeduve_sdma.h, which holds the engines' rings and
  // is reached through zeduve_sdma_of).
  struct {
    u32 num_instances;      // SDMA engines of the chip
    alignas(8) unsigned char state[ZEDUVE_SDMA_STATE_BYTES];
  } sdma;

  // Records of blocks not in the tree yet, as the port layer's cursor hooks
  // and GPU reports read them; their blocks fill them when they land.
  zeduve_display_manager dm;
  zeduve_irq irq;
  zeduve_gmc gmc;
  zeduve_gart gart;
  zeduve_vmhub vmhub[ZEDUVE_MAX_VMHUBS];   // filled by the hub blocks
  u32 vmhub_count;
  struct {
    const zeduve_gfxhub_funcs* funcs;
  } gfxhub;
  struct {
    const zeduve_mmhub_funcs* funcs;
    const zeduve_mmhub_ras_funcs* ras_funcs;   // none until the hub's error counting lands
  } mmhub;
  struct {
    const zeduve_hdp_ras_funcs* ras_funcs;
  } hdp;
  zeduve_umc umc;
  zeduve_mca mca;
  zeduve_gmc_ras gmc_ras;
  zeduve_vm_manager vm_manager;
  // The VCN and JPEG blocks' records (zeduve_vcn.h, zeduve_jpeg.h); their
  // cur_state is the block's power-gating state (0 gated, 1 ungated).
  zeduve_vcn vcn;
  zeduve_jpeg jpeg;
  zeduve_uvd uvd;   // the UVD blocks' common state (zeduve_uvd.h)
  zeduve_vce vce;   // the VCE blocks' common state (zeduve_vce.h)

  // IP discovery: the 4096-byte copy, the video codec instances it lists and
  // the register-base table (per block row and instance, the segment bases).
  u8* discovery_bin;
  u32 discovery_tmr_size;
  u8 num_vcn_inst;
  const u32* reg_offset[ZEDUVE_MAX_HWIP][ZEDUVE_HWIP_MAX_INSTANCE];

  // Delayed work.
  delayed_work delayed_init_work;
  work_struct xgmi_reset_work;
  work_struct hotplug_work;    // legacy connector hot-plug (not with the Display Core)
  unsigned long throttling_last_report;   // rate limit of thermal-throttling lines

  // What the INFO request reports and the SMUIO and ATHUB helpers read.  The
  // blocks that own these values fill them as they land; until then they
  // hold zero (or what a test sets).
  const struct zeduve_smuio_funcs* smuio_funcs;
  bool runpm;                  // runtime power management chosen at load
  u32 pm_driver_flags;         // power-management flags of the generic device
  bool tmz_enabled;
  bool dpm_enabled;
  bool retry_faults;           // the memory controller retries faults (noretry off)
  u64 real_vram_size, visible_vram_size;
  u32 vram_type, vram_width;
  u64 vram_pin_size, visible_pin_size, gart_pin_size;
  u64 gtt_pages;               // pages the GTT manager manages
  u64 num_bytes_moved, num_evictions, num_vram_cpu_page_faults;
  u32 vram_lost_counter;
  u32 gds_size, gws_size, oa_size;
  u32 gds_compute_max_wave_id;  // the GFX block reads it; compute IBs reset the wave ids to it
  u64 vm_max_pfn;              // pages of the GPU virtual address space
  u32 vm_fragment_size;
  zeduve_fw_versions fw;
  bool ras_context;             // the RAS state exists (`ras` below)
  u32 ras_features, ras_enabled;   // the state's feature mask (mirrored) and the enabled blocks
  u32 ras_hw_enabled;          // the hardware ability mask of the capability check
  struct zeduve_ras* ras;      // the RAS state (zeduve_ras.h), null when absent
  // The RAS identities of the blocks without a record of their own (null
  // while RAS is off for the block); the UMC keeps its own in `umc.ras_if`.
  struct zeduve_ras_block_if* mmhub_ras_if;
  struct zeduve_ras_block_if* hdp_ras_if;
  struct zeduve_ras_block_if* nbio_ras_if;
  // The board's FRU product record (empty unless the board has one).
  char product_name[32];
  char product_number[16];
  char serial[16];
  u32 uvd_max_handles, uvd_used_handles;
  u32 default_sclk, default_mclk;   // video BIOS default clocks, 10 kHz
  u32 dpm_max_sclk, dpm_max_mclk;   // highest clocks of the power interface, 10 kHz
  zeduve_vce_clock_state vce_clock_states[6];
  u32 num_vce_clock_states;
  u64 (*get_gpu_clock_counter)(zeduve_device* adev);                // graphics funcs; null: 0
  zeduve_gfx_info gfx_info;
  // The display manager's further interrupt sources: VLINE0 and VUPDATE per
  // CRTC, the DMUB outbox (notifications) and the DMUB trace outbox.
  zeduve_irq_src vline0_irq;
  zeduve_irq_src vupdate_irq;
  zeduve_irq_src dmub_outbox_irq;
  zeduve_irq_src dmub_trace_irq;
};

inline zeduve_device* drm_to_adev(drm_device* ddev) { return reinterpret_cast<zeduve_device*>(ddev); }
inline drm_device* adev_to_drm(zeduve_device* adev) { return &adev->ddev; }

inline bool zeduve_sriov_vf(const zeduve_device* adev) { return adev->virt.caps & ZEDUVE_SRIOV_CAPS_IS_VF; }
inline bool zeduve_sriov_runtime(const zeduve_device* adev) { return adev->virt.caps & ZEDUVE_SRIOV_CAPS_RUNTIME; }
inline bool zeduve_passthrough(const zeduve_device* adev) { return adev->virt.caps & ZEDUVE_PASSTHROUGH_MODE; }

// --- Register access ---------------------------------------------------------------------

inline constexpr u32 ZEDUVE_REGS_NO_KIQ = 0x2;

u32 zeduve_device_rreg(zeduve_device* adev, u32 reg, u32 acc_flags);
void zeduve_device_wreg(zeduve_device* adev, u32 reg, u32 v, u32 acc_flags);
// The names the description gives the same two entries.
inline u32 zeduve_device_read_reg(zeduve_device* adev, u32 reg, u32 acc_flags) {
  return zeduve_device_rreg(adev, reg, acc_flags);
}
inline void zeduve_device_write_reg(zeduve_device* adev, u32 reg, u32 v, u32 acc_flags) {
  zeduve_device_wreg(adev, reg, v, acc_flags);
}
u8 zeduve_device_read_reg8(zeduve_device* adev, u32 offset);
void zeduve_device_write_reg8(zeduve_device* adev, u32 offset, u8 value);
void zeduve_device_write_reg_mmio_rlc(zeduve_device* adev, u32 reg, u32 v);

u32 zeduve_device_indirect_rreg(zeduve_device* adev, u32 pcie_index, u32 pcie_data, u32 reg_addr);
void zeduve_device_indirect_wreg(zeduve_device* adev, u32 pcie_index, u32 pcie_data, u32 reg_addr, u32 reg_data);
u64 zeduve_device_indirect_rreg64(zeduve_device* adev, u32 pcie_index, u32 pcie_data, u32 reg_addr);
void zeduve_device_indirect_wreg64(zeduve_device* adev, u32 pcie_index, u32 pcie_data, u32 reg_addr, u64 reg_data);

void zeduve_device_vram_access(zeduve_device* adev, u64 pos, u32* buf, size_t size, bool write);
void zeduve_device_vram_access_mmio(zeduve_device* adev, u64 pos, u32* buf, size_t size, bool write);
size_t zeduve_device_aper_access(zeduve_device* adev, u64 pos, void* buf, size_t size, bool write);

u32 zeduve_device_read_doorbell(zeduve_device* adev, u32 index);
void zeduve_device_write_doorbell(zeduve_device* adev, u32 index, u32 v);
u64 zeduve_device_read_doorbell64(zeduve_device* adev, u32 index);
void zeduve_device_write_doorbell64(zeduve_device* adev, u32 index, u64 v);

[[nodiscard]] int zeduve_device_wb_init(zeduve_device* adev);
void zeduve_device_wb_fini(zeduve_device* adev);
[[nodiscard]] int zeduve_device_wb_alloc(zeduve_device* adev, u32* wb);
void zeduve_device_wb_free(zeduve_device* adev, u32 wb);

void zeduve_device_program_register_sequence(zeduve_device* adev, const u32* registers, u32 array_size);
void zeduve_device_pci_config_reset(zeduve_device* adev);
int zeduve_device_resize_vram_bar(zeduve_device* adev);
bool zeduve_device_skip_hw_access(zeduve_device* adev);
bool zeduve_device_supports_powershare(zeduve_device* adev);
bool zeduve_device_has_switchable_graphics(drm_device* dev);
bool zeduve_device_can_power_off_bus(drm_device* dev);
bool zeduve_device_has_baco(drm_device* dev);
void zeduve_device_flush_hdp(zeduve_device* adev, zeduve_ring* ring);
void zeduve_device_invalidate_hdp(zeduve_device* adev, zeduve_ring* ring);

// The placeholder accessors: report the call and stop (fatal check).
u32 zeduve_device_invalid_read(zeduve_device* adev, u32 reg);
void zeduve_device_invalid_write(zeduve_device* adev, u32 reg, u32 v);
u64 zeduve_device_invalid_read64(zeduve_device* adev, u32 reg);
void zeduve_device_invalid_write64(zeduve_device* adev, u32 reg, u64 v);
u32 zeduve_device_invalid_block_read(zeduve_device* adev, u32 block, u32 reg);
void zeduve_device_invalid_block_write(zeduve_device* adev, u32 block, u32 reg, u32 v);

#define RREG32(reg) ::orv::zeduve_device_rreg(adev, (reg), 0)
#define RREG32_NO_KIQ(reg) ::orv::zeduve_device_rreg(adev, (reg), ::orv::ZEDUVE_REGS_NO_KIQ)
#define WREG32(reg, v) ::orv::zeduve_device_wreg(adev, (reg), (v), 0)
#define WREG32_NO_KIQ(reg, v) ::orv::zeduve_device_wreg(adev, (reg), (v), ::orv::ZEDUVE_REGS_NO_KIQ)
#define RREG32_PCIE(reg) adev->pcie_rreg(adev, (reg))
#define WREG32_PCIE(reg, v) adev->pcie_wreg(adev, (reg), (v))

// --- IP-block list and gating ----------------------------------------------------------------

[[nodiscard]] int zeduve_device_ip_block_add(zeduve_device* adev, const zeduve_ip_block_version* ip_block_version);
// Lists a block whose code is not built for the chip: device init treats it
// as switched off by the block mask ("disabled ip block"), calls none of its
// hooks and never counts it as working.  0 or -22 (list full).
[[nodiscard]] int zeduve_disabled_block_add(zeduve_device* adev, dov_ip_block_type type, const char* name, u32 major,
                                            u32 minor, u32 rev);
// Lists a built block.
[[nodiscard]] int zeduve_built_block_add(zeduve_device* adev, const zeduve_ip_block_version* v);
// What both list through: the disabled record itself, and the plain list.
[[nodiscard]] int zeduve_disabled_block_list(zeduve_device* adev, dov_ip_block_type type, const char* name, u32 major,
                                             u32 minor, u32 rev);
// Whether a listed block is such a disabled record.
bool zeduve_ip_block_is_stand_in(const zeduve_ip_block_version* v);
zeduve_ip_block* zeduve_device_find_ip_block(zeduve_device* adev, dov_ip_block_type type);
int zeduve_device_ip_block_version_cmp(zeduve_device* adev, dov_ip_block_type type, u32 major, u32 minor);
int zeduve_device_ip_set_clockgating_state(zeduve_device* adev, dov_ip_block_type block_type,
                                           dov_clockgating_state state);
int zeduve_device_ip_set_powergating_state(zeduve_device* adev, dov_ip_block_type block_type,
                                           dov_powergating_state state);
void zeduve_device_ip_get_clockgating_state(zeduve_device* adev, u32* flags);
int zeduve_device_ip_wait_for_idle(zeduve_device* adev, dov_ip_block_type block_type);
bool zeduve_device_ip_is_idle(zeduve_device* adev, dov_ip_block_type block_type);
int zeduve_device_set_cg_state(zeduve_device* adev, dov_clockgating_state state);
int zeduve_device_set_pg_state(zeduve_device* adev, dov_powergating_state state);

// --- Device init ----------------------------------------------------------------------------------

[[nodiscard]] int zeduve_device_init(zeduve_device* adev, u32 flags);
[[nodiscard]] int zeduve_device_ip_late_init(zeduve_device* adev);
bool zeduve_device_asic_has_dc_support(u32 asic_type);
bool zeduve_device_has_dc_support(zeduve_device* adev);
bool zeduve_device_need_post(zeduve_device* adev);
bool zeduve_device_host_cpu_not_intel();
bool zeduve_device_use_aspm(zeduve_device* adev);
bool zeduve_device_aspm_cpu_ok();
// The family of a chip type (0 for one past the last).
u32 zeduve_family_of(u32 asic_type, bool apu);

// Built-in settings that device init reads (module settings; nothing in the
// system changes them, tests do).
extern int zeduve_force_asic_type;
extern int zeduve_emu_mode;
extern int zeduve_sched_jobs;
extern int zeduve_sched_hw_submission;
extern int zeduve_gart_size;
extern int zeduve_gtt_size;
extern int zeduve_vm_fragment_size;
extern int zeduve_vm_size;
extern int zeduve_vm_block_size;
extern int zeduve_smu_memory_pool_size;
extern int zeduve_fw_load_type;
extern u32 zeduve_pcie_gen_cap;
extern u32 zeduve_pcie_lane_cap;
extern int zeduve_mcbp;
extern int zeduve_mes;
extern const char* zeduve_lockup_timeout;
extern const char* zeduve_virtual_display;
extern u32 zeduve_pp_feature_mask;
extern u32 zeduve_ip_block_mask;
extern u32 zeduve_cg_mask;
extern u32 zeduve_pg_mask;
extern int zeduve_reset_method;
extern int zeduve_moverate;
extern int zeduve_test;
extern int zeduve_benchmarking;
extern int zeduve_dc;
extern int zeduve_si_support;
extern int zeduve_cik_support;
extern int zeduve_exp_hw_support;

}  // namespace orv
