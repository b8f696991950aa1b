// The DP AUX engine: one hardware AUX channel of the display engine driven
// by software.  A transaction wins the channel from the DMCU, opens the
// connector's DDC pair for AUX, writes one request into the channel's
// software FIFO, starts it, waits for completion, classifies the status,
// reads the reply and gives the channel back; the retry policy for defers,
// NACKs, time-outs and invalid replies sits on top.  Shared by the DCE and
// DCN generations: only the register, mask and shift records differ.  No
// lock: the DDC service runs one transaction at a time per channel, under
// the DC lock; transactions busy-wait and sleep only for defer delays.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/hw/aux_engine.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_aux_i2c.h"

namespace orv {

struct ddc;
struct ddc_service;

// Register numbers of one channel, in this order; 0 = absent.
struct dce110_aux_registers {
  u32 AUX_CONTROL;
  u32 AUX_ARB_CONTROL;
  u32 AUX_SW_DATA;
  u32 AUX_SW_CONTROL;
  u32 AUX_INTERRUPT_CONTROL;
  u32 AUX_DPHY_RX_CONTROL1;  // only where the extended time-out is configurable
  u32 AUX_SW_STATUS;
  u32 AUXN_IMPCAL;
  u32 AUXP_IMPCAL;
  u32 AUX_RESET_MASK;  // non-zero where enabling needs the reset handshake
};
static_assert(sizeof(dce110_aux_registers) == 40);

// The 24 fields of a generation, in this order: a 32-bit mask each (0 =
// absent) and an 8-bit shift each.
#define DCE_AUX_FIELDS(T)                                                                                  \
  T AUX_EN;                                                                                                \
  T AUX_RESET;                                                                                             \
  T AUX_RESET_DONE;                                                                                        \
  T AUX_REG_RW_CNTL_STATUS;                                                                                \
  T AUX_SW_USE_AUX_REG_REQ;                                                                                \
  T AUX_SW_DONE_USING_AUX_REG;                                                                             \
  T AUX_SW_AUTOINCREMENT_DISABLE;                                                                          \
  T AUX_SW_DATA_RW;                                                                                        \
  T AUX_SW_INDEX;                                                                                          \
  T AUX_SW_GO;                                                                                             \
  T AUX_SW_DATA;                                                                                           \
  T AUX_SW_REPLY_BYTE_COUNT;                                                                               \
  T AUX_SW_DONE;                                                                                           \
  T AUX_SW_DONE_ACK;                                                                                       \
  T AUXN_IMPCAL_ENABLE;                                                                                    \
  T AUXP_IMPCAL_ENABLE;                                                                                    \
  T AUXN_IMPCAL_OVERRIDE_ENABLE;                                                                           \
  T AUXP_IMPCAL_OVERRIDE_ENABLE;                                                                           \
  T AUX_RX_TIMEOUT_LEN;                                                                                    \
  T AUX_RX_TIMEOUT_LEN_MUL;                                                                                \
  T AUXN_CALOUT_ERROR_AK;                                                                                  \
  T AUXP_CALOUT_ERROR_AK;                                                                                  \
  T AUX_SW_START_DELAY;                                                                                    \
  T AUX_SW_WR_BYTES;

struct dce110_aux_registers_mask {
  DCE_AUX_FIELDS(u32)
};
struct dce110_aux_registers_shift {
  DCE_AUX_FIELDS(u8)
};
static_assert(sizeof(dce110_aux_registers_mask) == 24 * 4);
static_assert(sizeof(dce110_aux_registers_shift) == 24);

struct dce_aux;

// One writable table serves every engine; it starts empty and the
// construct fills `set_receive_timeout` when the extended time-out is
// available.  Callers test the slot.  Under the DC lock; may busy-wait.
struct dce_aux_funcs {
  u32 (*set_receive_timeout)(ddc_service* ddc, u32 timeout);  // returns the previous time-out (µs)
  void (*destroy)(dce_aux** engine);                           // stays empty
};
extern dce_aux_funcs dce_aux_engine_funcs;

struct dce_aux {
  u32 inst;
  struct ddc* ddc;  // held while a transaction runs
  dc_context* ctx;
  const dce_aux_funcs* funcs;
  const dce110_aux_registers* regs;
  const dce110_aux_registers_mask* mask;
  const dce110_aux_registers_shift* shift;
  u32 polling_timeout_period;  // µs
};

// The polling period the DCE pools construct their engines with.
inline constexpr u32 SW_AUX_TIMEOUT_PERIOD_MULTIPLIER = 6;
inline constexpr u32 AUX_TIMEOUT_PERIOD = 400;
inline constexpr u32 DCE_AUX_POLLING_TIMEOUT_PERIOD = SW_AUX_TIMEOUT_PERIOD_MULTIPLIER * AUX_TIMEOUT_PERIOD;  // 2400

// Attempts and retry limits of the retry policy.
inline constexpr int AUX_MAX_RETRIES = 7;
inline constexpr int AUX_MAX_DEFER_RETRIES = 7;
inline constexpr int AUX_MAX_I2C_DEFER_RETRIES = 7;
inline constexpr int AUX_MAX_INVALID_REPLY_RETRIES = 2;
inline constexpr int AUX_MAX_TIMEOUT_RETRIES = 3;
inline constexpr u32 AUX_MAX_DEFER_WAIT_INTERVAL = 50;  // ms

void dce110_aux_engine_construct(dce_aux* aux_engine, dc_context* ctx, u32 inst, u32 timeout_period,
                                 const dce110_aux_registers* regs, const dce110_aux_registers_mask* mask,
                                 const dce110_aux_registers_shift* shift, bool is_ext_aux_timeout_configurable);
void dce110_engine_destroy(dce_aux** engine);
inline void dce_aux_engine_destroy(dce_aux** engine) { dce110_engine_destroy(engine); }

int dce_aux_transfer_once(ddc_service* ddc, aux_payload* payload, aux_return_code_type* operation_result);
int dce_aux_transfer_raw(ddc_service* ddc, aux_payload* payload, aux_return_code_type* operation_result);
int dce_aux_transfer_through_dmub(ddc_service* ddc, aux_payload* payload, aux_return_code_type* operation_result);
[[nodiscard]] bool dce_aux_transfer_with_retries(ddc_service* ddc, aux_payload* payload);
u32 dce_aux_set_receive_timeout(ddc_service* ddc, u32 timeout);

// The engine of a service: the pool's engine at the enumerator of the data
// pin of the service's DDC pair; none when the service, its pair, its Display
// Core or that engine is missing.
dce_aux* dce_aux_engine_of(const ddc_service* ddc);

// The DCE 11.0 register record of channel `inst`, and the generation's
// field records (built from the shared register header).
dce110_aux_registers dce110_aux_regs(u32 inst);
extern const dce110_aux_registers_mask dce110_aux_mask;
extern const dce110_aux_registers_shift dce110_aux_shift;

}  // namespace orv
