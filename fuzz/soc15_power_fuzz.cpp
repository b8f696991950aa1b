// The firmware tables the SOC15 power and display blocks read: the Zeda
// boards' VezerIvir tables (data table 15, in each chip's layout) with the
// SMC DPM information (data table 2) through the chips' parsers and the
// Zeda10 state walk, and a display microcontroller's firmware blob through
// the DMUB metadata lookup and the region layout it sizes.
//
// Input: byte 0 picks the case (bits 0-1: 0 Zeda10, 1 Zeda12, 2 Zeda20, 3
// the DMUB blob; bit 2: leave table 2 out), then 4-byte edits {select,
// offset low, offset high, value} on the model board's tables: select bit
// 0 picks table 2, bit 1 sets the table's structure size to the offset
// instead of writing a byte, bit 2 cuts the table to the offset.  For the
// DMUB case the bytes after byte 0 are the blob itself: its first byte
// says whether it is the BSS blob (legacy placement) or the instruction
// blob, the rest is the blob (the seeds end theirs with a metadata block).
//
// Each parse runs on an image cut right behind the table it reads, held in
// a buffer of exactly that size, so a count or offset that leaves the table
// shows as a read past the buffer.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/display/dmub/inc/dmub_srv.h"
#include "drivers/gpu/drm/dov/pm/powerkit/hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda12_processpptables.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda20_processpptables.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve.h"
#include "include/kernel/mutex.h"
#include "fuzz/bios_table_fuzz.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "sim/fixtures/zeda_power_tables.h"
#include "sim/machine.h"

using namespace orv;

namespace {

sim::Machine* machine;
card_info card = {};

using bios_fuzz::check;
std::vector<uint8_t> cut_behind(const std::string& image, int index) { return bios_fuzz::cut_behind(&card, image, index); }

void run_parse(const std::vector<uint8_t>& cut, u32 chip) {
  bios_fuzz::with_bios(&card, cut, [chip](atom_context* ctx) {
    auto* adev = new zeduve_device{};
    static pci_dev pdev{};
    pdev.device = chip == CHIP_ZEDA10 ? 0x6860 : chip == CHIP_ZEDA12 ? 0x69A0 : 0x66A0;
    adev->pdev = &pdev;
    adev->family = ZEDUVE_FAMILY_AI;
    adev->asic_type = chip;
    adev->mode_info.atom_context = ctx;
    auto* h = new pk::pp_hwmgr{};
    h->adev = adev;
    h->chip_family = ZEDUVE_FAMILY_AI;
    h->chip_id = chip;
    h->not_vf = true;
    h->hw_activity_perf_levels = 2;
    h->display_config = &adev->pm.pm_display_cfg;
    mutex_init(&h->smu_lock, "&hwmgr->smu_lock");
    mutex_init(&h->msg_lock, "&hwmgr->msg_lock");
    if (chip == CHIP_ZEDA10) {
      if (pk::zeda10_pp_tables_initialize(h) == 0) {
        // Every state the table lists, decoded as the back end does.
        const int n = pk::zeda10_get_number_of_powerkit_table_entries(h);
        check(n <= 255, "more states than the count byte holds");
        std::vector<uint8_t> ps(sizeof(pk::pp_power_state) + sizeof(pk::zeda10_power_state) + 64);
        for (int i = 0; i < n; i++) {
          std::fill(ps.begin(), ps.end(), 0);
          auto* s = reinterpret_cast<pk::pp_power_state*>(ps.data());
          (void)pk::zeda10_get_powerkit_table_entry(h, u32(i), s, pk::zeda10_get_pp_table_entry_callback_func);
        }
      }
      pk::zeda10_pp_tables_release(h);
    } else if (chip == CHIP_ZEDA12) {
      (void)pk::zeda12_pp_tables_initialize(h);
      pk::zeda12_pp_tables_release(h);
    } else {
      (void)pk::zeda20_pp_tables_initialize(h);
      pk::zeda20_pp_tables_release(h);
    }
    delete h;
    delete adev;
  });
}

// A blob with a metadata block at the place its kind puts it: through the
// lookup, and the layout the metadata sizes stays inside 32 bits, its
// regions in order.
void run_dmub(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const bool bss = data[0] & 1;
  std::vector<uint8_t> blob(data + 1, data + size);
  uint8_t* exact = static_cast<uint8_t*>(malloc(blob.size() ? blob.size() : 1));
  if (!blob.empty()) memcpy(exact, blob.data(), blob.size());
  dmub_srv srv{};
  dmub_srv_create_params cp{};
  cp.asic = DMUB_ASIC_DCN21;
  if (dmub_srv_create(&srv, &cp) == DMUB_STATUS_OK) {
    dmub_srv_region_params rp{};
    rp.inst_const_size = bss ? 0x1000 : u32(blob.size());
    rp.fw_inst_const = bss ? nullptr : exact;
    rp.bss_data_size = bss ? u32(blob.size()) : 0;
    rp.fw_bss_data = bss ? exact : nullptr;
    rp.vbios_size = 0x2000;
    dmub_srv_region_info info{};
    if (dmub_srv_calc_region_info(&srv, &rp, &info) == DMUB_STATUS_OK) {
      for (u32 i = 0; i < info.num_regions; i++) check(info.regions[i].base <= info.regions[i].top, "region ends before it starts");
      check(info.regions[DMUB_WINDOW_TOTAL - 1].top <= info.fb_size, "a region past the frame buffer");
    }
    dmub_srv_destroy(&srv);
  }
  free(exact);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static sim::Machine m;
  machine = &m;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  const u32 which = data[0] & 3;
  if (which == 3) {
    run_dmub(data + 1, size - 1);
    return 0;
  }
  const u32 chip = which == 0 ? CHIP_ZEDA10 : which == 1 ? CHIP_ZEDA12 : CHIP_ZEDA20;
  std::map<int, std::vector<uint8_t>> tables, commands;
  tables[4] = sim::atom::DataTable(3, 2, 92).build();
  sim::fixtures::zeda_power_tables(chip, &tables, &commands);
  if (data[0] & 4) tables.erase(2);
  for (size_t i = 1; i + 4 <= size; i += 4) {
    auto it = tables.find((data[i] & 1) ? 2 : 15);
    if (it == tables.end() || it->second.empty()) continue;
    std::vector<uint8_t>& t = it->second;
    const uint32_t off = data[i + 1] | uint32_t(data[i + 2]) << 8;
    if (data[i] & 4) t.resize(std::max<size_t>(4, off % (t.size() + 1)));
    else bios_fuzz::edit_table(t, data + i);
  }
  sim::atom::Image img;
  img.device = chip == CHIP_ZEDA10 ? 0x6860 : chip == CHIP_ZEDA12 ? 0x69A0 : 0x66A0;
  img.rom_frev = img.rom_crev = 2;
  img.data_tables = tables;
  img.command_tables = commands;
  const std::string image = img.build();
  machine->run_kernel([&] {
    // Zeda12 and Zeda20 read table 2 behind table 15: cut behind the later.
    std::vector<uint8_t> cut = cut_behind(image, 15);
    const std::vector<uint8_t> cut2 = cut_behind(image, 2);
    if (cut2.size() > cut.size()) cut = cut2;
    run_parse(cut, chip);
  });
  return 0;
}
