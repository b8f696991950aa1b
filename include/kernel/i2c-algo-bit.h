// The bit-banging I2C algorithm: the bus driver gives four line accessors
// and a timing record; the algorithm clocks start, stop, bytes and
// acknowledges over them, with clock stretching and its time-out.
#pragma once

#include "include/kernel/i2c.h"

namespace orv {

struct i2c_algo_bit_data {
  void* data;                          // passed to the accessors
  void (*setsda)(void* data, int state);  // 1 releases the line, 0 drives it low; must not sleep
  void (*setscl)(void* data, int state);
  int (*getsda)(void* data);           // the line's level; must not sleep
  int (*getscl)(void* data);           // may be null when SCL cannot be read
  int (*pre_xfer)(i2c_adapter* adap);  // may be null; 0 or a negative error; may sleep
  void (*post_xfer)(i2c_adapter* adap);  // may be null; may sleep
  int half_period_us;                  // the clock's half-period in microseconds
  int timeout;                         // ticks a slave may hold SCL low
  bool can_do_atomic;
};

// The self-test parameter "orvdrm.bit_test": 1 runs the line test when a bus
// is added, 2 or more also refuses a bus that fails it.
extern constinit int i2c_bit_test;

extern const i2c_algorithm i2c_bit_algo;

[[nodiscard]] int i2c_bit_add_bus(i2c_adapter* adap);
[[nodiscard]] int i2c_bit_add_numbered_bus(i2c_adapter* adap);
int bit_xfer(i2c_adapter* adap, i2c_msg* msgs, int num);
int bit_xfer_atomic(i2c_adapter* adap, i2c_msg* msgs, int num);

}  // namespace orv
