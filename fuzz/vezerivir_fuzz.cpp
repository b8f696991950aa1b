// The power-play table (data table 15) and the integrated system
// information (table 30) of an RZ board's video BIOS, mutated, through the
// legacy power-state core's parse and the RZ parse.  Each input is byte 0
// (bit 0: leave table 30 out; bit 1: leave table 15 out; bits 2-4: entries
// of the engine-clock dependency table) and then 4-byte edits {select,
// offset low, offset high, value}: select bit 0 picks table 30, bit 1 sets
// the table's structure size to the offset instead of writing a byte.
// With bit 5 of byte 0 the tables are an SI board's (table 15 with SI clock
// records and the voltage objects) and the SI state parse runs instead of
// the RZ one.
//
// Each parse runs on an image cut right behind the table it reads, held in
// a buffer of exactly that size, so a count or offset that leaves the table
// shows as a read past the buffer.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/pm/rz_dpm.h"
#include "drivers/gpu/drm/dov/pm/si_dpm.h"
#include "drivers/gpu/drm/dov/pm/zeduve_dpm.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "include/kernel/mutex.h"
#include "fuzz/bios_table_fuzz.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/fixtures/rz_power_tables.h"
#include "sim/fixtures/si_power_tables.h"
#include "sim/machine.h"

using namespace orv;

namespace {

sim::Machine* machine;
card_info card = {};

using bios_fuzz::check;
std::vector<uint8_t> cut_behind(const std::string& image, int index) { return bios_fuzz::cut_behind(&card, image, index); }

u32 no_port(zeduve_device*, u32) { return 0; }

void run_si_parse(const std::vector<uint8_t>& cut) {
  bios_fuzz::with_bios(&card, cut, [](atom_context* ctx) {
    auto* adev = new zeduve_device{};
    static pci_dev pdev{};
    pdev.device = 0x6798;
    adev->pdev = &pdev;
    adev->asic_type = CHIP_VEZIZU;
    adev->pciep_rreg = no_port;
    adev->mode_info.atom_context = ctx;
    mutex_init(&adev->pm.lock);
    mutex_lock(&adev->pm.lock);
    if (si_dpm_init(adev) == 0) {
      check(adev->pm.dpm.boot_ps && adev->pm.dpm.current_ps, "SI states without a boot state");
      for (int i = 0; i < adev->pm.dpm.num_ps; ++i)
        check(si_get_ps(&adev->pm.dpm.ps[i])->performance_level_count <= SI_MAX_PERF_LEVELS, "too many SI levels");
    }
    si_dpm_free(adev);
    mutex_unlock(&adev->pm.lock);
    delete adev;
  });
}

void run_parses(const std::vector<uint8_t>& cut) {
  bios_fuzz::with_bios(&card, cut, [](atom_context* ctx) {
    auto* adev = new zeduve_device{};
    adev->asic_type = CHIP_RAZOZO;
    adev->mode_info.atom_context = ctx;
    mutex_init(&adev->pm.lock);
    if (zeduve_get_platform_caps(adev) == 0 && zeduve_parse_extended_power_table(adev) == 0) {
      check(adev->pm.dpm.num_of_vce_states <= 6, "more than 6 VCE states");
      zeduve_add_thermal_controller(adev);
    }
    zeduve_free_extended_power_table(adev);
    adev->pm.dpm = {};
    mutex_lock(&adev->pm.lock);
    if (rz_dpm_init(adev) == 0) {
      check(adev->pm.dpm.boot_ps && adev->pm.dpm.current_ps, "RZ states without a boot state");
      for (int i = 0; i < adev->pm.dpm.num_ps; ++i)
        check(rz_get_ps(&adev->pm.dpm.ps[i])->num_levels <= RZ_MAX_HARDWARE_POWERLEVELS, "too many levels");
    }
    rz_dpm_free(adev);
    mutex_unlock(&adev->pm.lock);
    delete adev;
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static sim::Machine m;
  machine = &m;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  if (data[0] & 0x20) {
    const sim::fixtures::SiPowerSpec si;
    std::vector<uint8_t> t15 = sim::fixtures::si_vezerivir_table(si);
    for (size_t i = 1; i + 4 <= size; i += 4) bios_fuzz::edit_table(t15, data + i);
    sim::atom::Image img;
    img.device = 0x6798;
    sim::fixtures::si_power_tables(si, &img.data_tables, &img.command_tables);
    img.data_tables[15] = t15;
    const std::string image = img.build();
    machine->run_kernel([&] { run_si_parse(cut_behind(image, 15)); });
    return 0;
  }
  sim::fixtures::RzPowerSpec spec;
  spec.sclk_deps.resize((data[0] >> 2) & 7, {30000, 1});
  std::vector<uint8_t> t15 = sim::fixtures::rz_vezerivir_table(spec);
  std::vector<uint8_t> t30 = sim::fixtures::rz_igp_table(spec);
  for (size_t i = 1; i + 4 <= size; i += 4) bios_fuzz::edit_table((data[i] & 1) ? t30 : t15, data + i);
  sim::atom::Image img;
  img.device = 0x1309;
  if (!(data[0] & 2)) img.data_tables[15] = t15;
  if (!(data[0] & 1)) img.data_tables[30] = t30;
  img.command_tables[60] = sim::fixtures::rz_clock_dividers_table();
  const std::string image = img.build();
  machine->run_kernel([&] {
    run_parses(cut_behind(image, 15));
    run_parses(cut_behind(image, 30));
  });
  return 0;
}
