// The power attributes called directly on a booted board's device record:
// the registration the platform refuses, the update rules and the
// hardware-monitor visibility per chip, and the write parsers against a test
// manager whose slots record what they were asked.  Every write goes through
// a heap buffer of exactly the written size, so a parser that reads past the
// count is caught by the address checker.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/pm/zeduve_pm_attr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace pm_attr_test {

using namespace orv;

// The slots are plain function pointers and cannot capture anything, so their shared state lives
// in one global of this type. Tests set the answers before a write and read `calls` afterwards;
// with_device starts each test with a fresh one.
struct Script {
  std::vector<std::string> calls;
  // Slots that go through rec answer with this. get_pp_num_states does not; it returns 0 even
  // while the others are made to fail.
  int result = 0;                       // every int slot's answer
  u32 level = ZEDUVE_DPM_FORCED_LEVEL_AUTO;   // what get_performance_level reports
  u32 fan_mode = ZEDUVE_FAN_CTRL_AUTO;
  std::vector<long> params;             // the last parameter list
  // The position in this list is the number written to pp_force_state: 1 is the battery state and
  // 3 the performance state, while 0 and 2 are the boot and default states, which that file
  // refuses.
  pp_states_info states = {4, {POWER_STATE_TYPE_INTERNAL_BOOT, POWER_STATE_TYPE_BATTERY, POWER_STATE_TYPE_DEFAULT,
                               POWER_STATE_TYPE_PERFORMANCE}};
};
Script script;

// The call is recorded before the result is returned, so a test that makes the slots fail can
// still see which ones were reached and in what order.
int rec(const std::string& call) {
  script.calls.push_back(call);
  return script.result;
}
// Joins n numbers with commas, so {0, 500} gives "0,500" and a length of 0 gives an empty string
// without touching the pointer.
std::string list(long* p, u32 n) {
  std::string s;
  for (u32 i = 0; i < n; i++) s += (i ? "," : "") + std::to_string(p[i]);
  return s;
}

// The unary plus turns each lambda into a plain function pointer, which works because none of them
// captures. Slots not named here are null, and tests depend on that: with no slot to read the pwm
// value, for example, the pwm1 file of a legacy chip becomes write-only.
constexpr zeduve_pm_funcs kFuncs = {
    .set_fan_control_mode = +[](void*, u32 m) { return rec("fan_mode(" + std::to_string(m) + ")"); },
    .get_fan_control_mode = +[](void*) { return script.fan_mode; },
    .set_fan_speed_pwm = +[](void*, u32 s) { return rec("pwm(" + std::to_string(s) + ")"); },
    .force_clock_level = +[](void*, u32 t, u32 m) {
      // The longest text, with 10 decimal digits and 8 hexadecimal ones, takes 28 characters and a
      // terminator, so 32 bytes are enough.
      char b[32];
      ::snprintf(b, sizeof(b), "force(%u,0x%x)", t, m);
      return rec(b);
    },
    .force_performance_level = +[](void*, u32 l) { return rec("level(" + std::to_string(l) + ")"); },
    .get_performance_level = +[](void*) { return script.level; },
    .set_fan_speed_rpm = +[](void*, u32 r) { return rec("rpm(" + std::to_string(r) + ")"); },
    .get_pp_num_states = +[](void*, pp_states_info* d) {
      *d = script.states;
      return 0;
    },
    .dispatch_tasks = +[](void*, u32 task, u32* state) {
      // Some tasks carry a state and others pass a null pointer. The two look different in the
      // record: "task(1,2)" with a state and "task(2)" without.
      return rec("task(" + std::to_string(task) + (state ? "," + std::to_string(*state) : "") + ")");
    },
    .set_power_limit = +[](void*, u32 n) { return rec("limit(" + std::to_string(n) + ")"); },
    .set_power_profile_mode = +[](void*, long* in, u32 n) {
      // `n` counts the parameters but not the mode, which sits behind them in the same array, so n
      // + 1 numbers are valid. Writing "6 1 2 3" arrives as 1, 2, 3, 6 with n = 3.
      script.params.assign(in, in + n + 1);
      return rec("profile(" + list(in, n + 1) + ";" + std::to_string(n) + ")");
    },
    .set_fine_grain_clk_vol = +[](void*, u32 t, long* in, u32 n) {
      // Here `n` is the full number of values, unlike in the profile slot above, so nothing beyond
      // in[n - 1] may be read.
      return rec("fine(" + std::to_string(t) + ";" + list(in, n) + ")");
    },
    .odn_edit_dpm_table = +[](void*, u32 t, long* in, u32 n) {
      return rec("od(" + std::to_string(t) + ";" + list(in, n) + ")");
    },
    .set_ppfeature_status = +[](void*, u64 m) { return rec("features(" + std::to_string(m) + ")"); },
};

// Runs fn on a booted board with the test manager installed (a legacy-style
// chip type, so the software-SMU special cases stay out of the way unless a
// test sets one), putting the device back afterwards.
void with_device(orvtest::CallRef<void(zeduve_device*)> fn) {
  zt::Board b;
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    ASSERT_NE(adev, nullptr);
    // Only the fields listed after the call are put back from this copy. A test that changes
    // another one, such as smu.od_enabled or in_runpm, has to reset it itself.
    zeduve_device saved = *adev;
    script = Script{};
    adev->pp_funcs = &kFuncs;
    adev->pp_handle = &script;
    // The chip number is held twice, in asic_type and in flags, where it can be combined with the
    // APU bit. The tests change both together, because a rule may look at either one.
    adev->asic_type = CHIP_ZOROV;
    adev->flags = CHIP_ZOROV;
    // A failed ASSERT inside fn returns from fn alone, so the restoring lines below still run and
    // the board shuts down with its real manager.
    fn(adev);
    adev->pp_funcs = saved.pp_funcs;
    adev->pp_handle = saved.pp_handle;
    adev->asic_type = saved.asic_type;
    adev->flags = saved.flags;
    adev->family = saved.family;
    adev->apu_flags = saved.apu_flags;
    adev->virt = saved.virt;
    adev->dpm_enabled = saved.dpm_enabled;
    adev->in_gpu_reset = saved.in_gpu_reset;
    adev->in_suspend = saved.in_suspend;
    adev->pm.dpm.thermal_active = saved.pm.dpm.thermal_active;
    adev->pm.sysfs_initialized = saved.pm.sysfs_initialized;
    adev->pm.no_fan = saved.pm.no_fan;
  });
}

// Writes exactly `text` (no terminator) to a device attribute.
long write_attr(zeduve_device* adev, const char* name, const std::string& text) {
  const zeduve_device_attr* a = zeduve_pm_device_attr(name);
  // A misspelt attribute name is reported here, and the early return below then avoids using the
  // null pointer. The value -9999 matches no expected result, so the calling case fails as well.
  EXPECT_NE(a, nullptr) << name;
  if (!a || !a->store) return -9999;
  // The vector holds the bytes of the text and no terminating zero. An empty text is passed as a
  // null pointer with size 0, so a parser has to look at the count before it reads the first byte.
  std::vector<char> buf(text.begin(), text.end());
  return a->store(adev, buf.empty() ? nullptr : buf.data(), buf.size());
}
long write_hwmon(zeduve_device* adev, const char* name, const std::string& text) {
  // The lookup gives a negative number for an unknown name, which must be caught before it is used
  // as an index.
  const int i = zeduve_pm_hwmon_attr_index(name);
  EXPECT_GE(i, 0) << name;
  if (i < 0 || !zeduve_pm_hwmon_attrs[i].store) return -9999;
  std::vector<char> buf(text.begin(), text.end());
  return zeduve_pm_hwmon_attrs[i].store(adev, buf.empty() ? nullptr : buf.data(), buf.size());
}

// A successful write returns the number of bytes it took, so `ret` is 0 in the usual case and
// stands for the length of `text`. This also fits an empty text, whose length is 0. `calls` lists
// the slots in the exact order expected.
struct WriteCase {
  const char* attr;
  std::string text;
  long ret;   // 0: the text's length
  std::vector<std::string> calls;
};

void run_writes(zeduve_device* adev, const std::vector<WriteCase>& cases, bool hwmon = false) {
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(std::string(c.attr) + " <- \"" + c.text + "\"");
    // Calls are cleared for each case, but the device and the rest of the script carry over. The
    // order of the cases therefore matters where one write changes what a later one sees.
    script.calls.clear();
    const long r = hwmon ? write_hwmon(adev, c.attr, c.text) : write_attr(adev, c.attr, c.text);
    // Both the full length and the error are checked, because a shorter count would tell the
    // writer that part of the text was left over.
    EXPECT_EQ(r, c.ret ? c.ret : long(c.text.size()));
    EXPECT_EQ(script.calls, c.calls);
  }
}

TEST(PmAttr, registration_is_refused_by_the_platform_and_leaves_no_attribute) {
  zt::Board b;
  b.run([&] {
    zeduve_device* adev = zt::Board::adev();
    const bool dpm = adev->dpm_enabled, init = adev->pm.sysfs_initialized;
    // The flags are set so that the registration is really tried, whatever state the boot left
    // them in. They are put back at the end of the run.
    adev->pm.sysfs_initialized = false;
    adev->dpm_enabled = true;
    EXPECT_EQ(zeduve_pm_sysfs_init(adev), -19);
    EXPECT_FALSE(adev->pm.sysfs_initialized);
    // After the failure the device must look as if nothing had been tried: no hwmon device, no
    // attribute entries and the initialized flag still false.
    EXPECT_EQ(adev->pm.int_hwmon_dev, nullptr);
    EXPECT_TRUE(list_empty(&adev->pm.pm_attr_list));
    // Without a running power manager, and once registered, nothing is tried.
    adev->dpm_enabled = false;
    // Both conditions are tested separately, and each must return 0, since having nothing to do is
    // not an error.
    EXPECT_EQ(zeduve_pm_sysfs_init(adev), 0);
    adev->dpm_enabled = true;
    adev->pm.sysfs_initialized = true;
    EXPECT_EQ(zeduve_pm_sysfs_init(adev), 0);
    adev->dpm_enabled = dpm;
    adev->pm.sysfs_initialized = init;
  });
  // The function was called three times but the message stands in the log once, so the last two
  // calls returned before trying to register.
  EXPECT_EQ(b.lines_equal("zeduve: Unable to register hwmon device: -19"), 1u);
}

// The attributes a mask creates, and their modes, on three chips.
TEST(PmAttr, creation_follows_the_mask_and_the_chip_rules) {
  with_device([](zeduve_device* adev) {
    // Creates the attributes for one chip and mask, collects their names and tears them down
    // again, so that the calls below do not see each other's entries. Overdrive is switched off
    // each time, which keeps that file away from chips that need the flag.
    auto created = [&](u32 chip, bool apu, u32 mask) {
      adev->asic_type = chip;
      adev->flags = chip | (apu ? ZEDUVE_IS_APU : 0);
      adev->smu.od_enabled = false;
      INIT_LIST_HEAD(&adev->pm.pm_attr_list);
      EXPECT_EQ(zeduve_pm_create_attrs(adev, mask), 0);
      std::vector<std::string> names;
      for (list_head* l = adev->pm.pm_attr_list.next; l != &adev->pm.pm_attr_list; l = l->next) {
        // The list links entries through a member, so container_of steps back from the link to the
        // entry that holds it.
        auto* e = container_of(l, zeduve_device_attr_entry, entry);
        char m[8];
        ::snprintf(m, sizeof(m), ":%o", unsigned(e->mode));
        // The mode is added in octal only where a chip rule changed it from the table's value:
        // "pp_dpm_dcefclk:444" was made read-only, while a bare name kept its mode.
        names.push_back(std::string(e->attr->name) + (e->mode == e->attr->mode ? "" : m));
      }
      // The entries were made without zeduve_pm_sysfs_init, so the state of a registered device is
      // set by hand before the cleanup. The empty list afterwards shows that the cleanup removed
      // each entry.
      adev->pm.sysfs_initialized = true;
      adev->dpm_enabled = true;
      zeduve_pm_sysfs_fini(adev);
      EXPECT_TRUE(list_empty(&adev->pm.pm_attr_list));
      return names;
    };
    // With this mask, just the attributes marked for a single virtual function are left. A mask of
    // 0 selects nothing at all, and that is not treated as an error.
    const std::vector<std::string> vf_only = {"power_dpm_state", "power_dpm_force_performance_level", "pp_num_states",
                                              "pp_cur_state", "pp_force_state", "pp_table", "pp_dpm_sclk",
                                              "pp_dpm_mclk", "pp_dpm_socclk", "pp_dpm_fclk"};
    EXPECT_EQ(created(CHIP_ZIZA10, false, ATTR_FLAG_ONEVF), vf_only);
    EXPECT_EQ(created(CHIP_ZIZA10, false, 0), std::vector<std::string>{});
    // The lists are compared as vectors, so the order of creation is checked too. This chip gets
    // no unique_id, pp_dpm_vclk or pp_dpm_dclk, and no pp_od_clk_voltage while overdrive is off.
    EXPECT_EQ(created(CHIP_ZIZA10, false, ATTR_FLAG_MASK_ALL),
              (std::vector<std::string>{"power_dpm_state", "power_dpm_force_performance_level", "pp_num_states",
                                        "pp_cur_state", "pp_force_state", "pp_table", "pp_dpm_sclk", "pp_dpm_mclk",
                                        "pp_dpm_socclk", "pp_dpm_fclk", "pp_dpm_dcefclk:444", "pp_dpm_pcie",
                                        "pp_sclk_od", "pp_mclk_od", "pp_power_profile_mode", "gpu_busy_percent",
                                        "mem_busy_percent", "pcie_bw", "pp_features", "thermal_throttling_logging",
                                        "gpu_metrics"}));
    adev->smu.od_enabled = false;
    // The APU gains the video clocks, and also pp_od_clk_voltage although overdrive is off. It
    // loses mem_busy_percent, pcie_bw and pp_features.
    EXPECT_EQ(created(CHIP_VEROZUD, true, ATTR_FLAG_MASK_ALL),
              (std::vector<std::string>{"power_dpm_state", "power_dpm_force_performance_level", "pp_num_states",
                                        "pp_cur_state", "pp_force_state", "pp_table", "pp_dpm_sclk", "pp_dpm_mclk",
                                        "pp_dpm_socclk", "pp_dpm_fclk", "pp_dpm_vclk", "pp_dpm_dclk",
                                        "pp_dpm_dcefclk:444", "pp_dpm_pcie", "pp_sclk_od", "pp_mclk_od",
                                        "pp_power_profile_mode", "pp_od_clk_voltage", "gpu_busy_percent",
                                        "thermal_throttling_logging", "gpu_metrics"}));
    // On this chip three clock files become read-only, pp_dpm_dcefclk is missing and unique_id
    // appears.
    EXPECT_EQ(created(CHIP_VOVUDARU, false, ATTR_FLAG_MASK_ALL),
              (std::vector<std::string>{"power_dpm_state", "power_dpm_force_performance_level", "pp_num_states",
                                        "pp_cur_state", "pp_force_state", "pp_table", "pp_dpm_sclk",
                                        "pp_dpm_mclk:444", "pp_dpm_socclk:444", "pp_dpm_fclk:444", "pp_dpm_pcie",
                                        "pp_sclk_od", "pp_mclk_od", "pp_power_profile_mode", "gpu_busy_percent",
                                        "mem_busy_percent", "pcie_bw", "pp_features", "unique_id",
                                        "thermal_throttling_logging", "gpu_metrics"}));
  });
}

TEST(PmAttr, update_rules_by_chip_type) {
  // `od` sets smu.od_enabled. `mode` is compared only for supported rows, since the mode of an
  // attribute that is not created has no effect.
  struct Case {
    const char* attr;
    u32 chip;
    bool apu;
    bool od;
    bool supported;
    u16 mode;
  };
  // Many rows come in pairs on the two sides of a rule. pp_od_clk_voltage on CHIP_ZIZA10 follows
  // the overdrive flag, on an APU it is present without the flag, and on CHIP_ZOROV the flag does
  // not help. Some chips in the middle of a supported range are exceptions, such as CHIP_VOVUDARU
  // for pp_dpm_dcefclk.
  const Case cases[] = {
      {"pp_dpm_socclk", CHIP_ZOROV, false, false, false, 0644},
      {"pp_dpm_socclk", CHIP_ZEDA10, false, false, true, 0644},
      {"pp_dpm_dcefclk", CHIP_ZOROV, false, false, false, 0644},
      {"pp_dpm_dcefclk", CHIP_ZEDA10, false, false, true, 0644},
      {"pp_dpm_dcefclk", CHIP_VOVUDARU, false, false, false, 0644},
      {"pp_dpm_dcefclk", CHIP_VAZEZI, true, false, true, 0644},
      {"pp_dpm_dcefclk", CHIP_DERARERIZ, false, false, false, 0644},
      {"pp_dpm_dcefclk", CHIP_ZIZA10, false, false, true, 0444},
      {"pp_dpm_fclk", CHIP_ZEDA12, false, false, false, 0644},
      {"pp_dpm_fclk", CHIP_ZEDA20, false, false, true, 0644},
      {"pp_dpm_fclk", CHIP_DERARERIZ, false, false, true, 0444},
      {"pp_dpm_mclk", CHIP_DERARERIZ, false, false, true, 0444},
      {"pp_dpm_mclk", CHIP_ZIZA10, false, false, true, 0644},
      {"pp_od_clk_voltage", CHIP_ZIZA10, false, false, false, 0644},
      {"pp_od_clk_voltage", CHIP_ZIZA10, false, true, true, 0644},
      {"pp_od_clk_voltage", CHIP_VAZEZI, true, false, true, 0644},
      {"pp_od_clk_voltage", CHIP_ZOROV, false, true, false, 0644},
      {"mem_busy_percent", CHIP_ZEDA10, false, false, false, 0444},
      {"mem_busy_percent", CHIP_ZEDA12, false, false, true, 0444},
      {"mem_busy_percent", CHIP_VAZEZI, true, false, false, 0444},
      {"pcie_bw", CHIP_VAZEZI, true, false, false, 0444},
      {"pcie_bw", CHIP_ZOROV, false, false, true, 0444},
      {"unique_id", CHIP_ZEDA10, false, false, true, 0444},
      {"unique_id", CHIP_ZEDA12, false, false, false, 0444},
      {"unique_id", CHIP_ZEDA20, false, false, true, 0444},
      {"unique_id", CHIP_VOVUDARU, false, false, true, 0444},
      {"unique_id", CHIP_ZIZA10, false, false, false, 0444},
      {"pp_features", CHIP_ZOROV, false, false, false, 0644},
      {"pp_features", CHIP_ZEDA10, false, false, true, 0644},
      {"pp_features", CHIP_VAZEZI, true, false, false, 0644},
      {"gpu_metrics", CHIP_ZEDA10, false, false, false, 0444},
      {"gpu_metrics", CHIP_ZEDA12, false, false, true, 0444},
      {"pp_dpm_vclk", CHIP_ZIZA10, false, false, false, 0644},
      {"pp_dpm_dclk", CHIP_VEROZUD, true, false, true, 0644},
      {"powershare_apu_power", CHIP_VEROZUD, true, false, false, 0444},
      {"powershare_dgpu_power", CHIP_ZIZA10, false, false, false, 0444},
      {"powershare_bias", CHIP_VEROZUD, true, false, false, 0644},
      {"power_dpm_state", CHIP_VEZIZU, false, false, true, 0644},
  };
  with_device([&](zeduve_device* adev) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.attr) + " chip " + std::to_string(c.chip));
      adev->asic_type = c.chip;
      adev->flags = c.chip | (c.apu ? ZEDUVE_IS_APU : 0);
      adev->smu.od_enabled = c.od;
      const zeduve_device_attr* a = zeduve_pm_device_attr(c.attr);
      ASSERT_NE(a, nullptr);
      // Starting as unsupported means that a rule which forgets to set the state cannot pass for a
      // supported attribute.
      zeduve_attr_state st = ATTR_STATE_UNSUPPORTED;
      u16 mode = 0;
      // An attribute without a rule of its own uses the default one. The return value is 0 even
      // for an unsupported attribute; the answer is in `st`.
      EXPECT_EQ((a->attr_update ? a->attr_update : zeduve_pm_default_attr_update)(adev, a, ATTR_FLAG_MASK_ALL, &st,
                                                                                  &mode),
                0);
      EXPECT_EQ(st == ATTR_STATE_SUPPORTED, c.supported);
      if (c.supported) EXPECT_EQ(mode, c.mode);
    }
    adev->smu.od_enabled = false;
  });
}

// Collects the names whose mode is 0, which is how the visibility function says that a file is not
// shown. A set is used, so the order in the table plays no part in the comparison.
std::set<std::string> hidden(zeduve_device* adev) {
  std::set<std::string> h;
  for (u32 i = 0; i < ZEDUVE_PM_HWMON_ATTR_COUNT; i++)
    if (zeduve_hwmon_attributes_visible(adev, int(i)) == 0) h.insert(zeduve_pm_hwmon_attrs[i].name);
  return h;
}

TEST(PmAttr, hwmon_visibility_of_ziza10_and_ver_ozud) {
  with_device([](zeduve_device* adev) {
    // The inputs of the rules are fixed here, because a fanless board, a virtual function or a
    // power manager that is off would hide more files than the chip itself does.
    adev->dpm_enabled = true;
    adev->pm.no_fan = false;
    adev->virt.caps = 0;
    adev->asic_type = CHIP_ZIZA10;
    adev->flags = CHIP_ZIZA10;
    adev->family = 143;
    EXPECT_EQ(hidden(adev), (std::set<std::string>{"in1_input", "in1_label", "power2_average", "power2_cap_max",
                                                   "power2_cap_min", "power2_cap", "power2_cap_default",
                                                   "power2_label"}));
    // The software SMU keeps the fan files whatever its table's slots.
    EXPECT_EQ(zeduve_hwmon_attributes_visible(adev, zeduve_pm_hwmon_attr_index("pwm1")), 0644);
    adev->asic_type = CHIP_VEROZUD;
    adev->flags = CHIP_VEROZUD | ZEDUVE_IS_APU;
    // The APU shows no fan files, no critical or emergency limits, no second and third temperature
    // and no memory clock. In return it shows in1 and the power2 files that the chip before it
    // hides.
    EXPECT_EQ(hidden(adev),
              (std::set<std::string>{"pwm1", "pwm1_enable", "pwm1_min", "pwm1_max", "fan1_input", "fan1_min",
                                     "fan1_max", "fan1_target", "fan1_enable", "temp1_crit", "temp1_crit_hyst",
                                     "temp2_input", "temp3_input", "temp2_crit", "temp2_crit_hyst", "temp3_crit",
                                     "temp3_crit_hyst", "temp1_emergency", "temp2_emergency", "temp3_emergency",
                                     "temp2_label", "temp3_label", "freq2_input", "freq2_label"}));
    EXPECT_EQ(zeduve_hwmon_attributes_visible(adev, zeduve_pm_hwmon_attr_index("power2_cap")), 0644);
  });
}

TEST(PmAttr, hwmon_visibility_rules) {
  // Each row gives all the inputs of the visibility rules, so no row depends on the one before it.
  // A mode of 0 means hidden.
  struct Case {
    const char* name;
    const char* attr;
    u32 chip;
    u32 family;
    bool apu;
    u32 caps, gim;
    bool no_fan, dpm;
    u16 mode;
  };
  constexpr u32 kVf = ZEDUVE_SRIOV_CAPS_IS_VF;
  // Rows that differ in one input show where a rule turns: temp1_input on a virtual function
  // appears with gim 0x10 and is hidden with 0, and temp1_crit on an APU is shown for family 134
  // and hidden for 135. Average power disappears on the APU with chip 22 and stays on the one with
  // chip 24, though the family is the same.
  const Case cases[] = {
      {"vf without power: all hidden", "temp1_input", CHIP_ZIZA10, 143, false, kVf, 0, false, true, 0},
      {"one-vf keeps temperatures", "temp1_input", CHIP_ZIZA10, 143, false, kVf, 0x10, false, true, 0444},
      {"one-vf hides the fan", "fan1_input", CHIP_ZIZA10, 143, false, kVf, 0x10, false, true, 0},
      {"no fan", "pwm1_enable", CHIP_ZIZA10, 143, false, 0, 0, true, true, 0},
      {"dpm off hides crit", "temp1_crit", CHIP_ZIZA10, 143, false, 0, 0, false, false, 0},
      {"dpm off keeps input", "temp1_input", CHIP_ZIZA10, 143, false, 0, 0, false, false, 0444},
      {"apu of family 134 keeps crit", "temp1_crit", CHIP_VAZEZI, 134, true, 0, 0, false, true, 0444},
      {"apu of family 135 hides crit", "temp1_crit", CHIP_VAZEZI, 135, true, 0, 0, false, true, 0},
      {"si hides average power", "power1_average", CHIP_VEZIZU, 110, false, 0, 0, false, true, 0},
      {"si hides in0", "in0_label", CHIP_VEZIZU, 110, false, 0, 0, false, true, 0},
      {"cik hides in0", "in0_input", CHIP_ZUVADIV, 125, false, 0, 0, false, true, 0},
      {"vi keeps in0", "in0_input", CHIP_RUZOR, 130, false, 0, 0, false, true, 0444},
      {"apu of chip 22 hides average power", "power1_average", CHIP_DADED, 142, true, 0, 0, false, true, 0},
      {"apu of chip 24 keeps average power", "power1_average", CHIP_VAZEZI, 142, true, 0, 0, false, true, 0444},
      {"newer apu keeps average power", "power1_average", CHIP_VUDAZI_ROZEV, 143, true, 0, 0, false, true, 0444},
      {"apu hides the cap", "power1_cap", CHIP_VUDAZI_ROZEV, 143, true, 0, 0, false, true, 0},
      {"apu shows in1", "in1_input", CHIP_VAZEZI, 142, true, 0, 0, false, true, 0444},
      {"chip 18 hides hotspot", "temp2_input", CHIP_ZOROV, 130, false, 0, 0, false, true, 0},
      {"chip 19 shows hotspot", "temp2_input", CHIP_ZEDA10, 141, false, 0, 0, false, true, 0444},
      {"power1_label stays", "power1_label", CHIP_ZIZA10, 143, false, 0, 0, false, true, 0444},
      {"legacy pwm: no get slot, write only", "pwm1", CHIP_ZOROV, 130, false, 0, 0, false, true, 0200},
      {"legacy fan1_min with an rpm slot", "fan1_min", CHIP_ZOROV, 130, false, 0, 0, false, true, 0444},
      {"legacy pwm1_min with pwm slots", "pwm1_min", CHIP_ZOROV, 130, false, 0, 0, false, true, 0444},
  };
  with_device([&](zeduve_device* adev) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      adev->asic_type = c.chip;
      adev->flags = c.chip | (c.apu ? ZEDUVE_IS_APU : 0);
      adev->family = c.family;
      adev->virt.caps = c.caps;
      adev->virt.gim_feature = c.gim;
      adev->pm.no_fan = c.no_fan;
      adev->dpm_enabled = c.dpm;
      EXPECT_EQ(zeduve_hwmon_attributes_visible(adev, zeduve_pm_hwmon_attr_index(c.attr)), c.mode);
    }
    // A legacy manager that can only set the fan mode: the fan mode file is
    // write-only, and without rpm and pwm slots the limits go.
    zeduve_pm_funcs none = {};
    none.set_fan_control_mode = kFuncs.set_fan_control_mode;
    adev->pp_funcs = &none;
    adev->virt.caps = 0;
    adev->asic_type = CHIP_ZOROV;
    adev->flags = CHIP_ZOROV;
    adev->family = 130;
    EXPECT_EQ(zeduve_hwmon_attributes_visible(adev, zeduve_pm_hwmon_attr_index("pwm1")), 0);
    EXPECT_EQ(zeduve_hwmon_attributes_visible(adev, zeduve_pm_hwmon_attr_index("pwm1_max")), 0);
    EXPECT_EQ(zeduve_hwmon_attributes_visible(adev, zeduve_pm_hwmon_attr_index("pwm1_enable")), 0200);
    EXPECT_EQ(zeduve_hwmon_attributes_visible(adev, zeduve_pm_hwmon_attr_index("fan1_min")), 0);
    // This file stays readable although the manager has no slot to answer it, unlike fan1_min
    // above, which disappears.
    EXPECT_EQ(zeduve_hwmon_attributes_visible(adev, zeduve_pm_hwmon_attr_index("fan1_input")), 0444);
    // Indexes outside the table count as hidden and must not be used to read it. The name lookup
    // itself gives a negative index for an unknown name.
    EXPECT_EQ(zeduve_hwmon_attributes_visible(adev, -1), 0);
    EXPECT_EQ(zeduve_hwmon_attributes_visible(adev, int(ZEDUVE_PM_HWMON_ATTR_COUNT)), 0);
    adev->pp_funcs = &kFuncs;
  });
}

TEST(PmAttr, forced_level_keywords_compare_over_their_own_length) {
  with_device([](zeduve_device* adev) {
    // The test manager records a new level without changing the reported one, so the current level
    // is manual for every row below. That makes the write of "manual" a success without a call,
    // and "profile_exit" an error, since no profile level is active.
    script.level = ZEDUVE_DPM_FORCED_LEVEL_MANUAL;
    run_writes(adev, {
                         {"power_dpm_force_performance_level", "auto", 0, {"level(1)"}},
                         {"power_dpm_force_performance_level", "autoXYZ", 0, {"level(1)"}},
                         {"power_dpm_force_performance_level", "low\n", 0, {"level(4)"}},
                         {"power_dpm_force_performance_level", "profile_peak", 0, {"level(128)"}},
                         {"power_dpm_force_performance_level", "perf_determinism", 0, {"level(512)"}},
                         {"power_dpm_force_performance_level", "au", -22, {}},
                         {"power_dpm_force_performance_level", "", -22, {}},
                         {"power_dpm_force_performance_level", "Auto", -22, {}},
                         {"power_dpm_force_performance_level", "manual", 0, {}},   // already there
                         {"power_dpm_force_performance_level", "profile_exit", -22, {}},
                     });
    // The last level that the manager accepted is remembered. The refused words after it and the
    // write of "manual" leave it alone.
    EXPECT_EQ(adev->pm.dpm.forced_level, ZEDUVE_DPM_FORCED_LEVEL_PERF_DETERMINISM);
    // With a profile level reported as current, leaving it is allowed and reaches the manager as
    // level 256.
    script.level = ZEDUVE_DPM_FORCED_LEVEL_PROFILE_STANDARD;
    run_writes(adev, {{"power_dpm_force_performance_level", "profile_exit", 0, {"level(256)"}}});
    // An error from the manager comes out as -22 whatever its own number was, and the remembered
    // level stays at the previous one.
    script.result = -5;
    run_writes(adev, {{"power_dpm_force_performance_level", "high", -22, {"level(8)"}}});
    EXPECT_EQ(adev->pm.dpm.forced_level, ZEDUVE_DPM_FORCED_LEVEL_PROFILE_EXIT);
    script.result = 0;
    // While the thermal state is active the write is refused before the manager is asked, as the
    // empty call list shows.
    adev->pm.dpm.thermal_active = true;
    run_writes(adev, {{"power_dpm_force_performance_level", "high", -22, {}}});
    adev->pm.dpm.thermal_active = false;
  });
}

TEST(PmAttr, clock_level_numbers_become_a_mask) {
  with_device([](zeduve_device* adev) {
    // Each number sets one bit, so "0 3 5" becomes 1 + 8 + 32 = 41, or 0x29, and repeating a
    // number changes nothing. 31 is the highest bit of the 32-bit mask and 32 is refused. Spaces
    // and newlines separate numbers in any amount, and a text without numbers gives mask 0. Texts
    // are accepted up to 416 bytes; the last two rows sit on either side of that limit.
    run_writes(adev, {
                         {"pp_dpm_sclk", "0 3 5", 0, {"force(0,0x29)"}},
                         {"pp_dpm_sclk", "0 3 5\n", 0, {"force(0,0x29)"}},
                         {"pp_dpm_mclk", "  1\n\n2  ", 0, {"force(1,0x6)"}},
                         {"pp_dpm_pcie", "31", 0, {"force(2,0x80000000)"}},
                         {"pp_dpm_socclk", "0 0", 0, {"force(3,0x1)"}},
                         {"pp_dpm_fclk", "", 0, {"force(4,0x0)"}},
                         {"pp_dpm_dcefclk", "32", -22, {}},
                         {"pp_dpm_vclk", "-1", -22, {}},
                         {"pp_dpm_dclk", "1x", -22, {}},
                         {"pp_dpm_sclk", "0x1", -22, {}},
                         {"pp_dpm_sclk", "1,2", -22, {}},
                         {"pp_dpm_sclk", std::string(416, ' ') , 0, {"force(0,0x0)"}},
                         {"pp_dpm_sclk", std::string(417, ' '), -22, {}},
                     });
    script.result = -5;
    run_writes(adev, {{"pp_dpm_sclk", "1", -22, {"force(0,0x2)"}}});
  });
}

TEST(PmAttr, overdrive_commands_and_their_numbers) {
  with_device([](zeduve_device* adev) {
    // Four characters and 124 digits make 128 bytes, one more than the parser takes. The accepted
    // length of 127 is tried further down.
    std::string long_text = "s 0 " + std::string(124, '1');   // 128 bytes
    // The letters choose the command number passed to both edit slots: s is 0, m 1, p 2, vc 3, r
    // 4, c 5 and vo 6. A valid command goes to the fine-grain slot first and then to the overdrive
    // table. The commit also starts task 2 once both have succeeded. Numbers may be negative or
    // hexadecimal, and the space after the letter can be left out.
    run_writes(adev, {
                         {"pp_od_clk_voltage", "s 0 500", 0, {"fine(0;0,500)", "od(0;0,500)"}},
                         {"pp_od_clk_voltage", "m 1 0x10\n", 0, {"fine(1;1,16)", "od(1;1,16)"}},
                         {"pp_od_clk_voltage", "p  0 -3", 0, {"fine(2;0,-3)", "od(2;0,-3)"}},
                         {"pp_od_clk_voltage", "vc 0 700 900", 0, {"fine(3;0,700,900)", "od(3;0,700,900)"}},
                         {"pp_od_clk_voltage", "vo -10", 0, {"fine(6;-10)", "od(6;-10)"}},
                         {"pp_od_clk_voltage", "r", 0, {"fine(4;)", "od(4;)"}},
                         {"pp_od_clk_voltage", "c\n", 0, {"fine(5;)", "od(5;)", "task(2)"}},
                         {"pp_od_clk_voltage", "s0 1", 0, {"fine(0;0,1)", "od(0;0,1)"}},
                         {"pp_od_clk_voltage", "v 1", -22, {}},
                         {"pp_od_clk_voltage", "x", -22, {}},
                         {"pp_od_clk_voltage", "", -22, {}},
                         {"pp_od_clk_voltage", "s 0 abc", -22, {}},
                         {"pp_od_clk_voltage", "s 0 5z", -22, {}},
                         {"pp_od_clk_voltage", long_text, -22, {}},
                     });
    // 127 bytes: 63 numbers, the most that fit.
    std::string longest = "s", zeros;
    // One letter and 63 pairs of a space and a digit give 1 + 126 = 127 bytes. The expected list
    // is built alongside, so all 63 numbers must reach the slots.
    for (int i = 0; i < 63; i++) {
      longest += " 0";
      zeros += i ? ",0" : "0";
    }
    ASSERT_EQ(longest.size(), 127u);
    run_writes(adev, {{"pp_od_clk_voltage", longest, 0, {"fine(0;" + zeros + ")", "od(0;" + zeros + ")"}}});
    // A failing edit stops before the commit's task; a commit needs the task slot.
    script.result = -5;
    // The first slot fails, so neither the second slot nor the task is called, and the error is
    // reported as -22.
    run_writes(adev, {{"pp_od_clk_voltage", "c", -22, {"fine(5;)"}}});
    script.result = 0;
    // A copy of the table with one slot removed. The commit runs both edits and then fails for
    // lack of the task, while an ordinary edit does not need it and succeeds.
    zeduve_pm_funcs no_tasks = kFuncs;
    no_tasks.dispatch_tasks = nullptr;
    adev->pp_funcs = &no_tasks;
    run_writes(adev, {{"pp_od_clk_voltage", "c", -22, {"fine(5;)", "od(5;)"}},
                      {"pp_od_clk_voltage", "s 1 2", 0, {"fine(0;1,2)", "od(0;1,2)"}}});
    adev->pp_funcs = &kFuncs;
  });
}

TEST(PmAttr, power_profile_takes_its_first_character) {
  with_device([](zeduve_device* adev) {
    // Only the first character selects the mode, so "10" means mode 1 and a leading space is an
    // error. Mode 6 alone takes further numbers, and the mode is passed behind them: "6  -4 0x20"
    // becomes -4, 32, 6 with a count of 2. The bare "6" of one byte is refused but "6\n" is
    // accepted with no parameters. The row with 126 digits is 128 bytes long and is refused for
    // its length.
    run_writes(adev, {
                         {"pp_power_profile_mode", "1", 0, {"profile(1;0)"}},
                         {"pp_power_profile_mode", "10", 0, {"profile(1;0)"}},
                         {"pp_power_profile_mode", "0\n", 0, {"profile(0;0)"}},
                         {"pp_power_profile_mode", "6 1 2 3", 0, {"profile(1,2,3,6;3)"}},
                         {"pp_power_profile_mode", "6\n", 0, {"profile(6;0)"}},
                         {"pp_power_profile_mode", "6  -4 0x20", 0, {"profile(-4,32,6;2)"}},
                         {"pp_power_profile_mode", "6", -22, {}},
                         {"pp_power_profile_mode", "6 " + std::string(126, '1'), -22, {}},
                         {"pp_power_profile_mode", "6 1 q", -22, {}},
                         {"pp_power_profile_mode", "a", -22, {}},
                         {"pp_power_profile_mode", "", -22, {}},
                         {"pp_power_profile_mode", " 1", -22, {}},
                     });
    script.result = -5;
    run_writes(adev, {{"pp_power_profile_mode", "2", -22, {"profile(2;0)"}}});
  });
}

TEST(PmAttr, state_feature_logging_and_bias_writes) {
  with_device([](zeduve_device* adev) {
    // User states are 2 for battery, 3 for balanced and 4 for performance, and appear as the
    // second number of task 1. pp_force_state takes an index into script.states instead: "03"
    // selects the fourth entry, the performance state, and so ends as the same task(1,4). A text
    // of one byte clears the forced state, which is why the indexes here are written with two
    // digits.
    adev->pm.dpm.user_state = 0;
    run_writes(adev, {
                         {"power_dpm_state", "battery", 0, {"task(1,2)"}},
                         {"power_dpm_state", "balancedXX", 0, {"task(1,3)"}},
                         {"power_dpm_state", "performance\n", 0, {"task(1,4)"}},
                         {"power_dpm_state", "batter", -22, {}},
                         {"pp_force_state", "\n", 0, {}},
                         {"pp_force_state", "1", 0, {}},   // length 1 clears
                         {"pp_force_state", "0x1\n", 0, {"task(1,2)"}},
                         {"pp_force_state", "03", 0, {"task(1,4)"}},
                         {"pp_force_state", "00", -22, {}},     // the boot state
                         {"pp_force_state", "02", -22, {}},     // the default state
                         {"pp_force_state", "16", -22, {}},
                         {"pp_force_state", "04", -22, {}},     // beyond the states
                         {"pp_force_state", "zz", -22, {}},
                         {"pp_features", "0x3", 0, {"features(3)"}},
                         {"pp_features", "18446744073709551615", 0, {"features(18446744073709551615)"}},
                         {"pp_features", "18446744073709551616", -22, {}},
                         {"pp_features", "3 4", -22, {}},
                         {"thermal_throttling_logging", "3601", -22, {}},
                         {"thermal_throttling_logging", "x", -22, {}},
                         {"powershare_bias", "12", 0, {}},
                     });
    // The flag was set by the accepted "03" and is still set after the five refused writes that
    // follow it.
    EXPECT_TRUE(adev->pm.pp_force_state_enabled);
    EXPECT_EQ(adev->pm.dpm.user_state, 0u);   // the manager's task took it
    EXPECT_EQ(zeduve_pm_ss_bias, 12);
    struct Log {
      const char* text;
      bool on;
      int interval;
    };
    // For n above 0 the interval is (n - 1) * 100: 3600 gives 359900, 2 gives 100, and 0x10 is 16
    // and gives 1500. Zero and negative numbers switch the logging off. The largest accepted value
    // is 3600; 3601 was refused above.
    for (const Log& l : {Log{"3600", true, 359900}, Log{"2", true, 100}, Log{"1", true, 0}, Log{"0", false, 0},
                         Log{"-5", false, 0}, Log{"0x10\n", true, 1500}}) {
      SCOPED_TRACE(l.text);
      // The interval is zeroed first, so a value seen below was written by this case, and the
      // cases that switch logging off show that they leave it alone.
      adev->smu.throttling_logging_rs.interval = 0;
      EXPECT_EQ(write_attr(adev, "thermal_throttling_logging", l.text), long(strlen(l.text)));
      EXPECT_EQ(adev->smu.throttling_logging_on, l.on);
      EXPECT_EQ(adev->smu.throttling_logging_rs.interval, l.interval);
      if (l.on) EXPECT_EQ(adev->smu.throttling_logging_rs.burst, 1);
    }
    // Values beyond 100 in either direction are limited, not refused. The last text is not a
    // decimal number and leaves the bias at -7 from the case before, so the order of these cases
    // matters.
    for (auto [text, bias] : {std::pair{"150", 100}, {"-101", -100}, {"-7\n", -7}, {"0x5", -7}}) {
      write_attr(adev, "powershare_bias", text);
      EXPECT_EQ(zeduve_pm_ss_bias, bias) << text;
    }
    // Without the state task, the user state is kept under the lock and
    // the clocks recomputed.
    zeduve_pm_funcs no_tasks = kFuncs;
    no_tasks.dispatch_tasks = nullptr;
    adev->pp_funcs = &no_tasks;
    // Selecting a state by its index depends on the task slot and fails without it, while naming a
    // user state still succeeds.
    run_writes(adev, {{"power_dpm_state", "performance", 0, {}}, {"pp_force_state", "01", -22, {}}});
    EXPECT_EQ(adev->pm.dpm.user_state, POWER_STATE_TYPE_PERFORMANCE);
    adev->pp_funcs = &kFuncs;
    // On a software-SMU chip the user state is only recorded.
    adev->asic_type = CHIP_ZIZA10;
    adev->flags = CHIP_ZIZA10;
    // No slot is called for any of these writes, although the full test manager is installed
    // again. pp_sclk_od accepts its number and passes nothing on.
    run_writes(adev, {{"power_dpm_state", "battery", 0, {}}, {"pp_force_state", "01", -22, {}},
                      {"pp_sclk_od", "5", 0, {}}});
    EXPECT_EQ(adev->pm.dpm.user_state, POWER_STATE_TYPE_BATTERY);
  });
}

TEST(PmAttr, hwmon_writes) {
  with_device([](zeduve_device* adev) {
    // Fan values are refused while the fan is automatic, with -22 for pwm1 and -61 for
    // fan1_target. fan1_enable takes 0 or 1 and turns them into fan modes 2 and 1. Power caps are
    // written in microwatts and passed on in whole watts, so 999999 becomes 0. For power2_cap the
    // limit type is added above bit 23: 16777216 + 25 = 16777241.
    run_writes(adev,
               {
                   {"pwm1", "128", -22, {}},        // automatic fan
                   {"fan1_target", "1000", -61, {}},
                   {"pwm1_enable", "1", 0, {"fan_mode(1)"}},
                   {"pwm1_enable", "x", -22, {}},
                   {"fan1_enable", "0", 0, {"fan_mode(2)"}},
                   {"fan1_enable", "1\n", 0, {"fan_mode(1)"}},
                   {"fan1_enable", "2", -22, {}},
                   {"power1_cap", "150000000", 0, {"limit(150)"}},
                   {"power1_cap", "999999", 0, {"limit(0)"}},
                   {"power2_cap", "25000000\n", 0, {"limit(16777241)"}},
                   {"power1_cap", "-1", -22, {}},
                   {"power1_cap", "0x10", -22, {}},
               },
               true);
    // With the fan reported as manual, the same two writes that were refused above reach their
    // slots with unchanged numbers.
    script.fan_mode = ZEDUVE_FAN_CTRL_MANUAL;
    run_writes(adev, {{"pwm1", "128", 0, {"pwm(128)"}}, {"fan1_target", "1000", 0, {"rpm(1000)"}},
                      {"pwm1", "12a", -22, {}}},
               true);
    // A plain virtual function may not change the power cap, and the write ends before the manager
    // is called.
    adev->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF;
    run_writes(adev, {{"power1_cap", "150000000", -22, {}}}, true);
    adev->virt.caps = 0;
  });
}

// During a reset or a suspend outside runtime power management every read
// and write is refused, except the throttling-log setting.
TEST(PmAttr, refused_during_reset_and_suspend) {
  with_device([](zeduve_device* adev) {
    std::vector<char> page(4096);
    // The first pass has a reset and no suspend, the second a suspend and no reset, so each
    // condition has to refuse by itself.
    for (int mode = 0; mode < 2; mode++) {
      adev->in_gpu_reset = mode == 0;
      adev->in_suspend = mode == 1;
      adev->in_runpm = false;
      script.calls.clear();
      for (const zeduve_device_attr& a : zeduve_pm_device_attrs) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.show(adev, page.data()), a.show == zeduve_pm_device_attr("thermal_throttling_logging")->show ? 0 : -1);
        // Attributes without a store function are skipped. "1" is used for all the others, and the
        // throttling setting accepts it and returns its length of 1.
        if (a.store) EXPECT_EQ(write_attr(adev, a.name, "1"), std::string(a.name) == "thermal_throttling_logging" ? 1 : -1);
      }
      for (const zeduve_hwmon_attr& a : zeduve_pm_hwmon_attrs) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.show(adev, page.data()), -1);
        if (a.store) EXPECT_EQ(write_hwmon(adev, a.name, "1"), -1);
      }
      // Refusing is not enough: the manager must not have been asked for anything while the
      // hardware may be unavailable.
      EXPECT_EQ(script.calls, std::vector<std::string>{});
    }
    // Runtime suspend does not refuse.
    adev->in_gpu_reset = 0;
    // The suspend flag is set as in the refused pass, and in_runpm is the one difference. The
    // write goes through and returns its length.
    adev->in_suspend = true;
    adev->in_runpm = true;
    EXPECT_EQ(write_attr(adev, "pp_dpm_sclk", "1"), 1);
    adev->in_suspend = false;
    adev->in_runpm = false;
  });
}

// The two raw tables are copied, at most a page less one byte.
TEST(PmAttr, raw_tables_are_copied_and_bounded) {
  // The two slots below are lambdas without captures, so the table has to be static for them to
  // reach it. Each one reports the table's current size, which the loop changes.
  static std::vector<char> table;
  zeduve_pm_funcs funcs = kFuncs;
  funcs.get_pp_table = +[](void*, char** t) {
    *t = table.data();
    return int(table.size());
  };
  funcs.get_gpu_metrics = +[](void*, void** t) {
    *t = table.data();
    return long(table.size());
  };
  with_device([&](zeduve_device* adev) {
    adev->pp_funcs = &funcs;
    std::vector<char> page(4096, 'x');
    // The sizes surround the limit of 4095 bytes: 4095 fits exactly, while 4096 and 9000 are both
    // cut to 4095.
    for (size_t size : {size_t(0), size_t(100), size_t(4095), size_t(4096), size_t(9000)}) {
      table.assign(size, 'a');
      for (const char* name : {"pp_table", "gpu_metrics"}) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(size));
        // The page is filled with a letter that the table does not contain. The last byte must
        // still hold it afterwards, which shows that a long table does not run into the final byte
        // of the page.
        page.assign(4096, 'x');
        EXPECT_EQ(zeduve_pm_device_attr(name)->show(adev, page.data()), long(std::min<size_t>(size, 4095)));
        EXPECT_EQ(page[4095], 'x');
      }
    }
    adev->pp_funcs = &kFuncs;
  });
}

}  // namespace pm_attr_test
