// The bit-banging I2C algorithm over a bus driver's line accessors.
#include "include/kernel/i2c-algo-bit.h"

#include "include/kernel/printk.h"
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "runtime/os/cpu.h"

namespace orv {

// Runs I2C transfers by setting and reading the two bus lines through a bus driver's hooks, paced
// by its half period. A transfer opens with a start, addresses the slave for each message unless
// told not to, moves the bytes with their acknowledge bits and closes with a stop, after an error
// too. The byte helpers expect SCL low on entry and leave it low on success, which is what lets
// them follow one another. Registration can test the lines first, then installs the algorithm and
// passes the adapter to the core.
constinit int i2c_bit_test = 0;

namespace {

using algo = i2c_algo_bit_data;

// Waits half of the half period, rounded up, while scllo rounds down, so that together they make a
// full one: 3 + 2 for 5 us.
void sdalo(const algo* a) {
  a->setsda(a->data, 0);
  udelay(static_cast<u32>((a->half_period_us + 1) / 2));
}
void sdahi(const algo* a) {
  a->setsda(a->data, 1);
  udelay(static_cast<u32>((a->half_period_us + 1) / 2));
}
void scllo(const algo* a) {
  a->setscl(a->data, 0);
  udelay(static_cast<u32>(a->half_period_us / 2));
}

// Releases SCL and waits while a slave stretches the clock: 0, or -110 once
// it was held low past the time-out.
int sclhi(const algo* a) {
  a->setscl(a->data, 1);
  // Without a getscl hook a stretched clock cannot be seen, so SCL counts as high at once and no
  // time-out can occur.
  if (a->getscl) {
    jiffies_update();
    const u32 start = jiffies;
    while (!a->getscl(a->data)) {
      jiffies_update();
      if (time_after(jiffies, start + static_cast<u32>(a->timeout))) {
        // A slave may release it just as the time-out passes.
        if (a->getscl(a->data)) break;
        return -ETIMEDOUT;
      }
      cpu::pause();
    }
  }
  // The high time starts only after the slave has let go of SCL, so stretching does not shorten
  // it.
  udelay(static_cast<u32>(a->half_period_us));
  return 0;
}

// Expects both lines high: SDA falling while SCL is high is the start condition. Ends with SCL
// low, ready for i2c_outb.
void i2c_start(const algo* a) {
  a->setsda(a->data, 0);
  udelay(static_cast<u32>(a->half_period_us));
  scllo(a);
}

// SDA is released while SCL is still low; raised with SCL high, it would be a stop instead.
void i2c_repstart(const algo* a) {
  sdahi(a);
  sclhi(a);
  a->setsda(a->data, 0);
  udelay(static_cast<u32>(a->half_period_us));
  scllo(a);
}

// Pulls SDA low under a low SCL first, so that its rise under a high SCL forms the stop condition.
void i2c_stop(const algo* a) {
  sdalo(a);
  sclhi(a);
  a->setsda(a->data, 1);
  udelay(static_cast<u32>(a->half_period_us));
}

// 1 acknowledged, 0 not, -110 time-out.
int i2c_outb(i2c_adapter* adap, u8 c) {
  const algo* a = static_cast<const algo*>(adap->algo_data);
  // The highest bit goes first, and SDA changes only while SCL is low: 0xa0 is sent as 1, 0, 1, 0,
  // 0, 0, 0, 0.
  for (int i = 7; i >= 0; --i) {
    a->setsda(a->data, (c >> i) & 1);
    udelay(static_cast<u32>((a->half_period_us + 1) / 2));
    if (sclhi(a) < 0) return -ETIMEDOUT;
    scllo(a);
  }
  // Lets go of SDA for the ninth clock so that the slave can pull it low; a low line is an
  // acknowledge and yields 1.
  sdahi(a);
  if (sclhi(a) < 0) return -ETIMEDOUT;
  const int ack = !a->getsda(a->data);
  scllo(a);
  return ack;
}

// The byte, or -110.
int i2c_inb(i2c_adapter* adap) {
  const algo* a = static_cast<const algo*>(adap->algo_data);
  u8 indata = 0;
  // The slave can drive its bits only after this side has let go of SDA.
  sdahi(a);
  for (int i = 0; i < 8; ++i) {
    if (sclhi(a) < 0) return -ETIMEDOUT;
    indata = static_cast<u8>(indata << 1);
    if (a->getsda(a->data)) indata |= 0x01;
    a->setscl(a->data, 0);
    // The last low phase is cut short because the next step, acknak or another i2c_inb, waits out
    // the rest before raising SCL: 2 us here and 3 us there for a half period of 5.
    udelay(static_cast<u32>(i == 7 ? a->half_period_us / 2 : a->half_period_us));
  }
  return indata;
}

// Runs the ninth clock of a received byte. i2c_inb left SDA released, which already means NAK, so
// only an acknowledge has to drive the line.
int acknak(i2c_adapter* adap, bool is_ack) {
  const algo* a = static_cast<const algo*>(adap->algo_data);
  if (is_ack) a->setsda(a->data, 0);
  udelay(static_cast<u32>((a->half_period_us + 1) / 2));
  if (sclhi(a) < 0) {
    dev_err(&adap->dev, "readbytes: ack/nak timeout\n");
    return -ETIMEDOUT;
  }
  scllo(a);
  return 0;
}

// Makes up to retries + 1 attempts, four for 3, with a stop and a new start between them. No stop
// follows the last one: on success the bus stays held for the data, and after a failure bit_xfer
// sends the stop.
int try_address(i2c_adapter* adap, u8 addr, int retries) {
  const algo* a = static_cast<const algo*>(adap->algo_data);
  int ret = 0;
  for (int i = 0; i <= retries; ++i) {
    ret = i2c_outb(adap, addr);
    if (ret == 1 || i == retries) break;
    i2c_stop(a);
    udelay(static_cast<u32>(a->half_period_us));
    yield();
    i2c_start(a);
  }
  return ret;
}

int bit_do_address(i2c_adapter* adap, const i2c_msg* msg) {
  const algo* a = static_cast<const algo*>(adap->algo_data);
  const u16 flags = msg->flags;
  const bool nak_ok = flags & I2C_M_IGNORE_NAK;
  const int retries = nak_ok ? 0 : adap->retries;
  if (flags & I2C_M_TEN) {
    // The first byte carries address bits 9 and 8 and the second the low eight: 0x2a5 goes out as
    // 0xf4, then 0xa5.
    u8 addr = static_cast<u8>(0xf0 | ((msg->addr >> 7) & 0x06));
    int ret = try_address(adap, addr, retries);
    if (ret != 1 && !nak_ok) {
      dev_err(&adap->dev, "died at extended address code\n");
      return -ENXIO;
    }
    ret = i2c_outb(adap, static_cast<u8>(msg->addr & 0xff));
    if (ret != 1 && !nak_ok) {
      dev_err(&adap->dev, "died at 2nd address code\n");
      return -ENXIO;
    }
    if (flags & I2C_M_RD) {
      // A ten-bit read sends the whole address as a write first, then repeats just the first byte
      // with the read bit set, so 0xf4 becomes 0xf5.
      i2c_repstart(a);
      addr |= 0x01;
      ret = try_address(adap, addr, retries);
      if (ret != 1 && !nak_ok) {
        dev_err(&adap->dev, "died at repeated address code\n");
        return -EIO;
      }
    }
  } else {
    u8 addr = i2c_8bit_addr_from_msg(msg);
    // Flips only the direction bit on the wire: a read from 0x50 sends 0xa0 instead of 0xa1, while
    // bit_xfer still reads the data.
    if (flags & I2C_M_REV_DIR_ADDR) addr ^= 1;
    const int ret = try_address(adap, addr, retries);
    if (ret != 1 && !nak_ok) return -ENXIO;
  }
  return 0;
}

// Returns the number of bytes sent, 0 for an empty message, or a negative error. An ignored NAK
// counts the byte as sent; a time-out ends the message even then.
int sendbytes(i2c_adapter* adap, const i2c_msg* msg) {
  const bool nak_ok = msg->flags & I2C_M_IGNORE_NAK;
  int wrcount = 0;
  for (int count = msg->len; count > 0; --count) {
    const int retval = i2c_outb(adap, msg->buf[wrcount]);
    if (retval > 0 || (nak_ok && retval == 0)) {
      ++wrcount;
    } else if (retval == 0) {
      dev_err(&adap->dev, "sendbytes: NAK bailout.\n");
      return -EIO;
    } else {
      dev_err(&adap->dev, "sendbytes: error %d\n", retval);
      return retval;
    }
  }
  return wrcount;
}

int readbytes(i2c_adapter* adap, i2c_msg* msg) {
  int rdcount = 0;
  u8* temp = msg->buf;
  int count = msg->len;
  const u16 flags = msg->flags;
  while (count > 0) {
    const int inval = i2c_inb(adap);
    if (inval < 0) return inval;  // a time-out ends the read
    *temp = static_cast<u8>(inval);
    ++rdcount;
    --count;
    // The first byte gives the number of bytes to follow. With len 1 and a first byte of 4, count
    // becomes 4 and len 5; bit_xfer then compares the result with the raised len.
    if (rdcount == 1 && (flags & I2C_M_RECV_LEN)) {
      if (inval <= 0 || inval > static_cast<int>(I2C_SMBUS_BLOCK_MAX)) {
        // The NAK tells the slave to stop sending before the error is returned.
        if (!(flags & I2C_M_NO_RD_ACK)) acknak(adap, false);
        dev_err(&adap->dev, "readbytes: invalid block length (%d)\n", inval);
        return -EPROTO;
      }
      count += inval;
      msg->len = static_cast<u16>(msg->len + inval);
    }
    ++temp;
    if (!(flags & I2C_M_NO_RD_ACK)) {
      // count is already lowered for this byte, so the last one gets the NAK that ends the read
      // and all earlier ones an acknowledge.
      const int ret = acknak(adap, count != 0);
      if (ret) return ret;
    }
  }
  return rdcount;
}

}  // namespace

int bit_xfer(i2c_adapter* adap, i2c_msg* msgs, int num) {
  const algo* a = static_cast<const algo*>(adap->algo_data);
  int ret = 0;
  if (a->pre_xfer) {
    ret = a->pre_xfer(adap);
    // Nothing has been put on the bus yet, so neither the stop nor post_xfer is due.
    if (ret < 0) return ret;
  }
  i2c_start(a);
  int i = 0;
  for (; i < num; ++i) {
    i2c_msg* pmsg = &msgs[i];
    const bool nak_ok = pmsg->flags & I2C_M_IGNORE_NAK;
    // A message without a start goes on in the running transfer: no start, no address, only its
    // data.
    if (!(pmsg->flags & I2C_M_NOSTART)) {
      if (i) {
        // A stop asked for by the previous message gives up the bus in between; otherwise a
        // repeated start keeps it.
        if (msgs[i - 1].flags & I2C_M_STOP) {
          i2c_stop(a);
          i2c_start(a);
        } else {
          i2c_repstart(a);
        }
      }
      ret = bit_do_address(adap, pmsg);
      if (ret != 0 && !nak_ok) goto bailout;
    }
    if (pmsg->flags & I2C_M_RD) {
      ret = readbytes(adap, pmsg);
      // Fewer bytes than asked for count as an error, so a caller never sees a partial message as
      // success.
      if (ret < pmsg->len) {
        if (ret >= 0) ret = -EIO;
        goto bailout;
      }
    } else {
      ret = sendbytes(adap, pmsg);
      if (ret < pmsg->len) {
        if (ret >= 0) ret = -EIO;
        goto bailout;
      }
    }
  }
  // After a full run this equals num, the count of messages done.
  ret = i;

bailout:
  // Reached on success and failure alike, so the bus is released and each successful pre_xfer is
  // paired with post_xfer.
  i2c_stop(a);
  if (a->post_xfer) a->post_xfer(adap);
  return ret;
}

int bit_xfer_atomic(i2c_adapter* adap, i2c_msg* msgs, int num) {
  const algo* a = static_cast<const algo*>(adap->algo_data);
  // Only a warning: the transfer is run all the same.
  if (!a->can_do_atomic) dev_warn(&adap->dev, "not flagged for atomic transfers\n");
  return bit_xfer(adap, msgs, num);
}

namespace {

u32 bit_func(i2c_adapter*) {
  // Plain I2C, 10-bit addresses, mangling, no-start and every SMBus
  // transaction the core emulates with PEC; no host notify.
  constexpr u32 kFunc = I2C_FUNC_I2C | I2C_FUNC_10BIT_ADDR | I2C_FUNC_PROTOCOL_MANGLING | I2C_FUNC_SMBUS_PEC |
                        I2C_FUNC_NOSTART | I2C_FUNC_SMBUS_BLOCK_PROC_CALL | I2C_FUNC_SMBUS_QUICK |
                        I2C_FUNC_SMBUS_READ_BYTE | I2C_FUNC_SMBUS_WRITE_BYTE | I2C_FUNC_SMBUS_READ_BYTE_DATA |
                        I2C_FUNC_SMBUS_WRITE_BYTE_DATA | I2C_FUNC_SMBUS_READ_WORD_DATA |
                        I2C_FUNC_SMBUS_WRITE_WORD_DATA | I2C_FUNC_SMBUS_PROC_CALL | I2C_FUNC_SMBUS_READ_BLOCK_DATA |
                        I2C_FUNC_SMBUS_WRITE_BLOCK_DATA | I2C_FUNC_SMBUS_READ_I2C_BLOCK |
                        I2C_FUNC_SMBUS_WRITE_I2C_BLOCK;
  // Stops the build if a flag constant changes and the advertised set shifts with it.
  static_assert(kFunc == 0x0FFF801F);
  return kFunc;
}

constexpr i2c_adapter_quirks kNoClockStretch = {.flags = I2C_AQ_NO_CLK_STRETCH};

int getsda(const algo* a) { return a->getsda(a->data); }
// An unreadable SCL counts as high, so the checks below that expect a high clock pass.
int getscl(const algo* a) { return a->getscl ? a->getscl(a->data) : 1; }

// Checks the lines: 0, or -19 when one is stuck.
int test_bus(i2c_adapter* adap) {
  const algo* a = static_cast<const algo*>(adap->algo_data);
  const char* name = adap->name;
  if (a->pre_xfer && a->pre_xfer(adap) < 0) return -ENODEV;
  if (!a->getscl) pr_info("%s: Testing SDA only, SCL is not readable\n", name);
  int sda = getsda(a);
  int scl = getscl(a);
  // Both lines must idle high before the test may drive them.
  if (!scl || !sda) {
    pr_warn("%s: bus seems to be busy (scl=%d, sda=%d)\n", name, scl, sda);
    goto bailout;
  }
  sdalo(a);
  if (getsda(a)) {
    pr_warn("%s: SDA stuck high!\n", name);
    goto bailout;
  }
  if (!getscl(a)) {
    pr_warn("%s: SCL unexpected low while pulling SDA low!\n", name);
    goto bailout;
  }
  sdahi(a);
  if (!getsda(a)) {
    pr_warn("%s: SDA stuck low!\n", name);
    goto bailout;
  }
  if (!getscl(a)) {
    pr_warn("%s: SCL unexpected low while pulling SDA high!\n", name);
    goto bailout;
  }
  scllo(a);
  // getscl() would answer 1 for an unreadable clock and look stuck high here, so 0 is used in that
  // case.
  if (a->getscl ? getscl(a) : 0) {
    pr_warn("%s: SCL stuck high!\n", name);
    goto bailout;
  }
  if (!getsda(a)) {
    pr_warn("%s: SDA unexpected low while pulling SCL low!\n", name);
    goto bailout;
  }
  sclhi(a);
  if (!getscl(a)) {
    pr_warn("%s: SCL stuck low!\n", name);
    goto bailout;
  }
  if (!getsda(a)) {
    pr_warn("%s: SDA unexpected low while pulling SCL high!\n", name);
    goto bailout;
  }
  if (a->post_xfer) a->post_xfer(adap);
  pr_info("%s: Test OK\n", name);
  return 0;
bailout:
  // Releases both lines whatever step failed, so the test does not leave the bus held.
  sdahi(a);
  sclhi(a);
  if (a->post_xfer) a->post_xfer(adap);
  return -ENODEV;
}

int add_bus(i2c_adapter* adap, int (*add_adapter)(i2c_adapter*)) {
  const algo* a = static_cast<const algo*>(adap->algo_data);
  if (i2c_bit_test) {
    const int ret = test_bus(adap);
    // A value of 1 only reports a failed test; from 2 on the bus is refused as well.
    if (i2c_bit_test >= 2 && ret < 0) return -ENODEV;
  }
  // Has to be set before registration, which refuses an adapter without an algorithm.
  adap->algo = &i2c_bit_algo;
  adap->retries = 3;
  if (!a->getscl) adap->quirks = &kNoClockStretch;
  const int ret = add_adapter(adap);
  if (ret < 0) return ret;
  if (!a->getscl) {
    dev_warn(&adap->dev, "Not I2C compliant: can't read SCL\n");
    dev_warn(&adap->dev, "Bus may be unreliable\n");
  }
  return 0;
}

}  // namespace

const i2c_algorithm i2c_bit_algo = {
    .master_xfer = bit_xfer,
    .master_xfer_atomic = bit_xfer_atomic,
    .smbus_xfer = nullptr,
    .smbus_xfer_atomic = nullptr,
    .functionality = bit_func,
};

int i2c_bit_add_bus(i2c_adapter* adap) { return add_bus(adap, i2c_add_adapter); }
int i2c_bit_add_numbered_bus(i2c_adapter* adap) { return add_bus(adap, i2c_add_numbered_adapter); }

}  // namespace orv
