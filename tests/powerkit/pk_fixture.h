// A bare device record with a powerkit hardware manager on it, and a test
// back end, table parser and SMU manager that record the calls they get.
#pragma once

#include <gtest/gtest.h>
#include <string.h>

#include <initializer_list>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/mutex.h"
#include "include/kernel/pci.h"
#include "sim/machine.h"
#include "tests/support/test_machine.h"

namespace pkt {

// What the test layers did, in order, and what they answer.
struct Script {
  std::vector<std::string> calls;
  int pptable_init_rc = 0, backend_init_rc = 0, setup_rc = 0, enable_rc = 0, start_thermal_rc = 0;
  int entries = 3, state_size = 8;
  int entry_fail_at = -1;                      // get_pp_table_entry fails at this index
  std::vector<uint32_t> labels{2, 4, 1};       // ui_label per entry
  std::vector<uint32_t> flags{0x1, 0, 0};      // class_flags per entry
  int force_rc = 0;
  bool states_equal = false;
  bool smc_update = false;
  bool dpm_running = false;
  int send_rc = 0;
  uint32_t argument = 0x1234;
  uint16_t last_msg = 0;
  uint32_t last_param = 0;
  bool lock_held_in_send = false;
  orv::pk::phm_temperature_range range_seen{};
  orv::pk::pp_hwmgr* hw = nullptr;
  void log(const std::string& s) { calls.push_back(s); }
  bool called(const std::string& s) const {
    for (auto& c : calls)
      if (c == s) return true;
    return false;
  }
  int index_of(const std::string& s) const {
    for (size_t i = 0; i < calls.size(); i++)
      if (calls[i] == s) return int(i);
    return -1;
  }
};
extern Script* g;

extern const orv::pk::pp_hwmgr_funcs kFullBackend;   // every slot the core reaches
extern const orv::pk::pp_table_funcs kParser;
extern const orv::pk::pp_smumgr_funcs kSmu;

struct Bare {
  orv::zeduve_device* adev = nullptr;
  orv::pci_dev pdev{};
  orv::pk::pp_hwmgr* hw = nullptr;
  Script script;
  explicit Bare(uint32_t family = orv::ZEDUVE_FAMILY_VI, uint32_t chip = orv::CHIP_VIVUR) {
    adev = new orv::zeduve_device{};
    adev->pdev = &pdev;
    adev->family = family;
    adev->asic_type = chip;
    adev->pm.pp_feature = 0xfff7bfffu;
    hw = new orv::pk::pp_hwmgr{};
    hw->adev = adev;
    hw->chip_family = family;
    hw->chip_id = chip;
    hw->not_vf = true;
    hw->dpm_level = hw->request_dpm_level = orv::pk::PP_LEVEL_AUTO;
    hw->feature_mask = adev->pm.pp_feature;
    hw->display_config = &adev->pm.pm_display_cfg;
    orv::mutex_init(&hw->smu_lock, "&hwmgr->smu_lock");
    orv::mutex_init(&hw->msg_lock, "&hwmgr->msg_lock");
    script.hw = hw;
    g = &script;
  }
  // Installs the test layers in place of the chip's.
  void use_test_layers(const orv::pk::pp_hwmgr_funcs* f = &kFullBackend) {
    hw->hwmgr_funcs = f;
    hw->pptable_funcs = &kParser;
    hw->smumgr_funcs = &kSmu;
  }
  ~Bare() {
    orv::pk::psm_fini_power_state_table(hw);
    delete hw;
    delete adev;
    g = nullptr;
  }
};

inline std::vector<std::string> on_machine(orvtest::CallRef<void()> fn) {
  orvtest::Machine m;
  m.run_program(fn);
  return m.board_lines();
}

inline int count_lines(const std::vector<std::string>& lines, const std::string& needle) {
  int n = 0;
  for (auto& l : lines)
    if (l.find(needle) != std::string::npos) n++;
  return n;
}

}  // namespace pkt
