// The "si_dpm" block on a booted SI board: start-up with DPM live, the
// message order of enable and of a switch from the SMC trace, each message
// fault, the SRAM tables as the SMC reads them, and the block's hooks.
#include "sim/gpu/memory/legacy_mc_model.h"
#include "tests/sidpm/si_fixture.h"
#include "tests/allowed_error_lines.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_mode.h"
#include "include/drm/drm_crtc.h"

namespace {

using sit::SiBoard;

std::vector<std::string> error_lines(const SiBoard& b) {
  std::vector<std::string> out;
  for (const std::string& l : b.lines())
    if (l.find("*ERROR*") != std::string::npos && !orv_test::is_allowed_error_line(l) &&
        l.find("Failed to register bit i2c") == std::string::npos)
      out.push_back(l);
  return out;
}

TEST(SiDpmBoard, boots_with_dpm_enabled_and_no_error_lines) {
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    EXPECT_TRUE(adev->dpm_enabled);
    // The AC limits come from the performance state alone: its top level
    // (the boot, battery, UVD and ACPI states stay below it).
    const auto& ac = adev->pm.dpm.dyn_state.max_clock_voltage_on_ac;
    EXPECT_EQ(ac.sclk, 100000u);
    EXPECT_EQ(ac.mclk, 125000u);
    EXPECT_EQ(ac.vddc, 1150u);
  });
  EXPECT_TRUE(b.smc().running());
  EXPECT_TRUE(b.smc().firmware_ok());
  EXPECT_TRUE(b.has_line("[drm] zeduve: dpm initialized"));
  EXPECT_TRUE(b.has_line("add ip block number 5 <si_dpm>"));
  EXPECT_EQ(error_lines(b), std::vector<std::string>{});
  // The recompute at hardware init switched the SMC to the driver state.
  EXPECT_GE(b.smc().switches(), 1u);
  EXPECT_TRUE(b.smc().cac());
  EXPECT_TRUE(b.smc().containment());
  EXPECT_TRUE(b.smc().dte());
  EXPECT_TRUE(b.smc().thermal_interrupt());
}

// The chips beyond the two with board rows run power tune too: each boots
// with CAC and containment on, DTE as its row says, and no error line.
TEST(SiDpmBoard, every_si_chip_boots_with_power_tune) {
  struct Row {
    uint16_t device;
    bool dte;
  } const rows[] = {{0x6820, true}, {0x682C, true}, {0x6828, false}, {0x6600, true}, {0x6631, false},
                    {0x6660, true}};
  for (const Row& r : rows) {
    sit::BoardConfig bc;
    bc.device = r.device;
    SiBoard b(bc);
    b.run([&] {
      orv::zeduve_device* adev = SiBoard::adev();
      ASSERT_NE(adev, nullptr);
      EXPECT_TRUE(adev->dpm_enabled) << std::hex << r.device;
    });
    EXPECT_EQ(error_lines(b), std::vector<std::string>{}) << std::hex << r.device;
    EXPECT_FALSE(b.has_line("Unknown SI asic revision")) << std::hex << r.device;
    EXPECT_TRUE(b.smc().cac()) << std::hex << r.device;
    EXPECT_TRUE(b.smc().containment()) << std::hex << r.device;
    EXPECT_EQ(b.smc().dte(), r.dte) << std::hex << r.device;
  }
}

// Index of the first message `id` at or after `from`, or the size.
size_t find_msg(const std::vector<uint8_t>& ids, uint8_t id, size_t from = 0) {
  for (size_t i = from; i < ids.size(); ++i)
    if (ids[i] == id) return i;
  return ids.size();
}

TEST(SiDpmBoard, enable_and_switch_send_their_messages_in_order) {
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    orv::mutex_lock(&adev->pm.lock);
    orv::si_dpm_disable(adev);
    b.smc().clear_traces();
    EXPECT_EQ(orv::si_dpm_enable(adev), 0);
    const std::vector<uint8_t> enable = b.smc().message_ids();
    // Display off, the thermal interrupt, then the fan table under a halt.
    const std::vector<uint8_t> want_enable = {0x5D, 0x16, 0x10, 0x80, 0x11, 0x5B};
    EXPECT_EQ(enable, want_enable);
    // Two switches: the second finds CAC on and switches it off first.
    EXPECT_EQ(orv::si_dpm_set_power_state(adev), 0);
    b.smc().clear_traces();
    EXPECT_EQ(orv::si_dpm_set_power_state(adev), 0);
    orv::mutex_unlock(&adev->pm.lock);
  });
  const std::vector<uint8_t> ids = b.smc().message_ids();
  const std::vector<uint8_t> head(ids.begin(), ids.begin() + std::min<size_t>(ids.size(), 11));
  const std::vector<uint8_t> want = {0x41, 0x82, 0x5A, 0x88, 0x54, 0x6F, 0x10, 0x80, 0x11, 0x20, 0x6E};
  EXPECT_EQ(head, want);
  EXPECT_EQ(b.smc().messages()[1].arg, 1u);   // one enabled level while switching
  // The software state is uploaded between the halt and the resume.
  const size_t halt = find_msg(ids, 0x10), resume = find_msg(ids, 0x80);
  const uint32_t driver_state = sim::fixtures::SiSmcTables{}.state_table + 640;
  size_t upload_at = ~size_t(0);
  for (const auto& w : b.smc().sram_writes())
    if (w.address == driver_state) upload_at = w.messages_before;
  EXPECT_GT(upload_at, halt);
  EXPECT_LE(upload_at, resume);
  // Then CAC and containment on again, and the power-control level.
  const std::vector<uint8_t> tail(ids.begin() + 10, ids.end());
  const std::vector<uint8_t> want_tail = {0x6E, 0x53, 0x87, 0x59, 0x41, 0x82, 0x10, 0x80, 0x11, 0x20};
  EXPECT_EQ(tail, want_tail);
}

struct Fault {
  uint8_t id;
  bool in_enable;
  int result;
  const char* line;
};

TEST(SiDpmBoard, each_message_fault_gives_its_step_error) {
  const Fault faults[] = {
      {0x5D, true, -22, "si_notify_smc_display_change failed"},
      {0x16, true, 0, nullptr},   // the thermal controller's failure does not fail the enable
      {0x41, false, -22, "si_restrict_performance_levels_before_switch failed"},
      {0x82, false, -22, "si_restrict_performance_levels_before_switch failed"},
      {0x5A, false, -22, "si_enable_power_containment failed"},
      {0x10, false, -22, "si_halt_smc failed"},
      {0x80, false, -22, "si_resume_smc failed"},
      {0x11, false, -22, "si_resume_smc failed"},
      {0x20, false, -22, "si_set_sw_state failed"},
      {0x53, false, -22, "si_enable_smc_cac failed"},
      {0x87, false, -22, "si_enable_smc_cac failed"},
      {0x59, false, -22, "si_enable_power_containment failed"},
  };
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    orv::mutex_lock(&adev->pm.lock);
    for (const sim::SiSmcModel::Answer a : {sim::SiSmcModel::Answer::Never, sim::SiSmcModel::Answer::Other}) {
      for (const Fault& f : faults) {
        orv::si_dpm_disable(adev);
        b.smc().clear_answers();
        if (!f.in_enable) ASSERT_EQ(orv::si_dpm_enable(adev), 0);
        const size_t lines_before = b.lines().size();
        const orv::si_ps before = orv::si_get_pi(adev)->current_ps;
        b.smc().clear_traces();
        b.smc().set_answer(f.id, a, 0xFE);
        const int r = f.in_enable ? orv::si_dpm_enable(adev) : orv::si_dpm_set_power_state(adev);
        EXPECT_EQ(r, f.result) << std::hex << int(f.id);
        const std::vector<std::string> l = b.lines();
        bool seen = !f.line;
        for (size_t i = lines_before; i < l.size(); ++i)
          if (f.line && l[i].find(f.line) != std::string::npos) seen = true;
        EXPECT_TRUE(seen) << f.line;
        if (!f.in_enable) {
          // The previous state stays current.
          EXPECT_EQ(orv::si_get_pi(adev)->current_ps.performance_level_count, before.performance_level_count);
        }
        // A failed resume is not retried: the SMC stays halted.
        if (f.id == 0x80) {
          EXPECT_EQ(b.smc().count(0x11), 0u);
          EXPECT_TRUE(b.smc().halted());
        }
      }
    }
    b.smc().clear_answers();
    orv::mutex_unlock(&adev->pm.lock);
  });
}

TEST(SiDpmBoard, enabling_while_the_smc_runs_touches_no_register) {
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    const uint32_t pwrmgt = b.gpu->regs().peek(4 * orv::si_mmGENERAL_PWRMGT);
    b.smc().clear_traces();
    EXPECT_EQ(orv::si_dpm_enable(adev), -22);
    EXPECT_TRUE(b.smc().messages().empty());
    EXPECT_TRUE(b.smc().sram_writes().empty());
    EXPECT_EQ(b.gpu->regs().peek(4 * orv::si_mmGENERAL_PWRMGT), pwrmgt);
  });
}

// The engine-PLL words of a clock, from the divider table's answer (post
// divider = clock >> 12, reference divider 0) and the saved registers.
struct Spll {
  uint32_t func, func2, func3;
};
Spll spll_of(uint32_t sclk, uint32_t ref, uint32_t saved_func, uint32_t saved_func2, uint32_t saved_func3) {
  const uint32_t post = (sclk >> 12) & 0xFF;
  const uint32_t fb = uint32_t((uint64_t(sclk) * 1 * post * 16384 / ref) & 0x3FFFFFF);
  return {(saved_func & ~(0x3Fu << 4 | 0x7Fu << 20)) | (post & 0x7F) << 20, (saved_func2 & ~0x1FFu) | 2,
          (saved_func3 & ~0x3FFFFFFu) | fb | 1u << 28};
}

TEST(SiDpmBoard, sram_tables_decode_as_the_smc_reads_them) {
  SiBoard b;
  uint32_t ref = 0, f1 = 0, f2 = 0, f3 = 0, xclk = 0;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    orv::si_power_info* pi = SiBoard::pi();
    ref = adev->clock.spll.reference_freq;
    f1 = pi->clock_registers.cg_spll_func_cntl;
    f2 = pi->clock_registers.cg_spll_func_cntl_2;
    f3 = pi->clock_registers.cg_spll_func_cntl_3;
    xclk = adev->asic_funcs->get_xclk(adev);
    // A one-level state of SCLK 30000.
    orv::mutex_lock(&adev->pm.lock);
    orv::si_ps& ps = pi->requested_ps;
    ps.performance_level_count = 1;
    ps.performance_levels[0] = {30000, 15000, 900, 0, 0, 0};
    pi->requested_rps.vclk = pi->current_rps.vclk;
    pi->requested_rps.dclk = pi->current_rps.dclk;
    EXPECT_EQ(orv::si_dpm_set_power_state(adev), 0);
    orv::mutex_unlock(&adev->pm.lock);
  });
  ASSERT_NE(ref, 0u);
  const sim::fixtures::SiSmcTables t;
  const sit::Sram s{b.smc().sram()};
  // The driver state: one level.
  const uint32_t st = t.state_table + 640;
  EXPECT_EQ(s.b(st + 1), 1u);
  const sit::Level l = sit::level_at(s, st + 4);
  EXPECT_EQ(l.sclk_words[6], 30000u);   // record offset 40
  const Spll want = spll_of(30000, ref, f1, f2, f3);
  EXPECT_EQ(l.sclk_words[0], want.func);
  EXPECT_EQ(l.sclk_words[1], want.func2);
  EXPECT_EQ(l.sclk_words[2], want.func3);
  EXPECT_EQ(l.mclk_words[9], 15000u);
  EXPECT_EQ(l.vddc, 900u);
  EXPECT_EQ(l.vddc_index, 0u);
  EXPECT_EQ(l.at, 0x0000FFFFu);         // one level: no thresholds
  EXPECT_EQ(l.arb_index, 3u);
  EXPECT_EQ(l.state_flags, 0x40u);      // deep-sleep bypass on the first level
  // The SPLL table: entry i is for engine clock 512 i.
  for (uint32_t i : {0u, 1u, 255u}) {
    const Spll e = spll_of(512 * i, ref, f1, f2, f3);
    const uint32_t post = (e.func >> 20) & 0x7F, fb = ((e.func3 & 0x3FFFFFF) >> 1) & 0x1FFF;
    EXPECT_EQ(s.d(t.spll_table + 4 * i), fb << 12 | post << 25) << i;
  }
  EXPECT_EQ(s.d(t.spll_table), 0u);
  // The initial state carries the boot clocks.
  const sit::Level init = sit::level_at(s, t.state_table + 184 + 4);
  EXPECT_EQ(init.sclk_words[6], uint32_t(sim::fixtures::kSyntheticSclk));
  EXPECT_EQ(init.mclk_words[9], uint32_t(sim::fixtures::kSyntheticMclk));
  EXPECT_EQ(init.sq_throttle, 0x3FFF3FFFu);
  EXPECT_EQ(init.sq_throttle2, 0x7BFF3FFFu);
  // The ACPI state: no clocks, engine mux 4.
  const sit::Level acpi = sit::level_at(s, t.state_table + 336 + 4);
  EXPECT_EQ(acpi.sclk_words[6], 0u);
  EXPECT_EQ(acpi.mclk_words[9], 0u);
  EXPECT_EQ(acpi.sclk_words[1] & 0x1FF, 4u);
  EXPECT_EQ(s.b(t.state_table + 336), 0u);   // not DC compatible
  EXPECT_EQ(s.b(t.state_table + 184), 1u);   // the initial state is
  // TDP limits: 150 W and 120 W, safe 96 W.
  EXPECT_EQ(s.d(t.state_table + 164), 150000u);
  EXPECT_EQ(s.d(t.state_table + 168), 120000u);
  EXPECT_EQ(s.d(t.state_table + 172), 96000u);
  // The arbiter header names set F1.
  EXPECT_EQ(s.b(t.arb_table), 0x0Bu);
  // Soft registers.
  EXPECT_EQ(s.d(t.soft_regs + 0x98), 170u);
  EXPECT_EQ(s.d(t.soft_regs + 0x28), 15000u * xclk / 100);
  EXPECT_EQ(s.d(t.soft_regs + 0xA8), xclk / 100);
  EXPECT_EQ(s.d(t.soft_regs + 0x78), 30000u / 512);
  // The CAC table: V0 and step from the leakage voltages 900-1200 and 12 %.
  EXPECT_EQ(s.d(t.cac_table + 1024), 797u);
  EXPECT_EQ(s.d(t.cac_table + 1028), 13u);
  EXPECT_EQ(s.d(t.cac_table + 1040), 2u);
  EXPECT_EQ(s.b(t.cac_table + 1055), 95u);
  // DTE: K and T0 of the board's set.
  EXPECT_EQ(s.d(t.dte_table + 40), 2u);
  EXPECT_EQ(s.d(t.dte_table + 44), 5000u);
}

TEST(SiDpmBoard, mc_register_table_pairs_and_sets) {
  sit::BoardConfig bc;
  bc.memory_type = 0xB;   // DDR3
  SiBoard b(bc);
  b.run();
  const sim::fixtures::SiSmcTables t;
  const sit::Sram s{b.smc().sram()};
  const uint32_t m = t.mc_reg_table;
  // The BIOS table: 0xA28 varies, 0xA29 does not, 0xA81 adds EMRS, MRS and
  // (DDR3) the auto command, which vary with it.
  ASSERT_EQ(s.b(m), 4u);
  EXPECT_EQ(s.w(m + 4), 0xA9Bu);   // low-power twin first
  EXPECT_EQ(s.w(m + 6), 0xA28u);
  EXPECT_EQ(s.w(m + 8), 0xAA1u);
  EXPECT_EQ(s.w(m + 10), 0xA83u);
  EXPECT_EQ(s.w(m + 12), 0xAA2u);
  EXPECT_EQ(s.w(m + 14), 0xAABu);
  EXPECT_EQ(s.w(m + 16), 0xA34u);
  EXPECT_EQ(s.w(m + 18), 0xA34u);
  // Set 1 (ACPI) from the first BIOS entry.
  EXPECT_EQ(s.d(m + 68 + 64), 0x11u);
  EXPECT_EQ(s.d(m + 68 + 64 + 4) & 0xFFFF, 0x31u);
  EXPECT_EQ(s.d(m + 68 + 64 + 12), 0x31u);
}

// The thermal block's vectors as the temperature crosses the limits of the
// thermal interrupt register the driver programmed: rising to the high
// limit raises the low-to-high source once, falling below the low one
// (from it exactly too) the high-to-low one once.
TEST(SiDpmBoard, thermal_vectors_follow_the_limits_of_the_interrupt_register) {
  SiBoard b;
  b.run();
  ASSERT_NE(SiBoard::adev(), nullptr);
  ASSERT_TRUE(b.smc().thermal_interrupt());
  const uint32_t v = b.gpu->regs().peek(4 * orv::si_mmCG_THERMAL_INT);
  const uint32_t high = (v >> 8) & 0xFF, low = (v >> 16) & 0xFF;
  ASSERT_GT(high, low + 2);
  const struct {
    uint32_t degrees, vectors;
  } steps[] = {{high - 1, 0}, {high, 1}, {high + 3, 1}, {low, 1}, {low - 1, 2}, {low - 2, 2}};
  for (const auto& s : steps) {
    b.smc().set_temperature(s.degrees);
    b.run([] { orv::msleep(20); });
    EXPECT_EQ(b.smc().thermal_vectors(), s.vectors) << s.degrees;
  }
}

// Until the firmware has enabled the thermal interrupt, the thermal block
// raises nothing, whatever the temperature does against the limits; here
// the SMC answers the enable with success without carrying it out, so the
// driver starts as usual and no crossing raises a vector.
TEST(SiDpmBoard, no_thermal_vector_before_the_firmware_enables_the_interrupt) {
  SiBoard b;
  b.smc().set_answer(orv::SI_MSG_EnableThermalInterrupt, sim::SiSmcModel::Answer::Other, 1);
  b.run();
  ASSERT_NE(SiBoard::adev(), nullptr);
  ASSERT_FALSE(b.smc().thermal_interrupt());
  ASSERT_NE(b.gpu->ih_writer(), nullptr);
  const uint32_t v = b.gpu->regs().peek(4 * orv::si_mmCG_THERMAL_INT);
  const uint32_t high = (v >> 8) & 0xFF, low = (v >> 16) & 0xFF;
  ASSERT_GT(high, low + 2);
  ASSERT_EQ(v & (3u << 24), 0u) << "both sources unmasked";
  for (const uint32_t degrees : {high - 1, high, high + 3, low, low - 1, high}) {
    b.smc().set_temperature(degrees);
    b.run([] { orv::msleep(20); });
    EXPECT_EQ(b.smc().thermal_vectors(), 0u) << degrees;
  }
  EXPECT_FALSE(b.has_line("IH: thermal"));
}

// The current-level print reads the level index from the profile-index
// register, one read, and writes nothing: its text goes to a sequence file,
// which this system does not keep (no line on the debug board either),
// whether the index names a level of the current state or not.
TEST(SiDpmBoard, current_level_print_reads_the_profile_index_once_and_logs_nothing) {
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    ASSERT_NE(orv::si_dpm_funcs.print_current_performance_level, nullptr);
    const uint32_t index = 4 * orv::si_mmTARGET_AND_CURRENT_PROFILE_INDEX;
    for (const uint32_t level : {0u, 15u}) {
      SCOPED_TRACE(level);
      b.gpu->regs().poke(index, level << 4 | 0x3);
      const uint64_t before = b.gpu->regs().accesses();
      const size_t lines = b.lines().size();
      orv::si_dpm_funcs.print_current_performance_level(adev);
      EXPECT_EQ(b.gpu->regs().accesses() - before, 1u);
      EXPECT_EQ(b.lines().size(), lines);
    }
  });
}

TEST(SiDpmBoard, thermal_sources_and_sensor) {
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    orv::zeduve_irq_src* src = &adev->pm.dpm.thermal.irq;
    orv::zeduve_iv_entry e{};
    e.src_id = 232;
    adev->pm.dpm.thermal.high_to_low = true;
    EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
    EXPECT_TRUE(adev->pm.dpm.thermal.high_to_low);
    EXPECT_FALSE(orv::work_pending(&adev->pm.dpm.thermal.work));
    e.src_id = 230;
    EXPECT_EQ(src->funcs->process(adev, src, &e), 0);
    EXPECT_FALSE(adev->pm.dpm.thermal.high_to_low);
    EXPECT_TRUE(orv::work_pending(&adev->pm.dpm.thermal.work));
    EXPECT_EQ(src->funcs->process(adev, src, nullptr), -22);
    // The interrupt state: type 0 is bit 24, disable sets it.
    EXPECT_EQ(src->funcs->set(adev, src, 0, 0), 0);
    EXPECT_TRUE(b.gpu->regs().peek(4 * orv::si_mmCG_THERMAL_INT) & (1u << 24));
    EXPECT_EQ(src->funcs->set(adev, src, 0, 1), 0);
    EXPECT_FALSE(b.gpu->regs().peek(4 * orv::si_mmCG_THERMAL_INT) & (1u << 24));
    // Sensor 10: bits 9-17 hold the degrees.
    b.gpu->si_smc()->set_temperature(82);   // the register reads 0x0000A400
    uint32_t v = 0, size = 4;
    EXPECT_EQ(orv::si_dpm_funcs.read_sensor(adev, orv::ZEDUVE_PP_SENSOR_GPU_TEMP, &v, &size), 0);
    EXPECT_EQ(v, 82000u);
    size = 2;
    EXPECT_EQ(orv::si_dpm_funcs.read_sensor(adev, orv::ZEDUVE_PP_SENSOR_GPU_TEMP, &v, &size), -22);
    // No buffer or no size: refused before anything is read or written.
    size = 4;
    EXPECT_EQ(orv::si_dpm_funcs.read_sensor(adev, orv::ZEDUVE_PP_SENSOR_GPU_TEMP, nullptr, &size), -22);
    EXPECT_EQ(orv::si_dpm_funcs.read_sensor(adev, orv::ZEDUVE_PP_SENSOR_GPU_TEMP, &v, nullptr), -22);
    size = 4;
    EXPECT_EQ(orv::si_dpm_funcs.read_sensor(adev, 3, &v, &size), -95);
    EXPECT_EQ(adev->pm.dpm.thermal.min_temp, 90000);
    EXPECT_EQ(adev->pm.dpm.thermal.max_temp, 120000);
  });
}

// Automatic throttling: the sources switched on pick the sensor in
// CG_THERMAL_CTRL (internal 2, external 1, both 4); none left on turns the
// thermal protection off.
TEST(SiDpmBoard, throttle_sources_pick_the_sensor) {
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    struct Case {
      const char* what;
      bool internal, external;
      uint32_t sel;
    } cases[] = {
        {"internal", true, false, 2}, {"external", false, true, 1}, {"both", true, true, 4},
        {"none", false, false, 0},    {"internal again", true, false, 2},
    };
    for (const Case& c : cases) {
      orv::si_enable_auto_throttle_source(adev, 0, c.internal);
      orv::si_enable_auto_throttle_source(adev, 1, c.external);
      const uint32_t ctrl = b.gpu->regs().peek(4 * orv::si_mmCG_THERMAL_CTRL);
      const uint32_t pm = b.gpu->regs().peek(4 * orv::si_mmGENERAL_PWRMGT);
      if (c.sel) {
        EXPECT_EQ(ctrl & 7, c.sel) << c.what;
      } else {
        EXPECT_TRUE(pm & orv::THERMAL_PROTECTION_DIS) << c.what;
      }
    }
  });
}

// The power-state listing gives each level's clocks, voltages and its PCIe
// generation counted from 1.
TEST(SiDpmBoard, power_state_listing_gives_each_level) {
  SiBoard b;
  std::vector<std::string> want;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    ASSERT_GT(adev->pm.dpm.num_ps, 2);
    orv::zeduve_ps* rps = &adev->pm.dpm.ps[2];   // the performance state
    const orv::si_ps* ps = orv::si_get_ps(rps);
    ASSERT_GT(ps->performance_level_count, 1u);
    orv::si_dpm_funcs.print_power_state(adev, rps);
    for (uint32_t i = 0; i < ps->performance_level_count; ++i) {
      const orv::si_performance_level& pl = ps->performance_levels[i];
      want.push_back("power level " + std::to_string(i) + "    sclk: " + std::to_string(pl.sclk) +
                     " mclk: " + std::to_string(pl.mclk) + " vddc: " + std::to_string(pl.vddc) +
                     " vddci: " + std::to_string(pl.vddci) + " pcie gen: " + std::to_string(pl.pcie_gen + 1));
    }
  });
  for (const std::string& w : want) EXPECT_TRUE(b.has_line(w)) << w;
}

TEST(SiDpmBoard, fan_speed_slots) {
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    EXPECT_TRUE(SiBoard::pi()->fan_is_controlled_by_smc);
    EXPECT_EQ(orv::si_dpm_funcs.set_fan_speed_pwm(adev, 128), -22);   // the SMC runs the fan
    SiBoard::pi()->fan_is_controlled_by_smc = false;
    b.gpu->regs().poke(4 * orv::si_mmCG_FDO_CTRL1, 200);
    EXPECT_EQ(orv::si_dpm_funcs.set_fan_speed_pwm(adev, 128), 0);
    EXPECT_EQ(b.gpu->regs().peek(4 * orv::si_mmCG_FDO_CTRL0) & 0xFF, 100u);
    EXPECT_EQ(orv::si_dpm_funcs.set_fan_speed_pwm(adev, 256), -22);
    b.gpu->regs().poke(4 * orv::si_mmCG_FDO_CTRL1, 100);
    b.gpu->regs().poke(4 * orv::si_mmCG_FDO_STATUS, 255u << 9);
    uint32_t speed = 0;
    EXPECT_EQ(orv::si_dpm_funcs.get_fan_speed_pwm(adev, &speed), 0);
    EXPECT_EQ(speed, 255u);
    b.gpu->regs().poke(4 * orv::si_mmCG_FDO_CTRL1, 0);
    EXPECT_EQ(orv::si_dpm_funcs.get_fan_speed_pwm(adev, &speed), -22);
    adev->pm.no_fan = true;
    EXPECT_EQ(orv::si_dpm_funcs.get_fan_speed_pwm(adev, &speed), -2);
    EXPECT_EQ(orv::si_dpm_funcs.set_fan_speed_pwm(adev, 1), -2);
  });
}

// The fan mode slot: a static mode takes the fan from the SMC (message
// 0x5C) and writes the mode with a minimum of 0; mode 0 gives it back to
// the SMC (0x5B) when the board asks for SMC fan control, else restores the
// mode and minimum saved at the first static mode.
TEST(SiDpmBoard, fan_control_mode_moves_the_fan_between_the_smc_and_a_static_mode) {
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    ASSERT_TRUE(adev->pm.dpm.fan.ucode_fan_control);
    const uint32_t ctrl2 = 4 * orv::si_mmCG_FDO_CTRL2;
    b.gpu->regs().poke(ctrl2, (b.gpu->regs().peek(ctrl2) & ~0x38FFu) | 5u << 11 | 0x2A);
    SiBoard::pi()->fan_ctrl_is_in_default_mode = true;
    b.smc().clear_traces();
    EXPECT_EQ(orv::si_dpm_funcs.set_fan_control_mode(adev, 2), 0);
    EXPECT_EQ(b.smc().count(0x5C), 1u);
    EXPECT_FALSE(SiBoard::pi()->fan_is_controlled_by_smc);
    EXPECT_EQ(b.gpu->regs().peek(ctrl2) & 0x38FFu, 2u << 11);
    EXPECT_EQ(orv::si_dpm_funcs.get_fan_control_mode(adev), 2u);
    EXPECT_EQ(orv::si_dpm_funcs.set_fan_control_mode(adev, 0), 0);
    EXPECT_EQ(b.smc().count(0x5B), 1u);
    EXPECT_TRUE(SiBoard::pi()->fan_is_controlled_by_smc);
    EXPECT_EQ(orv::si_dpm_funcs.get_fan_control_mode(adev), 0u) << "the SMC runs the fan";
    // Without SMC fan control: no message, and mode 0 restores the saved pair.
    adev->pm.dpm.fan.ucode_fan_control = false;
    SiBoard::pi()->fan_is_controlled_by_smc = false;
    b.smc().clear_traces();
    EXPECT_EQ(orv::si_dpm_funcs.set_fan_control_mode(adev, 1), 0);
    EXPECT_EQ(b.gpu->regs().peek(ctrl2) & 0x38FFu, 1u << 11);
    EXPECT_EQ(orv::si_dpm_funcs.set_fan_control_mode(adev, 0), 0);
    EXPECT_EQ(b.gpu->regs().peek(ctrl2) & 0x38FFu, 5u << 11 | 0x2A);
    EXPECT_EQ(b.smc().count(0x5C) + b.smc().count(0x5B), 0u);
    adev->pm.dpm.fan.ucode_fan_control = true;
  });
}

// The stutter threshold of a 0x6819 board with GDDR5: 0 for the memory
// whose sequencer reports 5 and 0x13 and whose density is 1024 (device
// width 16 or 32 by the I/O debug bit, rows, columns and banks from the
// arbiter's configuration), else the strobe threshold.
TEST(SiDpmBoard, stutter_threshold_is_0_only_for_the_1024_density_memory) {
  struct Case {
    const char* name;
    uint32_t io_debug, ramcfg, misc0, want;
  } cases[] = {
      {"width16_1024", 0x2, 2u << 3 | 2u << 6 | 2u, 5u << 28 | 0x13u << 8, 0},
      {"width32_2048", 0x0, 2u << 3 | 2u << 6 | 2u, 5u << 28 | 0x13u << 8, 40000},
      {"width32_1024", 0x0, 2u << 3 | 2u << 6 | 1u, 5u << 28 | 0x13u << 8, 0},
      {"rows_counted", 0x0, 3u << 3 | 2u << 6 | 1u, 5u << 28 | 0x13u << 8, 40000},
      {"columns_counted", 0x2, 2u << 3 | 3u << 6 | 2u, 5u << 28 | 0x13u << 8, 40000},
      {"other_vendor", 0x2, 2u << 3 | 2u << 6 | 2u, 6u << 28 | 0x13u << 8, 40000},
      {"other_revision", 0x2, 2u << 3 | 2u << 6 | 2u, 5u << 28 | 0x14u << 8, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sit::BoardConfig bc;
    bc.device = 0x6819;
    SiBoard b(bc);
    b.run();
    b.gpu->legacy_mc()->set_io_debug(0xB, c.io_debug);
    b.gpu->regs().poke(4 * 0x9D8, c.ramcfg);
    b.gpu->regs().poke(4 * 0xA80, (b.gpu->regs().peek(4 * 0xA80) & 0x0FFF00FFu) | c.misc0);
    uint32_t got = 1;
    b.run([&] { got = orv::si_stutter_threshold(SiBoard::adev()); });
    EXPECT_EQ(got, c.want);
  }
}

TEST(SiDpmBoard, an_unusable_fan_table_leaves_the_fan_to_the_driver) {
  sim::fixtures::SiPowerSpec spec;
  spec.fan_t_med = spec.fan_t_min;
  sit::BoardConfig bc;
  bc.power = &spec;
  SiBoard b(bc);
  b.run([&] { EXPECT_FALSE(SiBoard::pi()->fan_is_controlled_by_smc); });
  EXPECT_TRUE(b.has_line("zeduve: invalid fan table"));
  EXPECT_EQ(b.smc().count(0x5B), 0u);
  EXPECT_FALSE(b.smc().fan_control());
}

TEST(SiDpmBoard, without_vddc_control_no_voltage_table_is_built) {
  sim::fixtures::SiPowerSpec spec;
  spec.vddc_gpio = false;
  sit::BoardConfig bc;
  bc.power = &spec;
  SiBoard b(bc);
  b.run([&] {
    orv::si_power_info* pi = SiBoard::pi();
    ASSERT_NE(pi, nullptr);
    EXPECT_FALSE(pi->voltage_control);
    EXPECT_EQ(pi->vddc_voltage_table.count, 0u);
    // The enable went on with the MC register table.
    EXPECT_EQ(pi->mc_reg_table.num_entries, 2u);
  });
}

TEST(SiDpmBlock, dpm_setting_zero_leaves_dpm_disabled) {
  orv::si_dpm_setting = 0;
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    EXPECT_FALSE(adev->dpm_enabled);
    EXPECT_EQ(adev->pm.dpm.priv, nullptr);
  });
  orv::si_dpm_setting = -1;
  EXPECT_FALSE(b.has_line("dpm initialized"));
  EXPECT_FALSE(b.smc().running());
}

// Each allocation of the power tables' build failing in turn: the build
// either reports the failure as such (out of memory) or (where the allocation was the BIOS
// interpreter's for an optional query) still holds every table and power
// state; none is taken for success with a table missing.  Its undoing
// runs after each.
TEST(SiDpmBlock, no_failed_allocation_of_the_table_build_passes_for_a_whole_build) {
  orv::si_dpm_setting = 0;   // the block leaves the tables to this test
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    ASSERT_EQ(adev->pm.dpm.priv, nullptr);
    const auto& dyn = adev->pm.dpm.dyn_state;
    auto shape = [&] {
      return std::vector<orv::u32>{orv::u32(adev->pm.dpm.num_ps),
                                   adev->pm.dpm.ps != nullptr,
                                   dyn.vddc_dependency_on_sclk.count,
                                   dyn.vddci_dependency_on_mclk.count,
                                   dyn.vddc_dependency_on_mclk.count,
                                   dyn.mvdd_dependency_on_mclk.count,
                                   dyn.vddc_dependency_on_dispclk.count,
                                   dyn.cac_leakage_table.count};
    };
    mutex_lock(&adev->pm.lock);
    ASSERT_EQ(orv::si_dpm_init(adev), 0);
    const std::vector<orv::u32> whole = shape();
    orv::si_dpm_free(adev);
    ASSERT_GT(whole[0], 0u);
    uint32_t failed = 0;
    for (orv::u64 k = 1; k < 1000; ++k) {
      const orv::u64 base = orv::slab_allocations;
      orv::slab_fail_at = base + k;
      const int r = orv::si_dpm_init(adev);
      const bool reached = orv::slab_allocations >= base + k;
      orv::slab_fail_at = 0;
      if (!r) EXPECT_EQ(shape(), whole) << "allocation " << k << " failed, the build reported success";
      else EXPECT_EQ(r, -ENOMEM) << "allocation " << k;
      failed += r != 0;
      orv::si_dpm_free(adev);
      if (!reached) break;
    }
    mutex_unlock(&adev->pm.lock);
    EXPECT_GE(failed, 2u);
  });
  orv::si_dpm_setting = -1;
}

TEST(SiDpmBlock, enable_failure_fails_hardware_init_but_not_resume) {
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    const orv::zeduve_ip_funcs* f = orv::si_dpm_ip_block.funcs;
    EXPECT_EQ(f->suspend(adev), 0);
    EXPECT_FALSE(b.smc().running());
    b.smc().set_answer(0x5D, sim::SiSmcModel::Answer::Never);
    EXPECT_EQ(f->resume(adev), 0);
    EXPECT_FALSE(adev->dpm_enabled);
    // Resume after the failed enable leaves DPM off.
    EXPECT_EQ(f->resume(adev), 0);
    EXPECT_FALSE(adev->dpm_enabled);
    // Hardware init returns the failure.
    orv::si_dpm_disable(adev);
    EXPECT_EQ(f->hw_init(adev), -22);
    EXPECT_FALSE(adev->dpm_enabled);
    b.smc().clear_answers();
  });
}

}  // namespace

namespace {

// Records when the UVD clocks were set, by the SMC messages sent before.
size_t uvd_set_at = ~size_t(0);
sim::SiSmcModel* uvd_smc = nullptr;
int record_uvd(orv::zeduve_device*, uint32_t, uint32_t) {
  uvd_set_at = uvd_smc->messages().size();
  return 0;
}

size_t switch_with_uvd(SiBoard& b, uint32_t old_top, uint32_t new_top) {
  size_t at = 0;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    orv::si_power_info* pi = SiBoard::pi();
    orv::zeduve_asic_funcs funcs = *adev->asic_funcs;
    const orv::zeduve_asic_funcs* saved = adev->asic_funcs;
    funcs.set_uvd_clocks = record_uvd;
    adev->asic_funcs = &funcs;
    uvd_smc = &b.smc();
    uvd_set_at = ~size_t(0);
    orv::mutex_lock(&adev->pm.lock);
    pi->current_ps.performance_level_count = 1;
    pi->current_ps.performance_levels[0] = {old_top, 60000, 1000, 0, 0, 0};
    pi->current_rps.vclk = pi->current_rps.dclk = 0;
    pi->requested_ps.performance_level_count = 1;
    pi->requested_ps.performance_levels[0] = {new_top, 60000, 1000, 0, 0, 0};
    pi->requested_rps.vclk = 53300;
    pi->requested_rps.dclk = 40000;
    b.smc().clear_traces();
    EXPECT_EQ(orv::si_dpm_set_power_state(adev), 0);
    orv::mutex_unlock(&adev->pm.lock);
    adev->asic_funcs = saved;
    at = uvd_set_at;
  });
  return at;
}

TEST(SiDpmBoard, uvd_clocks_are_set_before_a_switch_to_a_lower_engine_clock) {
  SiBoard b;
  const size_t at = switch_with_uvd(b, 80000, 60000);
  const std::vector<uint8_t> ids = b.smc().message_ids();
  EXPECT_LT(at, find_msg(ids, 0x10));
}

TEST(SiDpmBoard, uvd_clocks_are_set_after_a_switch_to_a_higher_engine_clock) {
  SiBoard b;
  const size_t at = switch_with_uvd(b, 60000, 80000);
  const std::vector<uint8_t> ids = b.smc().message_ids();
  const size_t sw = find_msg(ids, 0x20);
  ASSERT_LT(sw, ids.size());
  EXPECT_GT(at, sw);
  EXPECT_NE(at, ~size_t(0));
}

TEST(SiDpmBoard, uvd_clocks_are_set_after_a_switch_to_an_equal_engine_clock) {
  SiBoard b;
  const size_t at = switch_with_uvd(b, 80000, 80000);
  const std::vector<uint8_t> ids = b.smc().message_ids();
  const size_t sw = find_msg(ids, 0x20);
  ASSERT_NE(at, ~size_t(0)) << "the new video clocks are set";
  ASSERT_LT(sw, ids.size());
  EXPECT_GT(at, sw);
}

TEST(SiDpmBoard, disable_switches_the_arbiter_back_to_f0) {
  SiBoard b;
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    ASSERT_NE(adev, nullptr);
    orv::si_power_info* pi = SiBoard::pi();
    auto& r = b.gpu->regs();
    r.poke(4 * orv::si_mmMC_ARB_DRAM_TIMING_2, 0x2222);
    r.poke(4 * orv::si_mmMC_ARB_DRAM_TIMING2_2, 0x3333);
    r.poke(4 * orv::si_mmMC_ARB_BURST_TIME, 0x15u << 10);
    b.smc().set_sram_word(pi->arb_table_start, 0x0C000000);
    orv::mutex_lock(&adev->pm.lock);
    orv::si_dpm_disable(adev);
    orv::mutex_unlock(&adev->pm.lock);
    EXPECT_EQ(r.peek(4 * orv::si_mmMC_ARB_DRAM_TIMING), 0x2222u);
    EXPECT_EQ(r.peek(4 * orv::si_mmMC_ARB_DRAM_TIMING2), 0x3333u);
    EXPECT_EQ(r.peek(4 * orv::si_mmMC_ARB_BURST_TIME) & 0x1F, 0x15u);
    EXPECT_EQ(r.peek(4 * orv::si_mmMC_ARB_CG) & 0xFF, 0x0Au);
    EXPECT_FALSE(b.smc().running());
    EXPECT_EQ(b.smc().count(0x84), 1u);
    // Disable of a stopped SMC does nothing.
    b.smc().clear_traces();
    orv::si_dpm_disable(adev);
    EXPECT_TRUE(b.smc().messages().empty());
  });
}

}  // namespace

namespace {

TEST(SiDpmBoard, svi2_vddc_takes_its_table_from_the_memory_clock_dependency) {
  sim::fixtures::SiPowerSpec spec;
  spec.vddc_gpio = false;
  spec.vddc_svi2 = true;
  sit::BoardConfig bc;
  bc.power = &spec;
  SiBoard b(bc);
  b.run([&] {
    orv::si_power_info* pi = SiBoard::pi();
    ASSERT_NE(pi, nullptr);
    EXPECT_TRUE(pi->voltage_control_svi2);
    ASSERT_EQ(pi->vddc_voltage_table.count, spec.vddc_on_mclk.size());
    for (size_t i = 0; i < spec.vddc_on_mclk.size(); ++i)
      EXPECT_EQ(pi->vddc_voltage_table.entries[i].value, spec.vddc_on_mclk[i].v);
    EXPECT_EQ(pi->vddc_voltage_table.mask_low, 0u);
  });
  const sim::fixtures::SiSmcTables t;
  const sit::Sram s{b.smc().sram()};
  EXPECT_EQ(s.d(t.soft_regs + 0x118), 2u);
  EXPECT_EQ(s.d(t.soft_regs + 0x11C), 3u);
  EXPECT_EQ(s.d(t.soft_regs + 0x120), 4u);
}

// The leakage voltages: the BIOS's voltage query answers each id 0xFF01 to
// 0xFF04; an absent query, or one answering 0 or the id itself, gives none.
// A dependency entry that names an id is then patched only with an answer;
// without one it logs and the entries below the next take its voltage.
struct LeakageCase {
  const char* name;
  sim::fixtures::SiPowerSpec::VoltageQuery query;
  bool answered;
};
class SiLeakageQuery : public ::testing::TestWithParam<LeakageCase> {};

TEST_P(SiLeakageQuery, leakage_ids_take_only_voltages_the_bios_answered) {
  const LeakageCase& c = GetParam();
  sim::fixtures::SiPowerSpec spec;
  spec.voltage_query = c.query;
  spec.vddc_on_sclk = {{30000, 900}, {50000, 0xFF02}, {80000, 1100}, {100000, 1150}};
  sit::BoardConfig bc;
  bc.power = &spec;
  SiBoard b(bc);
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    orv::si_power_info* pi = SiBoard::pi();
    EXPECT_TRUE(adev->dpm_enabled) << "the boot goes on";
    const orv::si_leakage_voltage& lv = pi->leakage_voltage;
    ASSERT_EQ(lv.count, c.answered ? 4u : 0u);
    for (uint16_t i = 0; i < lv.count; ++i) {
      EXPECT_EQ(lv.entries[i].leakage_index, 0xFF01 + i);
      EXPECT_EQ(lv.entries[i].voltage, sim::fixtures::si_leakage_voltage_of(uint16_t(0xFF01 + i)));
    }
    const auto& dep = adev->pm.dpm.dyn_state.vddc_dependency_on_sclk;
    ASSERT_EQ(dep.count, 4u);
    EXPECT_EQ(dep.entries[1].v, c.answered ? 960 : 1100);
    // The ACPI state's level names id 0xFF01.
    EXPECT_EQ(pi->acpi_vddc, c.answered ? 928 : 0xFF01);
  });
  EXPECT_EQ(b.has_line("Could not patch vddc_on_sclk leakage table"), !c.answered);
  EXPECT_FALSE(b.has_line("Could not patch vddc_on_mclk leakage table"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SiLeakageQuery,
                         ::testing::Values(LeakageCase{"answers", sim::fixtures::SiPowerSpec::VoltageQuery::Answers, true},
                                           LeakageCase{"absent", sim::fixtures::SiPowerSpec::VoltageQuery::Absent, false},
                                           LeakageCase{"echoes_the_id",
                                                       sim::fixtures::SiPowerSpec::VoltageQuery::EchoesId, false},
                                           LeakageCase{"answers_zero",
                                                       sim::fixtures::SiPowerSpec::VoltageQuery::AnswersZero, false}),
                         [](const ::testing::TestParamInfo<LeakageCase>& i) { return std::string(i.param.name); });

// Spread spectrum from the BIOS's ASIC table.  A memory clock whose nominal
// frequency an entry with a rate covers gets CLKS and CLKV; an entry with
// rate 0, or no entry, leaves the saved spread words.  An engine clock whose
// VCO frequency an entry covers gets CLK_S with the enable bit and CLK_V,
// unless CLK_S comes out 0; with engine spread the enable sets dynamic
// spread spectrum, and the disable clears it.
struct SpreadCase {
  const char* name;
  std::vector<sim::fixtures::SiPowerSpec::Spread> spread;
  bool engine;
};
class SiSpread : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(SiSpread, level_spread_words_follow_the_bios_entries) {
  const SpreadCase& c = GetParam();
  sim::fixtures::SiPowerSpec spec;
  spec.spread = c.spread;
  sit::BoardConfig bc;
  bc.power = &spec;
  bc.memory_type = 0xB;   // DDR3: the nominal memory frequency is twice the clock
  SiBoard b(bc);
  const uint32_t levels[3][2] = {{30000, 15000}, {50000, 40000}, {80000, 60000}};
  uint32_t sref = 0, mref = 0, mult = 0;
  decltype(orv::si_power_info::clock_registers) saved{};
  b.run([&] {
    orv::zeduve_device* adev = SiBoard::adev();
    orv::si_power_info* pi = SiBoard::pi();
    EXPECT_TRUE(pi->mclk_ss);
    EXPECT_EQ(pi->sclk_ss, c.engine);
    EXPECT_EQ((b.gpu->regs().peek(4 * orv::si_mmGENERAL_PWRMGT) & orv::DYN_SPREAD_SPECTRUM_EN) != 0, c.engine);
    sref = pi->spll_ref_freq;
    mref = adev->clock.mpll.reference_freq;
    mult = adev->gmc.vram_type == 5 ? 4 : 2;
    saved = pi->clock_registers;
    orv::mutex_lock(&adev->pm.lock);
    orv::si_ps& ps = pi->requested_ps;
    ps.performance_level_count = 3;
    const uint16_t vddc[3] = {900, 1000, 1100};
    for (int i = 0; i < 3; ++i) ps.performance_levels[i] = {levels[i][0], levels[i][1], vddc[i], 0, 0, 0};
    pi->requested_rps.vclk = pi->current_rps.vclk;
    pi->requested_rps.dclk = pi->current_rps.dclk;
    EXPECT_EQ(orv::si_dpm_set_power_state(adev), 0);
    orv::si_dpm_disable(adev);
    EXPECT_EQ(b.gpu->regs().peek(4 * orv::si_mmGENERAL_PWRMGT) & orv::DYN_SPREAD_SPECTRUM_EN, 0u);
    orv::mutex_unlock(&adev->pm.lock);
  });
  ASSERT_TRUE(sref && mref);
  ASSERT_LT(sref * 5, 20000u) << "the rate-20000 engine entry gives CLK_S 0";
  const sim::fixtures::SiSmcTables t;
  const sit::Sram s{b.smc().sram()};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const sit::Level l = sit::level_at(s, t.state_table + 640 + 4 + 148 * i);
    const uint32_t sclk = levels[i][0], mclk = levels[i][1];
    uint32_t ss1 = saved.mpll_ss1, ss2 = saved.mpll_ss2;
    if (i == 0) {   // nominal 2 x 15000 = 30000 lies in the first entry
      const uint64_t f = uint64_t(mclk) * mult;
      const uint32_t clks = mref * 5 / 30;
      const uint32_t clkv = uint32_t((131ull * 200 * 30 / 100) * (f / mref) * (f / mref) / f);
      ss1 = (ss1 & ~0x3FFFFFFu) | (clkv & 0x3FFFFFF);
      ss2 = (ss2 & ~0xFFFu) | (clks & 0xFFF);
      EXPECT_NE(clkv, 0u);
    }
    EXPECT_EQ(l.mclk_words[7], ss1);
    EXPECT_EQ(l.mclk_words[8], ss2);
    uint32_t es1 = saved.cg_spll_spread_spectrum, es2 = saved.cg_spll_spread_spectrum_2;
    if (c.engine && i == 0) {   // VCO 30000 x 7 lies in the first engine entry
      const uint32_t post = (sclk >> 12) & 0xFF;
      const uint32_t fb = uint32_t((uint64_t(sclk) * post * 16384 / sref) & 0x3FFFFFF);
      const uint32_t clk_s = sref * 5 / 20;
      const uint32_t clk_v = uint32_t(4ull * 100 * fb / (clk_s * 10000ull));
      es1 = (es1 & ~(0xFFFu << 4)) | (clk_s & 0xFFF) << 4 | 1;
      es2 = (es2 & ~0x3FFFFFFu) | (clk_v & 0x3FFFFFF);
    }
    EXPECT_EQ(l.sclk_words[4], es1);
    EXPECT_EQ(l.sclk_words[5], es2);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SiSpread,
    ::testing::Values(SpreadCase{"memory_and_engine",
                                 {{40000, 1, 200, 30}, {100000, 1, 150, 0}, {300000, 2, 100, 20}, {700000, 2, 100, 20000}},
                                 true},
                      SpreadCase{"memory_only", {{40000, 1, 200, 30}, {100000, 1, 150, 0}}, false}),
    [](const ::testing::TestParamInfo<SpreadCase>& i) { return std::string(i.param.name); });

}  // namespace

// The board's memory decides the GDDR5-only rules: the device names the
// memory its controller reports, and only on GDDR5 does a vertical blank
// under 450 us count as too short for a memory-clock switch (a display at
// 1920x1080 with 23 blank lines at 138.5 MHz: 345 us; with 45 lines at
// 148.5 MHz: 666 us).
namespace si_memory {
struct Case {
  int misc0_type;
  const char* line;
  uint32_t vram_type;
  bool short_blank_too_short;
};
const Case kCases[] = {
    {-1, "bits GDDR5", 5, true},   // the chip's own
    {0x5, "bits GDDR5", 5, true},
    {0xB, "bits DDR3", 7, false},
};
}  // namespace si_memory

TEST(SiDpmBoard, the_short_vertical_blank_rule_runs_on_gddr5_boards_only) {
  for (const si_memory::Case& c : si_memory::kCases) {
    sit::BoardConfig bc;
    bc.memory_type = c.misc0_type;
    SiBoard b(bc);
    b.run([&] {
      orv::zeduve_device* adev = SiBoard::adev();
      ASSERT_NE(adev, nullptr);
      EXPECT_EQ(adev->gmc.vram_type, c.vram_type) << c.misc0_type;
      ASSERT_TRUE(adev->pp_funcs && adev->pp_funcs->vblank_too_short);
      // No display lit: nothing to switch around.
      EXPECT_FALSE(adev->pp_funcs->vblank_too_short(adev->pp_handle));
      orv::drm_crtc* crtc =
          list_first_entry(&orv::adev_to_drm(adev)->mode_config.crtc_list, orv::drm_crtc, head);
      orv::zeduve_crtc* zc = orv::to_zeduve_crtc(crtc);
      const bool crtc_was = crtc->enabled, zc_was = zc->enabled;
      const orv::drm_display_mode mode_was = crtc->hwmode;
      crtc->enabled = zc->enabled = true;
      crtc->hwmode = {};
      crtc->hwmode.clock = 138500;
      crtc->hwmode.crtc_h_total = 2080;
      crtc->hwmode.crtc_v_display = 1080;
      crtc->hwmode.crtc_v_blank_end = 1080 + 23;
      EXPECT_EQ(adev->pp_funcs->vblank_too_short(adev->pp_handle), c.short_blank_too_short) << c.misc0_type;
      crtc->hwmode.clock = 148500;
      crtc->hwmode.crtc_h_total = 2200;
      crtc->hwmode.crtc_v_blank_end = 1080 + 45;
      EXPECT_FALSE(adev->pp_funcs->vblank_too_short(adev->pp_handle)) << c.misc0_type;
      crtc->enabled = crtc_was;
      zc->enabled = zc_was;
      crtc->hwmode = mode_was;
    });
    EXPECT_TRUE(b.has_line(std::string("[drm] RAM width ")) && b.has_line(c.line)) << c.misc0_type;
  }
}
