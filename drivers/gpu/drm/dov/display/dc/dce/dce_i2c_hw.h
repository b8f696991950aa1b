// The hardware I2C engine of a DDC line: up to four I2C transactions
// programmed into the engine's transaction registers and its data FIFO,
// started in one go; the software status is polled and the received bytes
// are read back from the FIFO.  One command at a time in the whole pool
// (the pool's buffer-in-use flag); under the DC lock; busy-waits.
#pragma once

#include "drivers/gpu/drm/dov/display/dc/dc_context.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce_aux_i2c.h"

namespace orv {

struct ddc;
struct resource_pool;

// Register numbers of one engine, in this order; 0 = absent.  The first
// three belong to the engine's DDC line, the others are shared.
struct dce_i2c_registers {
  u32 SETUP;
  u32 SPEED;
  u32 HW_STATUS;
  u32 DC_I2C_ARBITRATION;
  u32 DC_I2C_CONTROL;
  u32 DC_I2C_SW_STATUS;
  u32 DC_I2C_TRANSACTION0;
  u32 DC_I2C_TRANSACTION1;
  u32 DC_I2C_TRANSACTION2;
  u32 DC_I2C_TRANSACTION3;
  u32 DC_I2C_DATA;
  u32 MICROSECOND_TIME_BASE_DIV;
  u32 DC_I2C_DDCX_MEM_PWR_CNTL;
  u32 DC_I2C_DDCX_MEM_PWR_STATUS;
};
static_assert(sizeof(dce_i2c_registers) == 14 * 4);

// The 41 fields of a generation, in this order.
#define DCE_I2C_FIELDS(T)                \
  T DC_I2C_DDC1_ENABLE;                  \
  T DC_I2C_DDC1_TIME_LIMIT;              \
  T DC_I2C_DDC1_DATA_DRIVE_EN;           \
  T DC_I2C_DDC1_CLK_DRIVE_EN;            \
  T DC_I2C_DDC1_DATA_DRIVE_SEL;          \
  T DC_I2C_DDC1_INTRA_TRANSACTION_DELAY; \
  T DC_I2C_DDC1_INTRA_BYTE_DELAY;        \
  T DC_I2C_DDC1_HW_STATUS;               \
  T DC_I2C_SW_DONE_USING_I2C_REG;        \
  T DC_I2C_SW_USE_I2C_REG_REQ;           \
  T DC_I2C_NO_QUEUED_SW_GO;              \
  T DC_I2C_SW_PRIORITY;                  \
  T DC_I2C_SOFT_RESET;                   \
  T DC_I2C_SW_STATUS_RESET;              \
  T DC_I2C_GO;                           \
  T DC_I2C_SEND_RESET;                   \
  T DC_I2C_TRANSACTION_COUNT;            \
  T DC_I2C_DDC_SELECT;                   \
  T DC_I2C_DDC1_PRESCALE;                \
  T DC_I2C_DDC1_THRESHOLD;               \
  T DC_I2C_DDC1_START_STOP_TIMING_CNTL;  \
  T DC_I2C_SW_STOPPED_ON_NACK;           \
  T DC_I2C_SW_TIMEOUT;                   \
  T DC_I2C_SW_ABORTED;                   \
  T DC_I2C_SW_DONE;                      \
  T DC_I2C_SW_STATUS;                    \
  T DC_I2C_STOP_ON_NACK0;                \
  T DC_I2C_START0;                       \
  T DC_I2C_RW0;                          \
  T DC_I2C_STOP0;                        \
  T DC_I2C_COUNT0;                       \
  T DC_I2C_DATA_RW;                      \
  T DC_I2C_DATA;                         \
  T DC_I2C_INDEX;                        \
  T DC_I2C_INDEX_WRITE;                  \
  T XTAL_REF_DIV;                        \
  T MICROSECOND_TIME_BASE_DIV;           \
  T DC_I2C_DDC1_SEND_RESET_LENGTH;       \
  T DC_I2C_REG_RW_CNTL_STATUS;           \
  T I2C_LIGHT_SLEEP_FORCE;               \
  T I2C_MEM_PWR_STATE;

struct dce_i2c_mask {
  DCE_I2C_FIELDS(u32)
};
struct dce_i2c_shift {
  DCE_I2C_FIELDS(u8)
};
static_assert(sizeof(dce_i2c_mask) == 41 * 4);
static_assert(sizeof(dce_i2c_shift) == 41);

struct dce_i2c_hw {
  struct ddc* ddc;
  u32 engine_keep_power_up_count;
  u32 transaction_count;
  u32 buffer_used_bytes;
  u32 buffer_used_write;
  u32 reference_frequency;  // kHz
  u32 default_speed;        // kHz
  u32 engine_id;            // the DDC line
  u32 setup_limit;          // 0 means 255
  u32 send_reset_length;    // 0: no reset length to program
  u32 buffer_size;          // FIFO bytes
  dc_context* ctx;
  const dce_i2c_registers* regs;
  const dce_i2c_shift* shifts;
  const dce_i2c_mask* masks;
};

// Construct variants: DCE 8.x and 6.x; DCE 10.0 and 11.0; DCE 11.2 and
// 12.0; DCN 1.0; DCN 2.0 and later.  The engine record is zeroed by the
// pool.
void dce_i2c_hw_construct_dce8(dce_i2c_hw* hw, dc_context* ctx, u32 engine_id, const dce_i2c_registers* regs,
                               const dce_i2c_shift* shifts, const dce_i2c_mask* masks);
void dce_i2c_hw_construct_dce10(dce_i2c_hw* hw, dc_context* ctx, u32 engine_id, const dce_i2c_registers* regs,
                                const dce_i2c_shift* shifts, const dce_i2c_mask* masks);
void dce_i2c_hw_construct_dce11_2(dce_i2c_hw* hw, dc_context* ctx, u32 engine_id, const dce_i2c_registers* regs,
                                  const dce_i2c_shift* shifts, const dce_i2c_mask* masks);
void dce_i2c_hw_construct_dcn1(dce_i2c_hw* hw, dc_context* ctx, u32 engine_id, const dce_i2c_registers* regs,
                               const dce_i2c_shift* shifts, const dce_i2c_mask* masks);
void dce_i2c_hw_construct(dce_i2c_hw* hw, dc_context* ctx, u32 engine_id, const dce_i2c_registers* regs,
                          const dce_i2c_shift* shifts, const dce_i2c_mask* masks);

dce_i2c_hw* dce_i2c_hw_acquire_for_line(resource_pool* pool, ddc* ddc);
[[nodiscard]] bool dce_i2c_hw_run_command(resource_pool* pool, ddc* ddc, i2c_command* cmd, dce_i2c_hw* hw);
void dce_i2c_hw_program_speed(dce_i2c_hw* hw, u32 speed);

// The DCE 11.0 register record of DDC line `line` and the generation's
// field records; the DCE 8 masks lack the start/stop timing field.
dce_i2c_registers dce110_i2c_hw_regs(u32 line);
extern const dce_i2c_mask dce110_i2c_mask;
extern const dce_i2c_shift dce110_i2c_shift;
extern const dce_i2c_mask dce80_i2c_mask;

// The bit of the Display Core's memory low-power debug byte that powers the
// I2C FIFO down between commands.
inline constexpr u8 DC_MEM_LOW_POWER_I2C = 1u << 0;

}  // namespace orv
