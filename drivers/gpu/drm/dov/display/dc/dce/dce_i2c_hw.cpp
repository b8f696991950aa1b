// The hardware I2C engine and the I2C dispatcher (see dce_i2c_hw.h and
// dce_i2c.h).
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_hw.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c.h"
#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

namespace ri = regs::dce110_i2c;

// A zero mask means a field the hardware lacks; __builtin_ctz is undefined for 0, so it gets shift
// 0. A mask of 0x30, for example, gives 4, its lowest set bit.
constexpr u8 shift_of(u32 mask) { return mask ? static_cast<u8>(__builtin_ctz(mask)) : 0; }

// Expands to two arguments, shift then mask. In the update and set calls a value follows each one,
// so a field takes three arguments and the number in front must equal the count of such triples; a
// mismatch is not caught by the macros.
#define I2C_FIELD(h, f) (h)->shifts->f, (h)->masks->f
#define I2C_UPDATE(h, reg, ...) generic_reg_update_ex((h)->ctx, (h)->regs->reg, __VA_ARGS__)
// Unlike I2C_UPDATE, this starts from the value passed in rather than from the register's present
// content, and yields the value written, so that a following write can build on it.
#define I2C_SET_EX(h, reg, val, ...) generic_reg_set_ex((h)->ctx, (h)->regs->reg, (val), __VA_ARGS__)
#define I2C_GET(h, reg, f, out) generic_reg_get((h)->ctx, (h)->regs->reg, I2C_FIELD(h, f), (out))

// I2C actions of a payload.
constexpr u8 kActionWrite = 0x00, kActionRead = 0x10, kActionWriteMot = 0x40, kActionReadMot = 0x50;

const dc* dc_of(const dce_i2c_hw* hw) { return hw->ctx ? hw->ctx->dc : nullptr; }

// The debug bit alone is not enough: a memory power register address of 0 also turns this off,
// which is the case for the table that dce110_i2c_hw_regs builds. setup_engine and release_engine
// both ask here, so the wake and the sleep stay paired.
bool mem_low_power(const dce_i2c_hw* hw) {
  const dc* d = dc_of(hw);
  return d && (d->debug.mem_low_power_bits & DC_MEM_LOW_POWER_I2C) && hw->regs->DC_I2C_DDCX_MEM_PWR_CNTL;
}

// Any non-zero status counts as busy here, whereas wait_for_completion keeps polling only while
// the status is exactly 1.
bool is_hw_busy(dce_i2c_hw* hw) {
  u32 i2c_sw_status = 0;
  I2C_GET(hw, DC_I2C_SW_STATUS, DC_I2C_SW_STATUS, &i2c_sw_status);
  return i2c_sw_status != 0;
}

// The engine can be had when the hardware side is not using the line and the DMCU does not own the
// I2C registers. Without a HW_STATUS register the first test runs on the initial 0, and ownership
// is then read from the arbitration register.
bool is_engine_available(dce_i2c_hw* hw) {
  u32 hw_status = 0, owner = 0;
  if (hw->regs->HW_STATUS) I2C_GET(hw, HW_STATUS, DC_I2C_DDC1_HW_STATUS, &hw_status);
  if (hw_status == ri::DC_I2C_HW_STATUS_USED_BY_HW) return false;
  I2C_GET(hw, DC_I2C_ARBITRATION, DC_I2C_REG_RW_CNTL_STATUS, &owner);
  return owner != ri::DC_I2C_OWNER_DMCU;
}

// Needs both signs: a non-zero software status and an engine that cannot be had. A status left
// over from an earlier transfer therefore does not block a command while the arbitration is still
// in our favour.
bool is_engine_in_use(dce_i2c_hw* hw) {
  if (!is_hw_busy(hw)) return false;
  return !is_engine_available(hw);
}

// Takes the register set from the arbiter and readies the line for a command. The steps are
// ordered: wake the buffer memory, request the registers, and only then program speed, control and
// setup. release_engine undoes this.
void setup_engine(dce_i2c_hw* hw) {
  const dc* d = dc_of(hw);
  if (mem_low_power(hw)) {
    // Lifts the forced light sleep and waits for the power state to read 0 before the engine is
    // used.
    I2C_UPDATE(hw, DC_I2C_DDCX_MEM_PWR_CNTL, 1, I2C_FIELD(hw, I2C_LIGHT_SLEEP_FORCE), 0);
    generic_reg_wait(hw->ctx, hw->regs->DC_I2C_DDCX_MEM_PWR_STATUS, hw->shifts->I2C_MEM_PWR_STATE,
                     hw->masks->I2C_MEM_PWR_STATE, 0, 0, 5, __func__, __LINE__);
  }
  // The request is issued twice, as the arbitration wants it.
  I2C_UPDATE(hw, DC_I2C_ARBITRATION, 1, I2C_FIELD(hw, DC_I2C_SW_USE_I2C_REG_REQ), 1);
  I2C_UPDATE(hw, DC_I2C_ARBITRATION, 1, I2C_FIELD(hw, DC_I2C_SW_USE_I2C_REG_REQ), 1);

  // Without a dc the speed is 0, which dce_i2c_hw_program_speed ignores, so the register keeps its
  // present rate. The command's own speed is programmed later by dce_i2c_hw_run_command.
  dce_i2c_hw_program_speed(hw, d ? d->caps.i2c_speed_in_khz : 0);

  // Clears GO, the resets and the transaction count, resets the old software status so that it
  // cannot be taken for the next command's result, and routes the shared engine to this line
  // through engine_id.
  I2C_UPDATE(hw, DC_I2C_CONTROL, 6, I2C_FIELD(hw, DC_I2C_GO), 0, I2C_FIELD(hw, DC_I2C_SOFT_RESET), 0,
             I2C_FIELD(hw, DC_I2C_SEND_RESET), 0, I2C_FIELD(hw, DC_I2C_SW_STATUS_RESET), 1,
             I2C_FIELD(hw, DC_I2C_TRANSACTION_COUNT), 0, I2C_FIELD(hw, DC_I2C_DDC_SELECT), hw->engine_id);

  // A limit of 0 is read as not set and becomes 255. The constructors here set either 255 or 3.
  const u32 limit = hw->setup_limit ? hw->setup_limit : 255;
  // A reset length of 0 leaves that field untouched; only dce_i2c_hw_construct sets a non-zero
  // one.
  if (hw->send_reset_length)
    I2C_UPDATE(hw, SETUP, 3, I2C_FIELD(hw, DC_I2C_DDC1_TIME_LIMIT), limit, I2C_FIELD(hw, DC_I2C_DDC1_ENABLE), 1,
               I2C_FIELD(hw, DC_I2C_DDC1_SEND_RESET_LENGTH), hw->send_reset_length);
  else
    I2C_UPDATE(hw, SETUP, 2, I2C_FIELD(hw, DC_I2C_DDC1_TIME_LIMIT), limit, I2C_FIELD(hw, DC_I2C_DDC1_ENABLE), 1);

  I2C_UPDATE(hw, DC_I2C_ARBITRATION, 1, I2C_FIELD(hw, DC_I2C_NO_QUEUED_SW_GO), 0);
}

// Gives the engine back after success and failure alike. Speed and setup are written before the
// arbitration hand-over, since the registers are no longer ours to program after it.
void release_engine(dce_i2c_hw* hw) {
  const dc* d = dc_of(hw);
  u32 sw_status = 0;
  I2C_GET(hw, DC_I2C_SW_STATUS, DC_I2C_SW_STATUS, &sw_status);
  // Status 1 means a transfer is still running, as after a wait that ran out of polls. It then
  // needs a soft reset too; otherwise resetting the status is enough.
  if (sw_status == 1)
    I2C_UPDATE(hw, DC_I2C_CONTROL, 2, I2C_FIELD(hw, DC_I2C_SOFT_RESET), 1, I2C_FIELD(hw, DC_I2C_SW_STATUS_RESET), 1);
  else
    I2C_UPDATE(hw, DC_I2C_CONTROL, 1, I2C_FIELD(hw, DC_I2C_SW_STATUS_RESET), 1);
  // construct_common sets the count to 1, so the line stays enabled between commands unless the
  // count is brought down to 0.
  if (!hw->engine_keep_power_up_count) I2C_UPDATE(hw, SETUP, 1, I2C_FIELD(hw, DC_I2C_DDC1_ENABLE), 0);

  // Leaves the line at the HDCP rate between commands, not at the rate of the command that just
  // ended.
  dce_i2c_hw_program_speed(hw, d ? d->caps.i2c_speed_in_khz_hdcp : 0);

  I2C_UPDATE(hw, DC_I2C_ARBITRATION, 2, I2C_FIELD(hw, DC_I2C_SW_DONE_USING_I2C_REG), 1,
             I2C_FIELD(hw, DC_I2C_SW_USE_I2C_REG_REQ), 0);
  if (mem_low_power(hw)) I2C_UPDATE(hw, DC_I2C_DDCX_MEM_PWR_CNTL, 1, I2C_FIELD(hw, I2C_LIGHT_SLEEP_FORCE), 1);
}

// Counterpart of dce_i2c_hw_acquire_for_line, run once at the end of every dce_i2c_hw_run_command.
// It frees the pool-wide buffer flag, hands back the engine, then closes the pins. hw->ddc is
// cleared last because the close still needs it.
void release_for_command(resource_pool* pool, dce_i2c_hw* hw) {
  // A command that failed before its last payload left transactions queued
  // that never ran: the next command starts from an empty queue.
  hw->transaction_count = 0;
  hw->buffer_used_bytes = 0;
  hw->buffer_used_write = 0;
  pool->i2c_hw_buffer_in_use = false;
  release_engine(hw);
  dal_ddc_close(hw->ddc);
  hw->ddc = nullptr;
}

// Polls of 1 µs a payload may take at `speed` kHz: 32000 / speed µs per
// 32 bit times over the bytes already queued and this one's.
u32 transaction_timeout(const dce_i2c_hw* hw, u32 speed, u32 length) {
  // Guards the division. The result 0 also tells dce_i2c_hw_run_command not to poll. As a worked
  // case, 100 kHz and a first payload of 16 bytes give 320 * (128 + 0 + 0 + 10) = 44160 polls,
  // about 44 ms.
  if (!speed) return 0;
  return (32000 / speed) * (8 * length + 8 * hw->buffer_used_bytes + 2 * hw->transaction_count + 10);
}

// Fills one of the four transaction registers and puts the address byte, plus the data of a write,
// into the shared buffer. Nothing goes out on the bus here; when *last comes back true the caller
// must call execute_transaction.
bool process_transaction(dce_i2c_hw* hw, u8 action, const i2c_payload* payload, u8 address, bool* last) {
  const u32 length = payload->length;
  // Bit 0x10 is set in both read actions, 0x10 and 0x50, and in neither write action.
  const bool is_read = action & kActionRead;
  // A read without MOT, a plain write or the fourth transaction ends the
  // queue and starts the hardware.
  *last = action == kActionRead || action == kActionWrite || hw->transaction_count == 3;

  const u32 tregs[4] = {hw->regs->DC_I2C_TRANSACTION0, hw->regs->DC_I2C_TRANSACTION1, hw->regs->DC_I2C_TRANSACTION2,
                        hw->regs->DC_I2C_TRANSACTION3};
  // transaction_count must be 0 to 3 here. That holds because the transaction that finds it at 3
  // is marked last, and execute_transaction then sets it back to 0.
  const u32 treg = tregs[hw->transaction_count];
  // STOP is set on the last transaction only. In a write followed by a read, the first ends
  // without a STOP and the second begins with a fresh START, which makes a repeated start on the
  // bus.
  generic_reg_update_ex(hw->ctx, treg, 5, I2C_FIELD(hw, DC_I2C_STOP_ON_NACK0), 1, I2C_FIELD(hw, DC_I2C_START0), 1,
                        I2C_FIELD(hw, DC_I2C_RW0), is_read ? 1u : 0u, I2C_FIELD(hw, DC_I2C_COUNT0), length,
                        I2C_FIELD(hw, DC_I2C_STOP0), *last ? 1u : 0u);

  u32 value = 0;
  if (hw->transaction_count == 0) {
    // The first address of a queue also writes index 0, which rewinds the buffer. Later writes
    // leave INDEX_WRITE at 0 and so continue behind the bytes already there.
    value = I2C_SET_EX(hw, DC_I2C_DATA, 0, 4, I2C_FIELD(hw, DC_I2C_DATA_RW), 0, I2C_FIELD(hw, DC_I2C_DATA), address,
                       I2C_FIELD(hw, DC_I2C_INDEX), 0, I2C_FIELD(hw, DC_I2C_INDEX_WRITE), 1);
    hw->buffer_used_write = 1;
  } else {
    value = I2C_SET_EX(hw, DC_I2C_DATA, 0, 2, I2C_FIELD(hw, DC_I2C_DATA_RW), 0, I2C_FIELD(hw, DC_I2C_DATA), address);
    ++hw->buffer_used_write;
  }
  if (!is_read) {
    for (u32 i = 0; i < length; ++i) {
      // Builds on the previous value with INDEX_WRITE cleared; if it stayed set, each byte would
      // set the index again instead of following the last one.
      value = I2C_SET_EX(hw, DC_I2C_DATA, value, 2, I2C_FIELD(hw, DC_I2C_INDEX_WRITE), 0, I2C_FIELD(hw, DC_I2C_DATA),
                         payload->data[i]);
      // Counts the bytes placed in the buffer, addresses included, because read_received uses the
      // total as the position of the reply. A 2-byte write followed by a read gives 1 + 2 + 1 = 4.
      ++hw->buffer_used_write;
    }
  }
  ++hw->transaction_count;
  hw->buffer_used_bytes += is_read ? length + 1 : 1;
  return true;
}

// Starts the queued transactions and returns without waiting. At least one must be queued, since
// the count field holds the number minus one: two transactions are written as 1, and an empty
// queue would wrap around.
void execute_transaction(dce_i2c_hw* hw) {
  I2C_UPDATE(hw, DC_I2C_CONTROL, 2, I2C_FIELD(hw, DC_I2C_SW_STATUS_RESET), 1, I2C_FIELD(hw, DC_I2C_SW_STATUS_RESET),
             1);
  I2C_UPDATE(hw, SETUP, 5, I2C_FIELD(hw, DC_I2C_DDC1_DATA_DRIVE_EN), 0, I2C_FIELD(hw, DC_I2C_DDC1_CLK_DRIVE_EN), 0,
             I2C_FIELD(hw, DC_I2C_DDC1_DATA_DRIVE_SEL), 0, I2C_FIELD(hw, DC_I2C_DDC1_INTRA_TRANSACTION_DELAY), 0,
             I2C_FIELD(hw, DC_I2C_DDC1_INTRA_BYTE_DELAY), 0);
  I2C_UPDATE(hw, DC_I2C_CONTROL, 5, I2C_FIELD(hw, DC_I2C_SOFT_RESET), 0, I2C_FIELD(hw, DC_I2C_SW_STATUS_RESET), 0,
             I2C_FIELD(hw, DC_I2C_SEND_RESET), 0, I2C_FIELD(hw, DC_I2C_GO), 0,
             I2C_FIELD(hw, DC_I2C_TRANSACTION_COUNT), hw->transaction_count - 1);
  // GO is raised in a write of its own, after the count and the cleared resets are in place.
  I2C_UPDATE(hw, DC_I2C_CONTROL, 1, I2C_FIELD(hw, DC_I2C_GO), 1);
  // The queue restarts at slot 0 for the next payload. buffer_used_write is kept on purpose:
  // read_received still needs it to find the reply.
  hw->transaction_count = 0;
  hw->buffer_used_bytes = 0;
}

// Polls the software status while it is busy; true when the transfer ended
// without a NACK, time-out or abort.
bool wait_for_completion(dce_i2c_hw* hw, u32 timeout) {
  for (u32 i = 0; i < timeout; ++i) {
    u32 status = 0;
    // The getter returns the whole register as well as the field, so the failure bits below come
    // from the same read that showed the end of the transfer.
    const u32 value = I2C_GET(hw, DC_I2C_SW_STATUS, DC_I2C_SW_STATUS, &status);
    if (status != 1) {
      const u32 failed = hw->masks->DC_I2C_SW_STOPPED_ON_NACK | hw->masks->DC_I2C_SW_TIMEOUT |
                         hw->masks->DC_I2C_SW_ABORTED;
      return !(value & failed);
    }
    udelay(1);
  }
  // The polls ran out while the status was still 1. The transfer is left running here, and
  // release_engine stops it with a soft reset.
  return false;
}

// Copies the reply out of the shared buffer. It lies right behind the bytes that were written, at
// index buffer_used_write; for a lone read that is index 1, after the address. The index is set
// once, and each read of the data register then moves on to the next byte.
void read_received(dce_i2c_hw* hw, const i2c_payload* payload) {
  I2C_SET_EX(hw, DC_I2C_DATA, 0, 3, I2C_FIELD(hw, DC_I2C_INDEX), hw->buffer_used_write,
             I2C_FIELD(hw, DC_I2C_DATA_RW), 1, I2C_FIELD(hw, DC_I2C_INDEX_WRITE), 1);
  for (u32 i = 0; i < payload->length; ++i) {
    u32 byte = 0;
    I2C_GET(hw, DC_I2C_DATA, DC_I2C_DATA, &byte);
    payload->data[i] = static_cast<u8>(byte);
  }
}

// Sets the defaults shared by all generations. The constructors call it first and then override
// single fields; an override made before the call would be lost.
void construct_common(dce_i2c_hw* hw, dc_context* ctx, u32 engine_id, const dce_i2c_registers* regs,
                      const dce_i2c_shift* shifts, const dce_i2c_mask* masks) {
  hw->ctx = ctx;
  hw->engine_id = engine_id;
  // Stored halved; dce_i2c_hw_program_speed doubles it again. Without a context or BIOS it is 0.
  hw->reference_frequency = ctx && ctx->dc_bios ? ctx->dc_bios->fw_info.crystal_frequency >> 1 : 0;
  hw->regs = regs;
  hw->shifts = shifts;
  hw->masks = masks;
  hw->buffer_used_bytes = 0;
  hw->transaction_count = 0;
  hw->engine_keep_power_up_count = 1;
  hw->default_speed = 100;
  hw->setup_limit = 255;
  hw->send_reset_length = 0;
  hw->buffer_size = 538;
}

}  // namespace

// Sets the line's clock divider for `speed` in kHz. A speed of 0 keeps the present rate and avoids
// dividing by zero.
void dce_i2c_hw_program_speed(dce_i2c_hw* hw, u32 speed) {
  if (!speed) return;
  u32 xtal_ref_div = 0, us_div = 0;
  generic_reg_get2(hw->ctx, hw->regs->MICROSECOND_TIME_BASE_DIV, I2C_FIELD(hw, MICROSECOND_TIME_BASE_DIV), &us_div,
                   I2C_FIELD(hw, XTAL_REF_DIV), &xtal_ref_div);
  // A divider that reads 0 is taken as 2, which also keeps the division below valid.
  if (!xtal_ref_div) xtal_ref_div = 2;
  // us_div counts ticks per microsecond, so times 1000 it is a clock in kHz; without it the
  // crystal frequency is used. With us_div 50, a divider of 2 and 100 kHz, the prescale is 50000 /
  // 2 / 100 = 250.
  const u32 ref_clk = us_div ? us_div * 1000 : 2 * hw->reference_frequency;
  const u32 prescale = ref_clk / xtal_ref_div / speed;
  // The timing field is written only where its mask exists; dce80_i2c_mask has 0 there. Speeds
  // above 50 kHz select 2, others 1.
  if (hw->masks->DC_I2C_DDC1_START_STOP_TIMING_CNTL)
    I2C_UPDATE(hw, SPEED, 3, I2C_FIELD(hw, DC_I2C_DDC1_PRESCALE), prescale, I2C_FIELD(hw, DC_I2C_DDC1_THRESHOLD), 2,
               I2C_FIELD(hw, DC_I2C_DDC1_START_STOP_TIMING_CNTL), speed > 50 ? 2u : 1u);
  else
    I2C_UPDATE(hw, SPEED, 2, I2C_FIELD(hw, DC_I2C_DDC1_PRESCALE), prescale, I2C_FIELD(hw, DC_I2C_DDC1_THRESHOLD), 2);
}

// Returns the line's engine set up and with its pins open, or nullptr, upon which
// dce_i2c_submit_command turns to the software engine. A non-null result must go to
// dce_i2c_hw_run_command, which releases it; otherwise the pool flag stays set and no line can get
// the hardware again.
dce_i2c_hw* dce_i2c_hw_acquire_for_line(resource_pool* pool, ddc* ddc) {
  if (!pool || !ddc || !ddc->hw_info.hw_supported) return nullptr;
  const u32 line = dal_ddc_get_line(ddc);
  // The line indexes hw_i2cs, so it is checked against both the pool's own number of DDC lines and
  // the size limit MAX_DDC.
  if (!pool->res_cap || line >= static_cast<u32>(pool->res_cap->num_ddc) || line >= MAX_DDC) return nullptr;
  dce_i2c_hw* hw = pool->hw_i2cs[line];
  // The flag belongs to the pool, not to the line: control, data and transaction registers are
  // shared, so a command on one line keeps the engines of all lines busy.
  if (!hw || pool->i2c_hw_buffer_in_use || !is_engine_available(hw)) return nullptr;

  // Opening the pins gets one more try after 10 µs. Neither the engine nor the flag has been
  // touched yet, so giving up here needs no undoing.
  gpio_result result = dal_ddc_open(ddc, GPIO_MODE_HARDWARE, GPIO_DDC_CONFIG_TYPE_MODE_I2C);
  if (result != GPIO_RESULT_OK) {
    udelay(10);
    result = dal_ddc_open(ddc, GPIO_MODE_HARDWARE, GPIO_DDC_CONFIG_TYPE_MODE_I2C);
    if (result != GPIO_RESULT_OK) return nullptr;
  }
  hw->ddc = ddc;
  setup_engine(hw);
  pool->i2c_hw_buffer_in_use = true;
  return hw;
}

// Runs an acquired command: each payload is queued by process_transaction, the queue is started at
// its last transaction, then the wait and the copy of read data follow. Any failure leaves the
// loop for the common release at the end, so `hw` must not be used again without a new acquire. A
// command with no payloads returns true.
bool dce_i2c_hw_run_command(resource_pool* pool, ddc* ddc, i2c_command* cmd, dce_i2c_hw* hw) {
  dce_i2c_hw_program_speed(hw, cmd->speed);
  bool result = true;
  const u8 n = cmd->number_of_payloads;
  for (u8 i = 0; i < n && result; ++i) {
    const i2c_payload* payload = &cmd->payloads[i];
    // Every payload but the final one carries MOT, so the final one always starts the queue. A
    // write then a read become 0x40 and 0x10. With six payloads the fourth starts a first batch,
    // and the last two form a second.
    const bool mot = i + 1 < n;
    const u8 action = payload->write ? (mot ? kActionWriteMot : kActionWrite) : (mot ? kActionReadMot : kActionRead);
    // The 7-bit address moves up one bit and bit 0 tells a read: 0x50 becomes 0xA0 for a write and
    // 0xA1 for a read.
    const u8 address = static_cast<u8>((payload->address << 1) | (payload->write ? 0 : 1));

    // Equality is refused too, as the address byte needs room: an empty 144-byte buffer takes at
    // most 143 payload bytes.
    if (payload->length >= hw->buffer_size - hw->buffer_used_bytes) {
      result = false;
      break;
    }
    // A null data pointer is accepted only for an empty payload, which sends just the address.
    if (payload->length && !payload->data) {
      result = false;
      break;
    }
    // Worked out before process_transaction, which changes the counters the formula uses; this
    // payload's own length is passed in separately.
    const u32 timeout = transaction_timeout(hw, cmd->speed, payload->length);
    if (is_engine_in_use(hw)) {
      result = false;
      break;
    }
    bool last = false;
    process_transaction(hw, action, payload, address, &last);
    if (last) {
      // Asked again just before GO, because ownership may have changed while the buffer was being
      // filled.
      if (is_engine_in_use(hw)) {
        result = false;
        break;
      }
      execute_transaction(hw);
    }
    if (timeout && !wait_for_completion(hw, timeout)) {
      result = false;
      break;
    }
    // Read data is fetched after the wait and before the next payload is queued, since that would
    // move or rewind the buffer index.
    if (!payload->write) read_received(hw, payload);
  }
  release_for_command(pool, hw);
  return result;
}

// The smallest buffer of the constructors here, 144 bytes instead of 538, which lowers the longest
// payload accepted by dce_i2c_hw_run_command.
void dce_i2c_hw_construct_dce8(dce_i2c_hw* hw, dc_context* ctx, u32 engine_id, const dce_i2c_registers* regs,
                               const dce_i2c_shift* shifts, const dce_i2c_mask* masks) {
  construct_common(hw, ctx, engine_id, regs, shifts, masks);
  hw->buffer_size = 144;
  hw->default_speed = 50;
}

void dce_i2c_hw_construct_dce10(dce_i2c_hw* hw, dc_context* ctx, u32 engine_id, const dce_i2c_registers* regs,
                                const dce_i2c_shift* shifts, const dce_i2c_mask* masks) {
  construct_common(hw, ctx, engine_id, regs, shifts, masks);
  hw->default_speed = 50;
}

void dce_i2c_hw_construct_dce11_2(dce_i2c_hw* hw, dc_context* ctx, u32 engine_id, const dce_i2c_registers* regs,
                                  const dce_i2c_shift* shifts, const dce_i2c_mask* masks) {
  construct_common(hw, ctx, engine_id, regs, shifts, masks);
}

// The time limit of 3 replaces the default 255 in the SETUP write of setup_engine.
void dce_i2c_hw_construct_dcn1(dce_i2c_hw* hw, dc_context* ctx, u32 engine_id, const dce_i2c_registers* regs,
                               const dce_i2c_shift* shifts, const dce_i2c_mask* masks) {
  construct_common(hw, ctx, engine_id, regs, shifts, masks);
  hw->setup_limit = 3;
}

void dce_i2c_hw_construct(dce_i2c_hw* hw, dc_context* ctx, u32 engine_id, const dce_i2c_registers* regs,
                          const dce_i2c_shift* shifts, const dce_i2c_mask* masks) {
  construct_common(hw, ctx, engine_id, regs, shifts, masks);
  hw->setup_limit = 3;
  const dc* d = ctx ? ctx->dc : nullptr;
  // Non-zero either way, so setup_engine also programs the reset length: 10 with the debug option,
  // else 9.
  hw->send_reset_length = d && d->debug.scl_reset_length10 ? 10 : 9;
}

// The choice of engine is made once, at acquire. A command that fails on the hardware engine is
// not repeated on the software one; its false goes straight to the caller.
bool dce_i2c_submit_command(resource_pool* pool, ddc* ddc, i2c_command* cmd) {
  if (!ddc) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dce_i2c_submit_command", 37);
    return false;
  }
  if (!cmd) {
    DRM_DEBUG_DRIVER("%s():%d\n", "dce_i2c_submit_command", 42);
    return false;
  }
  dce_i2c_hw* hw = dce_i2c_hw_acquire_for_line(pool, ddc);
  if (hw) return dce_i2c_hw_run_command(pool, ddc, cmd, hw);

  dce_i2c_sw sw = {};
  sw.ctx = ddc->ctx;
  if (dce_i2c_sw_acquire_pins(&sw, ddc)) return dce_i2c_sw_run_command(pool, ddc, cmd, &sw);
  return false;
}

// SETUP, SPEED and HW_STATUS differ per line; the other registers are the same for all lines,
// which is why the pool lets only one command use them. The zero memory power addresses switch the
// light-sleep steps off.
dce_i2c_registers dce110_i2c_hw_regs(u32 line) {
  return dce_i2c_registers{
      .SETUP = ri::ddc_setup(line),
      .SPEED = ri::ddc_speed(line),
      .HW_STATUS = ri::ddc_hw_status(line),
      .DC_I2C_ARBITRATION = ri::mmDC_I2C_ARBITRATION,
      .DC_I2C_CONTROL = ri::mmDC_I2C_CONTROL,
      .DC_I2C_SW_STATUS = ri::mmDC_I2C_SW_STATUS,
      .DC_I2C_TRANSACTION0 = ri::mmDC_I2C_TRANSACTION0,
      .DC_I2C_TRANSACTION1 = ri::mmDC_I2C_TRANSACTION0 + 1,
      .DC_I2C_TRANSACTION2 = ri::mmDC_I2C_TRANSACTION0 + 2,
      .DC_I2C_TRANSACTION3 = ri::mmDC_I2C_TRANSACTION0 + 3,
      .DC_I2C_DATA = ri::mmDC_I2C_DATA,
      .MICROSECOND_TIME_BASE_DIV = ri::mmMICROSECOND_TIME_BASE_DIV,
      .DC_I2C_DDCX_MEM_PWR_CNTL = 0,
      .DC_I2C_DDCX_MEM_PWR_STATUS = 0,
  };
}

// One mask list for both tables, with the start/stop timing field as the only difference. The DDC1
// names serve every line, as the line is chosen by the register address.
#define I2C_MASKS(TIMING)                                                                  \
  {                                                                                        \
    .DC_I2C_DDC1_ENABLE = ri::DC_I2C_DDC_ENABLE_MASK,                                      \
    .DC_I2C_DDC1_TIME_LIMIT = ri::DC_I2C_DDC_TIME_LIMIT_MASK,                              \
    .DC_I2C_DDC1_DATA_DRIVE_EN = ri::DC_I2C_DDC_DATA_DRIVE_EN_MASK,                        \
    .DC_I2C_DDC1_CLK_DRIVE_EN = ri::DC_I2C_DDC_CLK_DRIVE_EN_MASK,                          \
    .DC_I2C_DDC1_DATA_DRIVE_SEL = ri::DC_I2C_DDC_DATA_DRIVE_SEL_MASK,                      \
    .DC_I2C_DDC1_INTRA_TRANSACTION_DELAY = ri::DC_I2C_DDC_INTRA_TRANSACTION_DELAY_MASK,    \
    .DC_I2C_DDC1_INTRA_BYTE_DELAY = ri::DC_I2C_DDC_INTRA_BYTE_DELAY_MASK,                  \
    .DC_I2C_DDC1_HW_STATUS = ri::DC_I2C_DDC_HW_STATUS_MASK,                                \
    .DC_I2C_SW_DONE_USING_I2C_REG = ri::DC_I2C_SW_DONE_USING_I2C_REG_MASK,                 \
    .DC_I2C_SW_USE_I2C_REG_REQ = ri::DC_I2C_SW_USE_I2C_REG_REQ_MASK,                       \
    .DC_I2C_NO_QUEUED_SW_GO = ri::DC_I2C_NO_QUEUED_SW_GO_MASK,                             \
    .DC_I2C_SW_PRIORITY = 0,                                                               \
    .DC_I2C_SOFT_RESET = ri::DC_I2C_SOFT_RESET_MASK,                                       \
    .DC_I2C_SW_STATUS_RESET = ri::DC_I2C_SW_STATUS_RESET_MASK,                             \
    .DC_I2C_GO = ri::DC_I2C_GO_MASK,                                                       \
    .DC_I2C_SEND_RESET = ri::DC_I2C_SEND_RESET_MASK,                                       \
    .DC_I2C_TRANSACTION_COUNT = ri::DC_I2C_TRANSACTION_COUNT_MASK,                         \
    .DC_I2C_DDC_SELECT = ri::DC_I2C_DDC_SELECT_MASK,                                       \
    .DC_I2C_DDC1_PRESCALE = ri::DC_I2C_DDC_PRESCALE_MASK,                                  \
    .DC_I2C_DDC1_THRESHOLD = ri::DC_I2C_DDC_THRESHOLD_MASK,                                \
    .DC_I2C_DDC1_START_STOP_TIMING_CNTL = (TIMING),                                        \
    .DC_I2C_SW_STOPPED_ON_NACK = ri::DC_I2C_SW_STOPPED_ON_NACK_MASK,                       \
    .DC_I2C_SW_TIMEOUT = ri::DC_I2C_SW_TIMEOUT_MASK,                                       \
    .DC_I2C_SW_ABORTED = ri::DC_I2C_SW_ABORTED_MASK,                                       \
    .DC_I2C_SW_DONE = ri::DC_I2C_SW_DONE_MASK,                                             \
    .DC_I2C_SW_STATUS = ri::DC_I2C_SW_STATUS_MASK,                                         \
    .DC_I2C_STOP_ON_NACK0 = ri::DC_I2C_STOP_ON_NACK_MASK,                                  \
    .DC_I2C_START0 = ri::DC_I2C_START_MASK,                                                \
    .DC_I2C_RW0 = ri::DC_I2C_RW_MASK,                                                      \
    .DC_I2C_STOP0 = ri::DC_I2C_STOP_MASK,                                                  \
    .DC_I2C_COUNT0 = ri::DC_I2C_COUNT_MASK,                                                \
    .DC_I2C_DATA_RW = ri::DC_I2C_DATA_RW_MASK,                                             \
    .DC_I2C_DATA = ri::DC_I2C_DATA_MASK,                                                   \
    .DC_I2C_INDEX = ri::DC_I2C_INDEX_MASK,                                                 \
    .DC_I2C_INDEX_WRITE = ri::DC_I2C_INDEX_WRITE_MASK,                                     \
    .XTAL_REF_DIV = ri::XTAL_REF_DIV_MASK,                                                 \
    .MICROSECOND_TIME_BASE_DIV = ri::MICROSECOND_TIME_BASE_DIV_MASK,                       \
    .DC_I2C_DDC1_SEND_RESET_LENGTH = ri::DC_I2C_DDC_SEND_RESET_LENGTH_MASK,                \
    .DC_I2C_REG_RW_CNTL_STATUS = ri::DC_I2C_REG_RW_CNTL_STATUS_MASK,                       \
    .I2C_LIGHT_SLEEP_FORCE = ri::DC_I2C_MEM_LIGHT_SLEEP_FORCE_MASK,                        \
    .I2C_MEM_PWR_STATE = ri::DC_I2C_MEM_PWR_STATE_MASK,                                    \
  }

constexpr dce_i2c_mask dce110_i2c_mask = I2C_MASKS(ri::DC_I2C_DDC_START_STOP_TIMING_CNTL_MASK);
constexpr dce_i2c_mask dce80_i2c_mask = I2C_MASKS(0u);

namespace {
// Derives the shifts from the masks at compile time, so the two cannot drift apart. A field added
// to the masks must be listed here too, or its shift stays 0 and its value lands at bit 0.
constexpr dce_i2c_shift shifts_of(const dce_i2c_mask& m) {
  dce_i2c_shift s = {};
#define I2C_SHIFT_OF(f) s.f = shift_of(m.f);
  I2C_SHIFT_OF(DC_I2C_DDC1_ENABLE)
  I2C_SHIFT_OF(DC_I2C_DDC1_TIME_LIMIT)
  I2C_SHIFT_OF(DC_I2C_DDC1_DATA_DRIVE_EN)
  I2C_SHIFT_OF(DC_I2C_DDC1_CLK_DRIVE_EN)
  I2C_SHIFT_OF(DC_I2C_DDC1_DATA_DRIVE_SEL)
  I2C_SHIFT_OF(DC_I2C_DDC1_INTRA_TRANSACTION_DELAY)
  I2C_SHIFT_OF(DC_I2C_DDC1_INTRA_BYTE_DELAY)
  I2C_SHIFT_OF(DC_I2C_DDC1_HW_STATUS)
  I2C_SHIFT_OF(DC_I2C_SW_DONE_USING_I2C_REG)
  I2C_SHIFT_OF(DC_I2C_SW_USE_I2C_REG_REQ)
  I2C_SHIFT_OF(DC_I2C_NO_QUEUED_SW_GO)
  I2C_SHIFT_OF(DC_I2C_SW_PRIORITY)
  I2C_SHIFT_OF(DC_I2C_SOFT_RESET)
  I2C_SHIFT_OF(DC_I2C_SW_STATUS_RESET)
  I2C_SHIFT_OF(DC_I2C_GO)
  I2C_SHIFT_OF(DC_I2C_SEND_RESET)
  I2C_SHIFT_OF(DC_I2C_TRANSACTION_COUNT)
  I2C_SHIFT_OF(DC_I2C_DDC_SELECT)
  I2C_SHIFT_OF(DC_I2C_DDC1_PRESCALE)
  I2C_SHIFT_OF(DC_I2C_DDC1_THRESHOLD)
  I2C_SHIFT_OF(DC_I2C_DDC1_START_STOP_TIMING_CNTL)
  I2C_SHIFT_OF(DC_I2C_SW_STOPPED_ON_NACK)
  I2C_SHIFT_OF(DC_I2C_SW_TIMEOUT)
  I2C_SHIFT_OF(DC_I2C_SW_ABORTED)
  I2C_SHIFT_OF(DC_I2C_SW_DONE)
  I2C_SHIFT_OF(DC_I2C_SW_STATUS)
  I2C_SHIFT_OF(DC_I2C_STOP_ON_NACK0)
  I2C_SHIFT_OF(DC_I2C_START0)
  I2C_SHIFT_OF(DC_I2C_RW0)
  I2C_SHIFT_OF(DC_I2C_STOP0)
  I2C_SHIFT_OF(DC_I2C_COUNT0)
  I2C_SHIFT_OF(DC_I2C_DATA_RW)
  I2C_SHIFT_OF(DC_I2C_DATA)
  I2C_SHIFT_OF(DC_I2C_INDEX)
  I2C_SHIFT_OF(DC_I2C_INDEX_WRITE)
  I2C_SHIFT_OF(XTAL_REF_DIV)
  I2C_SHIFT_OF(MICROSECOND_TIME_BASE_DIV)
  I2C_SHIFT_OF(DC_I2C_DDC1_SEND_RESET_LENGTH)
  I2C_SHIFT_OF(DC_I2C_REG_RW_CNTL_STATUS)
  I2C_SHIFT_OF(I2C_LIGHT_SLEEP_FORCE)
  I2C_SHIFT_OF(I2C_MEM_PWR_STATE)
#undef I2C_SHIFT_OF
  return s;
}
}  // namespace

// These shifts also fit dce80_i2c_mask: it differs only in the timing field, which
// dce_i2c_hw_program_speed leaves out when the mask is 0.
constexpr dce_i2c_shift dce110_i2c_shift = shifts_of(dce110_i2c_mask);

}  // namespace orv
