// The DMUB service: the hardware-independent driver of the display
// microcontroller.  It lays the firmware's eight memory windows out in one
// GPU buffer, reads the firmware's metadata block, starts the
// microcontroller with its windows and mailboxes programmed, runs the
// inbox1 command ring, reads outbox1 notifications and outbox0 trace
// entries, sends GPINT commands and reports boot status and diagnostics.
// Every register access goes through the generation's hardware functions
// (`dmub_srv_hw_funcs`) and the service's register callbacks.
//
// No locks: the caller serialises producers of the inbox1 ring.  Nothing
// here logs except the one-time warning for a missing window at start.
#pragma once

#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_cmd.h"

namespace orv {

enum dmub_status : int {
  DMUB_STATUS_OK = 0,
  DMUB_STATUS_NO_DATA = 1,
  DMUB_STATUS_QUEUE_FULL = 2,
  DMUB_STATUS_TIMEOUT = 3,
  DMUB_STATUS_INVALID = 4,
};

enum dmub_asic : int {
  DMUB_ASIC_NONE = 0,
  DMUB_ASIC_DCN20 = 1,
  DMUB_ASIC_DCN21 = 2,
  DMUB_ASIC_DCN30 = 3,
  DMUB_ASIC_DCN301 = 4,
  DMUB_ASIC_DCN302 = 5,
  DMUB_ASIC_DCN303 = 6,
  DMUB_ASIC_DCN31 = 7,
  DMUB_ASIC_MAX,
};

enum dmub_window_id : u32 {
  DMUB_WINDOW_0_INST_CONST = 0,
  DMUB_WINDOW_1_STACK = 1,
  DMUB_WINDOW_2_BSS_DATA = 2,
  DMUB_WINDOW_3_VBIOS = 3,
  DMUB_WINDOW_4_MAILBOX = 4,
  DMUB_WINDOW_5_TRACEBUFF = 5,
  DMUB_WINDOW_6_FW_STATE = 6,
  DMUB_WINDOW_7_SCRATCH_MEM = 7,
  DMUB_WINDOW_TOTAL = 8,
};

// Fixed sizes of the layout.
inline constexpr u32 DMUB_STACK_SIZE = 0xA0000;          // window 1
inline constexpr u32 DMUB_MAILBOX_SIZE = 0x4000;         // window 4: inbox1 then outbox1
inline constexpr u32 DMUB_RB_SIZE = 8192;                // each of the two mailbox rings
inline constexpr u32 DMUB_TRACE_BUFFER_SIZE = 0x10000;   // window 5 without metadata
inline constexpr u32 DMUB_FW_STATE_SIZE = 0x10000;       // window 6 without metadata
inline constexpr u32 DMUB_SCRATCH_MEM_SIZE = 256;        // window 7
inline constexpr u32 DMUB_PSP_HEADER_BYTES = 256;        // around the instruction blob in the file
inline constexpr u32 DMUB_PSP_FOOTER_BYTES = 256;
inline constexpr u32 DMUB_OUTBOX0_HEADER_BYTES = 16;     // in front of the trace entries
// Metadata sizes above this are refused (the layout is 32-bit).
inline constexpr u32 DMUB_META_SIZE_LIMIT = 0x1000000;

struct dmub_srv;

// --- Memory ------------------------------------------------------------------------
struct dmub_fb {
  void* cpu_addr;
  u64 gpu_addr;
  u32 size;
};

struct dmub_region {
  u32 base;
  u32 top;
};

struct dmub_window {
  u64 offset;          // GPU address
  dmub_region region;  // the firmware's addresses
};

// A ring of the mailboxes; offsets are bytes below the capacity.
struct dmub_rb {
  void* base_address;
  u32 rptr;
  u32 wrpt;
  u32 capacity;
  void* ctx;
  dmub_srv* dmub;
};

// --- Register tables ----------------------------------------------------------------
#define DMUB_CW_REGS(X, n) X(DMCUB_REGION3_CW##n##_OFFSET) X(DMCUB_REGION3_CW##n##_OFFSET_HIGH) \
  X(DMCUB_REGION3_CW##n##_BASE_ADDRESS) X(DMCUB_REGION3_CW##n##_TOP_ADDRESS)
#define DMUB_COMMON_REGS(X)                                                                      \
  X(DMCUB_CNTL) X(DMCUB_MEM_CNTL) X(DMCUB_SEC_CNTL) X(DMCUB_INBOX0_SIZE) X(DMCUB_INBOX0_RPTR)   \
  X(DMCUB_INBOX0_WPTR) X(DMCUB_INBOX1_BASE_ADDRESS) X(DMCUB_INBOX1_SIZE) X(DMCUB_INBOX1_RPTR)   \
  X(DMCUB_INBOX1_WPTR) X(DMCUB_OUTBOX0_BASE_ADDRESS) X(DMCUB_OUTBOX0_SIZE) X(DMCUB_OUTBOX0_RPTR) \
  X(DMCUB_OUTBOX0_WPTR) X(DMCUB_OUTBOX1_BASE_ADDRESS) X(DMCUB_OUTBOX1_SIZE) X(DMCUB_OUTBOX1_RPTR) \
  X(DMCUB_OUTBOX1_WPTR) DMUB_CW_REGS(X, 0) DMUB_CW_REGS(X, 1) DMUB_CW_REGS(X, 2)                 \
  DMUB_CW_REGS(X, 3) DMUB_CW_REGS(X, 4) DMUB_CW_REGS(X, 5) DMUB_CW_REGS(X, 6) DMUB_CW_REGS(X, 7) \
  X(DMCUB_REGION4_OFFSET) X(DMCUB_REGION4_OFFSET_HIGH) X(DMCUB_REGION4_TOP_ADDRESS)              \
  X(DMCUB_REGION5_OFFSET) X(DMCUB_REGION5_OFFSET_HIGH) X(DMCUB_REGION5_TOP_ADDRESS)              \
  X(DMCUB_SCRATCH0) X(DMCUB_SCRATCH1) X(DMCUB_SCRATCH2) X(DMCUB_SCRATCH3) X(DMCUB_SCRATCH4)      \
  X(DMCUB_SCRATCH5) X(DMCUB_SCRATCH6) X(DMCUB_SCRATCH7) X(DMCUB_SCRATCH8) X(DMCUB_SCRATCH9)      \
  X(DMCUB_SCRATCH10) X(DMCUB_SCRATCH11) X(DMCUB_SCRATCH12) X(DMCUB_SCRATCH13)                    \
  X(DMCUB_SCRATCH14) X(DMCUB_SCRATCH15) X(DMCUB_GPINT_DATAIN1) X(DMCUB_TIMER_CURRENT)            \
  X(DMCUB_UNDEFINED_ADDRESS_FAULT_ADDR) X(DMCUB_INST_FETCH_FAULT_ADDR)                           \
  X(DMCUB_DATA_WRITE_FAULT_ADDR) X(CC_DC_PIPE_DIS) X(MMHUBBUB_SOC_RESET_CNTL)                    \
  X(DCN_VM_FB_LOCATION_BASE) X(DCN_VM_FB_OFFSET)
#define DMUB_COMMON_FIELDS(X)                                                                    \
  X(DMCUB_ENABLE) X(DMCUB_SOFT_RESET) X(DMCUB_TRACEPORT_EN) X(DMCUB_MEM_READ_SPACE)              \
  X(DMCUB_MEM_WRITE_SPACE) X(DMCUB_SEC_RESET) X(DMCUB_MEM_UNIT_ID) X(DMCUB_SEC_RESET_STATUS)     \
  X(DMCUB_REGION3_CW_TOP_ADDRESS) X(DMCUB_REGION3_CW_ENABLE) X(DMCUB_REGION4_TOP_ADDRESS)        \
  X(DMCUB_REGION4_ENABLE) X(DMCUB_REGION5_TOP_ADDRESS) X(DMCUB_REGION5_ENABLE)                   \
  X(DC_DMCUB_ENABLE) X(DMUIF_SOC_RESET) X(FB_BASE) X(FB_OFFSET)
// DCN 3.1 adds a second control register, the GPINT data-out register and
// the GPINT interrupt registers.
#define DMUB_DCN31_REGS(X) DMUB_COMMON_REGS(X) X(DMCUB_CNTL2) X(DMCUB_GPINT_DATAOUT) \
  X(DMCUB_INTERRUPT_ENABLE) X(DMCUB_INTERRUPT_ACK)
#define DMUB_DCN31_FIELDS(X) DMUB_COMMON_FIELDS(X) X(DMCUB_SOFT_RESET2) X(DMCUB_GPINT_IH_INT_EN) \
  X(DMCUB_GPINT_IH_INT_ACK)

#define DMUB_DECL_U32(n) u32 n;
#define DMUB_DECL_U8(n) u8 n;
// Absolute dword offsets (0: the generation has no such register),
// then field shifts, then field masks.
struct dmub_srv_common_regs {
  struct { DMUB_COMMON_REGS(DMUB_DECL_U32) } offset;
  struct { DMUB_COMMON_FIELDS(DMUB_DECL_U8) } shift;
  struct { DMUB_COMMON_FIELDS(DMUB_DECL_U32) } mask;
};
struct dmub_srv_dcn31_regs {
  struct { DMUB_DCN31_REGS(DMUB_DECL_U32) } offset;
  struct { DMUB_DCN31_FIELDS(DMUB_DECL_U8) } shift;
  struct { DMUB_DCN31_FIELDS(DMUB_DECL_U32) } mask;
};
#undef DMUB_DECL_U32
#undef DMUB_DECL_U8

extern const dmub_srv_common_regs dmub_srv_dcn20_regs;
extern const dmub_srv_common_regs dmub_srv_dcn21_regs;
extern const dmub_srv_common_regs dmub_srv_dcn30_regs;
extern const dmub_srv_common_regs dmub_srv_dcn301_regs;
extern const dmub_srv_common_regs dmub_srv_dcn302_regs;
extern const dmub_srv_common_regs dmub_srv_dcn303_regs;
extern const dmub_srv_dcn31_regs dmub_srv_dcn31_reg_table;

// --- Hardware start parameters and diagnostics ---------------------------------------
struct dmub_srv_hw_params {
  dmub_fb* fb[DMUB_WINDOW_TOTAL];
  u64 fb_base;
  u64 fb_offset;
  u32 psp_version;
  bool load_inst_const;       // copy the instructions in through the back door
  bool skip_panel_power_sequence;
  bool disable_z10;
};

struct dmub_diagnostic_data {
  u32 dmcub_version;
  u32 scratch[16];
  u32 pc;
  u32 undefined_address_fault_addr;
  u32 inst_fetch_fault_addr;
  u32 data_write_fault_addr;
  u32 inbox1_rptr;
  u32 inbox1_wptr;
  u32 inbox1_size;
  u32 inbox0_rptr;
  u32 inbox0_wptr;
  u32 inbox0_size;
  u8 is_dmcub_enabled : 1;
  u8 is_dmcub_soft_reset : 1;
  u8 is_dmcub_secure_reset : 1;
  u8 is_traceport_en : 1;
  u8 is_cw0_enabled : 1;
  u8 is_cw6_enabled : 1;
};

// --- Hardware functions ---------------------------------------------------------------
// Every slot takes the service first; none sleeps longer than its busy
// waits, none allocates, none takes a lock.
struct dmub_srv_hw_funcs {
  void (*init)(dmub_srv* dmub);   // never set or called
  void (*reset)(dmub_srv* dmub);  // stops the firmware (GPINT stop when it runs) and holds it in reset
  void (*reset_release)(dmub_srv* dmub);
  void (*backdoor_load)(dmub_srv* dmub, const dmub_window* cw0, const dmub_window* cw1);
  void (*setup_windows)(dmub_srv* dmub, const dmub_window* cw2, const dmub_window* cw3, const dmub_window* cw4,
                        const dmub_window* cw5, const dmub_window* cw6);
  void (*setup_mailbox)(dmub_srv* dmub, const dmub_region* inbox1);
  u32 (*get_inbox1_rptr)(dmub_srv* dmub);
  void (*set_inbox1_wptr)(dmub_srv* dmub, u32 wptr_offset);
  void (*setup_out_mailbox)(dmub_srv* dmub, const dmub_region* outbox1);
  u32 (*get_outbox1_wptr)(dmub_srv* dmub);
  void (*set_outbox1_rptr)(dmub_srv* dmub, u32 rptr_offset);
  void (*setup_outbox0)(dmub_srv* dmub, const dmub_region* outbox0);
  u32 (*get_outbox0_wptr)(dmub_srv* dmub);
  void (*set_outbox0_rptr)(dmub_srv* dmub, u32 rptr_offset);
  u32 (*emul_get_inbox1_rptr)(dmub_srv* dmub);                 // from the creation parameters only
  void (*emul_set_inbox1_wptr)(dmub_srv* dmub, u32 wptr_offset);
  bool (*is_supported)(dmub_srv* dmub);
  bool (*is_hw_init)(dmub_srv* dmub);
  bool (*is_phy_init)(dmub_srv* dmub);
  void (*enable_dmub_boot_options)(dmub_srv* dmub, const dmub_srv_hw_params* params);
  void (*skip_panel_power_sequence)(dmub_srv* dmub, bool skip);
  u32 (*get_fw_status)(dmub_srv* dmub);
  void (*set_gpint)(dmub_srv* dmub, u32 reg);
  bool (*is_gpint_acked)(dmub_srv* dmub, u32 reg);
  u32 (*get_gpint_response)(dmub_srv* dmub);
  u32 (*get_gpint_dataout)(dmub_srv* dmub);
  void (*send_inbox0_cmd)(dmub_srv* dmub, u32 data);   // never set in this build
  u32 (*get_current_time)(dmub_srv* dmub);
  void (*get_diagnostic_data)(dmub_srv* dmub, dmub_diagnostic_data* data);
};

// The register callbacks: (user context, absolute dword offset).
struct dmub_srv_base_funcs {
  u32 (*reg_read)(void* ctx, u32 offset);
  void (*reg_write)(void* ctx, u32 offset, u32 value);
};

struct dmub_srv {
  dmub_asic asic;
  void* user_ctx;
  u32 fw_version;
  bool is_virtual;
  dmub_fb scratch_mem_fb;
  volatile void* fw_state;   // CPU address of window 6
  const dmub_srv_common_regs* regs;
  const dmub_srv_dcn31_regs* regs_dcn31;
  dmub_srv_base_funcs funcs;
  dmub_srv_hw_funcs hw_funcs;
  dmub_rb inbox1_rb;
  dmub_rb outbox1_rb;
  dmub_rb outbox0_rb;
  bool sw_init;
  bool hw_init;
  u64 fb_base;
  u64 fb_offset;
  u32 psp_version;
};

// --- Parameters ---------------------------------------------------------------------
struct dmub_srv_create_params {
  dmub_srv_base_funcs funcs;
  const dmub_srv_hw_funcs* hw_funcs;   // optional: its emulation slots and support query win
  void* user_ctx;
  dmub_asic asic;
  u32 fw_version;                      // 0: from the metadata
  bool is_virtual;
};

struct dmub_srv_region_params {
  u32 inst_const_size;
  u32 bss_data_size;
  u32 vbios_size;
  const u8* fw_inst_const;
  const u8* fw_bss_data;
  bool is_mailbox_in_inbox;
};

struct dmub_srv_region_info {
  u32 fb_size;
  u32 inbox_size;
  u8 num_regions;
  dmub_region regions[DMUB_WINDOW_TOTAL];
};

struct dmub_srv_fb_params {
  const dmub_srv_region_info* region_info;
  void* cpu_fb_addr;
  void* cpu_inbox_addr;
  u64 gpu_fb_addr;
  u64 gpu_inbox_addr;
};

struct dmub_srv_fb_info {
  u8 num_fb;
  dmub_fb fb[DMUB_WINDOW_TOTAL];
};

// --- Operations ---------------------------------------------------------------------
[[nodiscard]] dmub_status dmub_srv_create(dmub_srv* dmub, const dmub_srv_create_params* params);
void dmub_srv_destroy(dmub_srv* dmub);
[[nodiscard]] dmub_status dmub_srv_calc_region_info(dmub_srv* dmub, const dmub_srv_region_params* params,
                                                    dmub_srv_region_info* out);
[[nodiscard]] dmub_status dmub_srv_calc_fb_info(dmub_srv* dmub, const dmub_srv_fb_params* params,
                                                dmub_srv_fb_info* out);
[[nodiscard]] dmub_status dmub_srv_has_hw_support(dmub_srv* dmub, bool* is_supported);
[[nodiscard]] dmub_status dmub_srv_is_hw_init(dmub_srv* dmub, bool* is_hw_init);
[[nodiscard]] dmub_status dmub_srv_hw_init(dmub_srv* dmub, const dmub_srv_hw_params* params);
[[nodiscard]] dmub_status dmub_srv_hw_reset(dmub_srv* dmub);
[[nodiscard]] dmub_status dmub_srv_cmd_queue(dmub_srv* dmub, const dmub_rb_cmd* cmd);
[[nodiscard]] dmub_status dmub_srv_cmd_execute(dmub_srv* dmub);
[[nodiscard]] dmub_status dmub_srv_wait_for_idle(dmub_srv* dmub, u32 timeout_us);
[[nodiscard]] dmub_status dmub_srv_cmd_with_reply_data(dmub_srv* dmub, dmub_rb_cmd* cmd);
[[nodiscard]] dmub_status dmub_srv_wait_for_auto_load(dmub_srv* dmub, u32 timeout_us);
[[nodiscard]] dmub_status dmub_srv_wait_for_phy_init(dmub_srv* dmub, u32 timeout_us);
[[nodiscard]] dmub_status dmub_srv_send_gpint_command(dmub_srv* dmub, u32 command_code, u16 param, u32 timeout_us);
[[nodiscard]] dmub_status dmub_srv_get_gpint_response(dmub_srv* dmub, u32* response);
[[nodiscard]] dmub_status dmub_srv_get_gpint_dataout(dmub_srv* dmub, u32* dataout);
[[nodiscard]] dmub_status dmub_srv_get_fw_boot_status(dmub_srv* dmub, u32* status);
[[nodiscard]] dmub_status dmub_srv_stat_get_notification(dmub_srv* dmub, dmub_notification* notify);
bool dmub_srv_get_diagnostic_data(dmub_srv* dmub, dmub_diagnostic_data* diag_data);
// Makes CPU writes to a window visible to the microcontroller; nothing to
// do in this build (the windows are mapped uncached).
inline void dmub_flush_buffer_mem(const dmub_fb*) {}

// The metadata block of a firmware, or null (exposed for the tests of its
// placement rules).
const dmub_fw_meta_info* dmub_get_fw_meta_info(const dmub_srv_region_params* params);

}  // namespace orv
