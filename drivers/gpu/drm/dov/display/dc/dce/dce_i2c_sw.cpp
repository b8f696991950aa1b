// The software I2C engine (see dce_i2c_sw.h).
#include "drivers/gpu/drm/dov/display/dc/dce/dce_i2c_sw.h"

#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "include/kernel/printk.h"
#include "include/kernel/timer.h"

namespace orv {

namespace {

constexpr u32 kScl = 0, kSda = 1;

gpio* pin_of(const ddc* ddc, u32 which) { return which == kScl ? ddc->pin_clock : ddc->pin_data; }

void write_bit(const ddc* ddc, u32 which, bool high) { dal_gpio_set_value(pin_of(ddc, which), high ? 1 : 0); }

bool read_bit(const ddc* ddc, u32 which) {
  u32 value = 0;
  dal_gpio_get_value(pin_of(ddc, which), &value);
  return value != 0;
}

// Lets the device stretch the clock for about 3 ms.
bool dce_i2c_sw_wait_clock_high(const ddc* ddc, u16 clock_delay_div_4) {
  // The delay must be at least 1 because it divides the retry budget; dce_i2c_sw_set_speed keeps
  // the bit time at 12 µs or more, so a quarter of it is at least 3. At d = 5 the budget is 3000 /
  // 5 + 1 = 601 polls, 5 µs apart.
  const u32 d = clock_delay_div_4;
  u32 scl_retry = 0;
  const u32 scl_retry_max = 3000 / d + 1;
  udelay(d);
  do {
    if (read_bit(ddc, kScl)) return true;
    udelay(d);
    ++scl_retry;
  } while (scl_retry <= scl_retry_max - 1);
  return false;
}

// Leaves SCL low on success, ready for the first address bit. It also serves as a repeated start,
// since both lines are raised first when the previous payload ended without a stop.
bool start_sync(const ddc* ddc, u16 clock_delay_div_4) {
  const u32 d = clock_delay_div_4;
  write_bit(ddc, kScl, true);
  udelay(d);
  for (u32 retry = 0; retry < 11; ++retry) {
    write_bit(ddc, kSda, true);
    // SDA that reads low after being set high is held by a device. The start needs a falling edge
    // on SDA, so the line is tried again, up to 11 times in all.
    if (!read_bit(ddc, kSda)) continue;
    udelay(d);
    write_bit(ddc, kScl, true);
    if (!dce_i2c_sw_wait_clock_high(ddc, clock_delay_div_4)) return false;
    // SDA falling while SCL is high is the start condition, so the clock must be seen high first.
    write_bit(ddc, kSda, false);
    udelay(d);
    write_bit(ddc, kScl, false);
    udelay(d);
    return true;
  }
  return false;
}

bool stop_sync(const ddc* ddc, u16 clock_delay_div_4) {
  const u32 d = clock_delay_div_4;
  write_bit(ddc, kScl, false);
  udelay(d);
  // SDA is pulled low while SCL is low, so that its later rise under a high clock forms the stop
  // condition.
  write_bit(ddc, kSda, false);
  udelay(d);
  write_bit(ddc, kScl, true);
  if (!dce_i2c_sw_wait_clock_high(ddc, clock_delay_div_4)) return false;
  write_bit(ddc, kSda, true);
  // The stop counts as done once SDA reads high, which shows that no device still drives it. Three
  // polls are made, a quarter bit apart.
  for (u32 retry = 0; retry < 3; ++retry) {
    udelay(d);
    if (read_bit(ddc, kSda)) return true;
  }
  return false;
}

// Sends the most significant bit first; 0xA0 goes out as 1, 0, 1, 0, 0, 0, 0, 0. SDA changes while
// SCL is low. False means a missing acknowledge or a clock held low too long.
bool dce_i2c_sw_send_byte(const ddc* ddc, u16 clock_delay_div_4, u8 byte) {
  const u32 d = clock_delay_div_4;
  for (int shift = 7; shift >= 0; --shift) {
    udelay(d);
    write_bit(ddc, kSda, (byte >> shift) & 1);
    udelay(d);
    write_bit(ddc, kScl, true);
    if (!dce_i2c_sw_wait_clock_high(ddc, clock_delay_div_4)) return false;
    write_bit(ddc, kScl, false);
  }
  // The acknowledge clock.
  udelay(d);
  // SDA is released so that the device can pull it low as its acknowledge.
  write_bit(ddc, kSda, true);
  udelay(d);
  write_bit(ddc, kScl, true);
  if (!dce_i2c_sw_wait_clock_high(ddc, clock_delay_div_4)) return false;
  const bool ack = !read_bit(ddc, kSda);
  udelay(2 * d);
  write_bit(ddc, kScl, false);
  udelay(2 * d);
  return ack;
}

// Expects SCL low and SDA released, which is how dce_i2c_sw_send_byte and this method itself leave
// them. The byte is stored before the acknowledge clock, so it can be set even when the result is
// false.
bool read_byte_sw(const ddc* ddc, u16 clock_delay_div_4, u8* byte, bool more) {
  const u32 d = clock_delay_div_4;
  u8 data = 0;
  for (int shift = 7; shift >= 0; --shift) {
    write_bit(ddc, kScl, true);
    if (!dce_i2c_sw_wait_clock_high(ddc, clock_delay_div_4)) return false;
    if (read_bit(ddc, kSda)) data |= static_cast<u8>(1u << shift);
    write_bit(ddc, kScl, false);
    udelay(2 * d);
  }
  *byte = data;
  // ACK asks for another byte, NACK ends the read.
  udelay(d);
  write_bit(ddc, kSda, !more);
  udelay(d);
  write_bit(ddc, kScl, true);
  if (!dce_i2c_sw_wait_clock_high(ddc, clock_delay_div_4)) return false;
  write_bit(ddc, kScl, false);
  udelay(d);
  write_bit(ddc, kSda, true);
  udelay(d);
  return true;
}

bool i2c_write(const ddc* ddc, u16 d, u8 address, u32 length, const u8* data) {
  if (!dce_i2c_sw_send_byte(ddc, d, address)) return false;
  for (u32 i = 0; i < length; ++i)
    if (!dce_i2c_sw_send_byte(ddc, d, data[i])) return false;
  return true;
}

// A three-byte read answers ACK, ACK, NACK. A length of 0 sends the address byte alone.
bool i2c_read(const ddc* ddc, u16 d, u8 address, u32 length, u8* data) {
  if (!dce_i2c_sw_send_byte(ddc, d, address)) return false;
  for (u32 i = 0; i < length; ++i)
    if (!read_byte_sw(ddc, d, &data[i], i + 1 < length)) return false;
  return true;
}

// I2C actions of a payload.
constexpr u8 kActionWrite = 0x00, kActionRead = 0x10, kActionWriteMot = 0x40, kActionReadMot = 0x50;

bool submit_payload(dce_i2c_sw* engine, const i2c_payload* payload, u8 action) {
  const u16 d = static_cast<u16>(engine->clock_delay >> 2);
  // The 7-bit address sits above the direction bit: 0x50 becomes 0xA0 for a write and 0xA1 for a
  // read.
  const u8 address = static_cast<u8>((payload->address << 1) | (payload->write ? 0 : 1));
  bool result = start_sync(engine->ddc, d);
  if (result) {
    if (payload->length && !payload->data)
      result = false;
    else if (payload->write)
      result = i2c_write(engine->ddc, d, address, payload->length, payload->data);
    else
      result = i2c_read(engine->ddc, d, address, payload->length, payload->data);
  }
  // Bit 0x40 marks a payload that another one follows, so the bus is kept for a repeated start.
  // After a failure the stop is sent regardless, to give the bus back.
  if (!result || !(action & 0x40)) {
    if (!stop_sync(engine->ddc, d)) result = false;
  }
  return result;
}

}  // namespace

void dce_i2c_sw_init(dc_context* ctx, dce_i2c_sw* dce_i2c_sw) { dce_i2c_sw->ctx = ctx; }

void dce_i2c_sw_set_speed(dce_i2c_sw* engine, u32 speed) {
  if (!speed) {
    WARN_ON_ONCE(true);
    engine->speed = DCE_I2C_SW_DEFAULT_SPEED;
    engine->clock_delay = DCE_I2C_SW_DEFAULT_CLOCK_DELAY;
    return;
  }
  engine->speed = speed;
  // 50 kHz gives 20 µs per bit. 100 kHz gives 10, which is raised to 12, and a speed above 1000
  // gives 0, which is raised too.
  engine->clock_delay = 1000 / speed;
  if (engine->clock_delay < DCE_I2C_SW_MIN_CLOCK_DELAY) engine->clock_delay = DCE_I2C_SW_MIN_CLOCK_DELAY;
}

bool dce_i2c_sw_acquire_pins(dce_i2c_sw* engine, ddc* ddc) {
  gpio_result result = dal_ddc_open(ddc, GPIO_MODE_FAST_OUTPUT, GPIO_DDC_CONFIG_TYPE_MODE_I2C);
  if (result != GPIO_RESULT_OK) {
    udelay(10);
    result = dal_ddc_open(ddc, GPIO_MODE_FAST_OUTPUT, GPIO_DDC_CONFIG_TYPE_MODE_I2C);
    if (result != GPIO_RESULT_OK) return false;
  }
  engine->ddc = ddc;
  return true;
}

// The pins must have been acquired beforehand. They are closed here whatever the result, so the
// next command needs a new acquire. The first failing payload ends the command.
bool dce_i2c_sw_run_command(resource_pool*, ddc* ddc, i2c_command* cmd, dce_i2c_sw* engine) {
  dce_i2c_sw_set_speed(engine, cmd->speed);
  bool result = true;
  const u8 n = cmd->number_of_payloads;
  for (u8 i = 0; i < n && result; ++i) {
    const i2c_payload* payload = &cmd->payloads[i];
    const bool mot = i + 1 < n;
    const u8 action = payload->write ? (mot ? kActionWriteMot : kActionWrite) : (mot ? kActionReadMot : kActionRead);
    result = submit_payload(engine, payload, action);
  }
  dal_ddc_close(engine->ddc);
  engine->ddc = nullptr;
  return result;
}

}  // namespace orv
