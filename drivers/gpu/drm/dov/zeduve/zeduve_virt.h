// SR-IOV guest support: detection of a virtual function, exclusive GPU
// access through the family's mailbox, the PF2VF and VF2PF messages in the
// reserved VRAM area with the periodic data exchange, the host's retired
// pages kept reserved, the multimedia table and limits, and the VF error
// ring reported to the host.  What the host writes into VRAM is outside
// input: sizes, offsets and counts are bounded before use.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"

namespace orv {

// The exchange area: PF2VF at 64 KB of the reserved VRAM area, VF2PF at 65 KB.
inline constexpr u32 ZEDUVE_VIRT_PF2VF_OFFSET = 64 * 1024;
inline constexpr u32 ZEDUVE_VIRT_VF2PF_OFFSET = 65 * 1024;
inline constexpr u32 ZEDUVE_VIRT_MSG_MAX = 1024;
// Retired pages a virtual function keeps reserved.
inline constexpr u32 ZEDUVE_VIRT_MAX_RETIRED_PAGES = 512;
inline constexpr u32 ZEDUVE_VF_ERROR_BASE = 0x3000;
inline constexpr u32 ZEDUVE_VIRT_HOST_FEATURE_ONE_VF_PP = 0x10;

// PF2VF byte offsets.
inline constexpr u32 PF2VF_SIZE = 0, PF2VF_VERSION = 4;
inline constexpr u32 PF2VF_V1_FEATURE_FLAGS = 36, PF2VF_V1_CHECKSUM = 40;
inline constexpr u32 PF2VF_V2_CHECKSUM = 16, PF2VF_V2_FEATURE_FLAGS = 20;
inline constexpr u32 PF2VF_V2_BP_BLOCK_OFFSET_LOW = 76, PF2VF_V2_BP_BLOCK_OFFSET_HIGH = 80;
inline constexpr u32 PF2VF_V2_BP_BLOCK_SIZE = 84, PF2VF_V2_UPDATE_INTERVAL = 88;
inline constexpr u32 PF2VF_V2_UNIQ_ID = 92, PF2VF_V2_REG_ACCESS = 104, PF2VF_V2_MM_BW = 108;
// VF2PF byte offsets.
inline constexpr u32 VF2PF_SIZE = 0, VF2PF_VERSION = 4, VF2PF_CHECKSUM = 16, VF2PF_DRIVER_VERSION = 20;
inline constexpr u32 VF2PF_DRIVER_CERT = 84, VF2PF_OS_INFO = 88, VF2PF_FB_USAGE = 92, VF2PF_GFX_USAGE = 96;
inline constexpr u32 VF2PF_COMPUTE_USAGE = 104, VF2PF_ENCODE_USAGE = 128, VF2PF_DECODE_USAGE = 132;
inline constexpr u32 VF2PF_PF2VF_VERSION_REQUIRED = 136, VF2PF_FB_VIS_USAGE = 140, VF2PF_FB_VIS_SIZE = 144;
inline constexpr u32 VF2PF_FB_SIZE = 148, VF2PF_UCODE_INFO = 152, VF2PF_UCODE_RECORD = 5, VF2PF_UCODE_COUNT = 21;
static_assert(VF2PF_UCODE_INFO + VF2PF_UCODE_RECORD * VF2PF_UCODE_COUNT <= ZEDUVE_VIRT_MSG_MAX);

// The retired-page records and the buffers that reserve them.
struct zeduve_virt_ras_err_handler_data {
  u64* bps;             // retired page numbers, in the order the host listed them
  zeduve_bo** bps_bo;   // the reserving buffer of each, or null when it failed
  u32 count;
  u32 last_reserved;    // records reserved so far
  u32 dropped;          // host records beyond the array, already reported
};

// Message checksum: key + the byte sum of the first `size` bytes minus the
// bytes of the stored checksum.
u32 zeduve_virt_checksum(const u8* msg, u32 size, u32 key, u32 stored);

void zeduve_detect_virtualization(zeduve_device* adev);
[[nodiscard]] int zeduve_virt_request_full_gpu(zeduve_device* adev, bool init);
int zeduve_virt_release_full_gpu(zeduve_device* adev, bool init);
int zeduve_virt_reset_gpu(zeduve_device* adev);
int zeduve_virt_wait_reset(zeduve_device* adev);
void zeduve_virt_request_init_data(zeduve_device* adev);
void zeduve_virt_clear_ops(zeduve_device* adev);
bool zeduve_virt_mmio_blocked(zeduve_device* adev);
void zeduve_virt_init_settings(zeduve_device* adev);
[[nodiscard]] int zeduve_virt_alloc_mm_table(zeduve_device* adev);
void zeduve_virt_free_mm_table(zeduve_device* adev);

// PF2VF read and VF2PF write of the exchange area; 0 or -22.
int zeduve_virt_read_pf2vf_data(zeduve_device* adev);
int zeduve_virt_write_vf2pf_data(zeduve_device* adev);
void zeduve_virt_init_data_exchange(zeduve_device* adev);
void zeduve_virt_exchange_data(zeduve_device* adev);
void zeduve_virt_fini_data_exchange(zeduve_device* adev);
void zeduve_virt_release_ras_err_handler_data(zeduve_device* adev);

int zeduve_virt_vf_mode(zeduve_device* adev);   // 0 bare metal, 1 one VF, 2 several VFs
void zeduve_virt_update_sriov_video_codec(zeduve_device* adev, zeduve_video_codec_info* encode, u32 encode_count,
                                          zeduve_video_codec_info* decode, u32 decode_count);

void zeduve_vf_error_put(zeduve_device* adev, u16 sub_error_code, u16 error_flags, u64 error_data);
void zeduve_vf_error_trans_all(zeduve_device* adev);

int zeduve_virt_enable_access_debugfs(zeduve_device* adev);
void zeduve_virt_disable_access_debugfs(zeduve_device* adev);

// Whether the host reported VRAM lost by its last reset of the VF.
bool zeduve_virt_host_reports_vram_lost(zeduve_device* adev);

}  // namespace orv
