// The GPIO translations and factories of every display generation: BIOS
// (A offset, mask) pairs to pin kind and number and back, the generation
// each display version selects, and the hot-plug pins the model's board
// BIOS images carry.
#include <gtest/gtest.h>

#include <string>

#include "drivers/gpu/drm/dov/display/dc/gpio/hw_gpio.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"
#include "sim/fixtures/display_boards.h"
#include "tests/dc/gpio_fake_regs.h"

namespace gpiotranslate {

using namespace orv;

// Services are created and destroyed inside machine.run_program, and in between the tests call the
// translation through the service's funcs table. A service obtained from make has to go back
// through drop before its variable is reused, because nothing in this class frees it otherwise.
class GpioTranslate : public gpiofake::FakeRegTest {
 protected:
  gpio_service* make(dce_version v, u32 env = 0) {
    gpio_service* s = nullptr;
    machine.run_program([&] { s = dal_gpio_service_create(v, env, &ctx); });
    return s;
  }
  // The destroy call gets the address of this function's own copy of the pointer, so the caller's
  // variable keeps its old value and must not be used again until make assigns it.
  void drop(gpio_service* s) {
    machine.run_program([&] { dal_gpio_service_destroy(&s); });
  }
};

// One lookup and its outcome. id and en are compared only on rows where ok is true; on refused
// rows they are placeholders. An empty message on a refused row is a claim too: that refusal must
// print neither a debug line nor a warning.
struct OffsetCase {
  dce_version version;
  u32 offset, mask;
  bool ok;
  gpio_id id;  // GPIO_ID_UNKNOWN: a DDC line (the kind is left to the caller)
  u32 en;
  const char* message;  // "" nothing, "debug" the debug line, "warn" a one-shot warning (not checked here)
};

// The translation's table rows at their edges, per generation.
const OffsetCase kOffsetCases[] = {
    {DCE_VERSION_6_0, 0x194D, 0x100, true, GPIO_ID_UNKNOWN, 0, ""},
    {DCE_VERSION_6_0, 0x1961, 0x1, true, GPIO_ID_UNKNOWN, 5, ""},
    {DCE_VERSION_6_0, 0x1971, 0x1, true, GPIO_ID_UNKNOWN, 6, ""},
    {DCE_VERSION_6_0, 0x1975, 0x1, true, GPIO_ID_UNKNOWN, 7, ""},
    {DCE_VERSION_6_0, 0x196D, 0x10000000, true, GPIO_ID_HPD, 5, ""},
    {DCE_VERSION_6_0, 0x196D, 0x2, false, GPIO_ID_UNKNOWN, 0, "debug"},
    {DCE_VERSION_6_0, 0x1945, 0x800000, true, GPIO_ID_GENERIC, 6, ""},
    {DCE_VERSION_6_0, 0x1965, 0x100, true, GPIO_ID_SYNC, 1, ""},
    {DCE_VERSION_6_0, 0x1969, 0x1000000, true, GPIO_ID_GSL, 3, ""},
    {DCE_VERSION_6_0, 0x5E7, 0x4, true, GPIO_ID_GPIO_PAD, 2, ""},
    {DCE_VERSION_6_0, 0x1979, 0x1, false, GPIO_ID_UNKNOWN, 0, ""},
    {DCE_VERSION_6_0, 0x1904, 0x1, false, GPIO_ID_UNKNOWN, 0, ""},
    {DCE_VERSION_6_0, 0x1234, 0x1, false, GPIO_ID_UNKNOWN, 0, "debug"},
    {DCE_VERSION_8_0, 0x183, 0x40000000, true, GPIO_ID_GPIO_PAD, 30, ""},
    {DCE_VERSION_8_0, 0x183, 0x80000000, false, GPIO_ID_UNKNOWN, 0, ""},
    {DCE_VERSION_8_0, 0x183, 0x3, false, GPIO_ID_UNKNOWN, 0, "debug"},
    {DCE_VERSION_8_0, 0x5E7, 0x4, false, GPIO_ID_UNKNOWN, 0, "debug"},
    {DCE_VERSION_11_0, 0x4869, 0x100, true, GPIO_ID_UNKNOWN, 0, ""},
    {DCE_VERSION_11_0, 0x4899, 0x1, true, GPIO_ID_UNKNOWN, 7, ""},
    {DCE_VERSION_11_0, 0x488D, 0x1000000, true, GPIO_ID_HPD, 3, ""},
    {DCE_VERSION_11_0, 0x4889, 0x100, true, GPIO_ID_GSL, 1, ""},
    {DCE_VERSION_11_0, 0x4895, 0x1, false, GPIO_ID_UNKNOWN, 0, ""},
    {DCE_VERSION_11_0, 0x1234, 0x1, false, GPIO_ID_UNKNOWN, 0, "warn"},
    {DCE_VERSION_12_0, 0x55BB, 0x1, true, GPIO_ID_UNKNOWN, 5, ""},
    {DCE_VERSION_12_0, 0x55CB, 0x4000000, true, GPIO_ID_HPD, 4, ""},
    {DCE_VERSION_12_0, 0x55D2, 0x1, false, GPIO_ID_UNKNOWN, 0, ""},
    {DCN_VERSION_1_0, 0x5DA5, 0x1, true, GPIO_ID_UNKNOWN, 5, ""},
    {DCN_VERSION_1_0, 0x5DC1, 0x1, true, GPIO_ID_UNKNOWN, 7, ""},
    {DCN_VERSION_1_0, 0x5DB9, 0x1, false, GPIO_ID_UNKNOWN, 0, ""},
    {DCN_VERSION_1_0, 0x5D89, 0x10000, true, GPIO_ID_GENERIC, 2, ""},
    {DCN_VERSION_1_0, 0x5DAD, 0x1, true, GPIO_ID_SYNC, 0, ""},
    {DCN_VERSION_2_1, 0x5DA1, 0x1, true, GPIO_ID_UNKNOWN, 4, ""},
    {DCN_VERSION_2_1, 0x5DA5, 0x1, false, GPIO_ID_UNKNOWN, 0, "warn"},
    {DCN_VERSION_2_1, 0x5DA9, 0x1, true, GPIO_ID_UNKNOWN, 6, ""},
    {DCN_VERSION_3_0, 0x5DA5, 0x1, true, GPIO_ID_UNKNOWN, 5, ""},
    {DCN_VERSION_3_0, 0x5DC1, 0x1, false, GPIO_ID_UNKNOWN, 0, "warn"},
    {DCN_VERSION_3_0, 0x5DAD, 0x1, false, GPIO_ID_UNKNOWN, 0, "warn"},
    {DCN_VERSION_3_1, 0x5DB5, 0x100, true, GPIO_ID_HPD, 1, ""},
    {DCN_VERSION_2_0, regs::dcn20_gpio::mmDC_GPIO_DDC1_MASK + 21, 0x1, true, GPIO_ID_UNKNOWN, 5, ""},
    {DCN_VERSION_2_0, regs::dcn20_gpio::mmDC_GPIO_HPD_MASK + 1, 0x10000, true, GPIO_ID_HPD, 2, ""},
    {DCN_VERSION_2_0, regs::dcn20_gpio::mmDC_GPIO_GENLK_A, 0x10000, true, GPIO_ID_GSL, 2, ""},
    {DCN_VERSION_2_0, 0x5DA5, 0x1, false, GPIO_ID_UNKNOWN, 0, "warn"},
};

TEST_F(GpioTranslate, offset_to_id_follows_each_generations_table) {
  for (const OffsetCase& c : kOffsetCases) {
    gpio_service* s = make(c.version);
    ASSERT_NE(s, nullptr);
    // The starting values act as markers. A DDC row expects id to be GPIO_ID_UNKNOWN after a
    // successful call, and 99 is no row's pin number, so a lookup that claims success without
    // writing en fails the comparison.
    gpio_id id = GPIO_ID_UNKNOWN;
    u32 en = 99;
    bool ok = false;
    const std::string board = on_board([&] { ok = s->translate.funcs->offset_to_id(c.offset, c.mask, &id, &en); });
    const std::string what = "version " + std::to_string(c.version) + " offset " + std::to_string(c.offset);
    EXPECT_EQ(ok, c.ok) << what;
    if (c.ok) {
      EXPECT_EQ(id, c.id) << what;
      EXPECT_EQ(en, c.en) << what;
    }
    // The debug line may carry the name of either function, so both count. The comparison below
    // works both ways: debug rows must print one, and all other rows, warn rows included, must
    // not.
    const bool debug =
        board.find("offset_to_id():") != std::string::npos || board.find("index_from_vector():") != std::string::npos;
    const bool warned = board.find("WARNING") != std::string::npos;
    EXPECT_EQ(debug, std::string(c.message) == "debug") << what << board;
    // A one-shot warning may already have been used up by an earlier call, so a warn row passes
    // with or without it. The remaining rows must not warn.
    if (std::string(c.message) != "warn") EXPECT_FALSE(warned) << what << board;
    drop(s);
  }
}

// The way back fills in the whole register group. For HPD pin 3 on DCE 6.0 the mask, A, EN and Y
// registers are 0x196C to 0x196F in that order, and the pin has the same bit, 24 (0x1000000), in
// all four. The rest of the test covers the refusals.
TEST_F(GpioTranslate, id_to_offset_reports_the_four_registers_of_the_pin) {
  gpio_service* s = make(DCE_VERSION_6_0);
  gpio_pin_info info{};
  ASSERT_TRUE(s->translate.funcs->id_to_offset(GPIO_ID_HPD, 3, &info));
  EXPECT_EQ(info.offset, 0x196Du);
  EXPECT_EQ(info.offset_y, 0x196Fu);
  EXPECT_EQ(info.offset_en, 0x196Eu);
  EXPECT_EQ(info.offset_mask, 0x196Cu);
  EXPECT_EQ(info.mask, 0x1000000u);
  EXPECT_EQ(info.mask_y, 0x1000000u);
  EXPECT_EQ(info.mask_en, 0x1000000u);
  EXPECT_EQ(info.mask_mask, 0x1000000u);
  drop(s);

  s = make(DCN_VERSION_2_1);
  std::string board = on_board([&] { EXPECT_FALSE(s->translate.funcs->id_to_offset(GPIO_ID_DDC_DATA, 5, &info)); });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  ASSERT_TRUE(s->translate.funcs->id_to_offset(GPIO_ID_DDC_CLOCK, 6, &info));
  EXPECT_EQ(info.offset_mask, 0x5DA8u);
  EXPECT_EQ(info.mask, 0x1u);
  // GSL is translated to its kind only; the way back is refused.
  board = on_board([&] { EXPECT_FALSE(s->translate.funcs->id_to_offset(GPIO_ID_GSL, 0, &info)); });
  EXPECT_NE(board.find("WARNING"), std::string::npos) << board;
  EXPECT_FALSE(s->translate.funcs->id_to_offset(GPIO_ID_VIP_PAD, 0, &info));
  EXPECT_FALSE(s->translate.funcs->id_to_offset(GPIO_ID_GENERIC, 7, &info));
  drop(s);

  s = make(DCE_VERSION_8_0);
  board = on_board([&] { EXPECT_FALSE(s->translate.funcs->id_to_offset(GPIO_ID_DDC_DATA, 8, &info)); });
  EXPECT_NE(board.find("id_to_offset():"), std::string::npos) << board;
  // Pad 30 is the last one and pad 31 is refused, the same edge that the offset rows for 0x183
  // test from the other side.
  EXPECT_TRUE(s->translate.funcs->id_to_offset(GPIO_ID_GPIO_PAD, 30, &info));
  EXPECT_EQ(info.offset, 0x183u);
  EXPECT_EQ(info.mask, 0x40000000u);
  EXPECT_FALSE(s->translate.funcs->id_to_offset(GPIO_ID_GPIO_PAD, 31, &info));
  drop(s);
}

// Every pin a generation can name comes back to itself through its A
// offset and mask.
TEST_F(GpioTranslate, every_named_pin_round_trips) {
  const dce_version versions[] = {DCE_VERSION_6_0, DCE_VERSION_8_0, DCE_VERSION_11_0, DCE_VERSION_12_0,
                                  DCN_VERSION_1_0, DCN_VERSION_2_0, DCN_VERSION_2_1,  DCN_VERSION_3_0};
  const gpio_id kinds[] = {GPIO_ID_DDC_DATA, GPIO_ID_DDC_CLOCK, GPIO_ID_GENERIC, GPIO_ID_HPD,
                           GPIO_ID_GPIO_PAD, GPIO_ID_SYNC,      GPIO_ID_GSL};
  for (dce_version v : versions) {
    gpio_service* s = make(v);
    int named = 0;
    // The loop stops at 30 because that is the highest pin number in use, the last pad on DCE 8.0.
    // Numbers that a generation lacks are skipped, not treated as errors, so gaps such as the
    // missing DDC line on DCN 2.1 are allowed.
    machine.run_program([&] {
      for (gpio_id k : kinds)
        for (u32 en = 0; en < 31; ++en) {
          gpio_pin_info info{};
          if (!s->translate.funcs->id_to_offset(k, en, &info)) continue;
          ++named;
          // Holds the register order for all named pins: mask, A, EN, Y at consecutive offsets.
          // Code that knows one offset of a pin can rely on this to find the other three.
          EXPECT_EQ(info.offset, info.offset_mask + 1);
          EXPECT_EQ(info.offset_en, info.offset_mask + 2);
          EXPECT_EQ(info.offset_y, info.offset_mask + 3);
          gpio_id id = GPIO_ID_UNKNOWN;
          u32 back = 99;
          // A failed ASSERT returns from the lambda, not from the test, so the count below is
          // still checked and the service is still dropped.
          ASSERT_TRUE(s->translate.funcs->offset_to_id(info.offset, info.mask, &id, &back))
              << v << " " << k << " " << en;
          EXPECT_EQ(back, en) << v << " " << k;
          // The way back gives no kind for a DDC pin, so for data and clock only the line number
          // can be compared.
          if (k != GPIO_ID_DDC_DATA && k != GPIO_ID_DDC_CLOCK) EXPECT_EQ(id, k) << v;
        }
    });
    // Without this count, a translation that refused everything would pass, because the loop would
    // skip each pin and check nothing.
    EXPECT_GT(named, 20) << v;
    drop(s);
  }
}

// The version each display generation's service takes, seen through its
// pin counts and the HPD block it names.
TEST_F(GpioTranslate, each_display_version_selects_its_generation) {
  struct Case {
    dce_version version;
    u32 hpd_a;
    u32 generic_pins;
  };
  // Versions with equal columns are not told apart here: 6.0 and 8.3 share both values. What
  // separates DCE 6 from DCE 8 is the pad register in kOffsetCases, 0x5E7 against 0x183.
  const Case cases[] = {
      {DCE_VERSION_6_0, 0x196D, 7},   {DCE_VERSION_6_4, 0x196D, 7},
      {DCE_VERSION_8_3, 0x196D, 7},   {DCE_VERSION_10_0, 0x488D, 7},
      {DCE_VERSION_11_22, 0x488D, 7}, {DCE_VERSION_12_1, 0x55CB, 7},
      {DCN_VERSION_1_01, 0x5DB5, 7},  {DCN_VERSION_2_0, regs::dcn20_gpio::mmDC_GPIO_HPD_MASK + 1, 4},
      {DCN_VERSION_2_1, 0x5DB5, 4},   {DCN_VERSION_3_03, 0x5DB5, 4},
      {DCN_VERSION_3_1, 0x5DB5, 4},
  };
  for (const Case& c : cases) {
    gpio_service* s = make(c.version);
    ASSERT_NE(s, nullptr) << c.version;
    gpio_pin_info info{};
    // Pin 0 is enough to identify the block, since info.offset is the A register that holds the
    // hot-plug pins. The pin count below comes from the factory, so together the two checks show
    // that translation and factory were chosen for the same generation.
    EXPECT_TRUE(s->translate.funcs->id_to_offset(GPIO_ID_HPD, 0, &info));
    EXPECT_EQ(info.offset, c.hpd_a) << c.version;
    EXPECT_EQ(s->factory.number_of_pins[GPIO_ID_GENERIC], c.generic_pins) << c.version;
    EXPECT_EQ(s->busyness[GPIO_ID_VIP_PAD], nullptr) << "a kind without pins has no busy table";
    EXPECT_NE(s->busyness[GPIO_ID_HPD], nullptr);
    drop(s);
  }
  gpio_service* s = nullptr;
  // For an unsupported version the creation fails as a whole and returns null, and both the
  // translation setup and the service report it. There is no service to drop afterwards.
  const std::string board = on_board([&] { s = dal_gpio_service_create(DCE_VERSION_MAX, 0, &ctx); });
  EXPECT_EQ(s, nullptr);
  EXPECT_NE(board.find("dal_hw_translate_init():"), std::string::npos) << board;
  EXPECT_NE(board.find("dal_gpio_service_create():"), std::string::npos) << board;
}

// The classic boards' BIOS images name every hot-plug pin by the HPD A
// register and the pin's bit: each is the translation's HPD pin.
TEST_F(GpioTranslate, hot_plug_pins_of_the_model_board_bios_translate) {
  struct Case {
    dce_version version;
    u32 hpd_a;
  };
  const Case cases[] = {{DCE_VERSION_8_0, regs::dce8::mmDC_GPIO_HPD_A},
                        {DCE_VERSION_10_0, regs::dce10::mmDC_GPIO_HPD_A}};
  for (const Case& c : cases) {
    gpio_service* s = make(c.version);
    for (int pin = 0; pin < 6; ++pin) {
      gpio_id id = GPIO_ID_UNKNOWN;
      u32 en = 99;
      // The BIOS gives a bit and the lookup wants a mask, hence the shift. Bits do not follow the
      // pin number evenly: in the offset table pin 3 is 0x1000000 (bit 24), pin 4 is 0x4000000
      // (bit 26) and pin 5 is 0x10000000 (bit 28).
      EXPECT_TRUE(s->translate.funcs->offset_to_id(c.hpd_a, 1u << sim::fixtures::hpd_gpio_bit(pin), &id, &en));
      EXPECT_EQ(id, GPIO_ID_HPD);
      EXPECT_EQ(en, static_cast<u32>(pin));
    }
    drop(s);
  }
}

// Each hot-plug pin's factory record names its own line's status and
// filter registers (line n at the line stride from line 1): the status the
// link reads and acknowledges is the pin's, not a neighbour's.
TEST_F(GpioTranslate, each_hot_plug_pin_names_its_own_lines_registers) {
  namespace d6 = regs::dce60_gpio;
  struct Case {
    dce_version version;
    u32 status1, filter1;  // filter1 0: the DCE 6 filter table
    u32 stride, pins;
  };
  const Case cases[] = {
      {DCE_VERSION_6_0, d6::mmDC_HPD1_INT_STATUS, 0, 3, 6},
      {DCE_VERSION_8_0, d6::mmDC_HPD1_INT_STATUS, 0, 3, 6},
      {DCE_VERSION_11_0, regs::dce110_gpio::mmDC_HPD1_INT_STATUS, regs::dce110_gpio::mmDC_HPD1_TOGGLE_FILT_CNTL, 8, 6},
      {DCE_VERSION_12_0, regs::dce120_gpio::mmDC_HPD1_INT_STATUS, regs::dce120_gpio::mmDC_HPD1_TOGGLE_FILT_CNTL, 8, 6},
      {DCN_VERSION_1_0, regs::dcn10_gpio::mmDC_HPD1_INT_STATUS, regs::dcn10_gpio::mmDC_HPD1_TOGGLE_FILT_CNTL, 8, 6},
      {DCN_VERSION_2_0, regs::dcn20_gpio::mmDC_HPD1_INT_STATUS, regs::dcn20_gpio::mmDC_HPD1_TOGGLE_FILT_CNTL, 8, 6},
      {DCN_VERSION_2_1, regs::dcn20_gpio::mmDC_HPD1_INT_STATUS, regs::dcn20_gpio::mmDC_HPD1_TOGGLE_FILT_CNTL, 8, 5},
      {DCN_VERSION_3_0, regs::dcn20_gpio::mmDC_HPD1_INT_STATUS, regs::dcn20_gpio::mmDC_HPD1_TOGGLE_FILT_CNTL, 8, 6},
      {DCN_VERSION_3_1, regs::dcn20_gpio::mmDC_HPD1_INT_STATUS, regs::dcn20_gpio::mmDC_HPD1_TOGGLE_FILT_CNTL, 8, 6},
  };
  for (const Case& c : cases) {
    gpio_service* s = make(c.version);
    ASSERT_NE(s, nullptr) << c.version;
    machine.run_program([&] {
      for (u32 en = 0; en < c.pins; ++en) {
        // The record starts zeroed, so regs can only be set by the call below. The factory
        // receives the embedded base, yet it has to fill in the hw_hpd around it, so the base must
        // really be part of an hw_hpd.
        hw_hpd hpd{};
        hpd.base.base.id = GPIO_ID_HPD;
        s->factory.funcs->define_hpd_registers(&hpd.base.base, en);
        // regs has to point into the pin's own storage, so that setting up one pin cannot change
        // another's registers. The ASSERT also protects the reads below from a null pointer.
        ASSERT_EQ(hpd.regs, &hpd.regs_store) << c.version << " pin " << en;
        EXPECT_EQ(hpd.regs->dc_hpd_int_status, c.status1 + c.stride * en) << c.version << " pin " << en;
        const u32 filter = c.filter1 ? c.filter1 + c.stride * en : d6::mmDC_HPD_TOGGLE_FILT_CNTL[en];
        EXPECT_EQ(hpd.regs->dc_hpd_toggle_filt_cntl, filter) << c.version << " pin " << en;
      }
    });
    drop(s);
  }
}

// The service itself is still created in this environment. What fails is each later step that
// needs a translation or a real pin, and it fails with an error value.
TEST_F(GpioTranslate, fpga_emulation_has_no_translation_and_makes_no_pins) {
  gpio_service* s = make(DCN_VERSION_2_0, DCE_ENV_FPGA_MAXIMUS);
  ASSERT_NE(s, nullptr);
  // A non-null start value proves that dal_gpio_create_irq returned null. The pointer is never
  // dereferenced. In the same way r starts as OK, so the error seen below must come from the open
  // call.
  gpio* irq = reinterpret_cast<gpio*>(1);
  gpio* hpd = nullptr;
  gpio_result r = GPIO_RESULT_OK;
  machine.run_program([&] {
    irq = dal_gpio_create_irq(s, 0x5DB5, 0x1);
    hpd = dal_gpio_create(s, GPIO_ID_HPD, 0, 0);
    r = dal_gpio_open(hpd, GPIO_MODE_INTERRUPT);
    gpio_pin_info pin{};
    EXPECT_EQ(dal_gpio_get_pin_info(hpd, &pin), GPIO_RESULT_INVALID_DATA);
    dal_gpio_destroy(&hpd);
  });
  EXPECT_EQ(irq, nullptr);
  EXPECT_EQ(r, GPIO_RESULT_NON_SPECIFIC_ERROR);
  // This call returns the record by value and has no result code, so failure shows as all ones in
  // the offset and mask.
  gpio_pin_info info = dal_gpio_get_generic_pin_info(s, GPIO_ID_GENERIC, 0);
  EXPECT_EQ(info.offset, 0xFFFFFFFFu);
  EXPECT_EQ(info.mask, 0xFFFFFFFFu);
  drop(s);
}

}  // namespace gpiotranslate
