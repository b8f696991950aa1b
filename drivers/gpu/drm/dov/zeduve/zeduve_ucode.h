// Firmware images: the common 32-byte header every image starts with, the
// header part of each block, the checks on what a file claims about itself,
// the header dumps, who loads the images (the load type), and the firmware
// buffer into which the images that the PSP or the SMU loads are laid out.
#pragma once

#include <stddef.h>

#include "include/kernel/types.h"

namespace orv {

struct zeduve_device;
struct zeduve_bo;
struct firmware;

// --- File format (little-endian, offsets from the start of the file) --------------

struct zeduve_firmware_header_common {
  u32 size_bytes;
  u32 header_size_bytes;
  u16 header_version_major;
  u16 header_version_minor;
  u16 ip_version_major;
  u16 ip_version_minor;
  u32 ucode_version;
  u32 ucode_size_bytes;
  u32 ucode_array_offset_bytes;
  u32 crc32;
};
static_assert(sizeof(zeduve_firmware_header_common) == 32);
static_assert(offsetof(zeduve_firmware_header_common, ucode_version) == 16);
static_assert(offsetof(zeduve_firmware_header_common, crc32) == 28);

struct mc_firmware_header_v1_0 {
  zeduve_firmware_header_common header;
  u32 io_debug_size_bytes;
  u32 io_debug_array_offset_bytes;
};
static_assert(sizeof(mc_firmware_header_v1_0) == 40);

struct smc_firmware_header_v1_0 {
  zeduve_firmware_header_common header;
  u32 ucode_start_addr;
};
struct smc_firmware_header_v2_0 {
  smc_firmware_header_v1_0 v1_0;
  u32 ppt_offset_bytes;
  u32 ppt_size_bytes;
};
struct smc_firmware_header_v2_1 {
  smc_firmware_header_v1_0 v1_0;
  u32 pptable_count;
  u32 pptable_entry_offset;
};
static_assert(sizeof(smc_firmware_header_v2_0) == 44 && sizeof(smc_firmware_header_v2_1) == 44);

struct gfx_firmware_header_v1_0 {
  zeduve_firmware_header_common header;
  u32 ucode_feature_version;
  u32 jt_offset;   // dwords from the payload start
  u32 jt_size;     // dwords
};
static_assert(sizeof(gfx_firmware_header_v1_0) == 44);

struct rlc_firmware_header_v1_0 {
  zeduve_firmware_header_common header;
  u32 ucode_feature_version;
  u32 save_and_restore_offset;
  u32 clear_state_descriptor_offset;
  u32 avail_scratch_ram_locations;
  u32 master_pkt_description_offset;
};
static_assert(sizeof(rlc_firmware_header_v1_0) == 52);

struct rlc_firmware_header_v2_0 {
  zeduve_firmware_header_common header;
  u32 ucode_feature_version;
  u32 jt_offset;
  u32 jt_size;
  u32 save_and_restore_offset;
  u32 clear_state_descriptor_offset;
  u32 avail_scratch_ram_locations;
  u32 reg_restore_list_size;
  u32 reg_list_format_start;
  u32 reg_list_format_separate_start;
  u32 starting_offsets_start;
  u32 reg_list_format_size_bytes;
  u32 reg_list_format_array_offset_bytes;
  u32 reg_list_size_bytes;
  u32 reg_list_array_offset_bytes;
  u32 reg_list_format_separate_size_bytes;
  u32 reg_list_format_separate_array_offset_bytes;
  u32 reg_list_separate_size_bytes;
  u32 reg_list_separate_array_offset_bytes;
};
static_assert(sizeof(rlc_firmware_header_v2_0) == 104);
static_assert(offsetof(rlc_firmware_header_v2_0, reg_list_separate_array_offset_bytes) == 100);

struct rlc_firmware_header_v2_1 {
  rlc_firmware_header_v2_0 v2_0;
  u32 reg_list_format_direct_reg_list_length;
  u32 save_restore_list_cntl_ucode_ver;
  u32 save_restore_list_cntl_feature_ver;
  u32 save_restore_list_cntl_size_bytes;
  u32 save_restore_list_cntl_offset_bytes;
  u32 save_restore_list_gpm_ucode_ver;
  u32 save_restore_list_gpm_feature_ver;
  u32 save_restore_list_gpm_size_bytes;
  u32 save_restore_list_gpm_offset_bytes;
  u32 save_restore_list_srm_ucode_ver;
  u32 save_restore_list_srm_feature_ver;
  u32 save_restore_list_srm_size_bytes;
  u32 save_restore_list_srm_offset_bytes;
};
static_assert(sizeof(rlc_firmware_header_v2_1) == 156);
static_assert(offsetof(rlc_firmware_header_v2_1, save_restore_list_srm_offset_bytes) == 152);

struct sdma_firmware_header_v1_0 {
  zeduve_firmware_header_common header;
  u32 ucode_feature_version;
  u32 ucode_change_version;
  u32 jt_offset;
  u32 jt_size;
};
struct sdma_firmware_header_v1_1 {
  sdma_firmware_header_v1_0 v1_0;
  u32 digest_size;
};
static_assert(sizeof(sdma_firmware_header_v1_0) == 48 && sizeof(sdma_firmware_header_v1_1) == 52);

struct psp_firmware_header_v1_0 {
  zeduve_firmware_header_common header;
  u32 ucode_feature_version;
  u32 sos_offset_bytes;
  u32 sos_size_bytes;
};
struct psp_firmware_header_v1_1 {
  psp_firmware_header_v1_0 v1_0;
  u32 toc_header_version;
  u32 toc_offset_bytes;
  u32 toc_size_bytes;
  u32 kdb_header_version;
  u32 kdb_offset_bytes;
  u32 kdb_size_bytes;
};
struct psp_firmware_header_v1_3 {
  psp_firmware_header_v1_1 v1_1;
  u32 spl_header_version;
  u32 spl_offset_bytes;
  u32 spl_size_bytes;
};
static_assert(sizeof(psp_firmware_header_v1_0) == 44 && sizeof(psp_firmware_header_v1_1) == 68 &&
              sizeof(psp_firmware_header_v1_3) == 80);

struct gpu_info_firmware_header_v1_0 {
  zeduve_firmware_header_common header;
  u16 version_major;
  u16 version_minor;
};
static_assert(sizeof(gpu_info_firmware_header_v1_0) == 36);

struct mes_firmware_header_v1_0 {
  zeduve_firmware_header_common header;
  u32 mes_ucode_version;
  u32 mes_ucode_size_bytes;
  u32 mes_ucode_offset_bytes;
  u32 mes_ucode_data_version;
  u32 mes_ucode_data_size_bytes;
  u32 mes_ucode_data_offset_bytes;
};
static_assert(sizeof(mes_firmware_header_v1_0) == 56);

struct dmcu_firmware_header_v1_0 {
  zeduve_firmware_header_common header;
  u32 intv_offset_bytes;   // within the payload
  u32 intv_size_bytes;
};
static_assert(sizeof(dmcu_firmware_header_v1_0) == 40);

struct dmcub_firmware_header_v1_0 {
  zeduve_firmware_header_common header;
  u32 inst_const_bytes;    // at the payload start
};
static_assert(sizeof(dmcub_firmware_header_v1_0) == 36);

// The header kinds, for the checks of a file's own offsets.
enum zeduve_ucode_kind : u32 {
  ZEDUVE_UCODE_KIND_MC,
  ZEDUVE_UCODE_KIND_SMC,
  ZEDUVE_UCODE_KIND_GFX,
  ZEDUVE_UCODE_KIND_RLC,
  ZEDUVE_UCODE_KIND_SDMA,
  ZEDUVE_UCODE_KIND_PSP,
  ZEDUVE_UCODE_KIND_GPU_INFO,
  ZEDUVE_UCODE_KIND_MES,
  ZEDUVE_UCODE_KIND_DMCU,
  ZEDUVE_UCODE_KIND_DMCUB,
};

// --- Firmware ids, load types and the device's firmware record --------------------------

enum zeduve_ucode_id : u32 {
  ZEDUVE_UCODE_ID_SDMA0 = 0,
  ZEDUVE_UCODE_ID_SDMA1,
  ZEDUVE_UCODE_ID_SDMA2,
  ZEDUVE_UCODE_ID_SDMA3,
  ZEDUVE_UCODE_ID_SDMA4,
  ZEDUVE_UCODE_ID_SDMA5,
  ZEDUVE_UCODE_ID_SDMA6,
  ZEDUVE_UCODE_ID_SDMA7,
  ZEDUVE_UCODE_ID_CP_CE,
  ZEDUVE_UCODE_ID_CP_PFP,
  ZEDUVE_UCODE_ID_CP_ME,       // 10
  ZEDUVE_UCODE_ID_CP_MEC1,
  ZEDUVE_UCODE_ID_CP_MEC1_JT,
  ZEDUVE_UCODE_ID_CP_MEC2,
  ZEDUVE_UCODE_ID_CP_MEC2_JT,
  ZEDUVE_UCODE_ID_CP_MES,
  ZEDUVE_UCODE_ID_CP_MES_DATA,
  ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_CNTL,
  ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_GPM_MEM,
  ZEDUVE_UCODE_ID_RLC_RESTORE_LIST_SRM_MEM,
  ZEDUVE_UCODE_ID_RLC_IRAM,    // 20
  ZEDUVE_UCODE_ID_RLC_DRAM,
  ZEDUVE_UCODE_ID_RLC_G,
  ZEDUVE_UCODE_ID_STORAGE,
  ZEDUVE_UCODE_ID_SMC,
  ZEDUVE_UCODE_ID_UVD,
  ZEDUVE_UCODE_ID_UVD1,
  ZEDUVE_UCODE_ID_VCE,
  ZEDUVE_UCODE_ID_VCN,
  ZEDUVE_UCODE_ID_VCN1,
  ZEDUVE_UCODE_ID_DMCU_ERAM,   // 30
  ZEDUVE_UCODE_ID_DMCU_INTV,
  ZEDUVE_UCODE_ID_VCN0_RAM,
  ZEDUVE_UCODE_ID_VCN1_RAM,
  ZEDUVE_UCODE_ID_DMCUB,
  ZEDUVE_UCODE_ID_MAXIMUM,     // 35
};

enum zeduve_firmware_load_type : u32 {
  ZEDUVE_FW_LOAD_DIRECT = 0,
  ZEDUVE_FW_LOAD_SMU = 1,
  ZEDUVE_FW_LOAD_PSP = 2,
};

struct zeduve_firmware_info {
  u32 ucode_id;
  const firmware* fw;    // null: the id is unused
  u64 mc_addr;           // GPU address of the copy in the firmware buffer
  void* kaddr;           // CPU address of that copy
  u32 ucode_size;        // bytes copied
  u32 tmr_mc_addr_lo;
  u32 tmr_mc_addr_hi;
};

// What the graphics block extracted from its RLC image for the PSP to load
// (ids 17 to 21): each part's bytes inside the image and its size.
struct zeduve_rlc_fw_parts {
  const u8* save_restore_list_cntl;
  u32 save_restore_list_cntl_size_bytes;
  const u8* save_restore_list_gpm;
  u32 save_restore_list_gpm_size_bytes;
  const u8* save_restore_list_srm;
  u32 save_restore_list_srm_size_bytes;
  const u8* rlc_iram_ucode;
  u32 rlc_iram_ucode_size_bytes;
  const u8* rlc_dram_ucode;
  u32 rlc_dram_ucode_size_bytes;
};

struct zeduve_firmware {
  zeduve_firmware_info ucode[ZEDUVE_UCODE_ID_MAXIMUM];
  u32 load_type;
  zeduve_bo* fw_buf;
  u32 fw_size;         // summed by the blocks while they request their images
  u32 max_ucodes;
  zeduve_bo* rbuf;     // the PSP's ring buffer
  zeduve_rlc_fw_parts rlc;
  void* fw_buf_ptr;
  u64 fw_buf_mc;
};

// --- Operations -------------------------------------------------------------------------------

// 0 when the header's file size equals the file's and the payload it names
// lies inside the file; else -22.
[[nodiscard]] int zeduve_ucode_validate(const firmware* fw);
// The offsets and sizes of a block's header part, checked against the file:
// 0, or -22 with a message naming the field that points outside the file.
[[nodiscard]] int zeduve_ucode_check_header(const firmware* fw, zeduve_ucode_kind kind);
void zeduve_ucode_print_mc_hdr(const void* hdr);
void zeduve_ucode_print_smc_hdr(const void* hdr);
void zeduve_ucode_print_gfx_hdr(const void* hdr);
void zeduve_ucode_print_rlc_hdr(const void* hdr);
void zeduve_ucode_print_sdma_hdr(const void* hdr);
void zeduve_ucode_print_psp_hdr(const void* hdr);
void zeduve_ucode_print_gpu_info_hdr(const void* hdr);
bool zeduve_ucode_hdr_version(const zeduve_firmware_header_common* hdr, u16 hdr_major, u16 hdr_minor);
u32 zeduve_ucode_get_load_type(zeduve_device* adev, int load_type);
const char* zeduve_ucode_name(u32 ucode_id);
[[nodiscard]] int zeduve_ucode_create_bo(zeduve_device* adev);
void zeduve_ucode_free_bo(zeduve_device* adev);
int zeduve_ucode_init_bo(zeduve_device* adev);
int zeduve_ucode_sysfs_init(zeduve_device* adev);
void zeduve_ucode_sysfs_fini(zeduve_device* adev);

// Little-endian readers of a file's bytes (the header records mirror them).
inline u32 zeduve_fw_le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | u32{p[3]} << 24; }

}  // namespace orv
