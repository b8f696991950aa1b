// The powerkit IP block and the power-management operations of its front
// end, against the test back end on a bare device.
#include "drivers/gpu/drm/dov/pm/powerkit/processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/process_pptables_v1_0.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeduve_powerkit.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/kernel/firmware.h"
#include "include/kernel/slab.h"
#include "tests/powerkit/pk_fixture.h"

namespace pk_front_test {

using orv::pk::pp_hwmgr;
using orv::pk::pp_hwmgr_funcs;
namespace pk = orv::pk;
namespace z = orv;

const z::zeduve_pm_funcs& F() { return pk::pp_dpm_funcs; }

// --- IP block ------------------------------------------------------------------

struct Device {
  z::zeduve_device* adev = new z::zeduve_device{};
  z::pci_dev pdev{};
  Device(uint32_t family, uint32_t chip) {
    adev->pdev = &pdev;
    adev->family = family;
    adev->asic_type = chip;
    adev->pm.pp_feature = 0xffffffffu;
  }
  ~Device() { delete adev; }
  pp_hwmgr* hw() const { return static_cast<pp_hwmgr*>(adev->pp_handle); }
};

TEST(PkFrontIp, early_init_publishes_the_manager_and_its_operations) {
  pkt::on_machine([] {
    Device d(z::ZEDUVE_FAMILY_VI, z::CHIP_VIVUR);
    EXPECT_EQ(pk::pp_ip_funcs.early_init(d.adev), 0);
    pp_hwmgr* hw = d.hw();
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(d.adev->pp_funcs, &pk::pp_dpm_funcs);
    EXPECT_EQ(hw->adev, d.adev);
    EXPECT_TRUE(hw->not_vf);
    EXPECT_NE(hw->device, nullptr);
    EXPECT_EQ(hw->chip_family, z::ZEDUVE_FAMILY_VI);
    EXPECT_EQ(hw->chip_id, z::CHIP_VIVUR);
    EXPECT_EQ(hw->display_config, &d.adev->pm.pm_display_cfg);
    // The chip choice cleared GFXOFF in both masks.
    EXPECT_EQ(hw->feature_mask & (1u << 15), 0u);
    EXPECT_EQ(d.adev->pm.pp_feature & (1u << 15), 0u);
    EXPECT_EQ(hw->dpm_level, pk::PP_LEVEL_AUTO);
    EXPECT_EQ(hw->pptable_funcs, &pk::pptable_v1_0_funcs) << "Vivur carries a version-1.0 table";
    pk::pp_ip_funcs.late_fini(d.adev);
    EXPECT_EQ(d.adev->pp_handle, nullptr);
  });
}

TEST(PkFrontIp, virtual_function_and_unsupported_chip) {
  pkt::on_machine([] {
    Device vf(z::ZEDUVE_FAMILY_CI, z::CHIP_ZUVADIV);
    vf.adev->virt.caps |= z::ZEDUVE_SRIOV_CAPS_IS_VF;
    EXPECT_EQ(pk::pp_ip_funcs.early_init(vf.adev), 0);
    EXPECT_FALSE(vf.hw()->not_vf);
    EXPECT_EQ(vf.hw()->pptable_funcs, &pk::pptable_v0_funcs) << "CI uses the version-0 parser";
    pk::pp_ip_funcs.late_fini(vf.adev);

    Device bad(z::ZEDUVE_FAMILY_VI, z::CHIP_ZOZEDEZ);
    EXPECT_EQ(pk::pp_ip_funcs.early_init(bad.adev), -EINVAL);
    EXPECT_NE(bad.adev->pp_handle, nullptr) << "the record stays published";
    EXPECT_EQ(bad.adev->pp_funcs, &pk::pp_dpm_funcs);
    // Every later step fails cleanly on the missing tables.
    EXPECT_EQ(pk::pp_ip_funcs.sw_init(bad.adev), -EINVAL);
    EXPECT_EQ(pk::pp_ip_funcs.hw_init(bad.adev), 0) << "no parser: power management off";
    EXPECT_FALSE(bad.hw()->pm_en);
    EXPECT_EQ(pk::pp_ip_funcs.late_init(bad.adev), 0);
    EXPECT_EQ(pk::pp_ip_funcs.hw_fini(bad.adev), 0);
    EXPECT_EQ(pk::pp_ip_funcs.sw_fini(bad.adev), 0);
    pk::pp_ip_funcs.late_fini(bad.adev);
    EXPECT_EQ(pk::pp_ip_funcs.early_init(nullptr), -EINVAL);
  });
}

TEST(PkFrontIp, the_fixed_answers_of_the_block) {
  EXPECT_STREQ(pk::pp_ip_funcs.name, "powerkit");
  EXPECT_EQ(pk::pp_smu_ip_block.type, z::DOV_IP_BLOCK_TYPE_SMC);
  EXPECT_EQ(pk::pp_smu_ip_block.major, 1u);
  EXPECT_EQ(pk::pp_smu_ip_block.minor, 0u);
  EXPECT_EQ(pk::pp_smu_ip_block.funcs, &pk::pp_ip_funcs);
  EXPECT_FALSE(pk::pp_ip_funcs.is_idle(nullptr));
  EXPECT_EQ(pk::pp_ip_funcs.wait_for_idle(nullptr), 0);
  EXPECT_EQ(pk::pp_ip_funcs.soft_reset(nullptr), 0);
  EXPECT_EQ(pk::pp_ip_funcs.set_clockgating_state(nullptr, z::DOV_CG_STATE_GATE), 0);
  EXPECT_EQ(pk::pp_ip_funcs.set_powergating_state(nullptr, z::DOV_PG_STATE_GATE), 0);
  EXPECT_EQ(pk::pp_ip_funcs.early_fini, nullptr);
}

TEST(PkFrontIp, a_failed_hw_init_is_logged_and_returned) {
  auto lines = pkt::on_machine([] {
    pkt::Bare b;
    b.use_test_layers();
    b.script.pptable_init_rc = -5;
    b.adev->pp_handle = b.hw;
    EXPECT_EQ(pk::pp_ip_funcs.hw_init(b.adev), -5);
    EXPECT_FALSE(b.hw->pm_en);
  });
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: powerkit hw init failed"), 1);
}

// The SMU private buffer: created at late init, kept only when the back end
// takes its address.
namespace prv {
std::vector<uint32_t> notified;
int notify_rc = 0;
int notify(pp_hwmgr*, uint32_t cpu_lo, uint32_t cpu_hi, uint32_t gpu_lo, uint32_t gpu_hi, uint32_t size) {
  notified = {cpu_lo, cpu_hi, gpu_lo, gpu_hi, size};
  return notify_rc;
}
constexpr pp_hwmgr_funcs kWithNotify = {.notify_smu_buffer_address = notify};
constexpr pp_hwmgr_funcs kWithout = {};
}  // namespace prv

TEST(PkFrontIp, late_init_hands_the_private_buffer_to_the_smu_or_drops_it) {
  struct Case {
    const pp_hwmgr_funcs* funcs;
    int rc;
    uint32_t size;
    bool kept;
  };
  const Case cases[] = {
      {&prv::kWithNotify, 0, 0x3000, true},
      {&prv::kWithNotify, -1, 0x3000, false},
      {&prv::kWithout, 0, 0x3000, false},
      {&prv::kWithNotify, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    prv::notified.clear();
    prv::notify_rc = c.rc;
    auto lines = pkt::on_machine([&] {
      pkt::Bare b;
      b.hw->hwmgr_funcs = c.funcs;
      b.adev->pp_handle = b.hw;
      b.adev->pm.smu_prv_buffer_size = c.size;
      EXPECT_EQ(pk::pp_ip_funcs.late_init(b.adev), 0);
      EXPECT_EQ(b.adev->pm.smu_prv_buffer != nullptr, c.kept);
      void* addr = reinterpret_cast<void*>(1);
      size_t size = 1;
      EXPECT_EQ(F().get_smu_prv_buffer_details(b.hw, &addr, &size), 0);
      EXPECT_EQ(size, c.kept ? c.size : 0u);
      EXPECT_EQ(addr != nullptr, c.kept);
      if (c.kept) {
        ASSERT_EQ(prv::notified.size(), 5u);
        EXPECT_EQ(prv::notified[1], 0u) << "the CPU address's high word is 0";
        EXPECT_EQ(prv::notified[4], c.size);
      }
      if (b.adev->pm.smu_prv_buffer) z::zeduve_bo_free_kernel(&b.adev->pm.smu_prv_buffer, nullptr, nullptr);
    });
    const bool refused = c.size && !c.kept;
    EXPECT_EQ(pkt::count_lines(lines, "zeduve: failed to notify SMU buffer address"), refused ? 1 : 0);
    if (c.size == 0) EXPECT_TRUE(prv::notified.empty());
  }
  EXPECT_EQ(F().get_smu_prv_buffer_details(nullptr, nullptr, nullptr), -EINVAL);
}

TEST(PkFrontIp, late_init_runs_the_complete_init_task_under_the_lock) {
  pkt::on_machine([] {
    pkt::Bare b;
    b.use_test_layers();
    b.adev->pp_handle = b.hw;
    ASSERT_EQ(orv::pk::hwmgr_hw_init(b.hw), 0);
    b.script.calls.clear();
    EXPECT_EQ(pk::pp_ip_funcs.late_init(b.adev), 0);
    EXPECT_TRUE(b.script.called("clocks_adjust") || b.script.called("adjust"));
    EXPECT_FALSE(orv::mutex_is_locked(&b.hw->smu_lock));
  });
}

TEST(PkFrontIp, sw_fini_releases_the_power_firmware) {
  pkt::on_machine([] {
    pkt::Bare b;
    b.use_test_layers();
    b.adev->pp_handle = b.hw;
    b.adev->pm.fw = static_cast<const z::firmware*>(orv::kzalloc(sizeof(z::firmware), orv::GFP_KERNEL));
    EXPECT_EQ(pk::pp_ip_funcs.sw_fini(b.adev), 0);
    EXPECT_EQ(b.adev->pm.fw, nullptr);
    EXPECT_TRUE(b.script.called("smu_fini"));
  });
}

// --- Operations ----------------------------------------------------------------

// The answers of the guard: no handle, power management off, back end
// without the slot.
TEST(PkFrontOps, guard_answers_per_operation) {
  struct Case {
    const char* name;
    int (*call)(void* h);
    int no_handle, pm_off, empty;
  };
  static char buf[4096];
  static uint32_t word;
  const Case cases[] = {
      {"get_fan_control_mode", [](void* h) { return int(F().get_fan_control_mode(h)); }, 0, 0, 0},
      {"set_fan_speed_pwm", [](void* h) { return F().set_fan_speed_pwm(h, 5); }, -EINVAL, -EINVAL, 0},
      {"get_fan_speed_pwm", [](void* h) { return F().get_fan_speed_pwm(h, &word); }, -EINVAL, -EINVAL, 0},
      {"print_clock_levels", [](void* h) { return F().print_clock_levels(h, 0, buf); }, -EINVAL, -EINVAL, 0},
      {"get_sclk_od", [](void* h) { return F().get_sclk_od(h); }, -EINVAL, -EINVAL, 0},
      {"set_mclk_od", [](void* h) { return F().set_mclk_od(h, 3); }, -EINVAL, -EINVAL, 0},
      {"get_mclk_od", [](void* h) { return F().get_mclk_od(h); }, -EINVAL, -EINVAL, 0},
      {"set_fan_control_mode", [](void* h) { return F().set_fan_control_mode(h, 1); }, 0, 0, 0},
      {"get_fan_speed_rpm", [](void* h) { return F().get_fan_speed_rpm(h, &word); }, -EINVAL, -EINVAL, -EINVAL},
      {"set_fan_speed_rpm", [](void* h) { return F().set_fan_speed_rpm(h, 5); }, -EINVAL, -EINVAL, 0},
      {"switch_power_profile", [](void* h) { return F().switch_power_profile(h, 1, true); }, -EINVAL, -EINVAL,
       -EINVAL},
      {"set_power_limit", [](void* h) { return F().set_power_limit(h, 0); }, -EINVAL, -EINVAL, -EINVAL},
      {"set_fine_grain_clk_vol", [](void* h) { return F().set_fine_grain_clk_vol(h, 0, nullptr, 0); }, -EINVAL,
       -EINVAL, 0},
      {"odn_edit_dpm_table", [](void* h) { return F().odn_edit_dpm_table(h, 0, nullptr, 0); }, -EINVAL, -EINVAL,
       0},
      {"set_mp1_state", [](void* h) { return F().set_mp1_state(h, 1); }, -EINVAL, 0, 0},
      {"smu_i2c_bus_access", [](void* h) { return F().smu_i2c_bus_access(h, true); }, -EINVAL, -EINVAL, -EINVAL},
      {"gfx_state_change_set", [](void* h) { return F().gfx_state_change_set(h, 1); }, -EINVAL, -EINVAL,
       -EINVAL},
      {"get_sclk", [](void* h) { return int(F().get_sclk(h, true)); }, 0, 0, 0},
      {"get_mclk", [](void* h) { return int(F().get_mclk(h, false)); }, 0, 0, 0},
      {"notify_smu_enable_pwe", [](void* h) { return F().notify_smu_enable_pwe(h); }, -EINVAL, -EINVAL, -EINVAL},
      {"enable_mgpu_fan_boost", [](void* h) { return F().enable_mgpu_fan_boost(h); }, -EINVAL, 0, 0},
      {"set_hard_min_dcefclk_by_freq", [](void* h) { return F().set_hard_min_dcefclk_by_freq(h, 1); }, -EINVAL,
       -EINVAL, -EINVAL},
      {"set_hard_min_fclk_by_freq", [](void* h) { return F().set_hard_min_fclk_by_freq(h, 1); }, -EINVAL, -EINVAL,
       -EINVAL},
      {"set_min_deep_sleep_dcefclk", [](void* h) { return F().set_min_deep_sleep_dcefclk(h, 1); }, -EINVAL,
       -EINVAL, -EINVAL},
      {"get_asic_baco_state", [](void* h) {
         int s = 7;
         return F().get_asic_baco_state(h, &s);
       }, -EINVAL, 0, 0},
      {"get_ppfeature_status", [](void* h) { return F().get_ppfeature_status(h, buf); }, -EINVAL, -EINVAL,
       -EINVAL},
      {"set_ppfeature_status", [](void* h) { return F().set_ppfeature_status(h, 3); }, -EINVAL, -EINVAL, -EINVAL},
      {"asic_reset_mode_2", [](void* h) { return F().asic_reset_mode_2(h); }, -EINVAL, -EINVAL, -EINVAL},
      {"set_df_cstate", [](void* h) { return F().set_df_cstate(h, 1); }, -EINVAL, 0, 0},
      {"set_xgmi_pstate", [](void* h) { return F().set_xgmi_pstate(h, 1); }, -EINVAL, 0, 0},
      {"get_gpu_metrics", [](void* h) { return int(F().get_gpu_metrics(h, nullptr)); }, -EINVAL, -EOPNOTSUPP,
       -EOPNOTSUPP},
      {"set_clockgating_by_smu", [](void* h) { return F().set_clockgating_by_smu(h, 1); }, -EINVAL, -EINVAL, 0},
      {"load_firmware", [](void* h) { return F().load_firmware(h); }, -EINVAL, -EINVAL, -EINVAL},
      {"read_sensor", [](void* h) {
         uint32_t size = 4;
         return F().read_sensor(h, 20, &word, &size);
       }, -EINVAL, -EINVAL, -EINVAL},
  };
  static constexpr pp_hwmgr_funcs kEmpty = {};
  static constexpr orv::pk::pp_smumgr_funcs kNoSmu = {.name = "none"};
  auto lines = pkt::on_machine([&] {
    pkt::Bare b;
    b.hw->hwmgr_funcs = &kEmpty;
    b.hw->smumgr_funcs = &kNoSmu;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.call(nullptr), c.no_handle);
      b.hw->pm_en = false;
      if (std::string(c.name) != "load_firmware") EXPECT_EQ(c.call(b.hw), c.pm_off);
      b.hw->pm_en = true;
      EXPECT_EQ(c.call(b.hw), c.empty);
      EXPECT_FALSE(orv::mutex_is_locked(&b.hw->smu_lock));
    }
  });
  EXPECT_EQ(pkt::count_lines(lines, "pp_dpm_set_fan_speed_pwm was not implemented."), 1);
  EXPECT_EQ(pkt::count_lines(lines, "pp_smu_i2c_bus_access was not implemented."), 1);
  EXPECT_EQ(pkt::count_lines(lines, "pp_dpm_get_mclk_od was not implemented."), 1);
  EXPECT_EQ(pkt::count_lines(lines, "pp_dpm_set_fan_control_mode was not implemented."), 1);
  EXPECT_EQ(pkt::count_lines(lines, "get_fan_speed_rpm was not implemented"), 0);
  EXPECT_EQ(pkt::count_lines(lines, "set_mp1_state was not implemented"), 0);
}

// The "was not implemented" message of one site is rate limited.
TEST(PkFrontOps, the_missing_slot_message_is_rate_limited_per_site) {
  static constexpr pp_hwmgr_funcs kEmpty = {};
  auto lines = pkt::on_machine([] {
    pkt::Bare b;
    b.hw->hwmgr_funcs = &kEmpty;
    b.hw->pm_en = true;
    for (int i = 0; i < 30; i++) F().get_sclk_od(b.hw);
    F().set_sclk_od(b.hw, 1);
  });
  EXPECT_EQ(pkt::count_lines(lines, "pp_dpm_get_sclk_od was not implemented."), 10);
  EXPECT_EQ(pkt::count_lines(lines, "pp_dpm_set_sclk_od was not implemented."), 1);
}

// A back end recording what the operations forward.
namespace rec {
std::vector<std::string> calls;
void log(const std::string& s) { calls.push_back(s); }
int fcl(pp_hwmgr*, uint32_t t, uint32_t m) {
  log("force_clock " + std::to_string(t) + " " + std::to_string(m));
  return 4;
}
int profile(pp_hwmgr* h, long* in, uint32_t n) {
  log("profile " + std::to_string(*in) + " " + std::to_string(n) + (orv::mutex_is_locked(&h->smu_lock) ? " L" : ""));
  return 6;
}
int compute_rc = 0;
int compute(pp_hwmgr*, bool en) {
  log(std::string("compute ") + (en ? "1" : "0"));
  return compute_rc;
}
int limit(pp_hwmgr*, uint32_t l) {
  log("limit " + std::to_string(l));
  return -5;
}
int sensor(pp_hwmgr*, int s, void* v, int* size) {
  log("sensor " + std::to_string(s));
  *static_cast<uint32_t*>(v) = 77;
  *size = 4;
  return 0;
}
void pg_uvd(pp_hwmgr* h, bool g) { log(std::string("uvd ") + (g ? "1" : "0") + (orv::mutex_is_locked(&h->smu_lock) ? " L" : "")); }
void pg_vce(pp_hwmgr* h, bool g) { log(std::string("vce ") + (g ? "1" : "0") + (orv::mutex_is_locked(&h->smu_lock) ? " L" : "")); }
void pg_acp(pp_hwmgr*, bool g) { log(std::string("acp ") + (g ? "1" : "0")); }
int pg_gfx(pp_hwmgr*, bool g) {
  log(std::string("gfx ") + (g ? "1" : "0"));
  return 9;
}
int pg_sdma(pp_hwmgr*, bool g) {
  log(std::string("sdma ") + (g ? "1" : "0"));
  return 9;
}
int pg_mmhub(pp_hwmgr*) {
  log("mmhub");
  return 9;
}
int avfs(pp_hwmgr*, bool en) {
  log(std::string("avfs ") + (en ? "1" : "0"));
  return 0;
}
int shallow(pp_hwmgr*, const orv::pk::pp_hw_power_state*, orv::pk::phm_clock_info* i) {
  i->max_eng_clk = 900;
  i->min_eng_clk = 300;
  return 0;
}
int dal(pp_hwmgr*, orv::pk::phm_simple_clock_info* i) {
  i->level = 0;
  return 0;
}
int high(pp_hwmgr*, orv::pk::phm_simple_clock_info* i) {
  i->engine_max_clock = 1234;
  return 3;
}
int baco_cap(pp_hwmgr*, bool* c) {
  *c = true;
  return 0;
}
int baco_set(pp_hwmgr*, uint32_t s) {
  log("baco " + std::to_string(s));
  return -22;
}
int get_profile(pp_hwmgr*, char* b) { return orv::snprintf(b, 4096, "modes\n"); }
void fan_mode(pp_hwmgr* h, uint32_t m) {
  log("fan_mode " + std::to_string(m) + (orv::mutex_is_locked(&h->smu_lock) ? " L" : ""));
}
int mclk_od(pp_hwmgr* h) {
  log(std::string("mclk_od") + (orv::mutex_is_locked(&h->smu_lock) ? " L" : ""));
  return 12;
}
}  // namespace rec

pp_hwmgr_funcs recording_backend() {
  pp_hwmgr_funcs f = pkt::kFullBackend;
  f.force_clock_level = rec::fcl;
  f.set_power_profile_mode = rec::profile;
  f.disable_power_features_for_compute_performance = rec::compute;
  f.set_power_limit = rec::limit;
  f.read_sensor = rec::sensor;
  f.powergate_uvd = rec::pg_uvd;
  f.powergate_vce = rec::pg_vce;
  f.powergate_acp = rec::pg_acp;
  f.powergate_gfx = rec::pg_gfx;
  f.powergate_sdma = rec::pg_sdma;
  f.powergate_mmhub = rec::pg_mmhub;
  f.avfs_control = rec::avfs;
  f.get_current_shallow_sleep_clocks = rec::shallow;
  f.get_dal_power_level = rec::dal;
  f.get_max_high_clocks = rec::high;
  f.get_asic_baco_capability = rec::baco_cap;
  f.set_asic_baco_state = rec::baco_set;
  f.get_power_profile_mode = rec::get_profile;
  f.set_fan_control_mode = rec::fan_mode;
  f.get_mclk_od = rec::mclk_od;
  return f;
}

// A bare manager with the recording back end and power management on.
template <typename Fn>
std::vector<std::string> with_manager(Fn fn) {
  static pp_hwmgr_funcs funcs;
  funcs = recording_backend();
  rec::calls.clear();
  rec::compute_rc = 0;
  return pkt::on_machine([&] {
    pkt::Bare b;
    b.use_test_layers(&funcs);
    b.hw->pm_en = true;
    fn(b);
  });
}

// A GFX block recording the gating requests it gets from the device core.
namespace gfx {
int cg(z::zeduve_device*, z::dov_clockgating_state s) {
  rec::log("cg " + std::to_string(s));
  return 0;
}
int pg(z::zeduve_device*, z::dov_powergating_state s) {
  rec::log("pg " + std::to_string(s));
  return 0;
}
constexpr z::zeduve_ip_funcs kFuncs = {.name = "gfx_test", .set_clockgating_state = cg, .set_powergating_state = pg};
constexpr z::zeduve_ip_block_version kBlock = {z::DOV_IP_BLOCK_TYPE_GFX, 8, 0, 0, &kFuncs};
void install(z::zeduve_device* adev) {
  adev->ip_blocks[0].version = &kBlock;
  adev->ip_blocks[0].status.valid = true;
  adev->num_ip_blocks = 1;
}
}  // namespace gfx

// The fan mode and the memory overdrive reach the back end under the
// manager's lock; the fan mode's slot answers nothing, so the result is 0.
TEST(PkFrontOps, fan_mode_and_memory_overdrive_reach_the_back_end_locked) {
  with_manager([](pkt::Bare& b) {
    EXPECT_EQ(F().set_fan_control_mode(b.hw, 2), 0);
    EXPECT_EQ(F().get_mclk_od(b.hw), 12);
    EXPECT_FALSE(orv::mutex_is_locked(&b.hw->smu_lock));
  });
  EXPECT_EQ(rec::calls, (std::vector<std::string>{"fan_mode 2 L", "mclk_od L"}));
}

TEST(PkFrontOps, profiling_levels_ungate_and_regate_gfx) {
  with_manager([](pkt::Bare& b) {
    gfx::install(b.adev);
    // The level in force: nothing happens.
    EXPECT_EQ(F().force_performance_level(b.hw, pk::PP_LEVEL_AUTO), 0);
    EXPECT_TRUE(b.script.calls.empty());
    EXPECT_TRUE(rec::calls.empty());
    // profile_exit outside a profile level: no gating, the request as given.
    EXPECT_EQ(F().force_performance_level(b.hw, pk::PP_LEVEL_PROFILE_EXIT), 0);
    EXPECT_EQ(b.hw->request_dpm_level, pk::PP_LEVEL_PROFILE_EXIT);
    EXPECT_TRUE(rec::calls.empty());
    EXPECT_FALSE(b.hw->en_umd_pstate);
    // Into profile_peak: ungate power first, then clocks.
    b.hw->dpm_level = pk::PP_LEVEL_HIGH;
    EXPECT_EQ(F().force_performance_level(b.hw, pk::PP_LEVEL_PROFILE_PEAK), 0);
    EXPECT_EQ(rec::calls, (std::vector<std::string>{"pg 1", "cg 1"}));
    EXPECT_TRUE(b.hw->en_umd_pstate);
    EXPECT_EQ(b.hw->saved_dpm_level, pk::PP_LEVEL_HIGH);
    EXPECT_EQ(b.hw->request_dpm_level, pk::PP_LEVEL_PROFILE_PEAK);
    // Out again by profile_exit: the saved level comes back, clocks gate first.
    rec::calls.clear();
    b.hw->dpm_level = pk::PP_LEVEL_PROFILE_PEAK;
    EXPECT_EQ(F().force_performance_level(b.hw, pk::PP_LEVEL_PROFILE_EXIT), 0);
    EXPECT_EQ(rec::calls, (std::vector<std::string>{"cg 0", "pg 0"}));
    EXPECT_FALSE(b.hw->en_umd_pstate);
    EXPECT_EQ(b.hw->request_dpm_level, pk::PP_LEVEL_HIGH);
    // Between two profile levels: no gating change.
    rec::calls.clear();
    b.hw->dpm_level = pk::PP_LEVEL_PROFILE_STANDARD;
    EXPECT_EQ(F().force_performance_level(b.hw, pk::PP_LEVEL_PROFILE_MIN_SCLK), 0);
    EXPECT_TRUE(rec::calls.empty());
    EXPECT_FALSE(orv::mutex_is_locked(&b.hw->smu_lock));
  });
}

TEST(PkFrontOps, manual_only_requests) {
  with_manager([](pkt::Bare& b) {
    long in[2] = {3, 4};
    EXPECT_EQ(F().force_clock_level(b.hw, 1, 6), -EINVAL);
    EXPECT_EQ(F().set_power_profile_mode(b.hw, in, 2), -EINVAL);
    EXPECT_TRUE(rec::calls.empty());
    b.hw->dpm_level = pk::PP_LEVEL_MANUAL;
    EXPECT_EQ(F().force_clock_level(b.hw, 1, 6), 4);
    EXPECT_EQ(F().set_power_profile_mode(b.hw, in, 2), 6);
    EXPECT_EQ(rec::calls, (std::vector<std::string>{"force_clock 1 6", "profile 3 2 L"}));
  });
}

TEST(PkFrontOps, workload_profiles_rank_by_priority) {
  with_manager([](pkt::Bare& b) {
    for (uint32_t i = 0; i < 6; i++) b.hw->workload_priority[i] = b.hw->workload_setting[i] = i;
    struct Step {
      uint32_t type;
      bool en;
      int rc;
      const char* sent;
    };
    const Step steps[] = {
        {3, true, 0, "profile 3 0 L"},   // video
        {1, true, 0, "profile 3 0 L"},   // a lower one does not win
        {3, false, 0, "profile 1 0 L"},
        {1, false, 0, "profile 0 0 L"},  // none left: the first setting
        {6, true, -EINVAL, nullptr},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.type);
      rec::calls.clear();
      EXPECT_EQ(F().switch_power_profile(b.hw, s.type, s.en), s.rc);
      if (s.sent)
        EXPECT_EQ(rec::calls, std::vector<std::string>{s.sent});
      else
        EXPECT_TRUE(rec::calls.empty());
    }
    EXPECT_EQ(b.hw->workload_mask, 0u);
    // Compute asks the back end first; its refusal stops the switch.
    rec::calls.clear();
    rec::compute_rc = -5;
    EXPECT_EQ(F().switch_power_profile(b.hw, 5, true), -EINVAL);
    EXPECT_EQ(rec::calls, std::vector<std::string>{"compute 1"});
    EXPECT_FALSE(orv::mutex_is_locked(&b.hw->smu_lock));
    // In manual mode the mask changes but nothing is sent.
    rec::calls.clear();
    rec::compute_rc = 0;
    b.hw->dpm_level = pk::PP_LEVEL_MANUAL;
    EXPECT_EQ(F().switch_power_profile(b.hw, 4, true), 0);
    EXPECT_TRUE(rec::calls.empty());
    EXPECT_EQ(b.hw->workload_mask, (1u << 5) | (1u << 4));
    // A priority past the settings selects the first one.
    b.hw->dpm_level = pk::PP_LEVEL_AUTO;
    b.hw->workload_mask = 0;
    b.hw->workload_priority[2] = 6;
    rec::calls.clear();
    EXPECT_EQ(F().switch_power_profile(b.hw, 2, true), 0);
    EXPECT_EQ(rec::calls, std::vector<std::string>{"profile 0 0 L"});
  });
}

TEST(PkFrontOps, power_limit_bounds) {
  with_manager([](pkt::Bare& b) {
    b.hw->default_power_limit = 150;
    b.hw->tdp_od_limit = 20;
    b.hw->od_enabled = false;
    EXPECT_EQ(F().set_power_limit(b.hw, 0), 0);
    EXPECT_EQ(b.hw->power_limit, 150u) << "0 asks for the default; the slot's error is not returned";
    EXPECT_EQ(F().set_power_limit(b.hw, 151), -EINVAL);
    b.hw->od_enabled = true;
    EXPECT_EQ(F().set_power_limit(b.hw, 180), 0);
    EXPECT_EQ(F().set_power_limit(b.hw, 181), -EINVAL);
    EXPECT_EQ(rec::calls, (std::vector<std::string>{"limit 150", "limit 180"}));
    uint32_t v = 0;
    const uint32_t want[] = {180, 150, 180};
    for (uint32_t which = 0; which < 3; which++) {
      EXPECT_EQ(F().get_power_limit(b.hw, &v, which, 0), 0);
      EXPECT_EQ(v, want[which]);
    }
    EXPECT_EQ(F().get_power_limit(b.hw, &v, 3, 0), -EOPNOTSUPP);
    EXPECT_FALSE(orv::mutex_is_locked(&b.hw->smu_lock));
    EXPECT_EQ(F().get_power_limit(b.hw, &v, 0, 1), -EOPNOTSUPP);
    EXPECT_EQ(F().get_power_limit(b.hw, nullptr, 0, 0), -EINVAL);
  });
}

TEST(PkFrontOps, sensors_of_the_record_and_of_the_back_end) {
  with_manager([](pkt::Bare& b) {
    b.hw->pstate_sclk = 11;
    b.hw->pstate_mclk = 22;
    b.hw->thermal_controller.fan_min_rpm = 300;
    b.hw->thermal_controller.fan_max_rpm = 4000;
    const uint32_t want[][2] = {{18, 11}, {19, 22}, {21, 300}, {22, 4000}};
    for (auto& w : want) {
      uint32_t v = 0, size = 4;
      EXPECT_EQ(F().read_sensor(b.hw, w[0], &v, &size), 0);
      EXPECT_EQ(v, w[1]);
    }
    EXPECT_TRUE(rec::calls.empty());
    uint32_t v = 0, size = 4;
    EXPECT_EQ(F().read_sensor(b.hw, 20, &v, &size), 0);
    EXPECT_EQ(v, 77u);
    EXPECT_EQ(rec::calls, std::vector<std::string>{"sensor 20"});
    EXPECT_EQ(F().read_sensor(b.hw, 18, nullptr, &size), -EINVAL);
  });
}

TEST(PkFrontOps, power_gating_by_block) {
  with_manager([](pkt::Bare& b) {
    using B = z::dov_ip_block_type;
    EXPECT_EQ(F().set_powergating_by_smu(b.hw, z::DOV_IP_BLOCK_TYPE_GFX, true), 9) << "GFX returns the slot";
    EXPECT_EQ(F().set_powergating_by_smu(b.hw, z::DOV_IP_BLOCK_TYPE_GMC, true), 0);
    EXPECT_EQ(F().set_powergating_by_smu(b.hw, z::DOV_IP_BLOCK_TYPE_UVD, true), 0);
    EXPECT_EQ(F().set_powergating_by_smu(b.hw, z::DOV_IP_BLOCK_TYPE_VCN, false), 0);
    EXPECT_EQ(F().set_powergating_by_smu(b.hw, z::DOV_IP_BLOCK_TYPE_VCE, true), 0);
    EXPECT_EQ(F().set_powergating_by_smu(b.hw, z::DOV_IP_BLOCK_TYPE_ACP, false), 0);
    EXPECT_EQ(F().set_powergating_by_smu(b.hw, B(z::DOV_IP_BLOCK_TYPE_JPEG), true), 0);
    b.hw->pm_en = false;
    EXPECT_EQ(F().set_powergating_by_smu(b.hw, z::DOV_IP_BLOCK_TYPE_GFX, true), 0);
    EXPECT_EQ(F().set_powergating_by_smu(b.hw, z::DOV_IP_BLOCK_TYPE_SDMA, true), 0) << "SDMA without pm_en";
    EXPECT_EQ(rec::calls, (std::vector<std::string>{"gfx 1", "mmhub", "uvd 1 L", "uvd 0 L", "vce 1 L", "acp 0",
                                                    "sdma 1"}));
    EXPECT_EQ(F().set_powergating_by_smu(nullptr, z::DOV_IP_BLOCK_TYPE_SDMA, true), 0);
  });
  static constexpr pp_hwmgr_funcs kEmpty = {};
  auto lines = pkt::on_machine([] {
    pkt::Bare b;
    b.hw->hwmgr_funcs = &kEmpty;
    b.hw->pm_en = true;
    for (uint32_t t : {1u, 6u, 7u, 8u, 9u, 10u, 11u}) EXPECT_EQ(F().set_powergating_by_smu(b.hw, t, true), 0);
  });
  for (const char* n : {"pp_dpm_powergate_mmhub", "pp_dpm_powergate_gfx", "pp_dpm_powergate_sdma",
                        "pp_dpm_powergate_vce", "pp_dpm_powergate_acp"})
    EXPECT_EQ(pkt::count_lines(lines, std::string(n) + " was not implemented."), 1) << n;
  EXPECT_EQ(pkt::count_lines(lines, "pp_dpm_powergate_uvd was not implemented."), 2);
}

TEST(PkFrontOps, power_profile_text_without_the_slot_is_a_line_break) {
  static constexpr pp_hwmgr_funcs kEmpty = {};
  pkt::on_machine([] {
    pkt::Bare b;
    b.hw->hwmgr_funcs = &kEmpty;
    b.hw->pm_en = true;
    char buf[4096];
    memset(buf, 'x', sizeof(buf));
    EXPECT_EQ(F().get_power_profile_mode(b.hw, buf), 1);
    EXPECT_STREQ(buf, "\n");
    EXPECT_EQ(F().get_power_profile_mode(b.hw, nullptr), -EINVAL);
  });
  with_manager([](pkt::Bare& b) {
    char buf[4096];
    EXPECT_EQ(F().get_power_profile_mode(b.hw, buf), 6);
  });
}

TEST(PkFrontOps, state_queries) {
  with_manager([](pkt::Bare& b) {
    // Labels {2, 4, 1} and flags {boot, 0, 0} from the test back end; two
    // more states with the balanced and performance labels.
    b.script.entries = 5;
    b.script.labels = {2, 4, 1, 3, 5};
    b.script.flags = {0x1, 0, 0, 0, 0};
    ASSERT_EQ(orv::pk::psm_init_power_state_table(b.hw), 0);
    z::pp_states_info info;
    memset(&info, 0xAB, sizeof(info));
    EXPECT_EQ(F().get_pp_num_states(b.hw, &info), 0);
    EXPECT_EQ(info.nums, 5u);
    const uint32_t want[] = {10, 0, 2, 3, 4, 0};
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(info.states[i], want[i]) << i;
    EXPECT_EQ(F().get_current_power_state(b.hw), 10u) << "the boot state is current";
    EXPECT_EQ(F().get_performance_level(b.hw), pk::PP_LEVEL_AUTO);
    b.hw->pm_en = false;
    EXPECT_EQ(F().get_pp_num_states(b.hw, &info), -EINVAL);
    EXPECT_EQ(info.nums, 0u) << "the record is zeroed first";
  });
  // More states than the record holds: the first 16 are listed.
  with_manager([](pkt::Bare& b) {
    b.script.entries = 20;
    ASSERT_EQ(orv::pk::psm_init_power_state_table(b.hw), 0);
    z::pp_states_info info;
    EXPECT_EQ(F().get_pp_num_states(b.hw, &info), 0);
    EXPECT_EQ(info.nums, 16u);
  });
}

TEST(PkFrontOps, vce_clock_states) {
  with_manager([](pkt::Bare& b) {
    b.hw->num_vce_states = 2;
    b.hw->vce_states[1].evclk = 555;
    z::dov_vce_state* s = F().get_vce_clock_state(b.hw, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->evclk, 555u);
    EXPECT_EQ(F().get_vce_clock_state(b.hw, 2), nullptr);
    b.hw->num_vce_states = 100;   // a count past the array is not trusted
    EXPECT_EQ(F().get_vce_clock_state(b.hw, 6), nullptr);
    b.hw->pm_en = false;
    EXPECT_EQ(F().get_vce_clock_state(b.hw, 0), nullptr);
  });
}

TEST(PkFrontOps, replacing_the_table_reinitialises_in_place) {
  with_manager([](pkt::Bare& b) {
    static const uint8_t first[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    char* none = reinterpret_cast<char*>(1);
    EXPECT_EQ(F().get_pp_table(b.hw, &none), -EINVAL) << "no table yet";
    EXPECT_EQ(F().set_pp_table(b.hw, "x", 1), -EINVAL) << "nothing to replace";
    b.hw->pp_table_image = first;
    b.hw->pp_table_image_size = sizeof(first);
    char* t = nullptr;
    EXPECT_EQ(F().get_pp_table(b.hw, &t), 16);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(t), first);
    const char repl[4] = {9, 9, 9, 9};
    EXPECT_EQ(F().set_pp_table(b.hw, repl, 17), -EINVAL) << "longer than the first table";
    EXPECT_EQ(b.hw->user_pp_table, nullptr);
    b.script.calls.clear();
    EXPECT_EQ(F().set_pp_table(b.hw, repl, sizeof(repl)), 0);
    ASSERT_NE(b.hw->user_pp_table, nullptr);
    EXPECT_EQ(b.hw->pp_table_image, b.hw->user_pp_table);
    EXPECT_EQ(b.hw->pp_table_image_size, 16u);
    EXPECT_EQ(b.hw->pp_table_image[0], 9);
    EXPECT_EQ(b.hw->pp_table_image[4], 5) << "the rest of the first table stays";
    EXPECT_LT(b.script.index_of("pptable_init"), b.script.index_of("backend_init"));
    EXPECT_EQ(rec::calls, std::vector<std::string>{"avfs 0"});
    // A failing re-init is returned, with the lock released.
    b.script.backend_init_rc = -7;
    EXPECT_EQ(F().set_pp_table(b.hw, repl, sizeof(repl)), -7);
    EXPECT_FALSE(orv::mutex_is_locked(&b.hw->smu_lock));
    // A replacement as long as the first table is taken whole.
    b.script.backend_init_rc = 0;
    b.hw->pm_en = true;   // the failed pass turned it off
    char whole[16];
    memset(whole, 0x42, sizeof(whole));
    EXPECT_EQ(F().set_pp_table(b.hw, whole, sizeof(whole)), 0);
    EXPECT_EQ(b.hw->pp_table_image[15], 0x42);
    orv::kfree(b.hw->user_pp_table);
  });
}

TEST(PkFrontOps, current_clocks_and_validation_clocks) {
  with_manager([](pkt::Bare& b) {
    ASSERT_EQ(orv::pk::psm_init_power_state_table(b.hw), 0);
    b.hw->hw_activity_perf_levels = 2;
    orv::pk::phm_cap_set(b.hw, orv::pk::phm_cap_power_containment);
    pk::pp_clock_info c{};
    b.script.calls.clear();
    EXPECT_EQ(F().get_current_clocks(b.hw, &c), 0);
    EXPECT_EQ(c.max_clocks_state, 8u) << "display level 0 reads as 8";
    EXPECT_EQ(c.min_engine_clock, 1000u);
    EXPECT_EQ(c.max_engine_clock, 1001u);
    EXPECT_EQ(c.max_memory_clock, 2001u);
    EXPECT_EQ(c.max_engine_clock_in_sr, 900u) << "the shallow-sleep clocks win";
    EXPECT_EQ(c.min_engine_clock_in_sr, 300u);
    EXPECT_TRUE(b.script.called("level 1 1")) << "power containment designation";
    orv::pk::phm_simple_clock_info v{};
    orv::pk::phm_cap_set(b.hw, orv::pk::phm_cap_dynamic_patch_power_state);
    EXPECT_EQ(F().get_display_mode_validation_clocks(b.hw, &v), 3);
    EXPECT_EQ(v.engine_max_clock, 1234u);
    orv::pk::phm_cap_unset(b.hw, orv::pk::phm_cap_dynamic_patch_power_state);
    v = {};
    EXPECT_EQ(F().get_display_mode_validation_clocks(b.hw, &v), 0);
    EXPECT_EQ(v.level, 8u);
    EXPECT_EQ(F().get_display_mode_validation_clocks(b.hw, nullptr), -EINVAL);
    // Without a current state the clock information fails.
    orv::pk::psm_fini_power_state_table(b.hw);
    EXPECT_EQ(F().get_current_clocks(b.hw, &c), -EINVAL);
  });
}

TEST(PkFrontOps, display_configuration_and_tasks) {
  with_manager([](pkt::Bare& b) {
    z::zeduve_pp_display_configuration cfg{};
    cfg.num_display = 2;
    EXPECT_EQ(F().display_configuration_change(b.hw, &cfg), 0);
    EXPECT_TRUE(b.script.called("active 2"));
    EXPECT_EQ(F().display_configuration_change(b.hw, nullptr), 0) << "the core's error is not returned";
    EXPECT_EQ(F().dispatch_tasks(b.hw, 9, nullptr), 0);
    EXPECT_EQ(F().dispatch_tasks(b.hw, z::ZEDUVE_PP_TASK_ENABLE_USER_STATE, nullptr), -EINVAL);
    EXPECT_EQ(F().set_active_display_count(b.hw, 3), 0);
    EXPECT_TRUE(b.script.called("active 3"));
    EXPECT_EQ(F().get_display_power_level(b.hw, nullptr), -EINVAL);
    EXPECT_EQ(F().wait_for_fw_loading_complete(b.hw), 0);
  });
}

TEST(PkFrontOps, baco_needs_the_chips_own_power_management) {
  with_manager([](pkt::Bare& b) {
    bool cap = true;
    b.hw->pm_en = false;   // not required
    EXPECT_EQ(F().get_asic_baco_capability(b.hw, &cap), 0);
    EXPECT_TRUE(cap);
    EXPECT_EQ(F().set_asic_baco_state(b.hw, 1), 0) << "the slot's error is not returned";
    EXPECT_EQ(rec::calls, std::vector<std::string>{"baco 1"});
    b.hw->not_vf = false;
    cap = true;
    EXPECT_EQ(F().get_asic_baco_capability(b.hw, &cap), 0);
    EXPECT_FALSE(cap) << "cleared first";
    b.hw->not_vf = true;
    const int saved = pk::zeduve_dpm_setting;
    pk::zeduve_dpm_setting = 0;
    EXPECT_EQ(F().get_asic_baco_capability(b.hw, &cap), 0);
    EXPECT_FALSE(cap);
    EXPECT_EQ(F().set_asic_baco_state(b.hw, 0), 0);
    pk::zeduve_dpm_setting = saved;
    EXPECT_EQ(rec::calls.size(), 1u);
    EXPECT_EQ(F().get_asic_baco_capability(nullptr, &cap), -EINVAL);
  });
}

// The power interface reaches the back end's north-bridge pstate switch
// through the front end.
namespace nb {
std::vector<std::string> seen;
int update(pp_hwmgr*, bool allow, bool lock) {
  seen.push_back(std::string(allow ? "1" : "0") + (lock ? "1" : "0"));
  return 5;
}
constexpr pp_hwmgr_funcs kNb = {.update_nbdpm_pstate = update};
}  // namespace nb

TEST(PkFrontOps, the_north_bridge_pstate_switch) {
  pp_hwmgr hw{};
  EXPECT_EQ(pk::pp_update_nbdpm_pstate(&hw, true, true), 0);
  hw.hwmgr_funcs = &nb::kNb;
  EXPECT_EQ(pk::pp_update_nbdpm_pstate(&hw, false, true), 5);
  EXPECT_EQ(pk::pp_update_nbdpm_pstate(nullptr, false, true), 0);
  EXPECT_EQ(nb::seen, std::vector<std::string>{"01"});
}

}  // namespace pk_front_test
