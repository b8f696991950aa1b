// Device load and unload, the table of GPU instances, the per-file record of
// a DRM file of the GPU, and the INFO request with its result records.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ctx.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_vm.h"
#include "include/drm/drm_file.h"
#include "include/kernel/idr.h"
#include "include/kernel/mutex.h"

namespace orv {


// Declares the driver's load, unload, open and close entry points, the table of GPU instances
// shared by the devices, the state kept for an open file, and the binary layout of the INFO
// request with its answers. A request is a drm_zeduve_info: `query` names the question, the union
// carries its arguments, and the answer has the shape of one of the drm_zeduve_info_* records.
// User space is built against these layouts, so the static_asserts pin sizes and offsets, and
// fields must not be moved or resized. The two codec records at the end stay inside the driver.
struct zeduve_fpriv {
  zeduve_vm vm;
  zeduve_bo_va* prt_va;
  zeduve_bo_va* csa_va;
  mutex bo_list_lock;
  idr bo_list_handles;
  zeduve_ctx_mgr ctx_mgr;
};

// The GPU instance table.
inline constexpr int ZEDUVE_MAX_GPU_INSTANCE = 16;
// Holds a plain pointer and no reference, so the device has to be unregistered before it is freed.
struct zeduve_gpu_instance {
  zeduve_device* adev;
  bool mgpu_fan_enabled;
};
// The array has no bound check of its own. Slot 15 is the last one, and a write to slot 16 would
// already land on num_gpu, so code that adds an entry must first compare its index with
// ZEDUVE_MAX_GPU_INSTANCE.
struct zeduve_mgpu_info {
  mutex lock;
  zeduve_gpu_instance gpu_ins[ZEDUVE_MAX_GPU_INSTANCE];
  u32 num_gpu;
  u32 num_dgpu;
  u32 num_apu;
  // The multi-GPU reset that device init leaves pending for a hive
  // (zeduve_reset.h): its flag, under `lock`, and its delayed work.
  bool pending_reset;
  delayed_work delayed_reset_work;
};
extern zeduve_mgpu_info mgpu_info;

[[nodiscard]] int zeduve_kms_load(zeduve_device* adev, u32 flags);
void zeduve_kms_unload(zeduve_device* adev);
void zeduve_kms_release(drm_device* dev);
int zeduve_kms_open(drm_device* dev, drm_file* file);
void zeduve_kms_postclose(drm_device* dev, drm_file* file);
void zeduve_register_gpu_instance(zeduve_device* adev);
void zeduve_unregister_gpu_instance(zeduve_device* adev);
int zeduve_info_ioctl(drm_device* dev, void* data, drm_file* file);
}  // namespace orv
// The submission requests of the request table.
#include "drivers/gpu/drm/dov/zeduve/zeduve_cs.h"
namespace orv {

// PASIDs: zeduve_ids.h.

// --- The INFO request ------------------------------------------------------------

struct drm_zeduve_info {
  // A user address held as a u64, so that the layout is the same for 32-bit and 64-bit callers.
  u64 return_pointer;
  u32 return_size;
  u32 query;
  // The members share the 16 bytes from offset 16, so only the one that belongs to `query` means
  // anything. The widest has four u32 and sets the size: 8 + 4 + 4 + 16 = 32.
  union {
    struct { u32 id, _pad; } mode_crtc;
    struct { u32 type, ip_instance; } query_hw_ip;
    struct { u32 dword_offset, count, instance, flags; } read_mmr_reg;
    struct { u32 fw_type, ip_instance, index, _pad; } query_fw;
    struct { u32 type, offset; } vbios_info;
    struct { u32 type; } sensor_info;
    struct { u32 type; } video_cap;
  };
};
static_assert(sizeof(drm_zeduve_info) == 32);
static_assert(offsetof(drm_zeduve_info, return_size) == 8 && offsetof(drm_zeduve_info, query) == 12);
static_assert(offsetof(drm_zeduve_info, read_mmr_reg) == 16);

// The numbers are part of the user interface and have gaps (0x04, 0x06 to 0x0d, 0x12). Writing
// each one out keeps an added or removed query from shifting the others.
enum : u32 {
  ZEDUVE_INFO_ACCEL_WORKING = 0x00,
  ZEDUVE_INFO_CRTC_FROM_ID = 0x01,
  ZEDUVE_INFO_HW_IP_INFO = 0x02,
  ZEDUVE_INFO_HW_IP_COUNT = 0x03,
  ZEDUVE_INFO_TIMESTAMP = 0x05,
  ZEDUVE_INFO_FW_VERSION = 0x0e,
  ZEDUVE_INFO_NUM_BYTES_MOVED = 0x0f,
  ZEDUVE_INFO_VRAM_USAGE = 0x10,
  ZEDUVE_INFO_GTT_USAGE = 0x11,
  ZEDUVE_INFO_GDS_CONFIG = 0x13,
  ZEDUVE_INFO_VRAM_GTT = 0x14,
  ZEDUVE_INFO_READ_MMR_REG = 0x15,
  ZEDUVE_INFO_DEV_INFO = 0x16,
  ZEDUVE_INFO_VIS_VRAM_USAGE = 0x17,
  ZEDUVE_INFO_NUM_EVICTIONS = 0x18,
  ZEDUVE_INFO_MEMORY = 0x19,
  ZEDUVE_INFO_VCE_CLOCK_TABLE = 0x1a,
  ZEDUVE_INFO_VBIOS = 0x1b,
  ZEDUVE_INFO_NUM_HANDLES = 0x1c,
  ZEDUVE_INFO_SENSOR = 0x1d,
  ZEDUVE_INFO_NUM_VRAM_CPU_PAGE_FAULTS = 0x1e,
  ZEDUVE_INFO_VRAM_LOST_COUNTER = 0x1f,
  ZEDUVE_INFO_RAS_ENABLED_FEATURES = 0x20,
  ZEDUVE_INFO_VIDEO_CAPS = 0x21,
};

// Block types as the request numbers them.
enum : u32 {
  // Counts up from 0, so DMA is 2, VCN_JPEG is 8 and NUM is 9. A new type belongs directly before
  // NUM; put anywhere else it would renumber the types after it.
  ZEDUVE_HW_IP_GFX = 0, ZEDUVE_HW_IP_COMPUTE, ZEDUVE_HW_IP_DMA, ZEDUVE_HW_IP_UVD, ZEDUVE_HW_IP_VCE,
  ZEDUVE_HW_IP_UVD_ENC, ZEDUVE_HW_IP_VCN_DEC, ZEDUVE_HW_IP_VCN_ENC, ZEDUVE_HW_IP_VCN_JPEG, ZEDUVE_HW_IP_NUM,
};

// The two version words fill the 8 bytes in front of the u64, and _pad rounds the tail up, so the
// compiler adds no hidden bytes: 8 + 8 + 16 = 32.
struct drm_zeduve_info_hw_ip {
  u32 hw_ip_version_major, hw_ip_version_minor;
  u64 capabilities_flags;
  u32 ib_start_alignment, ib_size_alignment, available_rings, _pad;
};
static_assert(sizeof(drm_zeduve_info_hw_ip) == 32);

struct drm_zeduve_info_firmware {
  u32 ver, feature;
};

struct drm_zeduve_info_gds {
  u32 gds_gfx_partition_size, compute_partition_size, gds_total_size, gws_per_gfx_partition;
  u32 gws_per_compute_partition, oa_per_gfx_partition, oa_per_compute_partition, _pad;
};
static_assert(sizeof(drm_zeduve_info_gds) == 32);

struct drm_zeduve_info_vram_gtt {
  u64 vram_size, vram_cpu_accessible_size, gtt_size;
};
static_assert(sizeof(drm_zeduve_info_vram_gtt) == 24);

struct drm_zeduve_heap_info {
  u64 total_heap_size, usable_heap_size, heap_usage, max_allocation;
};
struct drm_zeduve_memory_info {
  drm_zeduve_heap_info vram, cpu_accessible_vram, gtt;
};
static_assert(sizeof(drm_zeduve_memory_info) == 96);

// The explicit pads at offsets 132, 268 and 356 put the u64 fields that follow on 8-byte
// boundaries. For example, num_hw_gfx_contexts is at 128, _pad at 132 and ids_flags at 136. A new
// field must keep this up and go at the end.
struct drm_zeduve_info_device {
  u32 device_id, chip_rev, external_rev, pci_rev, family, num_shader_engines, num_shader_arrays_per_engine;
  u32 gpu_counter_freq;
  u64 max_engine_clock, max_memory_clock;
  u32 cu_active_number, cu_ao_mask, cu_bitmap[4][4];
  u32 enabled_rb_pipes_mask, num_rb_pipes, num_hw_gfx_contexts, _pad;
  u64 ids_flags, virtual_address_offset, virtual_address_max;
  u32 virtual_address_alignment, pte_fragment_size, gart_page_size, ce_ram_size, vram_type, vram_bit_width;
  u32 vce_harvest_config, gc_double_offchip_lds_buf;
  u64 prim_buf_gpu_addr, pos_buf_gpu_addr, cntl_sb_buf_gpu_addr, param_buf_gpu_addr;
  u32 prim_buf_size, pos_buf_size, cntl_sb_buf_size, param_buf_size;
  u32 wave_front_size, num_shader_visible_vgprs, num_cu_per_sh, num_tcc_blocks, gs_vgt_table_depth;
  u32 gs_prim_buffer_depth, max_gs_waves_per_vgt, _pad1;
  u32 cu_ao_bitmap[4][4];
  u64 high_va_offset, high_va_max;
  u32 pa_sc_tile_steering_override, _pad2;
  u64 tcc_disabled_mask;
};
static_assert(sizeof(drm_zeduve_info_device) == 368);
// The total size alone would not show two swapped fields or a shift swallowed by padding, so the
// offsets are checked at points along the record.
static_assert(offsetof(drm_zeduve_info_device, max_engine_clock) == 32);
static_assert(offsetof(drm_zeduve_info_device, cu_bitmap) == 56);
static_assert(offsetof(drm_zeduve_info_device, enabled_rb_pipes_mask) == 120);
static_assert(offsetof(drm_zeduve_info_device, ids_flags) == 136);
static_assert(offsetof(drm_zeduve_info_device, virtual_address_alignment) == 160);
static_assert(offsetof(drm_zeduve_info_device, gc_double_offchip_lds_buf) == 188);
static_assert(offsetof(drm_zeduve_info_device, wave_front_size) == 240);
static_assert(offsetof(drm_zeduve_info_device, max_gs_waves_per_vgt) == 264);
static_assert(offsetof(drm_zeduve_info_device, cu_ao_bitmap) == 272);
static_assert(offsetof(drm_zeduve_info_device, high_va_offset) == 336);
static_assert(offsetof(drm_zeduve_info_device, pa_sc_tile_steering_override) == 352);
static_assert(offsetof(drm_zeduve_info_device, tcc_disabled_mask) == 360);

// Single bits that combine in ids_flags: FUSION with TMZ gives 0x5.
inline constexpr u64 ZEDUVE_IDS_FLAGS_FUSION = 0x1;
inline constexpr u64 ZEDUVE_IDS_FLAGS_PREEMPTION = 0x2;
inline constexpr u64 ZEDUVE_IDS_FLAGS_TMZ = 0x4;

// The record is 104 bytes however many entries are filled; num_valid_entries tells the reader
// where to stop.
struct drm_zeduve_info_vce_clock_table {
  struct { u32 sclk, mclk, eclk, pad; } entries[6];
  u32 num_valid_entries, pad;
};
static_assert(sizeof(drm_zeduve_info_vce_clock_table) == 104);

// The texts are fixed byte arrays, so a reader should bound them by the array size and not count
// on a terminating zero.
struct drm_zeduve_info_vbios {
  u8 name[64];
  u8 vbios_pn[64];
  u32 version, pad;
  u8 vbios_ver_str[32];
  u8 date[32];
};
static_assert(sizeof(drm_zeduve_info_vbios) == 200);

struct drm_zeduve_info_num_handles {
  u32 uvd_max_handles, uvd_used_handles;
};

struct drm_zeduve_info_video_codec_info {
  u32 valid, max_width, max_height, max_pixels_per_frame, max_level, pad;
};
// An entry has no type field, so its position in the array has to stand for the codec type; the
// eight slots match types 0 to 7.
struct drm_zeduve_info_video_caps {
  drm_zeduve_info_video_codec_info codec_info[8];
};
static_assert(sizeof(drm_zeduve_info_video_caps) == 192);

// What the SoC funcs' `query_video_codecs` hands back.
struct zeduve_video_codec_info {
  u32 codec_type;   // 0 to 7
  u32 max_width, max_height, max_pixels_per_frame, max_level;
};
// Only points at the array and does not free it; the array must outlive the use of this record and
// hold at least codec_count entries.
struct zeduve_video_codecs {
  u32 codec_count;
  const zeduve_video_codec_info* codec_array;
};

}  // namespace orv
