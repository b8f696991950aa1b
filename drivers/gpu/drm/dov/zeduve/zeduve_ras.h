// The RAS core: which blocks report hardware errors, their per-block
// objects with error counts and interrupt rings, the retired VRAM pages kept
// reserved, and the persistent bad-page table in the board EEPROM.
//
// Set-up, teardown and the block hooks run on the start-up thread or the
// system work queue and may sleep; `zeduve_ras_interrupt_dispatch` and
// `zeduve_ras_global_ras_isr` run in interrupt context and only copy and
// queue.  The recovery mutex guards the bad-page data; the table mutex the
// EEPROM table.
#pragma once

#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/mutex.h"
#include "include/kernel/workqueue.h"

namespace orv {

struct zeduve_iv_entry;
struct i2c_adapter;

// ---- Blocks and error types ------------------------------------------------

enum zeduve_ras_block : u32 {
  ZEDUVE_RAS_BLOCK__UMC = 0,
  ZEDUVE_RAS_BLOCK__SDMA = 1,
  ZEDUVE_RAS_BLOCK__GFX = 2,
  ZEDUVE_RAS_BLOCK__MMHUB = 3,
  ZEDUVE_RAS_BLOCK__ATHUB = 4,
  ZEDUVE_RAS_BLOCK__PCIE_BIF = 5,
  ZEDUVE_RAS_BLOCK__HDP = 6,
  ZEDUVE_RAS_BLOCK__XGMI_WAFL = 7,
  ZEDUVE_RAS_BLOCK__DF = 8,
  ZEDUVE_RAS_BLOCK__SMN = 9,
  ZEDUVE_RAS_BLOCK__SEM = 10,
  ZEDUVE_RAS_BLOCK__MP0 = 11,
  ZEDUVE_RAS_BLOCK__MP1 = 12,
  ZEDUVE_RAS_BLOCK__FUSE = 13,
  ZEDUVE_RAS_BLOCK__MPIO = 14,
  ZEDUVE_RAS_BLOCK__LAST = 15,
};
inline constexpr u32 ZEDUVE_RAS_BLOCK_MASK = 0x7fff;   // one bit per block id

enum zeduve_ras_error_type : u32 {
  ZEDUVE_RAS_ERROR__NONE = 0,
  ZEDUVE_RAS_ERROR__PARITY = 1,
  ZEDUVE_RAS_ERROR__SINGLE_CORRECTABLE = 2,
  ZEDUVE_RAS_ERROR__MULTI_UNCORRECTABLE = 4,
  ZEDUVE_RAS_ERROR__POISON = 8,
};

// The block's name in log lines ("umc" ... "fuse"; "mpio" for block 14).
const char* zeduve_ras_block_str(u32 block);

// ---- Records the blocks hand to the core -----------------------------------

struct zeduve_ras_block_if {
  u32 block;
  u32 type;
  u32 sub_block_index;
  char name[32];
};

struct ras_query_info {
  zeduve_ras_block_if head;
  u32 ue_count;
  u32 ce_count;
};

struct ras_inject_info {
  zeduve_ras_block_if head;
  u64 address;
  u64 value;
};

// Counts a block's query or interrupt callback fills (the same record the
// UMC, MM hub and HDP queries take).
using ras_error_counts = zeduve_ras_err_data;

// The block's error callback, run by the drain work of its interrupt ring
// (may sleep).  0: the counts are added to the object's totals.
using ras_ih_cb = int (*)(zeduve_device* adev, ras_error_counts* err, zeduve_iv_entry* entry);

struct ras_ih_info {
  zeduve_ras_block_if head;
  ras_ih_cb cb;   // null: the block has no RAS interrupt
};

struct ras_fs_info {
  zeduve_ras_block_if head;
  char sysfs_name[32];
};

// ---- The core's state -----------------------------------------------------------

inline constexpr u32 ZEDUVE_RAS_IH_RING_SIZE = 4096;
inline constexpr u32 ZEDUVE_RAS_IH_ELEMENT_SIZE = 64;

struct ras_ih_data {
  bool inuse;
  u8* ring;                 // ring_size bytes, element_size per entry
  u32 ring_size;
  u32 element_size;
  u32 aligned_element_size;
  u32 rptr;                 // byte positions, below ring_size
  u32 wptr;
  u32 pending;              // entries written and not yet drained
  u32 overwritten;          // entries lost to a full ring since the last drain
  ras_ih_cb cb;
  work_struct ih_work;
};

struct ras_fs_node {
  char name[32];
  u32 mode;
  bool inuse;
  long (*read)(struct ras_block_object* obj, char* buf, size_t size, u64 pos);
};

struct ras_block_object {
  zeduve_ras_block_if head;
  int use;                  // alive while above 0
  list_head node;           // in zeduve_ras::head
  zeduve_device* adev;
  ras_fs_node fs;
  ras_ih_data ih;
  u32 ue_count;             // accumulated totals
  u32 ce_count;
};

// Retired pages kept reserved: records in ascending order of arrival.
struct ras_bad_page_data {
  ras_bad_page_record* bps;
  int count;
  int space_left;
};

// ---- The bad-page table in the board EEPROM ----------------------------------

inline constexpr u32 RAS_TABLE_HDR_VAL = 0x414D4452;       // "RDMA"
inline constexpr u32 RAS_TABLE_HDR_BAD = 0x42414447;
inline constexpr u32 RAS_TABLE_VER = 0x10000;
inline constexpr u32 RAS_TABLE_HEADER_SIZE = 20;
inline constexpr u32 RAS_TABLE_RECORD_SIZE = 24;
inline constexpr u32 RAS_TABLE_SIZE = 262144;              // 256 KB
inline constexpr u32 RAS_TABLE_MAX_RECORDS = (RAS_TABLE_SIZE - RAS_TABLE_HEADER_SIZE) / RAS_TABLE_RECORD_SIZE;
static_assert(RAS_TABLE_MAX_RECORDS == 10921);

struct zeduve_ras_eeprom_table_header {
  u32 header;
  u32 version;
  u32 first_rec_offset;
  u32 tbl_size;
  u32 checksum;
};

struct zeduve_ras_eeprom_control {
  zeduve_ras_eeprom_table_header tbl_hdr;
  u32 i2c_address;          // 19-bit EEPROM address of the table
  u32 ras_header_offset;    // 0
  u32 ras_record_offset;    // 20
  u32 ras_num_recs;
  u32 ras_fri;              // index of the oldest record
  u32 ras_max_record_count; // 10921
  bool tbl_bad;             // the header failed its bounds check; nothing is indexed from it
  bool checksum_bad;        // the records failed the checksum; kept for diagnosis, not reserved
  mutex ras_tbl_mutex;      // "&control->ras_tbl_mutex"
};

// The device's RAS state (adev->ras; null when absent).
struct zeduve_ras {
  u32 features;             // blocks whose RAS feature is on
  list_head head;           // live objects
  ras_fs_node features_node;
  ras_fs_node badpages_node;
  u32 flags;                // bit 0 set up by the video BIOS, bit 1 reset needed after boot
  zeduve_device* adev;
  work_struct recovery_work;
  ras_bad_page_data* eh_data;
  mutex recovery_lock;      // "&con->recovery_lock"
  zeduve_ras_eeprom_control eeprom_control;
  bool error_query_ready;
  bool disable_ras_err_cnt_harvest;
  u32 bad_page_cnt_threshold;
  delayed_work ras_counte_delay_work;
  u32 ras_ue_count;         // totals of all blocks, refreshed by the delayed work
  u32 ras_ce_count;
  bool smu_i2c_registered;  // recovery init registered the SMU I2C adapter (no power manager did)
  ras_block_object objs[ZEDUVE_RAS_BLOCK__LAST];
};
inline constexpr u32 ZEDUVE_RAS_FLAG_INIT_BY_VBIOS = 1u << 0;
inline constexpr u32 ZEDUVE_RAS_FLAG_INIT_NEED_RESET = 1u << 1;

inline zeduve_ras* zeduve_ras_get_context(zeduve_device* adev) { return adev->ras; }

// Settings (module parameters; tests change them).
extern int zeduve_ras_enable;          // stored -1; the pre-initialisation sets 0
extern u32 zeduve_ras_mask;            // stored 0xffffffff
extern int zeduve_bad_page_threshold;  // stored -1: derived from the VRAM size
// For tests: when 0 or above, the capability check reads this in place of
// the enable setting (which the pre-initialisation forces to 0 before any
// test could change it).
extern int zeduve_ras_enable_override;

// The XGMI block's RAS table (the hive code installs it in
// `adev->gmc.xgmi.ras`); the error query of block 7 calls its count slot.
struct zeduve_xgmi_ras_funcs {
  int (*ras_late_init)(zeduve_device* adev);
  void (*ras_fini)(zeduve_device* adev);
  int (*query_ras_error_count)(zeduve_device* adev, ras_error_counts* err);   // 0 or -22
  void (*reset_ras_error_count)(zeduve_device* adev);
};

// ---- Set-up and teardown ------------------------------------------------------

[[nodiscard]] int zeduve_ras_init(zeduve_device* adev);        // 0 or -12
int zeduve_ras_recovery_init(zeduve_device* adev);              // 0 or -22
void zeduve_release_ras_context(zeduve_device* adev);
void zeduve_ras_resume(zeduve_device* adev);
void zeduve_ras_suspend(zeduve_device* adev);
void zeduve_ras_pre_fini(zeduve_device* adev);
int zeduve_ras_fini(zeduve_device* adev);
void zeduve_ras_set_error_query_ready(zeduve_device* adev, bool ready);
void zeduve_ras_check_supported(zeduve_device* adev, u32* hw_supported, u32* supported);

// ---- Block hooks ------------------------------------------------------------------

int zeduve_ras_block_late_init(zeduve_device* adev, zeduve_ras_block_if* ras_block, ras_fs_info* fs_info,
                               ras_ih_info* ih_info);
void zeduve_ras_block_late_fini(zeduve_device* adev, zeduve_ras_block_if* ras_block, ras_ih_info* ih_info);
// The late init shared by the memory, bus, machine-check and XGMI blocks:
// allocates the identity in *slot (block id, type 4) when absent, runs the
// block late init with the node name and callback, and frees the identity
// again when RAS is off for the block or the late init failed.  *enabled
// tells the caller whether to take its interrupt sources.
int zeduve_ras_late_init_family(zeduve_device* adev, zeduve_ras_block_if** slot, u32 block, const char* node_name,
                                ras_ih_cb cb, bool* enabled);
// Late fini of that family: when the identity exists, the block late fini
// and the identity freed.
void zeduve_ras_late_fini_family(zeduve_device* adev, zeduve_ras_block_if** slot);

int zeduve_ras_interrupt_dispatch(zeduve_device* adev, u32 block, zeduve_iv_entry* entry);
int zeduve_ras_reset_error_status(zeduve_device* adev, u32 block);
int zeduve_ras_query_error_status(zeduve_device* adev, ras_query_info* info);
int zeduve_ras_query_error_count(zeduve_device* adev, unsigned long* ce_count, unsigned long* ue_count);
int zeduve_ras_error_inject(zeduve_device* adev, ras_inject_info* info);

// Retired pages: each new record (not kept yet, compared on the low 52
// bits of its page number) has its 4096-byte VRAM page reserved and is
// appended to the kept list.  0 or -12.
int zeduve_ras_add_bad_pages(zeduve_device* adev, const ras_bad_page_record* bps, int pages);
// Appends the kept records the EEPROM table does not hold yet.  0 or -5.
int zeduve_ras_save_bad_pages(zeduve_device* adev);

void zeduve_ras_global_ras_isr(zeduve_device* adev);
bool zeduve_ras_intr_triggered();
void zeduve_ras_intr_cleared();
void zeduve_ras_raise_intr_for_test(bool raised);
bool zeduve_ras_edc_harvest_persistent(zeduve_device* adev);
bool zeduve_ras_persistent_edc_harvesting_supported(zeduve_device* adev);
bool zeduve_ras_need_emergency_restart(zeduve_device* adev);
int zeduve_ras_request_reset_on_boot(zeduve_device* adev, u32 block);
void zeduve_ras_mmhub_reset_error_counts(zeduve_device* adev);

// Feature control.
int zeduve_ras_feature_enable(zeduve_device* adev, zeduve_ras_block_if* head, bool enable);
int zeduve_ras_feature_enable_on_boot(zeduve_device* adev, zeduve_ras_block_if* head, bool enable);
u32 zeduve_ras_disable_all_features(zeduve_device* adev, bool bypass);
ras_block_object* zeduve_ras_find_obj(zeduve_device* adev, const zeduve_ras_block_if* head);

// Node readers (no file nodes are created for them).
long zeduve_ras_features_read(zeduve_device* adev, char* buf, size_t size);
long zeduve_ras_badpages_read(zeduve_device* adev, char* buf, size_t size, u64 pos);

// ---- The memory, bus and machine-check blocks ----------------------------------

int zeduve_umc_ras_late_init(zeduve_device* adev);
void zeduve_umc_ras_fini(zeduve_device* adev);
int zeduve_umc_process_ras_data_cb(zeduve_device* adev, ras_error_counts* err, zeduve_iv_entry* entry);
struct zeduve_irq_src;
int zeduve_umc_process_ecc_irq(zeduve_device* adev, zeduve_irq_src* source, zeduve_iv_entry* entry);
int zeduve_mmhub_ras_late_init(zeduve_device* adev);
void zeduve_mmhub_ras_fini(zeduve_device* adev);
int zeduve_nbio_ras_late_init(zeduve_device* adev);
void zeduve_nbio_ras_fini(zeduve_device* adev);

// The video BIOS version string holds `what` within its 20 bytes.
bool zeduve_ras_vbios_has(zeduve_device* adev, const char* what);
// Marks the device in recovery and queues the recovery work, once until the
// recovery ends; every call while it is pending is only counted once.
void zeduve_ras_request_recovery(zeduve_device* adev);

// ---- The EEPROM table -----------------------------------------------------------

int zeduve_ras_eeprom_init(zeduve_ras_eeprom_control* control, bool* exceed_err_limit);
int zeduve_ras_eeprom_reset_table(zeduve_ras_eeprom_control* control);
int zeduve_ras_eeprom_read(zeduve_ras_eeprom_control* control, ras_bad_page_record* records, u32 num);
int zeduve_ras_eeprom_append(zeduve_ras_eeprom_control* control, const ras_bad_page_record* records, u32 num);
inline constexpr u32 zeduve_ras_eeprom_max_record_count() { return RAS_TABLE_MAX_RECORDS; }
bool zeduve_ras_eeprom_check_err_threshold(zeduve_device* adev);
long zeduve_ras_eeprom_size_read(zeduve_device* adev, char* buf, size_t size, u64 pos);
long zeduve_ras_eeprom_dump_read(zeduve_device* adev, char* buf, size_t size, u64 pos);

// Record codec of the 24-byte EEPROM form.
void zeduve_ras_eeprom_encode_record(const ras_bad_page_record* rec, u8* out);
void zeduve_ras_eeprom_decode_record(const u8* in, ras_bad_page_record* rec);

// ---- Board EEPROM access ----------------------------------------------------------

// 19-bit EEPROM addresses: bits 16-18 the device on the bus, 0-15 the byte.
inline constexpr u32 EEPROM_ADDR_MASK = 0x7FFFF;
int zeduve_eeprom_read(i2c_adapter* adap, u32 eeprom_addr, u8* buf, u32 bytes);
int zeduve_eeprom_write(i2c_adapter* adap, u32 eeprom_addr, const u8* buf, u32 bytes);

// ---- FRU product record -----------------------------------------------------------

int zeduve_fru_get_product_info(zeduve_device* adev);   // 0, -19 or -22
int zeduve_fru_read_eeprom(zeduve_device* adev, u32 addrptr, u8* buff, u32 buff_size);

}  // namespace orv
