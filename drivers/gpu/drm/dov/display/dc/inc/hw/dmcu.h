// The DMCU block as the Display Core's other parts reach it: the firmware
// state and the operations they call.  The DCE blocks fill the table; every
// slot may be absent.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"

namespace orv {

struct dmcu;
struct dc_link;
struct psr_setup;

struct dmcu_funcs {
  bool (*is_dmcu_initialized)(dmcu* dmcu);   // the firmware is out of reset
  bool (*send_edid_cea)(dmcu* dmcu, int offset, int total_length, u8* data, int length);
  bool (*recv_dov_vsdb)(dmcu* dmcu, int* version, int* min_frame_rate, int* max_frame_rate);
  bool (*recv_edid_cea_ack)(dmcu* dmcu, int* offset);
  // The PSR wait-loop count; the clock managers pass the display clock in
  // MHz divided by 7.
  void (*psr_wait_loop)(dmcu* dmcu, unsigned int wait_loop_number);
  // Writes `bytes_to_write` bytes into the microcontroller's instruction
  // RAM from `start_offset` on.
  bool (*load_iram)(dmcu* dmcu, unsigned int start_offset, const u8* iram_data, unsigned int bytes_to_write);
  // The slots below wait on the microcontroller's mailbox with bounded
  // polls (busy waits of a few milliseconds at most); the caller holds the
  // Display Core lock; none runs in interrupt context.
  bool (*dmcu_init)(dmcu* dmcu);
  bool (*set_psr_enable)(dmcu* dmcu, bool enable, bool wait);
  bool (*setup_psr)(dmcu* dmcu, dc_link* link, const psr_setup* psr_context);
  void (*get_psr_state)(dmcu* dmcu, u32* psr_state);
  void (*get_psr_wait_loop)(dmcu* dmcu, unsigned int* psr_wait_loop_number);
  bool (*lock_phy)(dmcu* dmcu);
  bool (*unlock_phy)(dmcu* dmcu);
};

// The PSR parameters the link layer fills for the microcontroller.
struct psr_setup {
  u32 channel;                 // AUX channel
  u32 transmitter_id;
  u32 engine_id;
  u32 controller_id;           // counted from 1
  u32 phy_type;
  u32 smu_phy_id;
  u32 crtc_timing_vertical_total;
  bool psr_supported_display_config;
  bool psr_exit_link_training_required;
  bool psr_frame_capture_indication_req;
  u32 sdp_transmit_line_num_deadline;
  u32 vsync_rate_hz;
  bool skip_psr_wait_for_pll_lock;
  u32 number_of_controllers;
  bool rfb_update_auto_en;
  u32 timehyst_frames;
  u32 hyst_lines;
  u32 aux_repeats;
  u32 psr_level;               // the low 16 bits are used
  u32 frame_delay;
  bool allow_smu_optimizations;
  bool allow_multi_disp_optimizations;
};

// What the microcontroller needs of a link's encoder; the pool fills it
// from the link encoder's table.  Any slot may be absent.
struct dmcu_link_hooks {
  // True when the link's encoder drives DP over a USB Type-C connector;
  // its transmitter then goes to `transmitter`.
  bool (*dp_usb_c_transmitter)(const dc_link* link, u32* transmitter);
  void (*psr_program_dp_dphy_fast_training)(dc_link* link, bool exit_link_training_required);
  void (*psr_program_secondary_packet)(dc_link* link, unsigned int sdp_transmit_line_num_deadline);
};

// Register numbers of the DMCU block (dword offsets, 0 = absent).
struct dce_dmcu_registers {
  u32 DMCU_CTRL;
  u32 DMCU_STATUS;
  u32 DMCU_RAM_ACCESS_CTRL;
  u32 DCI_MEM_PWR_STATUS;   // DCE
  u32 DMU_MEM_PWR_CNTL;     // DCN
  u32 DMCU_IRAM_WR_CTRL;
  u32 DMCU_IRAM_WR_DATA;
  u32 MASTER_COMM_DATA_REG1;
  u32 MASTER_COMM_DATA_REG2;
  u32 MASTER_COMM_DATA_REG3;
  u32 MASTER_COMM_CMD_REG;
  u32 MASTER_COMM_CNTL_REG;
  u32 SLAVE_COMM_DATA_REG1;
  u32 SLAVE_COMM_DATA_REG2;
  u32 SLAVE_COMM_DATA_REG3;
  u32 SLAVE_COMM_CMD_REG;
  u32 SLAVE_COMM_CNTL_REG;
  u32 DMCU_IRAM_RD_CTRL;
  u32 DMCU_IRAM_RD_DATA;
  u32 DMCU_INTERRUPT_TO_UC_EN_MASK;
  u32 SMU_INTERRUPT_CONTROL;
  u32 DC_DMCU_SCRATCH;
  u32 DMCUB_SCRATCH15;
  u32 MP0_SMN_C2PMSG_58;    // DCN 2.1: the security processor's version
};

// Field shifts and masks, in this order for every generation.
#define DMCU_FIELD_LIST(T)                                                             \
  T DMCU_IRAM_MEM_PWR_STATE;                                                           \
  T IRAM_HOST_ACCESS_EN;                                                               \
  T IRAM_WR_ADDR_AUTO_INC;                                                             \
  T IRAM_RD_ADDR_AUTO_INC;                                                             \
  T DMCU_ENABLE;                                                                       \
  T UC_IN_STOP_MODE;                                                                   \
  T UC_IN_RESET;                                                                       \
  T MASTER_COMM_CMD_REG_BYTE0;                                                         \
  T MASTER_COMM_INTERRUPT;                                                             \
  T SLAVE_COMM_INTERRUPT;                                                              \
  T DPHY_RX_FAST_TRAINING_CAPABLE;                                                     \
  T DPHY_LOAD_BEFORE_TRAINING;                                                         \
  T STATIC_SCREEN1_INT_TO_UC_EN;                                                       \
  T STATIC_SCREEN2_INT_TO_UC_EN;                                                       \
  T STATIC_SCREEN3_INT_TO_UC_EN;                                                       \
  T STATIC_SCREEN4_INT_TO_UC_EN;                                                       \
  T MAIN_INTERRUPT_TO_UC_EN;                                                           \
  T ABM_INTERRUPT_TO_UC_EN;                                                            \
  T DC_SMU_INT_ENABLE;
struct dce_dmcu_shift {
  DMCU_FIELD_LIST(u8)
};
struct dce_dmcu_mask {
  DMCU_FIELD_LIST(u32)
};
#undef DMCU_FIELD_LIST

// The firmware's versions, read from its instruction RAM.
struct dmcu_version {
  u32 interface_version;
  u32 abm_version;
  u32 psr_version;
  u32 build_version;
};

struct dmcu {
  dc_context* ctx;
  const dmcu_funcs* funcs;
  u32 dmcu_state;
  u32 psp_version;
  u32 cached_wait_loop_number;
  struct dmcu_version dmcu_version;
  bool auto_load_dmcu;
  // The DCE/DCN block's records (filled by the pool at creation).
  const dce_dmcu_registers* regs;
  const dce_dmcu_shift* dmcu_shift;
  const dce_dmcu_mask* dmcu_mask;
  const dmcu_link_hooks* link_hooks;  // may be absent
};

}  // namespace orv
