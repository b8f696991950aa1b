// The DP AUX engine (see dce_aux.h).
#include "drivers/gpu/drm/dov/display/dc/dce/dce_aux.h"

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dm_helpers.h"
#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "drivers/gpu/drm/dov/display/dc/inc/dc_link_ddc.h"
#include "drivers/gpu/drm/dov/display/dc/inc/reg_helper.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

namespace ra = regs::dce110_aux;

// Derives a field's shift from its mask, so the two tables below cannot disagree: mask 0x30 gives
// 4. The zero test is needed because __builtin_ctz is undefined for 0.
constexpr u8 shift_of(u32 mask) { return mask ? static_cast<u8>(__builtin_ctz(mask)) : 0; }

// Expands to two arguments, shift then mask, in the order the register helpers expect for each
// field. The engine argument is evaluated more than once in these macros, so pass a plain
// variable.
#define AUX_FIELD(e, f) (e)->shift->f, (e)->mask->f
#define AUX_UPDATE(e, reg, ...) generic_reg_update_ex((e)->ctx, (e)->regs->reg, __VA_ARGS__)
#define AUX_SET_EX(e, reg, val, ...) generic_reg_set_ex((e)->ctx, (e)->regs->reg, (val), __VA_ARGS__)
#define AUX_READ(e, reg) dm_read_reg((e)->ctx, (e)->regs->reg, __func__)
#define AUX_WRITE(e, reg, v) dm_write_reg((e)->ctx, (e)->regs->reg, (v), __func__)
// Polls until the field has the wanted value, for at most the given number of tries with the given
// delay between them. The code here ignores the outcome, so callers that care read the status
// again.
#define AUX_WAIT(e, reg, field, value, delay, tries)                                                         \
  generic_reg_wait((e)->ctx, (e)->regs->reg, (e)->shift->field, (e)->mask->field, (value), (delay), (tries), \
                   __func__, __LINE__)

u32 field_of(const dce_aux* e, u32 value, u32 mask, u8 shift) { return (value & mask) >> shift; }

// The channel is free of the DMCU.
bool is_engine_available(dce_aux* e) {
  const u32 value = AUX_READ(e, AUX_ARB_CONTROL);
  return field_of(e, value, e->mask->AUX_REG_RW_CNTL_STATUS, e->shift->AUX_REG_RW_CNTL_STATUS) != ra::AUX_OWNER_DMCU;
}

// Takes the register set for software in three steps: check that the DMCU does not own it, enable
// the block if it is off, then request ownership and read back who got it.
bool acquire_engine(dce_aux* e) {
  u32 value = AUX_READ(e, AUX_ARB_CONTROL);
  if (field_of(e, value, e->mask->AUX_REG_RW_CNTL_STATUS, e->shift->AUX_REG_RW_CNTL_STATUS) == ra::AUX_OWNER_DMCU)
    return false;

  // Enable the block; where it needs it, with the reset handshake.
  value = AUX_READ(e, AUX_CONTROL);
  // An enabled block is left alone, so the enable and reset sequence does not run again on later
  // transfers.
  if (!(value & e->mask->AUX_EN)) {
    value |= e->mask->AUX_EN;
    // A zero AUX_RESET_MASK in the register table means no reset handshake. Otherwise reset is
    // raised together with the enable, held until the hardware reports it done, then dropped, and
    // the done flag must fall before the block is used.
    if (e->regs->AUX_RESET_MASK) value |= e->mask->AUX_RESET;
    AUX_WRITE(e, AUX_CONTROL, value);
    if (e->regs->AUX_RESET_MASK) {
      AUX_WAIT(e, AUX_CONTROL, AUX_RESET_DONE, 1, 1, 11);
      value &= ~e->mask->AUX_RESET;
      AUX_WRITE(e, AUX_CONTROL, value);
      AUX_WAIT(e, AUX_CONTROL, AUX_RESET_DONE, 0, 1, 11);
    }
  }

  // A request is not a grant: the DMCU may have taken the channel since the first check. The
  // status is therefore read again, and anything but software ownership counts as failure.
  AUX_UPDATE(e, AUX_ARB_CONTROL, 1, AUX_FIELD(e, AUX_SW_USE_AUX_REG_REQ), 1);
  value = AUX_READ(e, AUX_ARB_CONTROL);
  return field_of(e, value, e->mask->AUX_REG_RW_CNTL_STATUS, e->shift->AUX_REG_RW_CNTL_STATUS) == ra::AUX_OWNER_SW;
}

// On success the pins are open in AUX mode, the engine belongs to software and e->ddc is set, so
// each success must be paired with release_engine. On failure nothing stays open. A null engine or
// pin is reported as a failure.
bool acquire(dce_aux* e, ddc* ddc) {
  if (!e || !ddc) return false;
  if (!is_engine_available(e)) return false;
  if (dal_ddc_open(ddc, GPIO_MODE_HARDWARE, GPIO_DDC_CONFIG_TYPE_MODE_AUX) != GPIO_RESULT_OK) return false;
  // The pins were opened one step earlier, so a refused engine must close them here or they would
  // stay held.
  if (!acquire_engine(e)) {
    dal_ddc_close(ddc);
    return false;
  }
  e->ddc = ddc;
  return true;
}

// Undoes acquire: the pins are closed through the stored pointer before it is cleared, then
// ownership is handed back so that the DMCU can use the channel. It needs a successful acquire
// first.
void release_engine(dce_aux* e) {
  dal_ddc_close(e->ddc);
  e->ddc = nullptr;
  AUX_UPDATE(e, AUX_ARB_CONTROL, 1, AUX_FIELD(e, AUX_SW_DONE_USING_AUX_REG), 1);
}

bool is_write_action(i2caux_transaction_action action) {
  return action == I2CAUX_TRANSACTION_ACTION_DP_WRITE || action == I2CAUX_TRANSACTION_ACTION_I2C_WRITE ||
         action == I2CAUX_TRANSACTION_ACTION_I2C_WRITE_MOT;
}

// Loads one request into the engine's FIFO and starts it without waiting for the reply, which
// get_channel_status collects. The engine must be acquired, and the payload size must have been
// checked by the caller.
void submit_channel_request(dce_aux* e, const aux_request_transaction_data* request) {
  const bool is_write = is_write_action(request->action);

  if (e->regs->AUXN_IMPCAL) {
    // Acknowledge calibration errors and let the pads calibrate.
    u32 v = AUX_UPDATE(e, AUXN_IMPCAL, 1, AUX_FIELD(e, AUXN_CALOUT_ERROR_AK), 1);
    AUX_SET_EX(e, AUXN_IMPCAL, v, 1, AUX_FIELD(e, AUXN_CALOUT_ERROR_AK), 0);
    v = AUX_UPDATE(e, AUXP_IMPCAL, 1, AUX_FIELD(e, AUXP_CALOUT_ERROR_AK), 1);
    AUX_SET_EX(e, AUXP_IMPCAL, v, 1, AUX_FIELD(e, AUXP_CALOUT_ERROR_AK), 0);
    v = AUX_UPDATE(e, AUXN_IMPCAL, 1, AUX_FIELD(e, AUXN_IMPCAL_ENABLE), 1);
    AUX_SET_EX(e, AUXN_IMPCAL, v, 1, AUX_FIELD(e, AUXN_IMPCAL_OVERRIDE_ENABLE), 0);
    v = AUX_UPDATE(e, AUXP_IMPCAL, 1, AUX_FIELD(e, AUXP_IMPCAL_OVERRIDE_ENABLE), 1);
    AUX_SET_EX(e, AUXP_IMPCAL, v, 1, AUX_FIELD(e, AUXP_IMPCAL_OVERRIDE_ENABLE), 0);
  }

  // The done flag of the previous transfer is acknowledged and must read 0 before a new start;
  // otherwise the later wait for done could end on the old flag. Each try waits 10 us, so the
  // tries are the period divided by 10.
  AUX_UPDATE(e, AUX_INTERRUPT_CONTROL, 1, AUX_FIELD(e, AUX_SW_DONE_ACK), 1);
  AUX_WAIT(e, AUX_SW_STATUS, AUX_SW_DONE, 0, 10, e->polling_timeout_period / 10);

  // Three header bytes, the length byte when there is data, the data of a
  // write.
  u32 length = 3;
  // An address-only request has 3 bytes, a 16-byte read has 4, and a 16-byte write has 4 + 16 =
  // 20.
  if (request->length) ++length;
  if (is_write) length += request->length;
  AUX_UPDATE(e, AUX_SW_CONTROL, 2, AUX_FIELD(e, AUX_SW_START_DELAY), request->delay, AUX_FIELD(e, AUX_SW_WR_BYTES),
             length);

  // The first byte holds the action in its high bits and address bits 16 to 19 in its low bits.
  // This write also sets the FIFO index to 0 and the direction to write, with auto-increment off
  // while the index is set.
  u32 value = AUX_UPDATE(e, AUX_SW_DATA, 4, AUX_FIELD(e, AUX_SW_INDEX), 0, AUX_FIELD(e, AUX_SW_DATA_RW), 0,
                         AUX_FIELD(e, AUX_SW_AUTOINCREMENT_DISABLE), 1, AUX_FIELD(e, AUX_SW_DATA),
                         static_cast<u32>(request->action) | (request->address >> 16));
  // Auto-increment is switched on here, so each later write lands in the next FIFO byte. Address
  // 0x12345 is sent as 1 in the first byte, then 0x23 and 0x45.
  value = AUX_SET_EX(e, AUX_SW_DATA, value, 2, AUX_FIELD(e, AUX_SW_AUTOINCREMENT_DISABLE), 0,
                     AUX_FIELD(e, AUX_SW_DATA), (request->address >> 8) & 0xFF);
  value = AUX_SET_EX(e, AUX_SW_DATA, value, 1, AUX_FIELD(e, AUX_SW_DATA), request->address & 0xFF);
  // The length goes out as one less than the byte count, so 16 bytes are sent as 15. A zero length
  // has no such encoding and leaves the byte out, matching the count programmed above.
  if (request->length) {
    value = AUX_SET_EX(e, AUX_SW_DATA, value, 1, AUX_FIELD(e, AUX_SW_DATA), request->length - 1);
  }
  if (is_write) {
    for (u32 i = 0; i < request->length; ++i)
      value = AUX_SET_EX(e, AUX_SW_DATA, value, 1, AUX_FIELD(e, AUX_SW_DATA), request->data[i]);
  }

  // Start comes last, since the byte count and the whole FIFO must be in place before the engine
  // begins to send.
  AUX_UPDATE(e, AUX_SW_CONTROL, 1, AUX_FIELD(e, AUX_SW_GO), 1);
}

constexpr u32 kRxErrorBits = ra::AUX_SW_RX_INVALID_STOP_MASK | ra::AUX_SW_RX_RECV_NO_DET_MASK |
                             ra::AUX_SW_RX_RECV_INVALID_H_MASK | ra::AUX_SW_RX_RECV_INVALID_L_MASK;

// The channel's outcome; for a success, the reply data byte count.
aux_return_code_type get_channel_status(dce_aux* e, u8* returned_bytes) {
  *returned_bytes = 0;
  // The wait may run out without the flag being set, so the status is read once more and judged
  // from that single value.
  AUX_WAIT(e, AUX_SW_STATUS, AUX_SW_DONE, 1, 10, e->polling_timeout_period / 10);
  const u32 value = AUX_READ(e, AUX_SW_STATUS);
  // A lost sink is tested first, because it also explains a missing or broken reply and must not
  // be reported as a time-out, which the retry loop would repeat.
  if (value & ra::AUX_SW_HPD_DISCON_MASK) return AUX_RET_ERROR_HPD_DISCON;
  if (!(value & e->mask->AUX_SW_DONE)) {
    WARN_ONCE(true, "AUX channel %u: no reply before the polling time-out\n", e->inst);
    return AUX_RET_ERROR_TIMEOUT;
  }
  if (value & (ra::AUX_SW_RX_TIMEOUT_STATE_MASK | ra::AUX_SW_RX_TIMEOUT_MASK)) return AUX_RET_ERROR_TIMEOUT;
  if (value & kRxErrorBits) return AUX_RET_ERROR_INVALID_REPLY;
  // The count includes the reply code byte, so 17 means 16 bytes of data. Zero means that not even
  // the code arrived, and it is rejected before the subtraction could wrap.
  const u32 count = field_of(e, value, e->mask->AUX_SW_REPLY_BYTE_COUNT, e->shift->AUX_SW_REPLY_BYTE_COUNT);
  if (!count) return AUX_RET_ERROR_INVALID_REPLY;
  *returned_bytes = static_cast<u8>(count - 1);
  return AUX_RET_SUCCESS;
}

// Reads the reply code and, for an ACK whose data fits the payload, the
// data.  The reply byte count is read from the hardware again; a channel
// that lost the sink meanwhile gives no reply.
aux_return_code_type read_channel_reply(dce_aux* e, u32 size, u8* buffer, u8* reply_result) {
  const u32 status = AUX_READ(e, AUX_SW_STATUS);
  const u32 count = field_of(e, status, e->mask->AUX_SW_REPLY_BYTE_COUNT, e->shift->AUX_SW_REPLY_BYTE_COUNT);
  if (status & ra::AUX_SW_HPD_DISCON_MASK) return AUX_RET_ERROR_HPD_DISCON;
  if (!count) return AUX_RET_ERROR_INVALID_REPLY;

  // The index goes back to 0 and the direction turns to read, so that the first byte fetched is
  // the reply code.
  AUX_UPDATE(e, AUX_SW_DATA, 1, AUX_FIELD(e, AUX_SW_INDEX), 0);
  AUX_UPDATE(e, AUX_SW_DATA, 2, AUX_FIELD(e, AUX_SW_AUTOINCREMENT_DISABLE), 1, AUX_FIELD(e, AUX_SW_DATA_RW), 1);

  u32 reply = 0;
  generic_reg_get(e->ctx, e->regs->AUX_SW_DATA, AUX_FIELD(e, AUX_SW_DATA), &reply);
  // The reply code sits in the high four bits of the first byte, so 0x20 gives code 2.
  const u8 code = static_cast<u8>(reply >> 4);
  if (reply_result) *reply_result = code;

  const u32 bytes = count - 1;
  // Data larger than the buffer is not copied, yet the result is still success. The caller learns
  // of the mismatch from the returned byte count, which will differ from the length it asked for.
  if (code == AUX_TRANSACTION_REPLY_AUX_ACK && bytes >= 1 && bytes <= size) {
    for (u32 i = 0; i < bytes; ++i) {
      u32 data = 0;
      generic_reg_get(e->ctx, e->regs->AUX_SW_DATA, AUX_FIELD(e, AUX_SW_DATA), &data);
      buffer[i] = static_cast<u8>(data);
    }
  }
  return AUX_RET_SUCCESS;
}

// MOT, middle of transaction, keeps the I2C transaction open after this request. It matters for
// I2C over AUX alone; native DP requests ignore the flag.
i2caux_transaction_action action_of(const aux_payload* payload) {
  if (!payload->i2c_over_aux)
    return payload->write ? I2CAUX_TRANSACTION_ACTION_DP_WRITE : I2CAUX_TRANSACTION_ACTION_DP_READ;
  if (payload->write)
    return payload->mot ? I2CAUX_TRANSACTION_ACTION_I2C_WRITE_MOT : I2CAUX_TRANSACTION_ACTION_I2C_WRITE;
  return payload->mot ? I2CAUX_TRANSACTION_ACTION_I2C_READ_MOT : I2CAUX_TRANSACTION_ACTION_I2C_READ;
}

}  // namespace

// This table is writable and shared by all engines constructed here. A hook that one engine
// installs is therefore seen through the others too.
dce_aux_funcs dce_aux_engine_funcs = {
    .set_receive_timeout = nullptr,
    .destroy = nullptr,
};

// The N and P calibration registers have the same bit layout, so their fields use the same masks.
constexpr dce110_aux_registers_mask dce110_aux_mask = {
    .AUX_EN = ra::AUX_EN_MASK,
    .AUX_RESET = ra::AUX_RESET_MASK_BIT,
    .AUX_RESET_DONE = ra::AUX_RESET_DONE_MASK,
    .AUX_REG_RW_CNTL_STATUS = ra::AUX_REG_RW_CNTL_STATUS_MASK,
    .AUX_SW_USE_AUX_REG_REQ = ra::AUX_SW_USE_AUX_REG_REQ_MASK,
    .AUX_SW_DONE_USING_AUX_REG = ra::AUX_SW_DONE_USING_AUX_REG_MASK,
    .AUX_SW_AUTOINCREMENT_DISABLE = ra::AUX_SW_AUTOINCREMENT_DISABLE_MASK,
    .AUX_SW_DATA_RW = ra::AUX_SW_DATA_RW_MASK,
    .AUX_SW_INDEX = ra::AUX_SW_INDEX_MASK,
    .AUX_SW_GO = ra::AUX_SW_GO_MASK,
    .AUX_SW_DATA = ra::AUX_SW_DATA_MASK,
    .AUX_SW_REPLY_BYTE_COUNT = ra::AUX_SW_REPLY_BYTE_COUNT_MASK,
    .AUX_SW_DONE = ra::AUX_SW_DONE_MASK,
    .AUX_SW_DONE_ACK = ra::AUX_SW_DONE_ACK_MASK,
    .AUXN_IMPCAL_ENABLE = ra::AUX_IMPCAL_ENABLE_MASK,
    .AUXP_IMPCAL_ENABLE = ra::AUX_IMPCAL_ENABLE_MASK,
    .AUXN_IMPCAL_OVERRIDE_ENABLE = ra::AUX_IMPCAL_OVERRIDE_ENABLE_MASK,
    .AUXP_IMPCAL_OVERRIDE_ENABLE = ra::AUX_IMPCAL_OVERRIDE_ENABLE_MASK,
    .AUX_RX_TIMEOUT_LEN = ra::AUX_RX_TIMEOUT_LEN_MASK,
    .AUX_RX_TIMEOUT_LEN_MUL = ra::AUX_RX_TIMEOUT_LEN_MUL_MASK,
    .AUXN_CALOUT_ERROR_AK = ra::AUX_CALOUT_ERROR_AK_MASK,
    .AUXP_CALOUT_ERROR_AK = ra::AUX_CALOUT_ERROR_AK_MASK,
    .AUX_SW_START_DELAY = ra::AUX_SW_START_DELAY_MASK,
    .AUX_SW_WR_BYTES = ra::AUX_SW_WR_BYTES_MASK,
};

constexpr dce110_aux_registers_shift dce110_aux_shift = {
    .AUX_EN = shift_of(ra::AUX_EN_MASK),
    .AUX_RESET = shift_of(ra::AUX_RESET_MASK_BIT),
    .AUX_RESET_DONE = shift_of(ra::AUX_RESET_DONE_MASK),
    .AUX_REG_RW_CNTL_STATUS = shift_of(ra::AUX_REG_RW_CNTL_STATUS_MASK),
    .AUX_SW_USE_AUX_REG_REQ = shift_of(ra::AUX_SW_USE_AUX_REG_REQ_MASK),
    .AUX_SW_DONE_USING_AUX_REG = shift_of(ra::AUX_SW_DONE_USING_AUX_REG_MASK),
    .AUX_SW_AUTOINCREMENT_DISABLE = shift_of(ra::AUX_SW_AUTOINCREMENT_DISABLE_MASK),
    .AUX_SW_DATA_RW = shift_of(ra::AUX_SW_DATA_RW_MASK),
    .AUX_SW_INDEX = shift_of(ra::AUX_SW_INDEX_MASK),
    .AUX_SW_GO = shift_of(ra::AUX_SW_GO_MASK),
    .AUX_SW_DATA = shift_of(ra::AUX_SW_DATA_MASK),
    .AUX_SW_REPLY_BYTE_COUNT = shift_of(ra::AUX_SW_REPLY_BYTE_COUNT_MASK),
    .AUX_SW_DONE = shift_of(ra::AUX_SW_DONE_MASK),
    .AUX_SW_DONE_ACK = shift_of(ra::AUX_SW_DONE_ACK_MASK),
    .AUXN_IMPCAL_ENABLE = shift_of(ra::AUX_IMPCAL_ENABLE_MASK),
    .AUXP_IMPCAL_ENABLE = shift_of(ra::AUX_IMPCAL_ENABLE_MASK),
    .AUXN_IMPCAL_OVERRIDE_ENABLE = shift_of(ra::AUX_IMPCAL_OVERRIDE_ENABLE_MASK),
    .AUXP_IMPCAL_OVERRIDE_ENABLE = shift_of(ra::AUX_IMPCAL_OVERRIDE_ENABLE_MASK),
    .AUX_RX_TIMEOUT_LEN = shift_of(ra::AUX_RX_TIMEOUT_LEN_MASK),
    .AUX_RX_TIMEOUT_LEN_MUL = shift_of(ra::AUX_RX_TIMEOUT_LEN_MUL_MASK),
    .AUXN_CALOUT_ERROR_AK = shift_of(ra::AUX_CALOUT_ERROR_AK_MASK),
    .AUXP_CALOUT_ERROR_AK = shift_of(ra::AUX_CALOUT_ERROR_AK_MASK),
    .AUX_SW_START_DELAY = shift_of(ra::AUX_SW_START_DELAY_MASK),
    .AUX_SW_WR_BYTES = shift_of(ra::AUX_SW_WR_BYTES_MASK),
};

// Returned by value, while an engine keeps just a pointer to its table, so the caller must store
// the result somewhere that outlives the engine. The zero entries switch features off: no reset
// handshake in acquire_engine, and no hardware write in dce_aux_set_receive_timeout.
dce110_aux_registers dce110_aux_regs(u32 inst) {
  return dce110_aux_registers{
      .AUX_CONTROL = ra::aux_reg(inst, 0),
      .AUX_ARB_CONTROL = ra::aux_reg(inst, ra::AUX_ARB_CONTROL),
      .AUX_SW_DATA = ra::aux_reg(inst, ra::AUX_SW_DATA),
      .AUX_SW_CONTROL = ra::aux_reg(inst, ra::AUX_SW_CONTROL),
      .AUX_INTERRUPT_CONTROL = ra::aux_reg(inst, ra::AUX_INTERRUPT_CONTROL),
      .AUX_DPHY_RX_CONTROL1 = 0,
      .AUX_SW_STATUS = ra::aux_reg(inst, ra::AUX_SW_STATUS),
      .AUXN_IMPCAL = ra::aux_reg(inst, ra::AUXN_IMPCAL),
      .AUXP_IMPCAL = ra::aux_reg(inst, ra::AUXP_IMPCAL),
      .AUX_RESET_MASK = 0,
  };
}

// Fills memory that the caller has already allocated. timeout_period is in microseconds and bounds
// the polling for the done flag. The context and the three tables are stored by pointer.
void dce110_aux_engine_construct(dce_aux* aux_engine, dc_context* ctx, u32 inst, u32 timeout_period,
                                 const dce110_aux_registers* regs, const dce110_aux_registers_mask* mask,
                                 const dce110_aux_registers_shift* shift, bool is_ext_aux_timeout_configurable) {
  aux_engine->ddc = nullptr;
  aux_engine->ctx = ctx;
  aux_engine->polling_timeout_period = timeout_period;
  aux_engine->funcs = &dce_aux_engine_funcs;
  aux_engine->inst = inst;
  aux_engine->regs = regs;
  aux_engine->mask = mask;
  aux_engine->shift = shift;
  if (is_ext_aux_timeout_configurable) dce_aux_engine_funcs.set_receive_timeout = dce_aux_set_receive_timeout;
}

// Tolerates a null argument and clears the caller's pointer, so a second call frees nothing. The
// engine must have come from kmalloc-style memory.
void dce110_engine_destroy(dce_aux** engine) {
  if (!engine) return;
  kfree(*engine);
  *engine = nullptr;
}

// Walks from the DDC service to the pool's engine with the same number as its pin. Any missing
// link, or a pin number beyond the array, gives null, and callers must be ready for that.
dce_aux* dce_aux_engine_of(const ddc_service* ddc) {
  if (!ddc || !ddc->ddc_pin || !ddc->ddc_pin->pin_data || !ddc->ctx || !ddc->ctx->dc || !ddc->ctx->dc->res_pool)
    return nullptr;
  // The pin number comes from the video BIOS's I2C record.
  const u32 en = ddc->ddc_pin->pin_data->en;
  if (en >= MAX_DDC) return nullptr;
  return ddc->ctx->dc->res_pool->engines[en];
}

// Performs one complete request and reply with no retry. It returns the number of reply data
// bytes, or -1 with the reason in operation_result. A NACK or DEFER from the sink still counts as
// success here; it shows up in payload->reply, which the caller must inspect.
int dce_aux_transfer_once(ddc_service* ddc, aux_payload* payload, aux_return_code_type* operation_result) {
  dce_aux* e = dce_aux_engine_of(ddc);
  // The FIFO, the write byte count and the length byte hold one request
  // of at most 16 data bytes; a longer one would go out cut short.
  if (payload->length > AUX_MAX_PAYLOAD || (payload->length && !payload->data)) {
    *operation_result = AUX_RET_ERROR_INVALID_OPERATION;
    return -1;
  }
  // A null engine from the lookup also ends up here, since acquire rejects it.
  if (!acquire(e, ddc ? ddc->ddc_pin : nullptr)) {
    *operation_result = AUX_RET_ERROR_ENGINE_ACQUIRE;
    return -1;
  }

  aux_request_transaction_data request = {};
  request.type = payload->i2c_over_aux ? AUX_TRANSACTION_TYPE_I2C : AUX_TRANSACTION_TYPE_DP;
  request.action = action_of(payload);
  request.address = payload->address;
  request.delay = 0;
  request.length = payload->length;
  request.data = payload->data;

  submit_channel_request(e, &request);
  u8 returned_bytes = 0;
  aux_return_code_type result = get_channel_status(e, &returned_bytes);
  // The reply is read while the engine is still owned, and the release follows on success and
  // failure alike.
  if (result == AUX_RET_SUCCESS) result = read_channel_reply(e, payload->length, payload->data, payload->reply);
  release_engine(e);

  *operation_result = result;
  return result == AUX_RET_SUCCESS ? returned_bytes : -1;
}

int dce_aux_transfer_raw(ddc_service* ddc, aux_payload* payload, aux_return_code_type* operation_result) {
  return dce_aux_transfer_once(ddc, payload, operation_result);
}

// Firmware runs the transfer itself, so the engine is taken and released beforehand for its effect
// on the pins. Without a pin that step is skipped and the request goes straight to the firmware.
int dce_aux_transfer_through_dmub(ddc_service* ddc, aux_payload* payload, aux_return_code_type* operation_result) {
  if (ddc->ddc_pin) {
    // Acquiring and releasing the engine configures the pins for AUX.
    dce_aux* e = dce_aux_engine_of(ddc);
    if (!acquire(e, ddc->ddc_pin)) {
      *operation_result = AUX_RET_ERROR_ENGINE_ACQUIRE;
      return -1;
    }
    release_engine(e);
  }
  return dm_helpers_dmub_aux_transfer_sync(ddc->ctx, ddc->link, payload, operation_result);
}

// Repeats single transfers until the sink acknowledges the whole request or a limit is reached,
// and returns true for the acknowledged case alone. It may sleep between tries, so it must not be
// called from atomic context.
bool dce_aux_transfer_with_retries(ddc_service* ddc, aux_payload* payload) {
  dce_aux* e = dce_aux_engine_of(ddc);
  const u32 period = e ? e->polling_timeout_period : DCE_AUX_POLLING_TIMEOUT_PERIOD;
  // A payload without a reply pointer gets this call's own reply byte; the
  // caller's record never points at it.
  u8 reply = 0;
  // Works on a copy, so the caller's payload record stays unchanged; the data buffer and a
  // supplied reply pointer are still shared with it.
  aux_payload request = *payload;
  if (!request.reply) request.reply = &reply;
  payload = &request;

  // Each kind of failure has its own limit. Time-outs and invalid replies are counted since the
  // last usable reply, while defers add up over the whole call.
  int aux_ack_retries = 0, aux_defer_retries = 0, aux_timeout_retries = 0, aux_invalid_reply_retries = 0;
  u32 defer_time_in_ms = 0;
  bool retry_on_defer = false;
  bool ok = false;

  // The overall bound also ends sequences that have no counter of their own, such as repeated I2C
  // NACKs or I2C defers. Leaving the loop that way returns false.
  for (int i = 0; i < AUX_MAX_RETRIES; ++i) {
    aux_return_code_type result = AUX_RET_ERROR_UNKNOWN;
    const int ret = dce_aux_transfer_once(ddc, payload, &result);
    bool fail = false, done = false;
    switch (result) {
      case AUX_RET_SUCCESS:
        switch (*payload->reply) {
          case AUX_TRANSACTION_REPLY_AUX_ACK:
            // An acknowledged write is complete. A read must also return exactly the requested
            // number of bytes; asking for 16 and getting 8 leads to another full try after 300 us.
            if (payload->write || ret == static_cast<int>(payload->length)) {
              done = true;
            } else if (++aux_ack_retries >= AUX_MAX_RETRIES) {
              fail = true;
            } else {
              udelay(300);
              aux_timeout_retries = aux_invalid_reply_retries = 0;
            }
            break;
          case AUX_TRANSACTION_REPLY_AUX_DEFER:
          case AUX_TRANSACTION_REPLY_I2C_OVER_AUX_DEFER:
            if (*payload->reply == AUX_TRANSACTION_REPLY_AUX_DEFER) {
              // The polling period is in microseconds and the budget in milliseconds, hence the
              // division. Native defers are charged this period as well as the delay below; I2C
              // defers are charged the delay alone.
              defer_time_in_ms += period / 1000;
              ++aux_defer_retries;
            }
            // Giving up takes both enough defers and enough elapsed time, so a sink that defers
            // quickly still gets the full waiting interval.
            if (aux_defer_retries >= AUX_MAX_DEFER_RETRIES && defer_time_in_ms >= AUX_MAX_DEFER_WAIT_INTERVAL) {
              fail = true;
              break;
            }
            // Delays of 0 or 1 ms busy-wait, because msleep may sleep much longer than such a
            // short request.
            if (payload->defer_delay > 1)
              msleep(static_cast<int>(payload->defer_delay));
            else
              udelay(payload->defer_delay * 1000);
            defer_time_in_ms += payload->defer_delay;
            aux_timeout_retries = aux_invalid_reply_retries = 0;
            retry_on_defer = true;
            break;
          case AUX_TRANSACTION_REPLY_I2C_OVER_AUX_NACK:
            if (aux_defer_retries >= AUX_MAX_DEFER_RETRIES && defer_time_in_ms >= AUX_MAX_DEFER_WAIT_INTERVAL) {
              fail = true;
              break;
            }
            aux_timeout_retries = aux_invalid_reply_retries = 0;
            break;
          // Any other reply, such as a native NACK, is a definite refusal, and repeating the
          // request would not help.
          default:
            fail = true;
            break;
        }
        break;
      case AUX_RET_ERROR_INVALID_REPLY:
        if (++aux_invalid_reply_retries >= AUX_MAX_INVALID_REPLY_RETRIES)
          fail = true;
        else
          udelay(400);
        break;
      case AUX_RET_ERROR_TIMEOUT:
        if (retry_on_defer) {
          // A sink that deferred may still be busy: count it as a defer.
          if (++aux_defer_retries >= AUX_MAX_DEFER_RETRIES)
            fail = true;
          else if (payload->defer_delay)
            msleep(static_cast<int>(payload->defer_delay));
        } else if (++aux_timeout_retries >= AUX_MAX_TIMEOUT_RETRIES) {
          fail = true;
        }
        break;
      // A lost sink, an engine that could not be acquired or a rejected payload ends the loop at
      // once.
      default:
        fail = true;
        break;
    }
    if (done) {
      ok = true;
      break;
    }
    if (fail) break;
  }

  return ok;
}

// Sets the receive time-out in microseconds and returns the previous hardware value, so that a
// caller can restore it later. It returns 0 when there is no engine or no time-out register.
u32 dce_aux_set_receive_timeout(ddc_service* ddc, u32 timeout_in_us) {
  dce_aux* e = dce_aux_engine_of(ddc);
  if (!e) return 0;
  // The software polling period follows the new time-out even on hardware without the register,
  // because this line comes before that check.
  e->polling_timeout_period = timeout_in_us * SW_AUX_TIMEOUT_PERIOD_MULTIPLIER;
  if (!e->regs->AUX_DPHY_RX_CONTROL1) return 0;

  u32 length = 0, multiplier = 0;
  // Zero asks for the default, 69 units of 8 us, or 552 us.
  if (timeout_in_us == 0) {
    length = 69;
    multiplier = 0;
  } else if (timeout_in_us <= 1016) {
    // The hardware stores a count of units of 8, 16, 32 or 64 us, and the count stops at 127, so
    // each range ends at 127 units. Rounding goes up so the time-out is never shorter than asked:
    // 1017 us becomes 64 units of 16, or 1024 us.
    length = (timeout_in_us + 7) / 8;
    multiplier = 0;
  } else if (timeout_in_us <= 2032) {
    length = (timeout_in_us + 15) / 16;
    multiplier = 1;
  } else if (timeout_in_us <= 4064) {
    length = (timeout_in_us + 31) / 32;
    multiplier = 2;
  } else {
    length = (timeout_in_us + 63) / 64;
    multiplier = 3;
  }
  // Limits the largest time-out to 127 * 64 = 8128 us; a longer request is shortened to that.
  if (length > 127) length = 127;

  u32 prev_length = 0, prev_mult = 0;
  // The old setting must be read before the writes below replace it.
  generic_reg_get2(e->ctx, e->regs->AUX_DPHY_RX_CONTROL1, AUX_FIELD(e, AUX_RX_TIMEOUT_LEN), &prev_length,
                   AUX_FIELD(e, AUX_RX_TIMEOUT_LEN_MUL), &prev_mult);
  u32 prev_timeout = 552;
  switch (prev_mult) {
    case 0: prev_timeout = prev_length * 8; break;
    case 1: prev_timeout = prev_length * 16; break;
    case 2: prev_timeout = prev_length * 32; break;
    case 3: prev_timeout = prev_length * 64; break;
    default: break;
  }

  // The length is written first and the multiplier second, reusing the value from the first write
  // so that the new length is kept without another read.
  const u32 v = AUX_UPDATE(e, AUX_DPHY_RX_CONTROL1, 1, AUX_FIELD(e, AUX_RX_TIMEOUT_LEN), length);
  AUX_SET_EX(e, AUX_DPHY_RX_CONTROL1, v, 1, AUX_FIELD(e, AUX_RX_TIMEOUT_LEN_MUL), multiplier);
  return prev_timeout;
}

}  // namespace orv
