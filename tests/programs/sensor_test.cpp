// The INFO sensor query (0x1d) as a program asks it: each type answers
// through the power interface on every chip whose power manager reads that
// sensor, scaled as the query gives (clocks in MHz, power shifted right by
// 8), and -22 where the manager does not read it.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/pm/zeduve_pm_attr.h"
#include "tests/programs/program_board.h"

namespace programs {
namespace sensors {

// The power interface's sensor behind query types 1 to 9.
constexpr uint32_t kSensorOf[10] = {0, 0, 9, 10, 7, 15, 2, 3, 18, 19};

struct Chip {
  const char* name;
  uint16_t device;
  uint32_t answers;   // bit N: query type N answers on this chip
};
// Query types each chip's power manager reads, one chip of each type that
// has one: SI's the clocks and the temperature; the RZ APUs' the graphics
// clock and the temperature; the SMU 7 (CIK, VI) managers, Zeda 10's and
// the discrete SMU 11 and 13 back ends all but the northbridge voltage;
// Zeda 12's all but the voltages; the SMU 11 and 13 APUs (Vazezi, Verozud,
// Vezudo Duro) all nine; the SMU 8 APUs' all but the memory clock and the
// power; the SMU 10 APU's the clocks, the temperature and the stable-state
// clocks.  (The compute
// boards and the boards without a display, whose "DISPLAY" service answers
// no program request, are not here.)
constexpr uint32_t bits(std::initializer_list<int> types) {
  uint32_t m = 0;
  for (int t : types) m |= 1u << t;
  return m;
}
constexpr uint32_t kAllButNb = bits({1, 2, 3, 4, 5, 7, 8, 9});
constexpr uint32_t kAll = bits({1, 2, 3, 4, 5, 6, 7, 8, 9});
constexpr uint32_t kSi = bits({1, 2, 3});
constexpr uint32_t kSmu8 = bits({1, 3, 4, 6, 7, 8, 9});
const Chip kChips[] = {
    {"si_6780", 0x6780, bits({1, 2, 3})},  {"cik_6649", 0x6649, kAllButNb}, {"vi_6920", 0x6920, kAllButNb},
    {"soc15_6860", 0x6860, kAllButNb},     {"nv_7310", 0x7310, kAllButNb},  {"apu_15dd", 0x15DD, bits({1, 2, 3, 8, 9})},
    {"dcn30_73bf", 0x73BF, kAllButNb},
    {"rovazazi_6800", 0x6800, kSi},
    {"vodez_6820", 0x6820, kSi},
    {"rizov_6600", 0x6600, kSi},
    {"razozo_1304", 0x1304, bits({1, 3})},
    {"vavuzi_9830", 0x9830, bits({1, 3})},
    {"vururi_67a0", 0x67A0, kAllButNb},
    {"zodudev_9850", 0x9850, bits({1, 3})},
    {"duva_7300", 0x7300, kAllButNb},
    {"zozedez_9870", 0x9870, kSmu8},
    {"rerado_98e4", 0x98E4, kSmu8},
    {"deduzuv10_67c0", 0x67C0, kAllButNb},
    {"deduzuv11_67e0", 0x67E0, kAllButNb},
    {"deduzuv12_6980", 0x6980, kAllButNb},
    {"zorov_694c", 0x694C, kAllButNb},
    {"zeda12_69a0", 0x69A0, bits({1, 2, 3, 4, 5, 8, 9})},
    {"zeda20_66a0", 0x66A0, kAllButNb},
    {"vazezi_15e7", 0x15E7, kAll},
    {"ziza14_7340", 0x7340, kAllButNb},
    {"ziza12_7360", 0x7360, kAllButNb},
    {"dara_zudivevo_73c0", 0x73C0, kAllButNb},
    {"verozud_163f", 0x163F, kAll},
    {"redizav_uzuvivez_73e0", 0x73E0, kAllButNb},
    {"doriv_urov_7420", 0x7420, kAllButNb},
    {"vezudo_duro_164d", 0x164D, kAll},
};
std::string chip_name(const ::testing::TestParamInfo<Chip>& i) { return i.param.name; }

// What the query answers for type t, and what the power interface reads at
// the same moment (scaled as the query scales it).
struct Reading {
  int query = 1;
  uint32_t query_value = 0;
  int direct = 1;
  uint32_t direct_value = 0;
};
std::vector<Reading> read_all(ProgramBoard& b) {
  std::vector<Reading> out(10);
  b.machine->run_program([&] {
    sim::fixtures::ProgramGpu g(*b.machine);
    orv::zeduve_device* adev = ProgramBoard::adev();
    for (uint32_t t = 1; t <= 9; ++t) {
      Reading& r = out[t];
      r.query = g.sensor(t, &r.query_value);
      uint32_t v = 0, size = 4;
      r.direct = orv::zeduve_dpm_read_sensor(adev, kSensorOf[t], &v, &size);
      if (t == 1 || t == 2 || t == 8 || t == 9) v /= 100;
      if (t == 5) v >>= 8;
      r.direct_value = v;
    }
  });
  return out;
}

class Sensors : public ::testing::TestWithParam<Chip> {};

TEST_P(Sensors, each_type_answers_what_the_power_interface_reads) {
  ProgramBoard b;
  b.boot(GetParam().device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  const std::vector<Reading> r = read_all(b);
  std::string table;
  for (uint32_t t = 1; t <= 9; ++t) {
    table += std::to_string(t) + ": " + std::to_string(r[t].query) + " " + std::to_string(r[t].query_value) + " / " +
             std::to_string(r[t].direct) + " " + std::to_string(r[t].direct_value) + "\n";
  }
  uint32_t answers = 0;
  for (uint32_t t = 1; t <= 9; ++t) {
    SCOPED_TRACE(t);
    if (r[t].direct == 0) {
      answers |= 1u << t;
      EXPECT_EQ(r[t].query, 0) << table;
      EXPECT_EQ(r[t].query_value, r[t].direct_value) << table;
    } else {
      EXPECT_EQ(r[t].query, -22) << table;
    }
  }
  EXPECT_EQ(answers, GetParam().answers) << table;
}

INSTANTIATE_TEST_SUITE_P(chips, Sensors, ::testing::ValuesIn(kChips), chip_name);

// Chips whose power microcontroller model follows the engines' load: the
// temperature rises while the graphics engine works and falls back when it
// idles; the graphics clock follows the level the firmware picks (SI, SMU 7
// and SMU 9 among the levels of the tables the driver uploaded), with the
// SMU 11 metrics tables (Ziza 10, Roroze Zaruzor: also load and power) and
// on the SMU 10 APU; the SMU 7 firmware's activity follows (its power
// sample is taken half a second later), and the SMU 9 firmware's activity
// and power.
struct Live {
  const char* name;
  uint16_t device;
  bool clock, load, power;
};
const Live kLive[] = {{"si_6780", 0x6780, true, false, false},
                      {"cik_6649", 0x6649, true, true, false},
                      {"vi_6920", 0x6920, true, true, false},
                      {"soc15_6860", 0x6860, true, true, true},
                      {"apu_15dd", 0x15DD, true, false, false},
                      {"nv_7310", 0x7310, true, true, true},
                      {"dcn30_73bf", 0x73BF, true, true, true},
                      {"rovazazi_6800", 0x6800, true, false, false},
                      {"vodez_6820", 0x6820, true, false, false},
                      {"rizov_6600", 0x6600, true, false, false},
                      {"vururi_67a0", 0x67A0, true, true, false},
                      {"duva_7300", 0x7300, true, true, false},
                      {"deduzuv10_67c0", 0x67C0, false, true, false},
                      {"ziza14_7340", 0x7340, true, true, true},
                      {"ziza12_7360", 0x7360, true, true, true},
                      {"dara_zudivevo_73c0", 0x73C0, true, true, true},
                      {"redizav_uzuvivez_73e0", 0x73E0, true, true, true},
                      {"doriv_urov_7420", 0x7420, true, true, true},
                      {"razozo_1304", 0x1304, true, false, false},
                      {"vavuzi_9830", 0x9830, true, false, false},
                      {"zodudev_9850", 0x9850, true, false, false},
                      {"zozedez_9870", 0x9870, true, true, false},
                      {"rerado_98e4", 0x98E4, true, true, false}};
std::string live_name(const ::testing::TestParamInfo<Live>& i) { return i.param.name; }

class SensorsUnderLoad : public ::testing::TestWithParam<Live> {};

TEST_P(SensorsUnderLoad, clocks_temperature_and_load_follow_the_engines_work) {
  const Live& c = GetParam();
  ProgramBoard b;
  b.boot(c.device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  b.machine->run_for_ms(500);
  const std::vector<Reading> idle = read_all(b);
  std::string why;
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(sim::fixtures::program_submission_completes(*b.machine, &why)) << why;
  const std::vector<Reading> busy = read_all(b);
  b.machine->run_for_ms(500);
  const std::vector<Reading> after = read_all(b);
  for (const auto* r : {&idle, &busy, &after})
    for (uint32_t t : {1u, 3u}) ASSERT_EQ((*r)[t].query, 0) << t;
  EXPECT_GT(idle[1].query_value, 0u);
  EXPECT_GE(idle[3].query_value, 20000u);   // millidegrees: a GPU at rest is warm
  EXPECT_GT(busy[3].query_value, idle[3].query_value);
  EXPECT_LE(busy[3].query_value, 100000u);
  EXPECT_EQ(after[3].query_value, idle[3].query_value);
  if (c.clock) EXPECT_GT(busy[1].query_value, idle[1].query_value);
  EXPECT_EQ(after[1].query_value, idle[1].query_value);
  if (c.load) {
    EXPECT_GT(busy[4].query_value, idle[4].query_value);
    EXPECT_LE(busy[4].query_value, 100u);
    EXPECT_EQ(after[4].query_value, idle[4].query_value);
  }
  if (c.power) EXPECT_GT(busy[5].query_value, idle[5].query_value);
  // A powered GPU draws power, at rest too.
  if (idle[5].query == 0) EXPECT_GT(idle[5].query_value, 0u);
}

INSTANTIATE_TEST_SUITE_P(chips, SensorsUnderLoad, ::testing::ValuesIn(kLive), live_name);

// A performance level forced through "power_dpm_force_performance_level":
// "high" holds an idle GPU's clocks at those the working GPU runs on its
// own, "low" holds a working GPU's clocks at the idle ones, and "auto"
// gives the choice back to the firmware.
long force_level(ProgramBoard& b, const char* word) {
  long r = 0;
  b.machine->run_program([&] {
    const orv::zeduve_device_attr* a = orv::zeduve_pm_device_attr("power_dpm_force_performance_level");
    r = a && a->store ? a->store(ProgramBoard::adev(), word, strlen(word)) : -1;
  });
  return r;
}

// The levels (MHz) a clock attribute such as "pp_dpm_sclk" lists, from its
// lines "N: <MHz>Mhz [*]"; none where the manager lists none.
std::vector<uint32_t> listed_levels(ProgramBoard& b, const char* name) {
  std::string text;
  b.machine->run_program([&] {
    const orv::zeduve_device_attr* a = orv::zeduve_pm_device_attr(name);
    std::vector<char> page(4096, '\0');
    if (a && a->show && a->show(ProgramBoard::adev(), page.data()) >= 0) text = page.data();
  });
  std::vector<uint32_t> out;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    unsigned n = 0, mhz = 0;
    if (sscanf(line.c_str(), "%u: %uMhz", &n, &mhz) == 2) out.push_back(mhz);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

class ForcedLevel : public ::testing::TestWithParam<Live> {};

TEST_P(ForcedLevel, clocks_follow_the_level_the_driver_forces) {
  const Live& c = GetParam();
  ProgramBoard b;
  b.boot(c.device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();
  std::string why;
  auto work = [&] {
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(sim::fixtures::program_submission_completes(*b.machine, &why)) << why;
  };
  b.machine->run_for_ms(500);
  const std::vector<Reading> idle = read_all(b);
  work();
  const std::vector<Reading> busy = read_all(b);
  b.machine->run_for_ms(500);
  ASSERT_EQ(force_level(b, "high"), 4) << b.machine->board();
  const std::vector<Reading> high = read_all(b);
  ASSERT_EQ(force_level(b, "low"), 3) << b.machine->board();
  work();
  const std::vector<Reading> low = read_all(b);
  ASSERT_EQ(force_level(b, "auto"), 4) << b.machine->board();
  work();
  const std::vector<Reading> back = read_all(b);
  for (uint32_t t : {1u, 2u}) {
    SCOPED_TRACE(t);
    if (t == 2 && !c.load) continue;
    ASSERT_EQ(idle[t].query, 0);
    ASSERT_GT(busy[t].query_value, idle[t].query_value);
    EXPECT_EQ(high[t].query_value, busy[t].query_value);
    EXPECT_EQ(low[t].query_value, idle[t].query_value);
    EXPECT_EQ(back[t].query_value, busy[t].query_value);
    // Forced, each clock is one of the levels the driver lists (the top and
    // bottom of those the current power state enables, not always the
    // table's own ends).
    const std::vector<uint32_t> listed = listed_levels(b, t == 1 ? "pp_dpm_sclk" : "pp_dpm_mclk");
    if (c.power) {
      ASSERT_FALSE(listed.empty());
      std::string all;
      for (uint32_t v : listed) all += std::to_string(v) + " ";
      EXPECT_NE(std::find(listed.begin(), listed.end(), high[t].query_value), listed.end()) << all;
      EXPECT_NE(std::find(listed.begin(), listed.end(), low[t].query_value), listed.end()) << all;
    }
  }
}

// The chips whose firmware picks the clocks' levels (here `load`: the
// memory clock's too; Zeda 10's driver forces its top memory level through
// the SoC clock's minimum, which the model does not follow; `power`: the
// manager lists its levels).
const Live kForced[] = {{"si_6780", 0x6780, true, true, false},
                        {"cik_6649", 0x6649, true, true, true},
                        {"vi_6920", 0x6920, true, true, true},
                        {"soc15_6860", 0x6860, true, false, true},
                        {"duva_7300", 0x7300, true, true, true},
                        {"zeda12_69a0", 0x69A0, true, false, true},
                        {"zozedez_9870", 0x9870, true, false, true}};
INSTANTIATE_TEST_SUITE_P(chips, ForcedLevel, ::testing::ValuesIn(kForced), live_name);

}  // namespace sensors
}  // namespace programs
