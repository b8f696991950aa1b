// The GPIO service over a fake register file: busy pins, the modes a pin
// opens in and what close restores, values, hot-plug and mux
// configuration, and the DDC pad configuration of a DDC pair.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"
#include "tests/dc/gpio_fake_regs.h"

namespace gpioservice {

using namespace orv;

// DCE 11 line 0 and the hot-plug block.
constexpr u32 kMask0 = 0x4868, kA0 = 0x4869, kEn0 = 0x486A, kY0 = 0x486B, kSetup0 = 0x16DF;
// The pin blocks keep one order, MASK, A, EN, Y at consecutive offsets, so kHpdMask + 1 is A, + 2
// is EN and + 3 is Y, just as kMask0 to kY0 run from 0x4868 to 0x486B.
constexpr u32 kHpdMask = 0x488C;
// Fields of a DDC line's MASK register: the two pull-down enables, bit 12 for data and bit 4 for
// clock, and the pad mode in bit 16, set for AUX and clear for I2C.
constexpr u32 kDataPdEn = 1u << 12, kClkPdEn = 1u << 4, kAuxPadMode = 1u << 16;

// Each test picks a hardware generation with make(), then creates handles from the service. Calls
// that reach the service's hardware or allocation paths run inside run_program or on_board; simple
// getters are also called directly.
class GpioService : public gpiofake::FakeRegTest {
 protected:
  gpio_service* service = nullptr;
  void make(dce_version v) {
    machine.run_program([&] { service = dal_gpio_service_create(v, 0, &ctx); });
    ASSERT_NE(service, nullptr);
  }
  void TearDown() override {
    // The service has to go before the base class tears the machine down, because destroying it is
    // itself a program run on that machine. The null check covers a test that never calls make().
    if (service) machine.run_program([&] { dal_gpio_service_destroy(&service); });
    FakeRegTest::TearDown();
  }
  // Names a pair by the offset of its A register and the data pin's bit, 0x100. The pair comes
  // back closed, and creation is not checked here, so a test that depends on it asserts the
  // pointer itself.
  ddc* make_ddc(u32 a_offset) {
    ddc* d = nullptr;
    const gpio_ddc_hw_info info = {.hw_supported = true, .ddc_channel = 0};
    machine.run_program([&] { d = dal_gpio_create_ddc(service, a_offset, 0x100, &info); });
    return d;
  }
  // The pointer is passed by value, so only this copy reaches the destroy call. The caller's
  // variable keeps its old value and must not be used afterwards. An open pair may be dropped,
  // since destroying it closes it.
  void drop(ddc* d) {
    machine.run_program([&] { dal_gpio_destroy_ddc(&d); });
  }
};

TEST_F(GpioService, a_second_pair_on_an_open_line_is_busy_and_the_first_stays_open) {
  make(DCE_VERSION_11_0);
  ddc* first = make_ddc(kA0);
  ddc* second = make_ddc(kA0);
  ASSERT_TRUE(first && second);
  // Each result starts at a value the test does not expect, so a call that never ran fails the
  // checks instead of passing by accident.
  gpio_result r1 = GPIO_RESULT_NON_SPECIFIC_ERROR, r2 = GPIO_RESULT_OK, r3 = GPIO_RESULT_NON_SPECIFIC_ERROR;
  const std::string board = on_board([&] {
    r1 = dal_ddc_open(first, GPIO_MODE_OUTPUT, GPIO_DDC_CONFIG_TYPE_MODE_I2C);
    r2 = dal_ddc_open(second, GPIO_MODE_OUTPUT, GPIO_DDC_CONFIG_TYPE_MODE_I2C);
  });
  EXPECT_EQ(r1, GPIO_RESULT_OK);
  EXPECT_EQ(r2, GPIO_RESULT_DEVICE_BUSY);
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_NE(first->pin_data->pin, nullptr);
  EXPECT_NE(first->pin_clock->pin, nullptr);
  // A refused open must leave the second pair without a pin, and the busy marks below still at 1:
  // the failed attempt may neither take a mark nor clear the one the first pair holds.
  EXPECT_EQ(second->pin_data->pin, nullptr);
  EXPECT_EQ(service->busyness[GPIO_ID_DDC_DATA][0], 1);
  EXPECT_EQ(service->busyness[GPIO_ID_DDC_CLOCK][0], 1);
  // Closing the first pair frees the line, and the handle that was refused before can then be
  // opened without being created again.
  machine.run_program([&] {
    dal_ddc_close(first);
    r3 = dal_ddc_open(second, GPIO_MODE_OUTPUT, GPIO_DDC_CONFIG_TYPE_MODE_I2C);
  });
  EXPECT_EQ(r3, GPIO_RESULT_OK);
  EXPECT_EQ(dal_ddc_get_line(second), 0u);
  // The first pair is already closed and the second is still open here, so the mark checked next
  // can only have been cleared by destroying the second.
  drop(first);
  drop(second);
  EXPECT_EQ(service->busyness[GPIO_ID_DDC_DATA][0], 0) << "destroying a pair closes it";
}

// Input mode (sink-type detection) switches the pull-downs on and waits 3 ms
// for them; a line whose pull-downs are on is left alone at once.
TEST_F(GpioService, input_open_switches_pull_downs_on_and_waits_for_the_discharge) {
  struct Case {
    u32 mask_before;
    gpio_mode mode;
    bool pull_down_write;
    bool waits;
  };
  // One missing pull-down is enough to cause the write and the wait, as the second row shows with
  // only the clock's set. Output mode also ends with both pull-downs on but does not wait for
  // them.
  const Case cases[] = {
      {0, GPIO_MODE_INPUT, true, true},
      {kClkPdEn, GPIO_MODE_INPUT, true, true},
      {kDataPdEn | kClkPdEn, GPIO_MODE_INPUT, false, false},
      {0, GPIO_MODE_OUTPUT, true, false},
  };
  make(DCE_VERSION_11_0);
  for (const Case& c : cases) {
    // Starting from an empty register file keeps the state left by one case from reaching the
    // next; all registers but MASK then read as 0.
    fake.regs.clear();
    fake.regs[kMask0] = c.mask_before;
    ddc* d = make_ddc(kA0);
    uint64_t t0 = 0, t1 = 0;
    gpio_result r = GPIO_RESULT_NON_SPECIFIC_ERROR;
    machine.run_program([&] {
      // The clock is read inside the program, right around the open, so creating the pair and
      // starting the program do not count towards the measured time.
      t0 = machine.now_ns();
      r = dal_ddc_open(d, c.mode, GPIO_DDC_CONFIG_TYPE_MODE_I2C);
      t1 = machine.now_ns();
    });
    EXPECT_EQ(r, GPIO_RESULT_OK);
    const u32 mask = fake.get(kMask0);
    EXPECT_EQ(mask & (kDataPdEn | kClkPdEn), kDataPdEn | kClkPdEn) << c.mask_before;
    // The pins own the line: data MASK bit 8, clock bit 0.
    EXPECT_EQ(mask & 0x101u, 0x101u);
    // Times are in nanoseconds. The waiting cases must take at least 3 ms and the others less than
    // 2 ms, which leaves a gap between the two so that ordinary register traffic cannot blur them.
    if (c.waits)
      EXPECT_GE(t1 - t0, 3'000'000u) << c.mask_before;
    else
      EXPECT_LT(t1 - t0, 2'000'000u) << c.mask_before;
    machine.run_program([&] { dal_ddc_close(d); });
    drop(d);
  }
}

TEST_F(GpioService, aux_mode_leaves_a_pad_already_in_aux_mode_untouched) {
  make(DCE_VERSION_11_0);
  // The two starting values are 0x10005 and 0x5. The low bits 0x5 are there to show that changing
  // the pad mode keeps the rest of the register.
  for (u32 before : {kAuxPadMode | 0x5u, 0x5u}) {
    fake.regs.clear();
    fake.regs[kMask0] = before;
    ddc* d = make_ddc(kA0);
    int mask_writes = 0;
    machine.run_program([&] {
      ASSERT_EQ(dal_ddc_open(d, GPIO_MODE_HARDWARE, GPIO_DDC_CONFIG_TYPE_MODE_AUX), GPIO_RESULT_OK);
      // Opening in AUX mode has already configured the pad. Putting the register back and emptying
      // the log makes the count below cover the second configuration alone, from a known starting
      // value.
      fake.regs[kMask0] = before;
      fake.ops.clear();
      ASSERT_EQ(dal_ddc_set_config(d, GPIO_DDC_CONFIG_TYPE_MODE_AUX), GPIO_RESULT_OK);
      mask_writes = fake.writes_to(kMask0);
    });
    // With the pad already in AUX mode even a write of the same value counts as a failure. From
    // 0x5 there must be exactly one write, giving 0x10005.
    if (before & kAuxPadMode) {
      EXPECT_EQ(mask_writes, 0) << fake.log();
    } else {
      EXPECT_EQ(mask_writes, 1) << fake.log();
      EXPECT_EQ(fake.get(kMask0), before | kAuxPadMode) << "the value read, with the pad mode changed";
    }
    machine.run_program([&] { dal_ddc_close(d); });
    drop(d);
  }
}

// I2C mode takes the pad out of AUX mode, waiting 2 ms first when either
// pin's output enable was set before open.
TEST_F(GpioService, i2c_mode_takes_the_pad_out_of_aux_mode) {
  struct Case {
    u32 en_before;
    bool waits;
  };
  // EN bit 8 belongs to the data pin and bit 0 to the clock, so the rows are both pins, data only,
  // clock only and neither. Either one alone is enough to require the wait.
  const Case cases[] = {{0x101, true}, {0x100, true}, {0x1, true}, {0x0, false}};
  make(DCE_VERSION_11_0);
  for (const Case& c : cases) {
    fake.regs.clear();
    // The pull-downs start switched on, so turning them on plays no part in the timing and leaving
    // AUX mode is the pad change being measured.
    fake.regs[kMask0] = kAuxPadMode | kDataPdEn | kClkPdEn;
    fake.regs[kEn0] = c.en_before;
    ddc* d = make_ddc(kA0);
    uint64_t t0 = 0, t1 = 0;
    machine.run_program([&] {
      t0 = machine.now_ns();
      EXPECT_EQ(dal_ddc_open(d, GPIO_MODE_OUTPUT, GPIO_DDC_CONFIG_TYPE_MODE_I2C), GPIO_RESULT_OK);
      t1 = machine.now_ns();
    });
    EXPECT_EQ(fake.get(kMask0) & kAuxPadMode, 0u);
    if (c.waits)
      EXPECT_GE(t1 - t0, 2'000'000u) << c.en_before;
    else
      EXPECT_LT(t1 - t0, 1'000'000u) << c.en_before;
    machine.run_program([&] { dal_ddc_close(d); });
    // Output mode sets the output enables while the pair is open, so this also shows that close
    // brings them back, to 0 in the last case.
    EXPECT_EQ(fake.get(kEn0), c.en_before);
    drop(d);
  }
}

// DCN 2.0 lines have AUX pad registers of their own per line.
TEST_F(GpioService, dcn20_line_switches_its_aux_pad_fields) {
  namespace g = regs::dcn20_gpio;
  make(DCN_VERSION_2_0);
  const u32 line = 3;
  ddc* d = make_ddc(g::mmDC_GPIO_DDC1_MASK + 4 * line + 1);
  ASSERT_NE(d, nullptr);
  // The upper half is preset to ones so that a write which fails to keep the bits outside the
  // line's own field shows up in the comparisons below.
  fake.regs[g::mmDC_AUX_CONTROL5] = 0xFFFF0000;
  fake.regs[g::mmDC_PHY_AUX_CNTL] = 0;
  machine.run_program(
      [&] { EXPECT_EQ(dal_ddc_open(d, GPIO_MODE_OUTPUT, GPIO_DDC_CONFIG_TYPE_MODE_I2C), GPIO_RESULT_OK); });
  EXPECT_EQ(fake.get(g::mmDC_AUX_CONTROL5), 0xFFFF0000u | (1u << (12 + line)));
  EXPECT_EQ(fake.get(g::mmDC_PHY_AUX_CNTL), 1u << (10 + 2 * line));
  machine.run_program([&] { EXPECT_EQ(dal_ddc_set_config(d, GPIO_DDC_CONFIG_TYPE_MODE_AUX), GPIO_RESULT_OK); });
  EXPECT_EQ(fake.get(g::mmDC_AUX_CONTROL5), 0xFFFF0000u);
  machine.run_program([&] { dal_ddc_close(d); });
  drop(d);
  // The VGA line has no DDC setup register: it cannot poll.
  ddc* vga = make_ddc(g::mmDC_GPIO_DDCVGA_MASK + 1);
  ASSERT_NE(vga, nullptr);
  machine.run_program([&] {
    ASSERT_EQ(dal_ddc_open(vga, GPIO_MODE_HARDWARE, GPIO_DDC_CONFIG_TYPE_MODE_AUX), GPIO_RESULT_OK);
    // Opening may write registers, so the log is emptied first. The loop below then finds a write
    // only if one of the two refused polling requests made it.
    fake.ops.clear();
    EXPECT_EQ(dal_ddc_set_config(vga, GPIO_DDC_CONFIG_TYPE_POLL_FOR_CONNECT), GPIO_RESULT_NON_SPECIFIC_ERROR);
    EXPECT_EQ(dal_ddc_set_config(vga, GPIO_DDC_CONFIG_TYPE_DISABLE_POLLING), GPIO_RESULT_NON_SPECIFIC_ERROR);
    for (const std::string& op : fake.ops) EXPECT_NE(op[0], 'w') << fake.log();
    dal_ddc_close(vga);
  });
  drop(vga);
}

TEST_F(GpioService, polling_configures_the_ddc_setup_register_except_on_the_i2c_pad) {
  struct Case {
    u32 a_offset;
    gpio_ddc_config_type type;
    gpio_result result;
    u32 setup_reg;
    u32 setup_after;
  };
  const u32 setup_vga = 0x16F1;
  // A register offset 8 higher is two lines further on, and its setup register is 4 higher, so
  // setup registers are two apart per line. A setup_reg of 0 marks the I2C pad at 0x4899, where
  // the request has to fail.
  const Case cases[] = {
      {kA0, GPIO_DDC_CONFIG_TYPE_POLL_FOR_CONNECT, GPIO_RESULT_OK, kSetup0, 0x50u},
      {kA0, GPIO_DDC_CONFIG_TYPE_POLL_FOR_DISCONNECT, GPIO_RESULT_OK, kSetup0, 0x70u},
      {kA0, GPIO_DDC_CONFIG_TYPE_DISABLE_POLLING, GPIO_RESULT_OK, kSetup0, 0x20u},
      {kA0 + 8, GPIO_DDC_CONFIG_TYPE_POLL_FOR_CONNECT, GPIO_RESULT_OK, kSetup0 + 4, 0x50u},
      {0x4881, GPIO_DDC_CONFIG_TYPE_POLL_FOR_DISCONNECT, GPIO_RESULT_OK, setup_vga, 0x70u},
      {0x4881, GPIO_DDC_CONFIG_TYPE_DISABLE_POLLING, GPIO_RESULT_OK, setup_vga, 0x20u},
      {0x4899, GPIO_DDC_CONFIG_TYPE_POLL_FOR_CONNECT, GPIO_RESULT_NON_SPECIFIC_ERROR, 0, 0},
      {0x4899, GPIO_DDC_CONFIG_TYPE_DISABLE_POLLING, GPIO_RESULT_NON_SPECIFIC_ERROR, 0, 0},
  };
  make(DCE_VERSION_11_0);
  for (const Case& c : cases) {
    fake.regs.clear();
    // The preset differs from the expected result in every row, so doing nothing cannot pass.
    // Polling starts from 0x20, and for connect bit 5 must also be cleared to reach 0x50;
    // disabling starts from 0x70 and must end at 0x20.
    if (c.setup_reg) fake.regs[c.setup_reg] = c.type == GPIO_DDC_CONFIG_TYPE_DISABLE_POLLING ? 0x70u : 0x20u;
    ddc* d = make_ddc(c.a_offset);
    ASSERT_NE(d, nullptr);
    gpio_result r = GPIO_RESULT_OK;
    size_t writes_before = 0;
    const std::string board = on_board([&] {
      ASSERT_EQ(dal_ddc_open(d, GPIO_MODE_HARDWARE, GPIO_DDC_CONFIG_TYPE_MODE_AUX), GPIO_RESULT_OK);
      // This is the number of registers the fake holds, which grows when an offset is written for
      // the first time and not when one is read. An unchanged size later means that the refused
      // request added no register.
      writes_before = fake.regs.size();
      r = dal_ddc_set_config(d, c.type);
    });
    EXPECT_EQ(r, c.result) << c.a_offset << " " << c.type;
    if (c.setup_reg)
      EXPECT_EQ(fake.get(c.setup_reg), c.setup_after) << c.a_offset << " " << c.type;
    else {
      EXPECT_NE(board.find("set_config():"), std::string::npos) << board;
      EXPECT_EQ(fake.regs.size(), writes_before);
    }
    machine.run_program([&] { dal_ddc_close(d); });
    drop(d);
  }
}

// Close puts back exactly the MASK, A and EN fields seen at open, whatever
// the mode did to them, and leaves the other bits alone.
TEST_F(GpioService, close_restores_the_fields_seen_at_open_in_every_mode) {
  make(DCE_VERSION_11_0);
  const u32 bit = 1u << 16;  // HPD3: MASK/EN bit 16, A/Y bit 16
  const gpio_mode modes[] = {GPIO_MODE_INPUT, GPIO_MODE_OUTPUT, GPIO_MODE_FAST_OUTPUT, GPIO_MODE_HARDWARE,
                             GPIO_MODE_INTERRUPT};
  // Each row gives MASK, A and EN before open. The first two put the pin's own bit in opposite
  // states in MASK and EN, and the third adds neighbouring bits, such as 0x80000001, that must
  // survive both open and close.
  const u32 presets[][3] = {{0, bit, bit}, {bit, bit, 0}, {bit | 0x80000001u, 0x80000001u, bit | 0x2u}};
  for (gpio_mode m : modes)
    for (const auto& p : presets) {
      fake.regs[kHpdMask] = p[0];
      fake.regs[kHpdMask + 1] = p[1];
      fake.regs[kHpdMask + 2] = p[2];
      gpio* h = nullptr;
      machine.run_program([&] {
        h = dal_gpio_create(service, GPIO_ID_HPD, 2, 0);
        ASSERT_EQ(dal_gpio_open(h, m), GPIO_RESULT_OK);
        // Driving both levels makes the output modes really change A or EN before close. The
        // results are ignored because input, hardware and interrupt mode refuse to set a value.
        dal_gpio_set_value(h, 1);
        dal_gpio_set_value(h, 0);
        dal_gpio_close(h);
      });
      EXPECT_EQ(fake.get(kHpdMask), p[0]) << m;
      EXPECT_EQ(fake.get(kHpdMask + 1), p[1]) << m;
      EXPECT_EQ(fake.get(kHpdMask + 2), p[2]) << m;
      // After close the handle still exists but has no mode and no pin, and it still has to be
      // destroyed separately.
      EXPECT_EQ(dal_gpio_get_mode(h), GPIO_MODE_UNKNOWN);
      EXPECT_EQ(dal_gpio_get_pin(h), nullptr);
      machine.run_program([&] { dal_gpio_destroy(&h); });
    }
}

TEST_F(GpioService, modes_program_mask_a_and_en_and_values_follow_the_mode) {
  make(DCE_VERSION_11_0);
  struct Case {
    gpio_mode mode;
    u32 mask, a, en;  // the pin's bits after open
    gpio_result set1, get;
  };
  // Every case starts with MASK 0 and A and EN set. Input takes the pin and turns its driver off;
  // the output modes take it, clear A and keep EN on. Hardware and interrupt mode leave the pin to
  // the hardware with A and EN as they were, and only interrupt mode also refuses to read.
  const Case cases[] = {
      {GPIO_MODE_INPUT, 0x100, 0x100, 0, GPIO_RESULT_NON_SPECIFIC_ERROR, GPIO_RESULT_OK},
      {GPIO_MODE_OUTPUT, 0x100, 0, 0x100, GPIO_RESULT_OK, GPIO_RESULT_OK},
      {GPIO_MODE_FAST_OUTPUT, 0x100, 0, 0x100, GPIO_RESULT_OK, GPIO_RESULT_OK},
      {GPIO_MODE_HARDWARE, 0, 0x100, 0x100, GPIO_RESULT_NON_SPECIFIC_ERROR, GPIO_RESULT_OK},
      {GPIO_MODE_INTERRUPT, 0, 0x100, 0x100, GPIO_RESULT_NON_SPECIFIC_ERROR, GPIO_RESULT_NON_SPECIFIC_ERROR},
  };
  for (const Case& c : cases) {
    fake.regs.clear();
    fake.regs[kMask0] = 0;
    fake.regs[kA0] = 0x100;
    fake.regs[kEn0] = 0x100;
    fake.regs[kY0] = 0x100;
    gpio* h = nullptr;
    gpio_result set1 = GPIO_RESULT_OK, get = GPIO_RESULT_OK;
    // The 7 is neither pin level, so reading back 1 proves that the call stored a result.
    u32 value = 7;
    machine.run_program([&] {
      h = dal_gpio_create(service, GPIO_ID_DDC_DATA, 0, 0);
      ASSERT_EQ(dal_gpio_open(h, c.mode), GPIO_RESULT_OK);
      // These checks have to come before the value is set, because driving the pin changes A in
      // output mode and EN in fast output mode.
      EXPECT_EQ(fake.get(kMask0) & 0x100, c.mask) << c.mode;
      EXPECT_EQ(fake.get(kA0) & 0x100, c.a) << c.mode;
      EXPECT_EQ(fake.get(kEn0) & 0x100, c.en) << c.mode;
      set1 = dal_gpio_set_value(h, 1);
      get = dal_gpio_get_value(h, &value);
    });
    EXPECT_EQ(set1, c.set1) << c.mode;
    EXPECT_EQ(get, c.get) << c.mode;
    // A level is reported as 0 or 1, not as the pin's bit in place: Y holds 0x100 here and the
    // answer is 1.
    if (c.get == GPIO_RESULT_OK) EXPECT_EQ(value, 1u);
    if (c.mode == GPIO_MODE_OUTPUT) EXPECT_EQ(fake.get(kA0) & 0x100, 0x100u);
    // Fast output: A stays grounded, driving 1 releases the line (EN 0)
    // and driving 0 pulls it low (EN 1).
    if (c.mode == GPIO_MODE_FAST_OUTPUT) {
      EXPECT_EQ(fake.get(kEn0) & 0x100, 0u);
      machine.run_program([&] { EXPECT_EQ(dal_gpio_set_value(h, 0), GPIO_RESULT_OK); });
      EXPECT_EQ(fake.get(kEn0) & 0x100, 0x100u);
      EXPECT_EQ(fake.get(kA0) & 0x100, 0u);
    }
    machine.run_program([&] {
      dal_gpio_close(h);
      dal_gpio_destroy(&h);
    });
  }
}

TEST_F(GpioService, misuse_of_a_handle_answers_with_a_result) {
  make(DCE_VERSION_11_0);
  gpio* h = nullptr;
  gpio* sync = nullptr;
  u32 v = 0;
  const std::string board = on_board([&] {
    // The handle exists but has not been opened, so it has no pin yet and the next four calls must
    // say so. The null configuration also gets that answer, which shows that the missing pin is
    // noticed before the argument is looked at.
    h = dal_gpio_create(service, GPIO_ID_HPD, 0, 0);
    EXPECT_EQ(dal_gpio_get_value(h, &v), GPIO_RESULT_NULL_HANDLE);
    EXPECT_EQ(dal_gpio_set_value(h, 1), GPIO_RESULT_NULL_HANDLE);
    EXPECT_EQ(dal_gpio_change_mode(h, GPIO_MODE_INPUT), GPIO_RESULT_NULL_HANDLE);
    EXPECT_EQ(dal_gpio_set_config(h, nullptr), GPIO_RESULT_NULL_HANDLE);
    EXPECT_EQ(dal_gpio_open(h, GPIO_MODE_INTERRUPT), GPIO_RESULT_OK);
    EXPECT_EQ(dal_gpio_open(h, GPIO_MODE_INTERRUPT), GPIO_RESULT_ALREADY_OPENED);
    EXPECT_EQ(dal_gpio_change_mode(h, static_cast<gpio_mode>(5)), GPIO_RESULT_NON_SPECIFIC_ERROR);
    // The same null configuration that gave a null-handle result before open is now reported as
    // invalid data, since the handle has a pin.
    EXPECT_EQ(dal_gpio_set_config(h, nullptr), GPIO_RESULT_INVALID_DATA);
    dal_gpio_close(h);
    dal_gpio_destroy(&h);
    // Sync pins have no pin object.
    sync = dal_gpio_create(service, GPIO_ID_SYNC, 0, 0);
    EXPECT_EQ(dal_gpio_open(sync, GPIO_MODE_INPUT), GPIO_RESULT_NON_SPECIFIC_ERROR);
    dal_gpio_destroy(&sync);
  });
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(sync, nullptr);
  // Each refused call must name itself in the output. A failed dal_gpio_open is reported under
  // dal_gpio_open_ex.
  for (const char* name : {"dal_gpio_get_value():", "dal_gpio_set_value():", "dal_gpio_change_mode():",
                           "dal_gpio_set_config():", "dal_gpio_open_ex():"})
    EXPECT_NE(board.find(name), std::string::npos) << name << board;
}

TEST_F(GpioService, lock_and_unlock_mark_busy_pins) {
  make(DCN_VERSION_2_0);
  std::string board = on_board([&] {
    // An unknown kind has no pin to mark, and locking it counts as success, unlike a kind or index
    // for which the service has no table entry.
    EXPECT_EQ(dal_gpio_service_lock(service, GPIO_ID_UNKNOWN, 0), GPIO_RESULT_OK);
    EXPECT_EQ(dal_gpio_service_lock(service, GPIO_ID_HPD, 5), GPIO_RESULT_OK);
    EXPECT_EQ(service->busyness[GPIO_ID_HPD][5], 1);
    EXPECT_EQ(dal_gpio_service_unlock(service, GPIO_ID_HPD, 5), GPIO_RESULT_OK);
    EXPECT_EQ(service->busyness[GPIO_ID_HPD][5], 0);
    // No sync pins on DCN 2.0, and no sixth generic pin.
    EXPECT_EQ(dal_gpio_service_lock(service, GPIO_ID_SYNC, 0), GPIO_RESULT_OPEN_FAILED);
    EXPECT_EQ(dal_gpio_service_lock(service, GPIO_ID_GENERIC, 4), GPIO_RESULT_OPEN_FAILED);
    // Kinds outside the enumeration have no table either.
    EXPECT_EQ(dal_gpio_service_lock(service, static_cast<gpio_id>(GPIO_ID_COUNT), 0), GPIO_RESULT_OPEN_FAILED);
    // GPIO_ID_COUNT and -2 test both ends of the range, so the kind must be checked before it is
    // used as an index into the busy tables.
    EXPECT_EQ(dal_gpio_service_lock(service, static_cast<gpio_id>(-2), 0), GPIO_RESULT_OPEN_FAILED);
  });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
}

// The translation names generic pins A to G, the DCN 2.0 factory only four:
// a pin past the count cannot be opened (nor marked past its busy table).
TEST_F(GpioService, generic_pin_past_the_generations_count_does_not_open) {
  make(DCN_VERSION_2_0);
  gpio* mux = nullptr;
  gpio_result r = GPIO_RESULT_OK;
  machine.run_program([&] {
    // Bit 22 of the generic register translates to pin number 5, so creating the handle succeeds.
    // The limit is applied at open, which is why a valid handle says nothing about whether its pin
    // can be used.
    mux = dal_gpio_create_generic_mux(service, regs::dcn20_gpio::mmDC_GPIO_GENERIC_MASK + 1, 0x400000);
    ASSERT_NE(mux, nullptr);
    EXPECT_EQ(dal_gpio_get_enum(mux), 5u);
    r = dal_gpio_open(mux, GPIO_MODE_OUTPUT);
    dal_gpio_destroy_generic_mux(&mux);
  });
  EXPECT_EQ(r, GPIO_RESULT_OPEN_FAILED);
  EXPECT_EQ(mux, nullptr);
}

TEST_F(GpioService, generic_mux_configuration_sets_enable_and_select) {
  make(DCN_VERSION_1_0);
  struct Case {
    u32 mask;
    u32 mux_reg;
    u32 expect;
  };
  // Generic A: select bits 11:7; generic B: select bits 11:8.
  const Case cases[] = {{0x1, 0x5D28, 0x80001000u | (0x1Bu << 7) | 1u},
                        {0x100, 0x5D29, 0x80001000u | (0xBu << 8) | 1u}};
  for (const Case& c : cases) {
    fake.regs[c.mux_reg] = 0x80001000;
    gpio* mux = nullptr;
    machine.run_program([&] {
      mux = dal_gpio_create_generic_mux(service, 0x5D89, c.mask);
      ASSERT_EQ(dal_gpio_open(mux, GPIO_MODE_HARDWARE), GPIO_RESULT_OK);
      // A missing configuration is refused without closing the handle, so the valid one that
      // follows is still accepted.
      EXPECT_EQ(dal_mux_setup_config(mux, nullptr), GPIO_RESULT_INVALID_DATA);
      const gpio_generic_mux_config cfg = {.enable_output_from_mux = true, .mux_select = 0x1B, .mux_type = 0};
      EXPECT_EQ(dal_mux_setup_config(mux, &cfg), GPIO_RESULT_OK);
      dal_gpio_close(mux);
      dal_gpio_destroy_generic_mux(&mux);
    });
    EXPECT_EQ(fake.get(c.mux_reg), c.expect) << c.mask;
  }
}

TEST_F(GpioService, hot_plug_pin_reads_delayed_sense_and_sets_its_filter) {
  make(DCE_VERSION_11_0);
  // Hot-plug pins are eight registers apart, and the fifth pin has index 4, so its status register
  // is 0x18B8 and its filter register 0x18BC.
  const u32 status = 0x1898 + 8 * 4, filter = 0x189C + 8 * 4;
  fake.regs[status] = 0x10;  // delayed sense
  // The pin's Y register is held at 0, so a sensed value of 1 can only have come from the delayed
  // sense bit in the status register.
  fake.regs[kHpdMask + 3] = 0;
  fake.regs[filter] = 0xF00FFF00;
  gpio* irq = nullptr;
  u32 sensed = 0;
  gpio_result none = GPIO_RESULT_OK;
  machine.run_program([&] {
    // The offset is the A register of the hot-plug block and the mask is bit 26, which selects the
    // fifth pin. Its source is 5 and its receive source 11, six higher. These lookups and the pin
    // info work before the handle is opened.
    irq = dal_gpio_create_irq(service, 0x488D, 0x4000000);
    ASSERT_NE(irq, nullptr);
    EXPECT_EQ(dal_irq_get_source(irq), 5u);
    EXPECT_EQ(dal_irq_get_rx_source(irq), 11u);
    gpio_pin_info info{};
    EXPECT_EQ(dal_gpio_get_pin_info(irq, &info), GPIO_RESULT_OK);
    EXPECT_EQ(info.offset, 0x488Du);
    EXPECT_EQ(info.mask, 0x4000000u);
    ASSERT_EQ(dal_gpio_open(irq, GPIO_MODE_INTERRUPT), GPIO_RESULT_OK);
    EXPECT_EQ(dal_gpio_get_value(irq, &sensed), GPIO_RESULT_OK);
    none = dal_irq_setup_hpd_filter(irq, nullptr);
    // The filter counts in steps of ten and rounds down: 509 becomes 50 in the low field and 100
    // becomes 10 in the field starting at bit 20. Together with the preset bits the register ends
    // as 0xF0AFFF32.
    const gpio_hpd_config cfg = {.delay_on_connect = 509, .delay_on_disconnect = 100};
    EXPECT_EQ(dal_irq_setup_hpd_filter(irq, &cfg), GPIO_RESULT_OK);
    dal_gpio_close(irq);
    dal_gpio_destroy_irq(&irq);
  });
  EXPECT_EQ(sensed, 1u);
  EXPECT_EQ(none, GPIO_RESULT_INVALID_DATA);
  EXPECT_EQ(fake.get(filter), 0xF00FFF00u | 50u | (10u << 20));
  EXPECT_EQ(irq, nullptr);
}

TEST_F(GpioService, interrupt_handles_take_hot_plug_and_pad_pins_only) {
  make(DCE_VERSION_8_0);
  struct Case {
    u32 offset, mask;
    bool made;
    u32 source, rx_source;
  };
  // A hot-plug pin has both a source and a receive source, six apart, while a pad pin has only the
  // first and answers 0 for the second. The last two rows are valid pins of other kinds, which
  // must give no handle.
  const Case cases[] = {
      {0x196D, 0x10000000, true, 6, 12},  // HPD6
      {0x196D, 0x1, true, 1, 7},          // HPD1
      {0x183, 0x8, true, 36, 0},          // GPIO pad 3
      {0x1945, 0x1, false, 0, 0},         // generic A
      {0x194D, 0x100, false, 0, 0},       // a DDC line
  };
  for (const Case& c : cases) {
    gpio* irq = nullptr;
    machine.run_program([&] { irq = dal_gpio_create_irq(service, c.offset, c.mask); });
    EXPECT_EQ(irq != nullptr, c.made) << c.offset;
    if (!irq) continue;
    EXPECT_EQ(dal_irq_get_source(irq), c.source);
    EXPECT_EQ(dal_irq_get_rx_source(irq), c.rx_source);
    machine.run_program([&] { dal_gpio_destroy_irq(&irq); });
  }
}

TEST_F(GpioService, sync_sources_of_handles) {
  make(DCE_VERSION_6_0);
  struct Case {
    gpio_id id;
    u32 en;
    sync_source source;
  };
  // Generic pins 0 to 5 map to sources A to F and 6 has none. For hot-plug only the first two pins
  // have a source. A kind with no sync role, such as DDC data, answers none.
  const Case cases[] = {
      {GPIO_ID_GENERIC, 0, SYNC_SOURCE_IO_GENERIC_A}, {GPIO_ID_GENERIC, 5, SYNC_SOURCE_IO_GENERIC_F},
      {GPIO_ID_GENERIC, 6, SYNC_SOURCE_NONE},         {GPIO_ID_HPD, 0, SYNC_SOURCE_IO_HPD1},
      {GPIO_ID_HPD, 1, SYNC_SOURCE_IO_HPD2},          {GPIO_ID_HPD, 2, SYNC_SOURCE_NONE},
      {GPIO_ID_SYNC, 1, SYNC_SOURCE_IO_VSYNC_A},      {GPIO_ID_GSL, 3, SYNC_SOURCE_GSL_IO_SWAPLOCK_B},
      {GPIO_ID_DDC_DATA, 0, SYNC_SOURCE_NONE},
  };
  for (const Case& c : cases) {
    gpio* h = nullptr;
    // The handle is never opened: the source is worked out from its kind and number alone, so even
    // a number without a source can have a handle.
    machine.run_program([&] { h = dal_gpio_create(service, c.id, c.en, 0); });
    EXPECT_EQ(dal_gpio_get_sync_source(h), c.source) << c.id << " " << c.en;
    EXPECT_EQ(dal_gpio_get_id(h), c.id);
    machine.run_program([&] { dal_gpio_destroy(&h); });
  }
}

TEST_F(GpioService, ddc_mode_change_puts_both_pins_back_when_one_fails) {
  make(DCE_VERSION_11_0);
  ddc* d = make_ddc(kA0);
  gpio_result bad = GPIO_RESULT_OK, good = GPIO_RESULT_NON_SPECIFIC_ERROR;
  machine.run_program([&] {
    ASSERT_EQ(dal_ddc_open(d, GPIO_MODE_OUTPUT, GPIO_DDC_CONFIG_TYPE_MODE_I2C), GPIO_RESULT_OK);
    // Mode 9 is not one the pins accept. The valid change straight after it shows that the failure
    // left both pins open and usable.
    bad = dal_ddc_change_mode(d, static_cast<gpio_mode>(9));
    good = dal_ddc_change_mode(d, GPIO_MODE_HARDWARE);
  });
  EXPECT_EQ(bad, GPIO_RESULT_NON_SPECIFIC_ERROR);
  EXPECT_EQ(good, GPIO_RESULT_OK);
  EXPECT_EQ(d->pin_data->pin->mode, GPIO_MODE_HARDWARE);
  EXPECT_EQ(d->pin_clock->pin->mode, GPIO_MODE_HARDWARE);
  // Hardware mode gives both pins back to the hardware, so MASK bit 8 for data and bit 0 for clock
  // are clear. The pair is still open when dropped, and destroying it closes it.
  EXPECT_EQ(fake.get(kMask0) & 0x101u, 0u);
  drop(d);
}

// DCN 2.1 names the VGA line in its translation, but its factory has no
// record for it: the pin does not open and is not left busy.
TEST_F(GpioService, a_line_without_a_factory_record_does_not_open) {
  make(DCN_VERSION_2_1);
  ddc* d = make_ddc(0x5DA9);
  ASSERT_NE(d, nullptr);
  gpio_result r = GPIO_RESULT_OK;
  const std::string board = on_board([&] { r = dal_ddc_open(d, GPIO_MODE_OUTPUT, GPIO_DDC_CONFIG_TYPE_MODE_I2C); });
  EXPECT_EQ(r, GPIO_RESULT_OPEN_FAILED);
  EXPECT_NE(board.find("dal_ddc_open():"), std::string::npos) << board;
  // This line has index 6 in the busy table. Its mark must be 0 after the failure, or a later open
  // of the same line would be reported as busy.
  EXPECT_EQ(service->busyness[GPIO_ID_DDC_DATA][6], 0);
  EXPECT_EQ(d->pin_data->pin, nullptr);
  drop(d);
}

// Hot-plug and generic pins the translation names past the factory's
// records (DCN 2.1: five hot-plug lines and generic A; DCN 2.0: generic A
// and B) do not open and write no register.
TEST_F(GpioService, pins_past_the_factory_records_do_not_open) {
  struct Case {
    dce_version version;
    gpio_id id;
    u32 en;
  };
  // Each number is past the last record: with five hot-plug lines, numbered 0 to 4, pin 5 is the
  // first without one. The last two rows show that this holds beyond the first missing pin as
  // well.
  const Case cases[] = {{DCN_VERSION_2_1, GPIO_ID_HPD, 5},
                        {DCN_VERSION_2_1, GPIO_ID_GENERIC, 1},
                        {DCN_VERSION_2_0, GPIO_ID_GENERIC, 2},
                        {DCN_VERSION_2_0, GPIO_ID_GENERIC, 3}};
  for (const Case& c : cases) {
    // The generation differs between cases, so each one creates its own service and destroys it at
    // the end of the loop body. Otherwise the next make() would overwrite the only pointer to it.
    make(c.version);
    gpio* h = nullptr;
    gpio_result r = GPIO_RESULT_OK;
    machine.run_program([&] {
      h = dal_gpio_create(service, c.id, c.en, 0);
      // Only the open is under test, so anything logged while the handle was created is removed
      // first.
      fake.ops.clear();
      r = dal_gpio_open(h, GPIO_MODE_OUTPUT);
    });
    EXPECT_EQ(r, GPIO_RESULT_OPEN_FAILED) << c.version << " " << c.id << " " << c.en;
    for (const std::string& op : fake.ops) EXPECT_NE(op[0], 'w') << fake.log();
    EXPECT_EQ(service->busyness[c.id][c.en], 0);
    EXPECT_EQ(dal_gpio_get_pin(h), nullptr);
    machine.run_program([&] {
      dal_gpio_destroy(&h);
      dal_gpio_service_destroy(&service);
    });
  }
}

TEST_F(GpioService, destroying_nothing_is_reported) {
  // No service is made here, so TearDown has nothing to destroy. The calls get a pointer to a null
  // handle, and dal_gpio_destroy also gets a null pointer itself; each must return, and the pair
  // and service versions must name themselves in the output.
  const std::string board = on_board([&] {
    ddc* none = nullptr;
    dal_gpio_destroy_ddc(&none);
    gpio_service* s = nullptr;
    dal_gpio_service_destroy(&s);
    gpio* h = nullptr;
    dal_gpio_destroy(&h);
    dal_gpio_destroy(nullptr);
    dal_gpio_destroy_irq(&h);
    dal_gpio_destroy_generic_mux(&h);
  });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_NE(board.find("dal_gpio_destroy_ddc():"), std::string::npos) << board;
  EXPECT_NE(board.find("dal_gpio_service_destroy():"), std::string::npos) << board;
}

}  // namespace gpioservice
