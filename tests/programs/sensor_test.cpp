// The INFO sensor query (0x1d) as a program asks it: each type answers
// through the power interface on every chip whose power manager reads that
// sensor, scaled as the query gives (clocks in MHz, power shifted right by
// 8), and -22 where the manager does not read it; where the power
// microcontroller model follows the engines' work, the answers change with
// the load and with a performance level the driver forces.  One boot per
// chip.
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

constexpr uint32_t bits(std::initializer_list<int> types) {
  uint32_t m = 0;
  for (int t : types) m |= 1u << t;
  return m;
}
constexpr uint32_t kAllButNb = bits({1, 2, 3, 4, 5, 7, 8, 9});
constexpr uint32_t kAll = bits({1, 2, 3, 4, 5, 6, 7, 8, 9});
constexpr uint32_t kSi = bits({1, 2, 3});
constexpr uint32_t kRz = bits({1, 3});
constexpr uint32_t kSmu8 = bits({1, 3, 4, 6, 7, 8, 9});

// What follows the engines' work on a chip.
enum Follows : uint32_t {
  kTemp = 1,          // the temperature rises under load and falls back at rest
  kClock = 2,         // the graphics clock rises under load
  kLoad = 4,          // the load
  kPower = 8,         // the power
  kForced = 16,       // the graphics clock holds a level forced through the power attribute
  kForcedMclk = 32,   // the memory clock too
  kListed = 64,       // a forced clock is one of the levels "pp_dpm_sclk" / "pp_dpm_mclk" list
  kNoWatts = 128,     // the power reads 0 W: the driver scales the table's watts as milliwatts
};
constexpr uint32_t kSmu11Apu = kTemp | kClock | kLoad | kNoWatts;
constexpr uint32_t kSiLive = kTemp | kClock;
constexpr uint32_t kSiForced = kSiLive | kForced | kForcedMclk;
constexpr uint32_t kSmu7 = kTemp | kClock | kLoad | kForced | kForcedMclk | kListed;
constexpr uint32_t kSmu11 = kTemp | kClock | kLoad | kPower;

struct Chip {
  const char* name;
  uint16_t device;
  uint32_t answers;   // bit N: query type N answers on this chip
  uint32_t follows;
};
// One chip of each type that has a power manager and whose "DISPLAY"
// service answers programs (the compute boards and the boards without a
// display answer none).  Query types each reads: SI's the clocks and the
// temperature; the RZ APUs' the graphics clock and the temperature; the SMU
// 7 (CIK, VI) managers, Zeda 10's and the discrete SMU 11 and 13 back ends
// all but the northbridge voltage; Zeda 12's all but the voltages; the SMU
// 11 and 13 APUs (Vazezi, Verozud, Vezudo Duro) all nine; the SMU 8 APUs'
// all but the memory clock and the power; the SMU 10 APU's the clocks, the
// temperature and the stable-state clocks.
//
// What follows: on SI the level its firmware picks (a forced one held);
// on the SMU 7 chips with clocks in their DPM levels, the SMU 8 and RZ APUs
// and Zeda 10, 12 and 20 the level the firmware picks among the driver's
// tables and limits; the SMU 7 firmware's activity (its power sample is
// taken half a second later), Zeda 10's activity and power, Zeda 12's and
// 20's metrics tables' load, power and temperatures (Zeda 12's die
// temperature from its thermal block), the SMU 11 and 13 metrics tables'
// clock, load and power, the SMU 11 and 13 APUs' clock, load and
// temperatures, and the SMU 10 APU's clock. Zeda 20's forced levels
// show in the metrics table it sends after them.
// Zeda 10's driver forces its top memory level through the SoC clock's
// minimum, which the model does not follow; the Deduzuv boards' levels
// carry PLL settings, not clocks.
const Chip kChips[] = {
    {"si_6780", 0x6780, kSi, kSiForced},
    {"rovazazi_6800", 0x6800, kSi, kSiLive},
    {"vodez_6820", 0x6820, kSi, kSiLive},
    {"rizov_6600", 0x6600, kSi, kSiLive},
    {"cik_6649", 0x6649, kAllButNb, kSmu7},
    {"vururi_67a0", 0x67A0, kAllButNb, kTemp | kClock | kLoad},
    {"razozo_1304", 0x1304, kRz, kTemp | kClock},
    {"vavuzi_9830", 0x9830, kRz, kTemp | kClock},
    {"zodudev_9850", 0x9850, kRz, kTemp | kClock},
    {"vi_6920", 0x6920, kAllButNb, kSmu7},
    {"duva_7300", 0x7300, kAllButNb, kSmu7},
    {"zozedez_9870", 0x9870, kSmu8, kTemp | kClock | kLoad | kForced | kListed},
    {"rerado_98e4", 0x98E4, kSmu8, kTemp | kClock | kLoad},
    {"deduzuv10_67c0", 0x67C0, kAllButNb, kTemp | kLoad},
    {"deduzuv11_67e0", 0x67E0, kAllButNb, 0},
    {"deduzuv12_6980", 0x6980, kAllButNb, 0},
    {"zorov_694c", 0x694C, kAllButNb, 0},
    {"soc15_6860", 0x6860, kAllButNb, kTemp | kClock | kLoad | kPower | kForced | kListed},
    {"zeda12_69a0", 0x69A0, bits({1, 2, 3, 4, 5, 8, 9}), kSmu11 | kForced | kListed},
    {"zeda20_66a0", 0x66A0, kAllButNb, kSmu11 | kForced | kListed},
    {"apu_15dd", 0x15DD, bits({1, 2, 3, 8, 9}), kTemp | kClock},
    {"vazezi_15e7", 0x15E7, kAll, kSmu11Apu},
    {"nv_7310", 0x7310, kAllButNb, kSmu11},
    {"ziza14_7340", 0x7340, kAllButNb, kSmu11},
    {"ziza12_7360", 0x7360, kAllButNb, kSmu11},
    {"dcn30_73bf", 0x73BF, kAllButNb, kSmu11},
    {"dara_zudivevo_73c0", 0x73C0, kAllButNb, kSmu11},
    {"verozud_163f", 0x163F, kAll, kSmu11Apu},
    {"redizav_uzuvivez_73e0", 0x73E0, kAllButNb, kSmu11},
    {"doriv_urov_7420", 0x7420, kAllButNb, kSmu11},
    {"vezudo_duro_164d", 0x164D, kAll, kSmu11Apu},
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

// Writes a level word to "power_dpm_force_performance_level".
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

void work(ProgramBoard& b) {
  std::string why;
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(sim::fixtures::program_submission_completes(*b.machine, &why)) << why;
}

class Sensors : public ::testing::TestWithParam<Chip> {};

TEST_P(Sensors, answer_the_power_interface_and_follow_the_load_and_a_forced_level) {
  const Chip& c = GetParam();
  ProgramBoard b;
  b.boot(c.device);
  ASSERT_TRUE(b.machine->has_service("DISPLAY")) << b.machine->board();

  // Each type answers what the power interface reads, or -22.
  {
    const std::vector<Reading> r = read_all(b);
    std::string table;
    for (uint32_t t = 1; t <= 9; ++t) {
      table += std::to_string(t) + ": " + std::to_string(r[t].query) + " " + std::to_string(r[t].query_value) +
               " / " + std::to_string(r[t].direct) + " " + std::to_string(r[t].direct_value) + "\n";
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
    EXPECT_EQ(answers, c.answers) << table;
  }
  if (!c.follows) return;

  // Under load and back at rest.
  b.machine->run_for_ms(500);
  const std::vector<Reading> idle = read_all(b);
  work(b);
  if (HasFatalFailure()) return;
  const std::vector<Reading> busy = read_all(b);
  b.machine->run_for_ms(500);
  const std::vector<Reading> after = read_all(b);
  for (const auto* r : {&idle, &busy, &after})
    for (uint32_t t : {1u, 3u}) ASSERT_EQ((*r)[t].query, 0) << t;
  EXPECT_GT(idle[1].query_value, 0u);
  EXPECT_EQ(after[1].query_value, idle[1].query_value);
  if (c.follows & kTemp) {
    EXPECT_GE(idle[3].query_value, 20000u);   // millidegrees: a GPU at rest is warm
    EXPECT_GT(busy[3].query_value, idle[3].query_value);
    EXPECT_LE(busy[3].query_value, 100000u);
    EXPECT_EQ(after[3].query_value, idle[3].query_value);
  }
  if (c.follows & kClock) EXPECT_GT(busy[1].query_value, idle[1].query_value);
  if (c.follows & kLoad) {
    EXPECT_GT(busy[4].query_value, idle[4].query_value);
    EXPECT_LE(busy[4].query_value, 100u);
    EXPECT_EQ(after[4].query_value, idle[4].query_value);
  }
  if (c.follows & kPower) EXPECT_GT(busy[5].query_value, idle[5].query_value);
  // A powered GPU draws power, at rest too.
  if ((c.follows & kTemp) && !(c.follows & kNoWatts) && idle[5].query == 0) EXPECT_GT(idle[5].query_value, 0u);
  if (!(c.follows & kForced)) return;

  // "high" holds an idle GPU's clocks at those the working GPU runs on its
  // own, "low" holds a working GPU's clocks at the idle ones, and "auto"
  // gives the choice back to the firmware.
  ASSERT_EQ(force_level(b, "high"), 4) << b.machine->board();
  b.machine->run_for_ms(20);   // past a metrics table the driver keeps for a jiffy or two
  const std::vector<Reading> high = read_all(b);
  ASSERT_EQ(force_level(b, "low"), 3) << b.machine->board();
  work(b);
  if (HasFatalFailure()) return;
  const std::vector<Reading> low = read_all(b);
  ASSERT_EQ(force_level(b, "auto"), 4) << b.machine->board();
  work(b);
  if (HasFatalFailure()) return;
  const std::vector<Reading> back = read_all(b);
  for (uint32_t t : {1u, 2u}) {
    SCOPED_TRACE(t);
    if (t == 2 && !(c.follows & kForcedMclk)) continue;
    ASSERT_EQ(idle[t].query, 0);
    ASSERT_GT(busy[t].query_value, idle[t].query_value);
    EXPECT_EQ(high[t].query_value, busy[t].query_value);
    EXPECT_EQ(low[t].query_value, idle[t].query_value);
    EXPECT_EQ(back[t].query_value, busy[t].query_value);
    // Forced, each clock is one of the levels the driver lists (the top and
    // bottom of those the current power state enables, not always the
    // table's own ends).
    if (c.follows & kListed) {
      const std::vector<uint32_t> listed = listed_levels(b, t == 1 ? "pp_dpm_sclk" : "pp_dpm_mclk");
      ASSERT_FALSE(listed.empty());
      std::string all;
      for (uint32_t v : listed) all += std::to_string(v) + " ";
      EXPECT_NE(std::find(listed.begin(), listed.end(), high[t].query_value), listed.end()) << all;
      EXPECT_NE(std::find(listed.begin(), listed.end(), low[t].query_value), listed.end()) << all;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(chips, Sensors, ::testing::ValuesIn(kChips), chip_name);

}  // namespace sensors
}  // namespace programs
