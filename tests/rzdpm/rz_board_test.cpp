// RZ dynamic power management on booted boards: the DPM table the enable
// writes into the SMC's SRAM, its message sequence and faults, the SRAM
// copy, the level selection, gating, sensors and the thermal round trip.
#include <gtest/gtest.h>

#include <algorithm>

#include "drivers/gpu/drm/dov/zeduve/zeduve_irq.h"
#include "include/kernel/workqueue.h"
#include "tests/rzdpm/rz_fixture.h"
#include "tests/allowed_error_lines.h"

namespace {

using rzt::RzBoard;
using rzt::RzPowerSpec;
using sim::RzSmcModel;
namespace z = orv;

// Inverse linear scale: a vid of 40 gives 6200 - 1000 = 5200 and one of 36 gives 5300, so a lower
// vid means a higher value. The result stays non-negative up to a vid of 248; beyond that the cast
// would wrap.
uint16_t volt(uint32_t vid) { return uint16_t(6200 - 25 * vid); }

// Collects the board's log lines that report a failure in one of three wordings. Power management
// registration lines are dropped even when they match, so a test can demand an empty result.
std::vector<std::string> error_lines(const RzBoard& b) {
  std::vector<std::string> out;
  for (const std::string& l : b.machine->board_lines())
    if ((l.find("failed") != std::string::npos || l.find("timed out") != std::string::npos ||
         l.find("Unsupported") != std::string::npos) &&
        !orv_test::is_pm_registration_line(l))
      out.push_back(l);
  return out;
}

TEST(RzBoard, enable_writes_the_dpm_table_big_endian_and_sends_its_messages) {
  RzBoard b;
  // The board above is built without a spec, so a default-constructed one has to describe the same
  // tables. The expected clocks and counts below are taken from it.
  RzPowerSpec spec;
  b.run([&] {
    z::zeduve_device* adev = RzBoard::adev();
    ASSERT_NE(adev, nullptr);
    EXPECT_TRUE(adev->dpm_enabled);
    EXPECT_EQ(adev->pp_funcs, &z::rz_dpm_funcs);
  });
  EXPECT_FALSE(b.lines_with("[drm] zeduve: dpm initialized").empty());
  // The index 0 is reached only when the expectation fails, because gtest evaluates the streamed
  // text on failure alone; at that point the list has at least one line.
  EXPECT_TRUE(error_lines(b).empty()) << error_lines(b)[0];
  // SramTable keeps a pointer to the SRAM bytes, not a copy, and puts the byte at the lower offset
  // on top: bytes 0x12, 0x34 read through w() give 0x1234.
  const rzt::SramTable t = b.table();
  // Graphics levels: the dependency table's clocks, dividers from the
  // BIOS, voltages through the 2-bit index.
  ASSERT_EQ(t.b(76), spec.sclk_deps.size());
  // These codes belong to the graphics clocks only. A clock of 20000 is expected as 6 here, while
  // the UVD check further down expects 7 for the same clock.
  const uint8_t bypass[] = {6, 7, 3, 0};   // 20000, 26600, 40000, 62000
  for (uint32_t i = 0; i < spec.sclk_deps.size(); ++i) {
    // Graphics level records are 28 bytes long and start at offset 84, so level 2 begins at 84 +
    // 56 = 140.
    const uint32_t l = 84 + 28 * i;
    SCOPED_TRACE(i);
    // Two lookups in one table: the entry's v is an index, and the v of the entry it points to is
    // the vid. An index past the end is clamped to the last entry, so with four entries a v of 7
    // would read entry 3.
    const uint32_t vid = spec.sclk_deps[std::min<size_t>(spec.sclk_deps[i].v, spec.sclk_deps.size() - 1)].v;
    EXPECT_EQ(t.d(l), volt(vid));
    EXPECT_EQ(t.d(l + 4), spec.sclk_deps[i].clk);
    EXPECT_EQ(t.w(l + 10), 30u);
    EXPECT_EQ(t.b(l + 15), sim::fixtures::rz_post_divider_of(spec.sclk_deps[i].clk));
    EXPECT_EQ(t.b(l + 18), 1u);
    EXPECT_EQ(t.b(l + 23), bypass[i]);
    EXPECT_EQ(t.b(l + 17), i == 2 ? 1u : 0u) << "only the boot level is enabled for activity";
  }
  EXPECT_EQ(t.b(752), 2u) << "boot level: the level of the boot engine clock";
  for (uint32_t o : {753u, 754u, 755u}) EXPECT_EQ(t.b(o), 1u) << o;
  // UVD levels: the limit table's clocks; a VCN clock of 26600 has no bypass.
  ASSERT_EQ(t.b(78), spec.uvd_limit_count);
  EXPECT_EQ(t.b(748), 1u);
  // Each pair is the V clock and then the D clock of one limit entry. The vids run down from 40,
  // so the voltages expected below are 5200, 5225 and 5250.
  const uint32_t uvd[3][2] = {{26600, 20000}, {30000, 30000}, {40000, 40000}};
  for (uint32_t i = 0; i < 3; ++i) {
    // UVD records are 16 bytes apart, unlike the 28 of the graphics levels and the 12 of the VCE
    // and ACP levels checked below.
    const uint32_t l = 328 + 16 * i;
    EXPECT_EQ(t.d(l), uvd[i][0]);
    EXPECT_EQ(t.d(l + 4), uvd[i][1]);
    EXPECT_EQ(t.w(l + 8), volt(40 - i));
    EXPECT_EQ(t.b(l + 10), sim::fixtures::rz_post_divider_of(uvd[i][0]));
    EXPECT_EQ(t.b(l + 11), sim::fixtures::rz_post_divider_of(uvd[i][1]));
  }
  EXPECT_EQ(t.b(328 + 12), 0u);
  EXPECT_EQ(t.b(328 + 13), 7u) << "a D clock of 20000 bypasses with 7";
  // VCE, SAMU and ACP levels.
  EXPECT_EQ(t.b(79), 3u);
  EXPECT_EQ(t.b(749), 1u);
  // 456 + 12 is the second VCE record. Checking a record other than the first also proves the
  // 12-byte stride.
  EXPECT_EQ(t.d(456 + 12), 30000u);
  EXPECT_EQ(t.w(456 + 12 + 4), volt(36));
  EXPECT_EQ(t.b(456 + 12 + 7), 2u);
  EXPECT_EQ(t.b(81), spec.samu.size());
  EXPECT_EQ(t.d(648), spec.samu[0].clk);
  EXPECT_EQ(t.w(648 + 4), volt(spec.samu[0].v));
  EXPECT_EQ(t.b(80), spec.acp.size());
  EXPECT_EQ(t.d(552 + 12), spec.acp[1].clk);
  EXPECT_EQ(t.b(552 + 7), 0u) << "ACP levels never bypass";
  // The enable's messages, then the first state switch.
  const std::vector<uint16_t> ids = b.message_ids();
  const std::vector<uint16_t> want = {0x62, 0x14E, 0x53, 0x121, 0x121, 0x189, 0x18A, 0x145, 0x12F, 0x140};
  // Guards the iterator arithmetic in the next check, which compares only a prefix: messages sent
  // after these ten are allowed.
  ASSERT_GE(ids.size(), want.size());
  EXPECT_EQ(std::vector<uint16_t>(ids.begin(), ids.begin() + long(want.size())), want);
  EXPECT_TRUE(b.smc().dpm_enabled());
  EXPECT_FALSE(b.smc().bapm());
  // The SMC-space registers of the enable.
  sim::IndirectSpace& smc = b.gpu->smc();
  // The mask picks bit 21 and bits 4 and 5. The expected value demands that bit 21 is set and that
  // both lower bits are clear; other bits are ignored.
  EXPECT_EQ(smc.peek(z::rz_ixSCLK_PWRMGT_CNTL) & (1u << 21 | 0x30u), 1u << 21);
  EXPECT_EQ(smc.peek(z::rz_ixCG_FREQ_TRAN_VOTING_0), 0x3FFFC100u);
  EXPECT_EQ(smc.peek(z::rz_ixGENERAL_PWRMGT) & 1u, 1u);
  // The performance state's levels 40000 and 62000 are enabled.
  EXPECT_EQ(b.smc().messages()[7].arg, 0xCu);
  // The mask 0xC sent with message 7 of the list has bits 2 and 3 set, so the SMC runs at level 2,
  // the lower of the two enabled ones.
  EXPECT_EQ(b.smc().current_level(), 2u);
  EXPECT_EQ(t.b(84 + 28 * 3 + 16), 1u) << "watermark on the highest valid level";
  EXPECT_EQ(t.b(84 + 28 * 2 + 16), 0u);
}

// Runs the enable again on a board that is already up, with one message answered badly per case. A
// refused or failed message must come back as -22 (EINVAL) and an unanswered one as -62 (ETIME).
TEST(RzBoard, message_faults_stop_the_enable_at_their_step) {
  RzBoard b;
  struct Case {
    uint16_t id;
    RzSmcModel::Answer answer;
    int result;
    const char* text;
  } cases[] = {
      {0x62, RzSmcModel::Answer::Unrecognised, -22, "rz_enable_ulv failed"},
      {0x62, RzSmcModel::Answer::Never, -62, "rz_enable_ulv failed"},
      {0x53, RzSmcModel::Answer::Failed, -22, "rz_enable_smc_cac failed"},
      {0x121, RzSmcModel::Answer::Unrecognised, -22, "zeduve_kv_smc_bapm_enable failed"},
      {0x121, RzSmcModel::Answer::Failed, -22, "zeduve_kv_smc_bapm_enable failed"},
      {0x121, RzSmcModel::Answer::Never, -62, "zeduve_kv_smc_bapm_enable failed"},
      {0x14E, RzSmcModel::Answer::Failed, 0, nullptr},   // its result is not checked
  };
  b.run();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    b.smc().clear_traces();
    b.smc().set_answer(c.id, c.answer);
    // The board log grows across all cases. Only lines added after this point count; otherwise the
    // last case, which must not log a failure, would find the texts of the cases before it.
    const size_t before = b.machine->board_lines().size();
    // 1 is not an expected result in any case, so a run that never reaches the enable cannot pass.
    int r = 1;
    b.run([&] {
      z::zeduve_device* adev = RzBoard::adev();
      mutex_lock(&adev->pm.lock);
      r = z::rz_dpm_enable(adev);
      mutex_unlock(&adev->pm.lock);
    });
    // The answers would otherwise stay in force: a bad reply to 0x62 would stop the following
    // cases before they reach their own message.
    b.smc().clear_answers();
    EXPECT_EQ(r, c.result);
    const std::vector<std::string> all = b.machine->board_lines();
    const std::vector<std::string> lines(all.begin() + long(before), all.end());
    if (c.text) {
      EXPECT_TRUE(rzt::has_line(lines, c.text));
      EXPECT_EQ(b.message_ids().back(), c.id) << "nothing is sent after the failing step";
    } else {
      EXPECT_FALSE(rzt::has_line(lines, "failed"));
    }
    // The driver's text has the id in lower-case hex, so 0x14E is looked for as 0x14e. The check
    // below works both ways: the line must appear for an unanswered message and must be absent for
    // the other answers.
    char timed_out[64];
    snprintf(timed_out, sizeof timed_out, "zeduve: rz smc message 0x%x timed out", c.id);
    EXPECT_EQ(rzt::has_line(lines, timed_out), c.answer == RzSmcModel::Answer::Never);
  }
}

// SRAM words are big endian, so the byte at the lowest address is the top byte. Copying A1 A2 A3
// to 0x1002 keeps 1122 in the first word and puts A1A2 after it, then puts A3 on top of the next
// word and keeps its 667788.
TEST(RzBoard, sram_copies_merge_partial_words_and_stop_at_the_sram_end) {
  RzBoard b;
  b.run();
  sim::RzSmcModel& m = b.smc();
  struct Case {
    uint32_t addr;
    std::vector<uint8_t> bytes;
    int result;
    std::vector<std::pair<uint32_t, uint32_t>> words;   // after the copy
  } cases[] = {
      {0x1002, {0xA1, 0xA2, 0xA3}, 0, {{0x1000, 0x1122A1A2}, {0x1004, 0xA3667788}}},
      {0x1001, {0xB1}, 0, {{0x1000, 0x11B13344}, {0x1004, 0x55667788}}},
      {0x1003, {1, 2, 3, 4, 5, 6}, 0, {{0x1000, 0x11223301}, {0x1004, 0x02030405}, {0x1008, 0x06AABBCC}}},
      {0x1000, {1, 2, 3, 4, 5}, 0, {{0x1000, 0x01020304}, {0x1004, 0x05667788}}},
      {0x3FFF8, {1, 2, 3, 4, 5, 6, 7, 8}, 0, {{0x3FFF8, 0x01020304}, {0x3FFFC, 0x05060708}}},
      {0x3FFF8, {1, 2, 3, 4, 5, 6, 7, 8, 9}, -22, {{0x3FFF8, 0x11223344}, {0x3FFFC, 0x55667788}}},
      {0x3FFFE, {1, 2, 3}, -22, {{0x3FFFC, 0x55667788}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addr);
    // Each case starts from the same pattern, so the untouched bytes of a partly written word can
    // be told from copied ones.
    m.set_sram_word(0x1000, 0x11223344);
    m.set_sram_word(0x1004, 0x55667788);
    m.set_sram_word(0x1008, 0x99AABBCC);
    m.set_sram_word(0x3FFF8, 0x11223344);
    m.set_sram_word(0x3FFFC, 0x55667788);
    m.clear_traces();
    int r = 1;
    b.run([&] {
      r = z::zeduve_kv_copy_bytes_to_smc(RzBoard::adev(), c.addr, c.bytes.data(), uint32_t(c.bytes.size()),
                                         z::RZ_SMC_RAM_END);
    });
    EXPECT_EQ(r, c.result);
    for (const auto& [a, v] : c.words) EXPECT_EQ(m.sram_word(a), v) << std::hex << a;
    // A range that crosses the end must be refused before the first write. Nine bytes at 0x3FFF8
    // would end at 0x40001, one past the limit, and even the eight that fit may not be written.
    if (c.result) EXPECT_TRUE(m.sram_writes().empty());
  }
  // Word reads: aligned and inside the SRAM only.
  struct Read {
    uint32_t addr;
    int result;
  } reads[] = {{0x3FFFC, 0}, {0x3FFFD, -22}, {0x40000, -22}, {0x1002, -22}};
  // 0x3FFFC is the last whole word. 0x3FFFD and 0x1002 are refused for alignment, and 0x40000
  // because it is the first address past the end.
  for (const Read& rd : reads) {
    int r = 1;
    uint32_t v = 0;
    b.run([&] { r = z::zeduve_kv_read_smc_sram_dword(RzBoard::adev(), rd.addr, &v, z::RZ_SMC_RAM_END); });
    EXPECT_EQ(r, rd.result) << std::hex << rd.addr;
    if (!r) EXPECT_EQ(v, m.sram_word(rd.addr));
  }
}

TEST(RzBoard, sram_copy_and_smc_space_reads_on_two_threads_keep_every_byte) {
  // The 3 makes the fixture rebuild its machine with preempt_every set to 3, so the reader thread
  // gets to run in the middle of a copy.
  RzBoard b(z::CHIP_RAZOZO, nullptr, 3);
  b.run();
  std::vector<uint8_t> data(2048);
  // The step of 7 makes neighbouring bytes differ, and the pattern repeats only after 256 bytes,
  // so a lost, doubled or shifted byte shows up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 1);
  bool done = false;
  int r = 0;
  b.run([&] {
    z::zeduve_device* adev = RzBoard::adev();
    ASSERT_NE(adev, nullptr) << b.machine->board();
    const uint32_t reader = b.machine->spawn_program([&] {
      while (!done) (void)adev->smc_rreg(adev, z::rz_ixCG_THERMAL_STATUS);
    });
    // The results are ORed together, so an error in any of the four rounds survives to the check
    // after the run.
    for (int round = 0; round < 4; ++round)
      r |= z::zeduve_kv_copy_bytes_to_smc(adev, 0x8001, data.data(), uint32_t(data.size()), z::RZ_SMC_RAM_END);
    // Must come before the wait: the reader loops until it sees this flag. The wait in turn keeps
    // adev, a local the reader captured by reference, alive until the thread has ended.
    done = true;
    b.machine->wait_thread(reader);
  });
  EXPECT_EQ(r, 0);
  // The odd start address gives partial words at both ends: 3 bytes up to 0x8003, then 511 full
  // words, then 1 byte at 0x8800. The byte below the range, at 0x8000, must keep its zero.
  for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(b.smc().sram()[0x8001 + i], data[i]) << i;
  EXPECT_EQ(b.smc().sram()[0x8000], 0u);
}

// A state whose levels come from these clock records, appended to the table.
RzPowerSpec with_state(std::vector<uint8_t> clocks, uint16_t cls = 0) {
  // The clocks of a state are indices into the clock records. The two added records take the next
  // free indices, and the new state goes last, which is where the test below looks for it.
  RzPowerSpec s;
  s.clock_records.push_back(35000);   // record 5
  s.clock_records.push_back(28000);   // record 6
  s.states.push_back({cls, 0, 0, clocks});
  return s;
}

TEST(RzBoard, requested_levels_are_raised_and_clipped_to_the_graphics_levels) {
  struct Case {
    std::vector<uint8_t> clocks;
    std::vector<uint32_t> want_sclk;   // after the pre-set
    uint32_t lowest, highest;
  } cases[] = {
      {{4, 0}, {10000, 20000}, 0, 0},   // 5000 is raised to 100 MHz
      {{4, 4}, {10000, 10000}, 0, 0},
      {{5}, {35000}, 2, 2},             // nearer 40000
      {{6}, {28000}, 1, 1},             // nearer 26600
      {{0, 3}, {20000, 62000}, 0, 3},
  };
  // The clocks given here only make the extra state exist. Every case overwrites its level count
  // and clocks in place, so one booted board serves them all.
  const RzPowerSpec spec = with_state({4, 0});
  RzBoard b(z::CHIP_RAZOZO, &spec);
  b.run();
  for (const Case& c : cases) {
    b.run([&] {
      z::zeduve_device* adev = RzBoard::adev();
      z::rz_power_info* pi = RzBoard::pi();
      mutex_lock(&adev->pm.lock);
      z::zeduve_ps* ps = &adev->pm.dpm.ps[adev->pm.dpm.num_ps - 1];
      z::rz_ps* priv = z::rz_get_ps(ps);
      priv->num_levels = uint32_t(c.clocks.size());
      // Repeats the clock records in table order, so the case lists can use the same indices as
      // the BIOS table would.
      const uint32_t rec[] = {20000, 26600, 40000, 62000, 5000, 35000, 28000};
      for (size_t i = 0; i < c.clocks.size(); ++i) priv->levels[i].sclk = rec[c.clocks[i]];
      adev->pm.dpm.requested_ps = ps;
      ASSERT_EQ(adev->pp_funcs->pre_set_power_state(adev), 0);
      // The pre-set leaves its adjusted copy in pi->requested_ps. Only the floor of 10000 alters a
      // clock here; 35000 and 28000 pass through unchanged even though no graphics level has them.
      for (size_t i = 0; i < c.want_sclk.size(); ++i) EXPECT_EQ(pi->requested_ps.levels[i].sclk, c.want_sclk[i]) << i;
      EXPECT_EQ(adev->pp_funcs->set_power_state(adev), 0);
      // Clocks between two levels pick the nearer one: 35000 is 5000 below 40000 but 8400 above
      // 26600, so level 2; 28000 is 1400 above 26600, so level 1. A clock of 10000 lies below the
      // table and lands on level 0.
      EXPECT_EQ(pi->lowest_valid, c.lowest);
      EXPECT_EQ(pi->highest_valid, c.highest);
      mutex_unlock(&adev->pm.lock);
    });
  }
}

TEST(RzBoard, vavuzi_with_three_displays_keeps_gnb_slow_off) {
  RzBoard b(z::CHIP_VAVUZI);
  b.run();
  struct Case {
    int displays;
    uint32_t gnb0, nbps1_0, gnb1;
  } cases[] = {{1, 1, 1, 0}, {3, 0, 0, 0}};
  for (const Case& c : cases) {
    b.run([&] {
      z::zeduve_device* adev = RzBoard::adev();
      mutex_lock(&adev->pm.lock);
      // The display count has to be in place before the two calls, since it is the only input that
      // differs between the cases. The same state is requested both times.
      adev->pm.dpm.new_active_crtc_count = c.displays;
      adev->pm.dpm.requested_ps = &adev->pm.dpm.ps[1];   // battery: levels 0 and 1
      ASSERT_EQ(adev->pp_funcs->pre_set_power_state(adev), 0);
      ASSERT_EQ(adev->pp_funcs->set_power_state(adev), 0);
      mutex_unlock(&adev->pm.lock);
    });
    const rzt::SramTable t = b.table();
    // Bytes 13 and 14 of level 0 are set with one display and cleared with three; byte 13 of level
    // 1, at 84 + 28 + 13, stays 0 in both cases.
    EXPECT_EQ(t.b(84 + 13), c.gnb0) << c.displays;
    EXPECT_EQ(t.b(84 + 14), c.nbps1_0) << c.displays;
    EXPECT_EQ(t.b(84 + 28 + 13), c.gnb1) << c.displays;
  }
}

TEST(RzBoard, sensors_read_the_current_level_and_the_temperature) {
  RzBoard b;
  b.run();
  struct Case {
    uint32_t sensor, raw;
    int result;
    int value;
  } cases[] = {
      {z::ZEDUVE_PP_SENSOR_GPU_TEMP, 0, 0, 0},
      {z::ZEDUVE_PP_SENSOR_GPU_TEMP, 1000, 0, 76000},
      {z::ZEDUVE_PP_SENSOR_GPU_TEMP, 8 * 49, 0, 0},
      {z::ZEDUVE_PP_SENSOR_GFX_SCLK, 0, 0, 40000},
      {z::ZEDUVE_PP_SENSOR_GPU_LOAD, 0, -95, 0},
  };
  for (const Case& c : cases) {
    // The raw value counts eighths of a degree with an offset of 49: 1000 / 8 - 49 = 76, reported
    // as 76000 millidegrees. A raw value of 0 is a case of its own and reads as 0, not as -49000.
    b.smc().set_temperature_raw(c.raw);
    int r = 1;
    int v = -1;
    b.run([&] {
      uint32_t size = 4;
      r = z::zeduve_dpm_read_sensor(RzBoard::adev(), c.sensor, &v, &size);
    });
    EXPECT_EQ(r, c.result) << c.sensor;
    // The output is compared only on success. The load sensor is not supported and returns -95
    // (EOPNOTSUPP).
    if (!r) EXPECT_EQ(v, c.value) << c.sensor << " " << c.raw;
  }
  // A current level beyond the table, and a buffer too small.
  int r = 0;
  b.run([&] {
    z::zeduve_device* adev = RzBoard::adev();
    (void)z::zeduve_kv_send_msg_to_smc_with_parameter(adev, z::PPSMC_MSG_DPM_ForceState, 9);
    uint32_t v, size = 4;
    // Level 9 was just forced while the table has four levels, so the clock lookup has to fail
    // instead of reading past the entries.
    r = z::zeduve_dpm_read_sensor(adev, z::ZEDUVE_PP_SENSOR_GFX_SCLK, &v, &size);
    size = 2;
    EXPECT_EQ(z::zeduve_dpm_read_sensor(adev, z::ZEDUVE_PP_SENSOR_GPU_TEMP, &v, &size), -22);
  });
  EXPECT_EQ(r, -22);
}

TEST(RzBoard, system_info_defaults_and_gating_messages) {
  RzBoard b;
  b.run([&] {
    z::rz_power_info* pi = RzBoard::pi();
    EXPECT_EQ(pi->sys_info.htc_tmp_lmt, 203) << "a high limit of 0 means 203";
    EXPECT_EQ(pi->sys_info.htc_hyst_lmt, 5);
    EXPECT_TRUE(pi->sys_info.nb_dpm_enable);
    EXPECT_TRUE(pi->caps_enable_dfs_bypass);
    EXPECT_EQ(pi->sys_info.sclk_voltage_mapping_table.num_max_dpm_entries, 4u);
    EXPECT_EQ(pi->sys_info.vid_mapping_table.num_entries, 4u);
    EXPECT_EQ(RzBoard::adev()->pm.dpm.dyn_state.max_clock_voltage_on_ac.sclk, 62000u);
    EXPECT_TRUE(pi->acp_power_gated) << "late init gates ACP and SAMU";
    EXPECT_TRUE(pi->samu_power_gated);
  });
  // Late init has already sent gating messages; clearing them makes the counts below cover only
  // the calls that follow.
  b.smc().clear_traces();
  b.run([&] {
    z::zeduve_device* adev = RzBoard::adev();
    mutex_lock(&adev->pm.lock);
    // Asking twice tells the two blocks apart: the VCE path sends both its messages on every call,
    // while the ACP path remembers its state and stays silent the second time.
    for (int i = 0; i < 2; ++i) adev->pp_funcs->set_powergating_by_smu(adev, z::DOV_IP_BLOCK_TYPE_VCE, false);
    for (int i = 0; i < 2; ++i) z::rz_dpm_powergate_acp(adev, false);
    mutex_unlock(&adev->pm.lock);
  });
  EXPECT_EQ(b.smc().count(z::PPSMC_MSG_VCEPowerON), 2u);
  EXPECT_EQ(b.smc().count(z::PPSMC_MSG_VCEDPM_Enable), 2u);
  EXPECT_EQ(b.smc().count(z::PPSMC_MSG_ACPDPM_Enable), 1u) << "ACP already ungated: nothing sent";
  EXPECT_EQ(b.smc().count(z::PPSMC_MSG_ACPPowerON), 0u) << "no ACP power gating on this board";
  // UVD ungating: power on, boot level, mask, enable.
  b.smc().clear_traces();
  b.run([&] {
    z::zeduve_device* adev = RzBoard::adev();
    mutex_lock(&adev->pm.lock);
    adev->pp_funcs->set_powergating_by_smu(adev, z::DOV_IP_BLOCK_TYPE_UVD, false);
    mutex_unlock(&adev->pm.lock);
  });
  EXPECT_EQ(b.message_ids(), (std::vector<uint16_t>{0x61, 0x12D, 0x154}));
  // The mask 0x1F has bits 0 to 4 set. The boot level is not a message: it is written into the
  // table at offset 744, as 2, the last of the three UVD levels.
  EXPECT_EQ(b.smc().messages()[1].arg, 0x1Fu);
  EXPECT_EQ(b.table().b(744), 2u);
}

TEST(RzBoard, unsupported_igp_table_leaves_dpm_off) {
  RzPowerSpec spec;
  spec.igp_crev = 7;
  RzBoard b(z::CHIP_RAZOZO, &spec);
  b.run([&] {
    EXPECT_FALSE(RzBoard::adev()->dpm_enabled);
    // With the table refused there is no private power data, so this test must not use
    // RzBoard::pi().
    EXPECT_EQ(RzBoard::adev()->pm.dpm.priv, nullptr);
  });
  EXPECT_FALSE(b.lines_with("Unsupported IGP table: 1 7").empty());
  EXPECT_FALSE(b.lines_with("zeduve: dpm initialization failed").empty());
  EXPECT_TRUE(b.smc().messages().empty());
}

TEST(RzBoard, thermal_interrupts_round_trip_through_the_thermal_work) {
  RzBoard b;
  b.run();
  EXPECT_EQ(b.gpu->smc().peek(z::rz_ixCG_THERMAL_INT_CTRL) & 0xFFFFu, 0x8BA9u);
  // Delivers one thermal interrupt by calling the handler directly. The temperature is set first,
  // in the sensor's raw form: 105 degrees become (105 + 49) * 8 = 1232.
  auto vector = [&](uint32_t src, uint32_t celsius) {
    b.smc().set_temperature_raw((celsius + 49) * 8);
    b.run([&] {
      z::zeduve_device* adev = RzBoard::adev();
      z::zeduve_iv_entry e = {};
      e.client_id = 0;
      e.src_id = src;
      EXPECT_EQ(adev->pm.dpm.thermal.irq.funcs->process(adev, &adev->pm.dpm.thermal.irq, &e), 0);
      // The state change happens in the work item, not in the handler. Without the flush, the
      // checks after this call could still see the old state.
      z::flush_work(&adev->pm.dpm.thermal.work);
    });
  };
  // Source 230 reports rising heat and 231 cooling down, as the high_to_low checks show. The
  // second call relies on the thermal state left by the first.
  vector(230, 105);
  b.run([&] {
    z::zeduve_device* adev = RzBoard::adev();
    EXPECT_EQ(adev->pm.dpm.state, z::POWER_STATE_TYPE_INTERNAL_THERMAL);
    EXPECT_TRUE(adev->pm.dpm.thermal_active);
    EXPECT_FALSE(adev->pm.dpm.thermal.high_to_low);
    EXPECT_EQ(adev->pm.dpm.current_ps->class_, z::ATOM_PPLIB_CLASSIFICATION_THERMAL);
  });
  vector(231, 80);
  b.run([&] {
    z::zeduve_device* adev = RzBoard::adev();
    EXPECT_EQ(adev->pm.dpm.state, z::POWER_STATE_TYPE_BALANCED);
    EXPECT_FALSE(adev->pm.dpm.thermal_active);
    EXPECT_TRUE(adev->pm.dpm.thermal.high_to_low);
    // Only the low three bits of the class are compared; flags in the higher bits do not matter
    // here.
    EXPECT_EQ(adev->pm.dpm.current_ps->class_ & 7u, 5u);
  });
}

}  // namespace
