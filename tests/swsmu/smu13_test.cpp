// The SMU 13 operations on the booted Derareriz board: the interface-version
// check, the boot values, the VezerIvir table from the file, frequency
// operations, the fan, the interrupt source (every vector handled with
// interrupts masked, no message from the handler) and the PCIe readings.
#include <gtest/gtest.h>

#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_atomrom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/kernel/firmware.h"
#include "include/kernel/slab.h"
#include "include/kernel/workqueue.h"
#include "runtime/os/cpu.h"
#include "sim/fixtures/smc_firmware.h"
#include "drivers/gpu/drm/dov/pm/swsmu/inc/smu_v11_0.h"
#include "tests/swsmu/compute_fixture.h"
#include "tests/swsmu/ziza10_fixture.h"

namespace smu13_test {

using namespace orv;
using ct::ComputeBoard;

// Each row pairs a chip with the interface version its firmware reports. The driver's own version
// depends on the chip: 7 for Derareriz, 4 for Vezudo Duro, and all ones for a chip the check does
// not know. The call returns 0 in all five rows, so a mismatch shows up as a log line and does not
// stop the bring-up.
TEST(Smu13, interface_version_mismatch_is_only_reported) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    const u32 chip = adev->asic_type;
    struct Case {
      u32 chip, fw_if;
      bool mismatch;
      u32 expected;
    } cases[] = {{CHIP_DERARERIZ, 7, false, 7}, {CHIP_DERARERIZ, 4, true, 7},
                 {CHIP_VEZUDO_DURO, 4, false, 4}, {CHIP_VEZUDO_DURO, 7, true, 4},
                 {CHIP_ZIZA10, 7, true, 0xFFFFFFFF}};
    for (const Case& c : cases) {
      // The chip type is swapped on the live device, so the value saved above has to go back
      // before the lambda ends.
      adev->asic_type = c.chip;
      b.mp1().if_version = c.fw_if;
      // Both versions are zeroed so that nothing read for the previous row is still in the context
      // when this row's check runs.
      smu->smc_fw_if_version = smu->smc_fw_version = 0;
      const size_t from = b.line_count();
      EXPECT_EQ(smu_v13_0_check_fw_version(smu), 0) << c.chip;
      EXPECT_EQ(smu->smc_driver_if_version, c.expected);
      // The packed version splits by byte: 0x44 is 68, 0x1d is 29 and 0x01 is 1, which prints as
      // 68.29.1. The line is expected in matching and mismatching rows alike.
      EXPECT_TRUE(b.printed_since(from, "zeduve: smu fw reported version = 0x00441d01 (68.29.1)"));
      EXPECT_EQ(b.printed_since(from, "zeduve: SMU driver if version not matched"), c.mismatch) << c.chip;
      // The Ziza10 row expects two lines: the unsupported type, and the mismatch of 7 against
      // 0xFFFFFFFF.
      EXPECT_EQ(b.printed_since(from, "smu unsupported asic type:"), c.chip == CHIP_ZIZA10);
    }
    adev->asic_type = chip;
    // Interface version 7 is the one that matches Derareriz, so the model agrees with the restored
    // chip type again.
    b.mp1().if_version = 7;
    smu->smc_fw_if_version = smu->smc_fw_version = 0;
  });
}

TEST(Smu13, boot_values_need_format_3_and_content_2_for_fclk_and_3_for_the_table_id) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    u16 size;
    u8 frev, crev, *t = nullptr;
    // The pointer returned in t leads into the table that the later calls parse, so a byte written
    // through it changes their input. A failed ASSERT returns from the lambda at once, here before
    // any byte has been altered.
    ASSERT_EQ(zeduve_atomrom_get_data_table(adev, 4, &size, &frev, &crev, &t), 0);
    smu_bios_boot_up_values& v = smu->smu_table.boot_values;
    // The board's table: format 3, content 4.
    EXPECT_EQ(v.format_revision, 3u);
    // Boot clocks are in units of 10 kHz: 140000 is 1400 MHz and the socclk of 100000 is 1000 MHz.
    EXPECT_EQ(v.fclk, 140000u);
    EXPECT_EQ(v.socclk, 100000u);
    EXPECT_EQ(v.vddc, 900u);
    EXPECT_EQ(v.cooling_id, 1u);
    // Content 1: fclk stays as it was and the table id is 0.
    const u8 keep = t[3];
    // Byte 3 of the table is the content revision and byte 2 the format revision; the rest of the
    // test steers the parser through these two.
    t[3] = 1;
    // The two planted values tell "left alone" from "written": fclk must still be 1234 after the
    // call, while the 77 must have been replaced by 0.
    v.fclk = 1234;
    v.pp_table_id = 77;
    EXPECT_EQ(smu_v13_0_get_vbios_bootup_values(smu), 0);
    EXPECT_EQ(v.fclk, 1234u);
    EXPECT_EQ(v.pp_table_id, 0u);
    EXPECT_EQ(v.content_revision, 1u);
    // Content 2 reads fclk, still no table id.
    t[3] = 2;
    // The id byte is set before the content 2 call, so the 0 expected for the table id comes from
    // the revision check and not from an empty byte.
    t[60] = 5;
    EXPECT_EQ(smu_v13_0_get_vbios_bootup_values(smu), 0);
    EXPECT_EQ(v.fclk, 140000u);
    EXPECT_EQ(v.pp_table_id, 0u);
    // Content 3 reads the table id at 60; the four voltages are the words at 28-34.
    t[3] = 3;
    u8 volts[8];
    memcpy(volts, t + 28, sizeof volts);
    // Both bytes of a word are equal, so byte order cannot affect the result, and the four words
    // differ, so two swapped fields would show. The words at 28, 30, 32 and 34 land in vddc,
    // vddci, mvddc and vdd_gfx in that order.
    const u8 mine[8] = {0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x04, 0x04};
    memcpy(t + 28, mine, sizeof mine);
    // Planted again because the content 2 call has already left 140000 here; without this the
    // check below would pass even if content 3 did not read fclk.
    v.fclk = 1234;
    EXPECT_EQ(smu_v13_0_get_vbios_bootup_values(smu), 0);
    EXPECT_EQ(v.pp_table_id, 5u);
    EXPECT_EQ(v.fclk, 140000u);
    EXPECT_EQ(v.vddc, 0x0101u);
    EXPECT_EQ(v.vddci, 0x0202u);
    EXPECT_EQ(v.mvddc, 0x0303u);
    EXPECT_EQ(v.vdd_gfx, 0x0404u);
    memcpy(t + 28, volts, sizeof volts);
    t[60] = 0;
    // Format 2 is refused.
    const u8 fkeep = t[2];
    // The content revision is still 3 at this point, a value accepted just above, so the refusal
    // can only come from the format.
    t[2] = 2;
    const size_t from = b.line_count();
    EXPECT_EQ(smu_v13_0_get_vbios_bootup_values(smu), -EINVAL);
    EXPECT_TRUE(b.printed_since(from, "zeduve: unknown atom_firmware_info version! for smu13"));
    t[2] = fkeep;
    t[3] = keep;
  });
}

TEST(Smu13, the_pptable_comes_from_the_bios_or_the_file_entry_of_its_id) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    smu_table_context* t = &smu->smu_table;
    // This pointer is the reference for the last row, which must find the same table again, and it
    // is what the test puts back when it ends.
    void* const bios_table = t->power_play_table;
    ASSERT_NE(bios_table, nullptr);
    struct Case {
      // The id is the value of the override. Table 1 exists in the firmware file and table 2 does
      // not, yet the line naming the choice is expected for both, so it is printed before the
      // lookup fails. The row with id 0 has to stay last, because the check after the loop
      // compares the pointer it leaves behind with the video BIOS's table.
      int id;
      int result;
      const char* line;
    } cases[] = {{1, 0, "zeduve: use driver provided pptable 1"},
                 {2, -EINVAL, "zeduve: use driver provided pptable 2"},
                 {0, 0, "zeduve: use vbios provided pptable"}};
    // The board names table 1 itself, so an override of 0 is what picks the
    // video BIOS's table.
    const u32 boot_id = t->boot_values.pp_table_id;
    t->boot_values.pp_table_id = 1;
    for (const Case& c : cases) {
      // Set-up keeps a table that is already in place, so without this reset the second row would
      // return the first row's table.
      t->power_play_table = nullptr;
      t->power_play_table_size = 0;
      // The override is a global that outlives this board; it goes back to -1 at the end so that
      // later tests are not steered by it.
      smu13_pptable_id_override = c.id;
      const size_t from = b.line_count();
      EXPECT_EQ(smu_v13_0_setup_pptable(smu), c.result) << c.id;
      EXPECT_TRUE(b.printed_since(from, c.line)) << c.id;
      if (c.id == 1) {
        EXPECT_EQ(t->power_play_table_size, 1242u);
        const u8* p = static_cast<const u8*>(t->power_play_table);
        // The table lies inside the loaded firmware image and is not a copy, so the pointer is
        // good only as long as that image stays loaded. The lower bound is strict because the
        // image begins with its header.
        EXPECT_GT(p, adev->pm.fw->data);
        EXPECT_LT(p, adev->pm.fw->data + adev->pm.fw->size);
      }
    }
    EXPECT_EQ(t->power_play_table, bios_table);
    // The driver's tables come only from a file with header version 2.1.
    auto* h = reinterpret_cast<zeduve_firmware_header_common*>(const_cast<u8*>(adev->pm.fw->data));
    const u16 major = h->header_version_major, minor = h->header_version_minor;
    // Rows 3.1 and 1.1 fail on the major number and print the unsupported-version line. Row 2.0
    // fails on the minor number with the same error code but without that line, which is why the
    // check on the line looks at the major alone.
    struct Header {
      u16 major, minor;
      int result;
    } headers[] = {{2, 1, 0}, {2, 0, -EINVAL}, {3, 1, -EINVAL}, {1, 1, -EINVAL}};
    for (const Header& v : headers) {
      h->header_version_major = v.major;
      h->header_version_minor = v.minor;
      t->power_play_table = nullptr;
      smu13_pptable_id_override = 1;
      const size_t from = b.line_count();
      EXPECT_EQ(smu_v13_0_setup_pptable(smu), v.result) << v.major << "." << v.minor;
      EXPECT_EQ(b.printed_since(from, "Unsupported smu firmware version"), v.major != 2) << v.major;
    }
    // The true version goes back before the last part, so that part cannot pass or fail because of
    // a changed header.
    h->header_version_major = major;
    h->header_version_minor = minor;
    t->boot_values.pp_table_id = boot_id;
    t->power_play_table = bios_table;
    // A table placed earlier wins.
    u8 mine[4] = {};
    t->power_play_table = mine;
    // Override 1 would select the file's table, as the first row showed, so an unchanged pointer
    // proves that the table already in place is looked at first.
    smu13_pptable_id_override = 1;
    EXPECT_EQ(smu_v13_0_setup_pptable(smu), 0);
    EXPECT_EQ(t->power_play_table, mine);
    smu13_pptable_id_override = -1;
    // The context must let go of the local array before the lambda returns, or it would keep a
    // pointer into a dead stack frame.
    t->power_play_table = bios_table;
  });
}

// A bound of 0 means "not given". The expected lists are compared in order, so the maximum has to
// go out before the minimum. With both bounds 0 the soft call succeeds without sending anything,
// whereas the hard call returns -EINVAL, also without a message.
TEST(Smu13, soft_and_hard_ranges_send_only_their_nonzero_bounds) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    struct Case {
      u32 min, max;
      std::vector<u32> soft, hard;
      int hard_result;
    } cases[] = {
        {500, 1200, {SMU_MSG_SetSoftMaxByFreq, SMU_MSG_SetSoftMinByFreq},
         {SMU_MSG_SetHardMaxByFreq, SMU_MSG_SetHardMinByFreq}, 0},
        {0, 1200, {SMU_MSG_SetSoftMaxByFreq}, {SMU_MSG_SetHardMaxByFreq}, 0},
        {500, 0, {SMU_MSG_SetSoftMinByFreq}, {SMU_MSG_SetHardMinByFreq}, 0},
        {0, 0, {}, {}, -EINVAL},
    };
    for (const Case& c : cases) {
      // The trace length serves as a bookmark: whatever lies beyond it was sent by the call that
      // follows. The same pattern is used throughout these tests.
      size_t from = b.mp1().trace().size();
      EXPECT_EQ(smu_v13_0_set_soft_freq_limited_range(smu, SMU_UCLK, c.min, c.max), 0);
      EXPECT_EQ(b.messages_since(from), c.soft) << c.min << "-" << c.max;
      from = b.mp1().trace().size();
      EXPECT_EQ(smu_v13_0_set_hard_freq_limited_range(smu, SMU_UCLK, c.min, c.max), c.hard_result);
      EXPECT_EQ(b.messages_since(from), c.hard);
    }
    // The clock id rides in the upper half: UCLK is chip clock 4.
    EXPECT_EQ(smu_v13_0_set_soft_freq_limited_range(smu, SMU_UCLK, 0x10400, 0x10900), 0);
    EXPECT_EQ(b.mp1().soft_max, 4u << 16 | 0x0900);
    EXPECT_EQ(b.mp1().soft_min, 4u << 16 | 0x0400);
    // A clock whose DPM is off sends nothing.
    const u64 en = smu->smu_feature.enabled;
    smu->smu_feature.enabled &= ~(u64{1} << 2);   // DPM_UCLK's chip bit
    const size_t from = b.mp1().trace().size();
    // Success without a message: a caller cannot tell from the result that the range was not
    // applied.
    EXPECT_EQ(smu_v13_0_set_soft_freq_limited_range(smu, SMU_UCLK, 400, 900), 0);
    EXPECT_EQ(b.mp1().trace().size(), from);
    smu->smu_feature.enabled = en;
  });
}

TEST(Smu13, level_count_adds_one_and_frequencies_lose_bit_31) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    // The scripted firmware takes the clock id in the upper half of the argument and the level
    // index in the lower half. Index 0xFF asks for the highest level index, answered here with 7;
    // other indexes give 300, 400 and so on, with bit 31 set on top.
    b.mp1().set_script([](uint32_t g, uint32_t arg, uint32_t* reply, uint32_t* response) {
      // Other messages and other clocks leave the reply and the response untouched.
      if (g != SMU_MSG_GetDpmFreqByIndex || (arg >> 16) != 3) return;
      const u32 level = arg & 0xFFFF;
      *reply = level == 0xFF ? 0x7 : 0x80000000u | (300 + 100 * level);
      *response = regs::SMU_RESP_OK;
    });
    u32 count = 0;
    ASSERT_EQ(smu_v13_0_get_dpm_level_count(smu, SMU_SOCCLK, &count), 0);
    // The firmware answers with the last index, 7, so the number of levels is 7 + 1 = 8.
    EXPECT_EQ(count, 8u);
    smu_13_0_dpm_table t{};
    ASSERT_EQ(smu_v13_0_set_single_dpm_table(smu, SMU_SOCCLK, &t), 0);
    EXPECT_EQ(t.count, 8u);
    // Level 0 replies 0x80000000 | 300 and level 7 replies 0x80000000 | 1000. With bit 31 stripped
    // these are the table's minimum and maximum; with the bit left in, both would exceed two
    // billion.
    EXPECT_EQ(t.min, 300u);
    EXPECT_EQ(t.max, 1000u);
    EXPECT_EQ(t.dpm_levels[7].value, 1000u);
    EXPECT_EQ(t.dpm_levels[7].enabled, 1u);
    u32 lo = 0, hi = 0;
    ASSERT_EQ(smu_v13_0_get_dpm_freq_range(smu, SMU_SOCCLK, &lo, &hi), 0);
    EXPECT_EQ(lo, 300u);
    EXPECT_EQ(hi, 1000u);
    // With neither output wanted there is nothing to ask for, and the call refuses.
    EXPECT_EQ(smu_v13_0_get_dpm_freq_range(smu, SMU_SOCCLK, nullptr, nullptr), -EINVAL);
    // A firmware claiming more than 16 levels is cut at 16.
    b.mp1().set_script([](uint32_t g, uint32_t arg, uint32_t* reply, uint32_t* response) {
      if (g != SMU_MSG_GetDpmFreqByIndex) return;
      *reply = (arg & 0xFFFF) == 0xFF ? 40 : 100 + (arg & 0xFFFF);
      *response = regs::SMU_RESP_OK;
    });
    smu_13_0_dpm_table z{};
    EXPECT_EQ(smu_v13_0_set_single_dpm_table(smu, SMU_SOCCLK, &z), 0);
    // The reply of 40 stands for 41 levels, cut to 16. The last one stored is index 15, which the
    // script answers with 100 + 15 = 115.
    EXPECT_EQ(z.count, 16u);
    EXPECT_EQ(z.max, 115u);
    // The empty function takes the script out, so the model is no longer answering from this test
    // when the board goes down.
    b.mp1().set_script({});
  });
}

TEST(Smu13, sustainable_uclk_is_lowered_to_the_soc_clock) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    // The context holds this table behind an untyped pointer, so the cast has to name the type
    // that belongs to this generation.
    auto* m = static_cast<smu_13_0_max_sustainable_clocks*>(smu->smu_table.max_sustainable_clocks);
    ASSERT_NE(m, nullptr);
    // Derareriz has no DC-mode maximum message: the values stay the boot ones.
    ASSERT_EQ(smu_v13_0_init_max_sustainable_clocks(smu), 0);
    const smu_bios_boot_up_values& v = smu->smu_table.boot_values;
    // Boot clocks are in 10 kHz steps and the table is in MHz, hence the division by 100: a socclk
    // of 100000 becomes 1000.
    EXPECT_EQ(m->soc_clock, v.socclk / 100);
    // The memory clock may not exceed what the SoC clock sustains, so the smaller of the two is
    // stored.
    EXPECT_EQ(m->uclock, std::min(v.uclk / 100, v.socclk / 100));
    // All ones marks a clock for which no limit was obtained, so this must not be read as a
    // frequency.
    EXPECT_EQ(m->display_clock, 0xFFFFFFFFu);
    pp_smu_nv_clock_table c{};
    ASSERT_EQ(smu_v13_0_get_max_sustainable_clocks_by_dc(smu, &c), 0);
    // This interface reports kHz while the table holds MHz, so an entry of 1000 comes out as
    // 1000000.
    EXPECT_EQ(c.uClockInKhz, m->uclock * 1000);
    EXPECT_EQ(c.dppClockInKhz, 0u);
    EXPECT_EQ(smu_v13_0_get_max_sustainable_clocks_by_dc(smu, nullptr), -EINVAL);
  });
}

TEST(Smu13, fan_percent_is_capped_at_100_and_rpm_0_is_refused) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    using namespace smu13_regs;
    // 200 is the model's full-duty value, the number that 100 percent stands for. Half of it gives
    // 200 x 50 / 100 = 100, and a request for 150 percent is cut to 100 first and gives 200.
    b.mp1().set_smu13_fan(200);
    struct Case {
      u32 percent, duty;
    } cases[] = {{150, 200}, {100, 200}, {50, 100}, {0, 0}};
    for (const Case& c : cases) {
      ASSERT_EQ(smu_v13_0_set_fan_speed_percent(smu, c.percent), 0);
      EXPECT_EQ(b.reg(THM_HWIP, THM_CG_FDO_CTRL0) & 0xFF, c.duty) << c.percent;
      // Bits 11 to 13 select the fan mode: 1 after a duty request, 5 after the speed request
      // further down.
      EXPECT_EQ((b.reg(THM_HWIP, THM_CG_FDO_CTRL2) >> 11) & 7, 1u);
    }
    // With a full-duty value of 0 there is no scale for the percentage, so the request is refused.
    b.mp1().set_smu13_fan(0);
    EXPECT_EQ(smu_v13_0_set_fan_speed_percent(smu, 50), -EINVAL);
    // The low three bits are preset to 6 so that the later check can show that the speed write
    // leaves them alone.
    b.poke(THM_HWIP, THM_CG_TACH_CTRL, 0x6);
    const u32 before = b.reg(THM_HWIP, THM_CG_TACH_CTRL);
    // Both values make the divisor zero: 8 x 0 directly, and 8 x 0x20000000 because it is 2^32,
    // which wraps to 0 in 32 bits. They must be refused before the division.
    for (u32 rpm : {0u, 0x20000000u}) EXPECT_EQ(smu_v13_0_set_fan_speed_rpm(smu, rpm), -EINVAL) << rpm;
    // A refused speed must leave the register as it was.
    EXPECT_EQ(b.reg(THM_HWIP, THM_CG_TACH_CTRL), before);
    ASSERT_EQ(smu_v13_0_set_fan_speed_rpm(smu, 3000), 0);
    const u32 xclk = adev->clock.spll.reference_freq;
    // The tach period sits above the three low bits. At 3000 rpm it is xclk x 600000 / 24000, or
    // 25 x xclk. The product needs 64 bits, since it passes 32 bits once xclk is above 7158.
    EXPECT_EQ(b.reg(THM_HWIP, THM_CG_TACH_CTRL) >> 3, u32(u64{xclk} * 600000 / (8 * 3000)));
    EXPECT_EQ(b.reg(THM_HWIP, THM_CG_TACH_CTRL) & 7, 6u);
    EXPECT_EQ((b.reg(THM_HWIP, THM_CG_FDO_CTRL2) >> 11) & 7, 5u);
    EXPECT_EQ(smu_v13_0_get_fan_control_mode(smu), u32(ZEDUVE_FAN_CTRL_MANUAL));
  });
}

TEST(Smu13, gfx_voltage_from_the_vid_code) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    // (6200 - 25 x VID) / 4, truncating toward zero, in 16 bits.
    const u32 cases[][2] = {{0, 1550}, {100, 925}, {248, 0}, {250, 0x10000 - 12}};
    for (const auto& c : cases) {
      b.mp1().set_gfx_vid(c[0]);
      // It starts at 1 so that the 0 expected for VID 248 has to be written by the call.
      u32 mv = 1;
      ASSERT_EQ(smu_v13_0_get_gfx_vdd(smu, &mv), 0);
      EXPECT_EQ(mv, c[1]) << c[0];
    }
    EXPECT_EQ(smu_v13_0_get_gfx_vdd(smu, nullptr), -EINVAL);
  });
}

TEST(Smu13, pcie_width_and_speed_levels) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    using namespace smu13_regs;
    // The width is a code in the bits from 4 up, not a lane count: code 4 means 8 lanes and code 6
    // means 16. Code 7 lies outside the table and reads as 0, like code 0.
    const u32 widths[][2] = {{0, 0}, {1, 1}, {4, 8}, {6, 16}, {7, 0}};
    for (const auto& w : widths) {
      WREG32_PCIE(smnPCIE_LC_LINK_WIDTH_CNTL, w[0] << 4);
      EXPECT_EQ(smu_v13_0_get_current_pcie_link_width(smu), w[1]) << w[0];
    }
    // Speeds are in tenths of GT/s, so code 0 is 2.5 GT/s and code 3 is 16 GT/s. Codes 4 and 7
    // fall back to the lowest speed, 25.
    const u32 speeds[][2] = {{0, 25}, {1, 50}, {3, 160}, {4, 25}, {7, 25}};
    for (const auto& s : speeds) {
      // Bits 14 and 15 are set as noise; the result is right only if the bits outside the speed
      // field are masked off.
      WREG32_PCIE(smnPCIE_LC_SPEED_CNTL, s[0] << 5 | 3u << 14);
      EXPECT_EQ(smu_v13_0_get_current_pcie_link_speed(smu), s[1]) << s[0];
    }
  });
}

// Every vector of the table, each delivered to the handler with interrupts
// masked: the lines come at once, the handler sends no message, and the
// AC/DC acknowledgement follows from the work item.
TEST(Smu13, interrupt_table_is_handled_with_interrupts_masked_and_acks_through_the_work_item) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    // The first three fields are what the handler reads from the entry. The lines are the error
    // lines expected in order, and the last two fields say how far the throttle counter moves and
    // whether an acknowledgement is queued.
    struct Case {
      u32 client, source, context;
      std::vector<std::string> lines;
      u32 throttles, acks;
    };
    // Client 15 tells its sources apart, with a line for an unknown one, whereas client 22 reports
    // the critical fault whatever the source. For client 31 with source 254 the context decides: 3
    // and 4 queue the acknowledgement, 7 counts a throttle, and 9 does neither.
    const std::vector<Case> cases = {
        {15, 0, 0,
         {"zeduve: ERROR: GPU over temperature range(SW CTF) detected!",
          "zeduve: ERROR: System is going to shutdown due to GPU SW CTF!"},
         0, 0},
        {15, 1, 0, {"zeduve: ERROR: GPU under temperature range detected"}, 0, 0},
        {15, 9, 0, {"zeduve: ERROR: GPU under temperature range unknown src id (9)"}, 0, 0},
        {22, 83, 0,
         {"zeduve: ERROR: GPU HW Critical Temperature Fault(aka CTF) detected!",
          "zeduve: ERROR: System is going to shutdown due to GPU HW CTF!"},
         0, 0},
        {22, 5, 0,
         {"zeduve: ERROR: GPU HW Critical Temperature Fault(aka CTF) detected!",
          "zeduve: ERROR: System is going to shutdown due to GPU HW CTF!"},
         0, 0},
        {31, 254, 3, {}, 0, 1},
        {31, 254, 4, {}, 0, 1},
        {31, 254, 7, {}, 1, 0},
        {31, 254, 9, {}, 0, 0},
        {31, 253, 3, {}, 0, 0},   // another MP1 source: nothing, not even the acknowledgement
        {12, 0, 0, {}, 0, 0},
    };
    // The model's list of injections is part of the table.
    for (const auto& inj : sim::Mp1Model::smu13_interrupts()) {
      bool found = false;
      for (const Case& c : cases) found |= c.client == inj.client && c.source == inj.source && c.context == inj.context;
      EXPECT_TRUE(found) << inj.client << "/" << inj.source << "/" << inj.context;
    }
    const u32 ctrl = smu13_regs::MP1_SMN_IH_SW_INT_CTRL;
    for (const Case& c : cases) {
      // Work left over from the boot or an earlier row would make the pending check below report
      // an acknowledgement that this row did not queue.
      flush_work(&smu->interrupt_work);
      // Cleared so that bit 8, checked after the call, must have been set by this interrupt.
      b.poke(MP1_HWIP, ctrl, 0);
      const u64 throttles = smu->throttle_int_counter;
      const size_t msgs = b.mp1().trace().size();
      const size_t from = b.line_count();
      zeduve_iv_entry e{};
      e.client_id = c.client;
      e.src_id = c.source;
      e.src_data[0] = c.context;
      const uint32_t flags = cpu::save_flags_irq_disable();
      ASSERT_EQ(cpu::save_flags() & cpu::kFlagsIF, 0u);
      EXPECT_EQ(smu_v13_0_irq_process(adev, &smu->irq_source, &e), 0);
      // The trace is measured before interrupts come back, because afterwards a message could come
      // from other work and no longer say anything about the handler itself.
      const size_t in_handler = b.mp1().trace().size();
      cpu::restore_flags(flags);
      EXPECT_EQ(in_handler, msgs) << c.client << "/" << c.source << "/" << c.context;
      std::vector<std::string> got;
      // Other output may appear in between, so just the lines that begin with the error prefix are
      // compared. A search with rfind at position 0 is a starts-with test.
      for (const auto& l : b.lines_from(from))
        if (l.rfind("zeduve: ERROR:", 0) == 0) got.push_back(l);
      EXPECT_EQ(got, c.lines) << c.client << "/" << c.source;
      EXPECT_EQ(smu->throttle_int_counter - throttles, c.throttles);
      // The hardware acknowledgement goes with the source and not with the context: it is set even
      // for context 9, which the handler otherwise ignores, and stays clear for source 253.
      EXPECT_EQ((b.reg(MP1_HWIP, ctrl) & 0x100) != 0, c.client == 31 && c.source == 254);
      // The acknowledgement waits in the work item; this firmware has no
      // such message, so the work reports its failure.
      EXPECT_EQ(work_pending(&smu->interrupt_work), c.acks != 0) << c.context;
      const size_t before_work = b.line_count();
      flush_work(&smu->interrupt_work);
      EXPECT_EQ(b.printed_since(before_work, "zeduve: Ack AC/DC interrupt Failed!"), c.acks != 0) << c.context;
      // The mark was taken before the handler ran, so this covers both the handler and the flushed
      // work item.
      EXPECT_FALSE(b.printed_since(from, "cannot sleep")) << c.client << "/" << c.source << "/" << c.context;
    }
    // With logging off a throttling interrupt only counts.
    flush_work(&smu->throttling_logging_work);
    smu->throttling_logging_on = false;
    const u64 before = smu->throttle_int_counter;
    zeduve_iv_entry e{};
    e.client_id = 31;
    e.src_id = 254;
    e.src_data[0] = 7;
    EXPECT_EQ(smu_v13_0_irq_process(adev, &smu->irq_source, &e), 0);
    EXPECT_EQ(smu->throttle_int_counter, before + 1);
    EXPECT_FALSE(work_pending(&smu->throttling_logging_work));
    smu->throttling_logging_on = true;
  });
}

TEST(Smu13, interrupt_enable_and_disable_program_thm_and_mp1) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    using namespace smu13_regs;
    smu->thermal_range.software_shutdown_temp = 300;   // capped at 255
    // Temperatures are in thousandths of a degree: 20000 is written as 20 in the second byte.
    smu->thermal_range.min = 20000;
    // Starting from all ones shows which bits the enable path clears and which it keeps.
    b.poke(THM_HWIP, THM_THERMAL_INT_CTRL, 0xFFFFFFFFu);
    b.poke(MP1_HWIP, MP1_SMN_IH_SW_INT, 0xFFFFFFFFu);
    b.poke(MP1_HWIP, MP1_SMN_IH_SW_INT_CTRL, 0x3);
    EXPECT_EQ(smu_v13_0_set_irq_state(adev, &smu->irq_source, 0, 1), 0);
    // The sum is 0xB8FF14FF: 255 in the low byte, 20 (0x14) in the next, and the fields at bits 28
    // and 29 set to 1 and 5. Bits 16 to 23 and bit 27 survive from the preset, while bits 24 to 26
    // are cleared.
    EXPECT_EQ(b.reg(THM_HWIP, THM_THERMAL_INT_CTRL), 0x18FF0000u | 255 | 20u << 8 | 1u << 28 | 5u << 29);
    EXPECT_EQ(b.reg(THM_HWIP, THM_THERMAL_INT_ENA), 0x38u);
    // The low byte becomes 0xFE, or 254, the source number the handler test delivers for client
    // 31. Bit 8 is cleared and the bits above it are kept.
    EXPECT_EQ(b.reg(MP1_HWIP, MP1_SMN_IH_SW_INT), 0xFFFFFE00u | 0xFE);
    // Enabling clears bit 0 and leaves bit 1 alone; bit 0 works as a mask and is set again on
    // disable.
    EXPECT_EQ(b.reg(MP1_HWIP, MP1_SMN_IH_SW_INT_CTRL), 0x2u);
    smu->thermal_range.software_shutdown_temp = -5;   // floors at 0
    smu->thermal_range.min = -273150;
    b.poke(THM_HWIP, THM_THERMAL_INT_CTRL, 0);
    EXPECT_EQ(smu_v13_0_set_irq_state(adev, &smu->irq_source, 0, 1), 0);
    // Starting from 0, just the two fixed fields remain, so both limits were written as 0. The
    // lower limit of -273 must not spill its sign bits into neighbouring fields.
    EXPECT_EQ(b.reg(THM_HWIP, THM_THERMAL_INT_CTRL), 1u << 28 | 5u << 29);
    EXPECT_EQ(smu_v13_0_set_irq_state(adev, &smu->irq_source, 0, 0), 0);
    // Disabling sets bits 24 and 25, the two that the enable path cleared above, and then empties
    // the enable register.
    EXPECT_EQ(b.reg(THM_HWIP, THM_THERMAL_INT_CTRL) & 0x3000000u, 0x3000000u);
    EXPECT_EQ(b.reg(THM_HWIP, THM_THERMAL_INT_ENA), 0u);
    EXPECT_EQ(b.reg(MP1_HWIP, MP1_SMN_IH_SW_INT_CTRL) & 1, 1u);
    // Other states change nothing.
    b.poke(THM_HWIP, THM_THERMAL_INT_ENA, 0x12);
    EXPECT_EQ(smu_v13_0_set_irq_state(adev, &smu->irq_source, 0, 2), 0);
    EXPECT_EQ(b.reg(THM_HWIP, THM_THERMAL_INT_ENA), 0x12u);
  });
}

TEST(Smu13, mode1_reset_message_follows_the_firmware_version) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    // Derareriz maps only GfxDeviceDriverReset: older firmware's Mode1Reset is refused.
    const u32 keep = adev->pm.fw_version;
    // The limit lies at 0x440700, which is 68.7.0 by the byte split. One below it the older
    // message is chosen, and at the limit the newer one, so the two values pin down the exact
    // boundary.
    adev->pm.fw_version = 0x4406FF;
    EXPECT_EQ(smu_v13_0_mode1_reset(smu), -EINVAL);
    adev->pm.fw_version = 0x440700;
    const u32 before = b.mp1().mode1_resets;
    EXPECT_EQ(smu_v13_0_mode1_reset(smu), 0);
    EXPECT_EQ(b.mp1().mode1_resets, before + 1);
    adev->pm.fw_version = keep;
    // Event 0 is the one accepted here, and waiting for it sends the recovery message; event 1 is
    // refused.
    EXPECT_EQ(smu_v13_0_wait_for_event(smu, 1, 0), -EINVAL);
    const size_t from = b.mp1().trace().size();
    EXPECT_EQ(smu_v13_0_wait_for_event(smu, 0, 0), 0);
    EXPECT_EQ(b.messages_since(from), std::vector<u32>{SMU_MSG_GfxDriverResetRecovery});
  });
}

// The power context: a failed allocation leaves none and no size behind; a
// second set-up or release is refused with the first one's context kept.
TEST(Smu13, power_context_unwinds_a_failed_allocation_and_refuses_a_second_set_up) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    // The struct copy holds the board's own context pointer while the field is emptied below. It
    // must be put back at the end, since nothing in this test frees it.
    const smu_power_context keep = smu->smu_power;
    smu->smu_power = {};
    // The failure is aimed by number at the very next allocation: after 41 allocations, for
    // example, the 42nd fails.
    slab_fail_at = slab_allocations + 1;
    EXPECT_EQ(smu_v13_0_init_power(smu), -ENOMEM);
    slab_fail_at = 0;
    EXPECT_EQ(smu->smu_power.power_context, nullptr);
    EXPECT_EQ(smu->smu_power.power_context_size, 0u);
    // After the failed set-up there is nothing to release, and the call says so with an error.
    EXPECT_EQ(smu_v13_0_fini_power(smu), -EINVAL);
    ASSERT_EQ(smu_v13_0_init_power(smu), 0);
    void* const first = smu->smu_power.power_context;
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(smu->smu_power.power_context_size, sizeof(smu_13_0_power_context));
    EXPECT_EQ(smu_v13_0_init_power(smu), -EINVAL);
    // Had the refused call replaced the pointer, the first context would be lost and could not be
    // freed.
    EXPECT_EQ(smu->smu_power.power_context, first);
    EXPECT_EQ(smu_v13_0_fini_power(smu), 0);
    EXPECT_EQ(smu->smu_power.power_context, nullptr);
    // The first release cleared the pointer, which is what turns a second one into an error and
    // not a double free.
    EXPECT_EQ(smu_v13_0_fini_power(smu), -EINVAL);
    smu->smu_power = keep;
  });
}

// While a clock's DPM is off both generations report its boot clock in MHz
// as both bounds, and ask the firmware nothing.
TEST(Smu13, ultimate_range_of_a_clock_without_dpm_is_its_boot_clock) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    const u64 enabled = smu->smu_feature.enabled;
    const smu_bios_boot_up_values keep = smu->smu_table.boot_values;
    // An empty mask turns off DPM for the clocks in the rows at once.
    smu->smu_feature.enabled = 0;
    smu_bios_boot_up_values& bv = smu->smu_table.boot_values;
    bv.gfxclk = 123400;
    bv.socclk = 56700;
    bv.uclk = 89100;
    // Two names can share one boot value: GFXCLK and SCLK both read gfxclk, 123400 / 100 = 1234,
    // and UCLK and MCLK both read uclk, 89100 / 100 = 891. The three boot clocks differ, so a
    // wrong mapping would show.
    const std::pair<u32, u32> rows[] = {
        {SMU_GFXCLK, 1234}, {SMU_SCLK, 1234}, {SMU_SOCCLK, 567}, {SMU_UCLK, 891}, {SMU_MCLK, 891}};
    // Both generations' functions have the same signature, which lets one loop run the same rows
    // through each.
    for (auto* fn : {&smu_v11_0_get_dpm_ultimate_freq, &smu_v13_0_get_dpm_ultimate_freq}) {
      for (const auto& [clk, mhz] : rows) {
        const size_t msgs = b.mp1().trace().size();
        u32 min = 0, max = 0;
        ASSERT_EQ(fn(smu, clk, &min, &max), 0) << clk;
        EXPECT_EQ(min, mhz) << clk;
        EXPECT_EQ(max, mhz) << clk;
        EXPECT_EQ(b.mp1().trace().size(), msgs) << clk;
      }
    }
    smu->smu_feature.enabled = enabled;
    smu->smu_table.boot_values = keep;
  });
}

// The driver and tool tables' addresses go high word first; a table
// without an address sends nothing.
TEST(Smu13, table_locations_send_the_high_then_the_low_word) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device*, smu_context* smu) {
    smu_table_context* t = &smu->smu_table;
    const u64 driver = t->driver_table.mc_address, tool = t->tables[SMU_TABLE_PMSTATUSLOG].mc_address;
    struct Row {
      u32 high, low;
      // Points at the live address field in the context, so a write through a row changes what the
      // function under test reads.
      u64* address;
      int (*fn)(smu_context*);
    } rows[] = {{SMU_MSG_SetDriverDramAddrHigh, SMU_MSG_SetDriverDramAddrLow, &t->driver_table.mc_address,
                 smu_v13_0_set_driver_table_location},
                {SMU_MSG_SetToolsDramAddrHigh, SMU_MSG_SetToolsDramAddrLow, &t->tables[SMU_TABLE_PMSTATUSLOG].mc_address,
                 smu_v13_0_set_tool_table_location}};
    for (const Row& r : rows) {
      *r.address = 0x123456789ABCDEF0ull;
      size_t msgs = b.mp1().trace().size();
      ASSERT_EQ(r.fn(smu), 0);
      ASSERT_EQ(b.mp1().trace().size(), msgs + 2);
      EXPECT_EQ(b.mp1().trace()[msgs].generic, r.high);
      // The address 0x123456789ABCDEF0 has a different value in each half, so swapped words or a
      // truncated address would fail here.
      EXPECT_EQ(b.mp1().trace()[msgs].arg, 0x12345678u);
      EXPECT_EQ(b.mp1().trace()[msgs + 1].generic, r.low);
      EXPECT_EQ(b.mp1().trace()[msgs + 1].arg, 0x9ABCDEF0u);
      *r.address = 0;
      msgs = b.mp1().trace().size();
      // An address of 0 counts as "no table": the call succeeds and leaves the firmware alone.
      EXPECT_EQ(r.fn(smu), 0);
      EXPECT_EQ(b.mp1().trace().size(), msgs);
    }
    // The made-up and zero addresses must not outlive the test, so both tables get their real ones
    // back.
    t->driver_table.mc_address = driver;
    t->tables[SMU_TABLE_PMSTATUSLOG].mc_address = tool;
  });
}

// The generation's operations that the chip table does not name, on a live
// SMU whose firmware knows their messages (the Derareriz firmware has none
// of them; the Ziza firmware answers both): the allowed mask goes over high word first and only
// for a non-empty mask of at least 64 features; the current power limit is
// asked with the chip's power source in the upper half and only while PPT
// is enabled.
TEST(Smu13, allowed_mask_and_current_power_limit_reach_the_firmware) {
  zt10::ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    // The board's SMU must be up before messages can be exchanged, and the tear-down at the end
    // pairs with this call.
    zt10::ZizaBoard::bring_up(adev);
    smu_feature& f = smu->smu_feature;
    const u64 allowed = f.allowed;
    const u32 num = f.feature_num;
    // The second row has an empty high word that is still sent, so a non-empty mask goes out as a
    // complete pair. The last two rows send nothing, one for an empty mask and one for 63
    // features, and both still return 0.
    struct Case {
      u64 allowed;
      u32 num;
      std::vector<std::pair<u32, u32>> sent;
    } const cases[] = {
        {0x123456789ABCDEF0ull, 64, {{SMU_MSG_SetAllowedFeaturesMaskHigh, 0x12345678}, {SMU_MSG_SetAllowedFeaturesMaskLow, 0x9ABCDEF0}}},
        {0x00000000000000FFull, 64, {{SMU_MSG_SetAllowedFeaturesMaskHigh, 0}, {SMU_MSG_SetAllowedFeaturesMaskLow, 0xFF}}},
        {0, 64, {}},
        {0x123456789ABCDEF0ull, 63, {}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << std::hex << c.allowed << " " << std::dec << c.num);
      f.allowed = c.allowed;
      f.feature_num = c.num;
      const size_t from = b.mp1.trace().size();
      EXPECT_EQ(smu_v13_0_set_allowed_mask(smu), 0);
      std::vector<std::pair<u32, u32>> sent;
      for (size_t i = from; i < b.mp1.trace().size(); i++) sent.push_back({b.mp1.trace()[i].generic, b.mp1.trace()[i].arg});
      EXPECT_EQ(sent, c.sent);
    }
    f.allowed = allowed;
    f.feature_num = num;
    // The lock can be taken only if the calls above let it go, including those that returned
    // without sending. The unlock that follows undoes the trial.
    EXPECT_TRUE(mutex_trylock(&f.lock)) << "the feature lock is released";
    mutex_unlock(&f.lock);

    ASSERT_TRUE(smu_cmn_feature_is_enabled(smu, SMU_FEATURE_PPT_BIT));
    b.mp1.ppt_limit = 231;
    for (const bool ac : {true, false}) {
      SCOPED_TRACE(ac);
      adev->pm.ac_power = ac;
      // The power source number is the chip's own and comes from the mapping: index 0 is AC and
      // index 1 is DC. A negative result would mean no mapping, so it is checked before the shift.
      const int src = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_PWR, ac ? 0 : 1);
      ASSERT_GE(src, 0);
      u32 limit = 0;
      const size_t from = b.mp1.trace().size();
      EXPECT_EQ(smu_v13_0_get_current_power_limit(smu, &limit), 0);
      EXPECT_EQ(limit, 231u);
      ASSERT_EQ(b.mp1.trace().size(), from + 1);
      EXPECT_EQ(b.mp1.trace()[from].generic, u32(SMU_MSG_GetPptLimit));
      EXPECT_EQ(b.mp1.trace()[from].arg, u32(src) << 16);
    }
    adev->pm.ac_power = true;
    // A refused request is the result, with its error line.
    b.mp1.fault_message(SMU_MSG_GetPptLimit, {sim::Mp1Model::Fault::Respond, 0xFF});
    u32 limit = 7;
    EXPECT_NE(smu_v13_0_get_current_power_limit(smu, &limit), 0);
    b.mp1.clear_faults();
    EXPECT_EQ(b.board.lines_with("zeduve: [smu_v13_0_get_current_power_limit] get PPT limit failed!").size(), 1u);
    // PPT off: refused before any message.
    const int bit = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_FEATURE, SMU_FEATURE_PPT_BIT);
    ASSERT_GE(bit, 0);
    const u64 en = f.enabled;
    f.enabled &= ~(u64{1} << bit);
    const size_t from = b.mp1.trace().size();
    EXPECT_EQ(smu_v13_0_get_current_power_limit(smu, &limit), -EINVAL);
    EXPECT_EQ(b.mp1.trace().size(), from);
    // The feature mask is restored before the tear-down, so that the shutdown works on the state
    // the bring-up left.
    f.enabled = en;
    zt10::ZizaBoard::tear_down(adev);
  });
}

// A display clock request sets the clock's hard minimum in MHz (memory
// clock requests are remembered, and skipped while u-clock switching is
// forbidden); an unknown clock type is refused with its line, and with
// neither DCEF nor memory clock DPM on nothing is asked.  The fan modes on
// a firmware without fan control: none runs the fan at full duty through
// the thermal block, the others change nothing.
TEST(Smu13, display_clock_requests_and_fan_modes) {
  ComputeBoard b(ct::kDerareriz);
  b.run([&](zeduve_device* adev, smu_context* smu) {
    ASSERT_TRUE(smu_cmn_feature_is_enabled(smu, SMU_FEATURE_DPM_UCLK_BIT));
    const int uclk = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_CLK, SMU_UCLK);
    ASSERT_GE(uclk, 0);
    // The request is in kHz and the message in MHz: 800500 / 1000 is 800, with the remainder
    // dropped.
    pp_display_clock_request req{zeduve_pp_mem_clock, 800500};
    size_t from = b.mp1().trace().size();
    EXPECT_EQ(smu_v13_0_display_clock_voltage_request(smu, &req), 0);
    EXPECT_EQ(b.messages_since(from), std::vector<u32>{SMU_MSG_SetHardMinByFreq});
    EXPECT_EQ(b.mp1().trace().back().arg, u32(uclk) << 16 | 800);
    EXPECT_EQ(smu->hard_min_uclk_req_from_dal, 800u);
    // While switching is forbidden the request still returns 0, but no message goes out and the
    // remembered value stays at 800 and does not become 600.
    smu->disable_uclk_switch = true;
    req.clock_freq_in_khz = 600000;
    from = b.mp1().trace().size();
    EXPECT_EQ(smu_v13_0_display_clock_voltage_request(smu, &req), 0);
    EXPECT_EQ(b.messages_since(from), std::vector<u32>{});
    EXPECT_EQ(smu->hard_min_uclk_req_from_dal, 800u);
    smu->disable_uclk_switch = false;
    const size_t lines = b.line_count();
    req = {2, 500000};
    EXPECT_EQ(smu_v13_0_display_clock_voltage_request(smu, &req), -EINVAL);
    EXPECT_EQ(b.board.lines_with("zeduve: [smu_v13_0_display_clock_voltage_request] Invalid Clock Type!").size(), 1u);
    // The count of new lines shows that the refusal prints its one line and nothing else.
    EXPECT_EQ(b.line_count(), lines + 1);
    // Neither clock's DPM on: nothing, whatever the request.
    smu_feature& f = smu->smu_feature;
    const u64 en = f.enabled;
    for (const u32 feature : {u32(SMU_FEATURE_DPM_UCLK_BIT), u32(SMU_FEATURE_DPM_DCEFCLK_BIT)}) {
      const int bit = smu_cmn_to_asic_specific_index(smu, CMN2ASIC_MAPPING_FEATURE, feature);
      // A chip may not map one of the two features, and the lookup then gives a negative number;
      // skipping it avoids an undefined shift.
      if (bit >= 0) f.enabled &= ~(u64{1} << bit);
    }
    from = b.mp1().trace().size();
    // The same unknown type that was refused above now returns 0, so the DPM check comes before
    // the check of the type.
    req = {2, 500000};
    EXPECT_EQ(smu_v13_0_display_clock_voltage_request(smu, &req), 0);
    req = {zeduve_pp_mem_clock, 900000};
    EXPECT_EQ(smu_v13_0_display_clock_voltage_request(smu, &req), 0);
    EXPECT_EQ(b.messages_since(from), std::vector<u32>{});
    f.enabled = en;

    // Fan modes.
    sim::RegisterFile& regs = b.board.gpu->regs();
    // The register helper gives an offset in 32-bit words, and the register file is addressed in
    // bytes, hence the factor of 4.
    auto thm = [&](u32 off) { return 4 * soc15_reg(adev, THM_HWIP, 0, 0, off); };
    // The low byte here is the full-duty value. The other two registers get stray bits, so the
    // checks can tell kept bits from replaced ones.
    regs.poke(thm(smu13_regs::THM_CG_FDO_CTRL1), 0xC8);
    regs.poke(thm(smu13_regs::THM_CG_FDO_CTRL0), 0x1200);
    regs.poke(thm(smu13_regs::THM_CG_FDO_CTRL2), 0x3F);
    // This firmware has no fan control: full duty is set through the
    // thermal block alone, and manual and automatic send nothing.
    ASSERT_FALSE(smu_cmn_feature_is_supported(smu, SMU_FEATURE_FAN_CONTROL_BIT));
    from = b.mp1().trace().size();
    EXPECT_EQ(smu_v13_0_set_fan_control_mode(smu, ZEDUVE_FAN_CTRL_NONE), 0);
    // Full duty 0xC8 replaces the low byte while 0x1200 above it stays, giving 0x12C8. In the
    // second register the preset 0x3F is cleared and the mode field becomes 1.
    EXPECT_EQ(regs.peek(thm(smu13_regs::THM_CG_FDO_CTRL0)), 0x12C8u);
    EXPECT_EQ(regs.peek(thm(smu13_regs::THM_CG_FDO_CTRL2)), 1u << 11);
    EXPECT_EQ(smu_v13_0_set_fan_control_mode(smu, ZEDUVE_FAN_CTRL_AUTO), 0);
    EXPECT_EQ(smu_v13_0_set_fan_control_mode(smu, ZEDUVE_FAN_CTRL_MANUAL), 0);
    EXPECT_EQ(b.mp1().trace().size(), from);
    from = b.mp1().trace().size();
    // The duty register is put back to its preset, so that a write made by the unknown mode 7
    // would be visible.
    regs.poke(thm(smu13_regs::THM_CG_FDO_CTRL0), 0x1200);
    EXPECT_EQ(smu_v13_0_set_fan_control_mode(smu, 7), 0);
    EXPECT_EQ(b.mp1().trace().size(), from);
    EXPECT_EQ(regs.peek(thm(smu13_regs::THM_CG_FDO_CTRL0)), 0x1200u);
    // No full-duty value: the full-speed mode fails with its line.
    regs.poke(thm(smu13_regs::THM_CG_FDO_CTRL1), 0);
    EXPECT_EQ(smu_v13_0_set_fan_control_mode(smu, ZEDUVE_FAN_CTRL_NONE), -EINVAL);
    EXPECT_EQ(b.board.lines_with("zeduve: [smu_v13_0_set_fan_control_mode]Set fan control mode failed!").size(), 1u);
  });
}

// The fan modes where the firmware has fan control (the Derareriz firmware
// has none, so there manual and automatic change nothing): manual stops
// the firmware's fan control, automatic starts it again.
TEST(Smu13, fan_modes_switch_the_firmware_fan_control_where_it_has_one) {
  zt10::ZizaBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    zt10::ZizaBoard::bring_up(adev);
    ASSERT_TRUE(smu_cmn_feature_is_supported(smu, SMU_FEATURE_FAN_CONTROL_BIT));
    // Both conditions matter: the mode call needs a firmware that supports the feature, and the
    // feature must be on for the manual mode to have something to switch off.
    ASSERT_TRUE(smu_cmn_feature_is_enabled(smu, SMU_FEATURE_FAN_CONTROL_BIT));
    size_t from = b.mp1.trace().size();
    EXPECT_EQ(smu_v13_0_set_fan_control_mode(smu, ZEDUVE_FAN_CTRL_MANUAL), 0);
    EXPECT_FALSE(smu_cmn_feature_is_enabled(smu, SMU_FEATURE_FAN_CONTROL_BIT));
    // The number of messages is left open; what counts is that the switch went through the
    // firmware and was not just noted in the driver.
    EXPECT_GT(b.mp1.trace().size(), from);
    from = b.mp1.trace().size();
    EXPECT_EQ(smu_v13_0_set_fan_control_mode(smu, ZEDUVE_FAN_CTRL_AUTO), 0);
    EXPECT_TRUE(smu_cmn_feature_is_enabled(smu, SMU_FEATURE_FAN_CONTROL_BIT));
    EXPECT_GT(b.mp1.trace().size(), from);
    // A firmware that refuses the switch: the mode fails with its line.
    b.mp1.fault_message(SMU_MSG_DisableSmuFeaturesLow, {sim::Mp1Model::Fault::Respond, 0xFF});
    b.mp1.fault_message(SMU_MSG_DisableSmuFeaturesHigh, {sim::Mp1Model::Fault::Respond, 0xFF});
    EXPECT_EQ(smu_v13_0_set_fan_control_mode(smu, ZEDUVE_FAN_CTRL_MANUAL), -EINVAL);
    // The faults are lifted before the tear-down, which would otherwise meet a firmware that still
    // refuses to disable features.
    b.mp1.clear_faults();
    EXPECT_EQ(b.board.lines_with("zeduve: [smu_v13_0_set_fan_control_mode]Set fan control mode failed!").size(), 1u);
    zt10::ZizaBoard::tear_down(adev);
  });
}

}  // namespace smu13_test
