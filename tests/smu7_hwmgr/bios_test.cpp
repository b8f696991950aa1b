// The SMU 7 back end against synthetic video BIOS images: EVV voltages, the
// EDC leakage table and the boot state.
#include "drivers/gpu/drm/dov/pm/powerkit/ppatomctrl.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "tests/smu7_hwmgr/smu7_rig.h"

namespace s7_bios_test {

using namespace s7;
namespace a = sim::atom;

// A command table that answers the dword `out` whatever it is asked.
// `bytes` is the size of the caller's parameter block.
std::vector<uint8_t> answer(u32 out, uint8_t bytes = 8) {
  a::Code c;
  c.move(a::ps(0), a::imm(out));
  // A 4-byte parameter block holds only dword 0, so dword 1 is cleared just for larger blocks.
  // With the default 8 bytes the caller reads its answer followed by a zero.
  if (bytes > 4) c.move(a::ps(1), a::imm(0));
  c.eot();
  return c.table(0, bytes);
}

// One zero-filled card serves every image. It is static, so it outlives each context that was
// parsed with its address.
orv::card_info* null_card() {
  static orv::card_info c = {};
  return &c;
}

// The image lives as long as the rig's device uses it.
struct Bios {
  // Initialised before the constructor body runs, which hands image.data() to the parser. The
  // string must then stay unchanged until the destructor has released the context.
  std::string image;
  orv::zeduve_device* adev;
  Bios(Rig& rig, const a::Image& img) : image(img.build()), adev(rig.adev) {
    adev->mode_info.atom_context = orv::zeduve_atom_parse(null_card(), image.data(), uint32_t(image.size()));
  }
  // Declare a Bios after its Rig: locals are destroyed in reverse order, so the context goes while
  // the device still exists, and the rig's own teardown finds a null pointer.
  ~Bios() {
    orv::zeduve_atom_destroy(adev->mode_info.atom_context);
    adev->mode_info.atom_context = nullptr;
  }
};

TEST(Smu7Bios, evv_voltage_limit) {
  std::vector<std::string> lines = on_machine([&] {
    // Both ends of the accepted range: 1999 passes, 2000 is already refused, and so is 0.
    for (u32 mv : {1999u, 2000u, 0u}) {
      // The tests that pass false run backend init and fini themselves; the others use rig.d
      // straight away.
      Rig rig(orv::CHIP_DEDUZUV10, false);
      rig.set_cap(pk::phm_cap_evv);
      rig.vddc_lookup({0xFF01, 900});
      // A record is a clock and an index into the lookup table. 30000 takes entry 1, the plain
      // 900, and 60000 takes entry 0, the leakage id, so entries[1] is the record whose voltage
      // gets patched.
      rig.sclk({{30000, 1}, {60000, 0}});
      rig.mclk({{15000, 1}});
      a::Image img;
      // The answer is in hundredths of a millivolt here: 1999 goes in as 199900 and has to come
      // back as 1999.
      img.command_tables[pk::ATOMCTRL_CMD_GET_VOLTAGE_INFO] = answer(mv * 100);
      Bios bios(rig, img);
      const int rc = pk::smu7_hwmgr_backend_init(rig.hw());
      if (mv == 1999) {
        ASSERT_EQ(rc, 0);
        auto* d = pk::smu7_priv(rig.hw());
        ASSERT_EQ(d->vddc_leakage.count, 1);
        EXPECT_EQ(d->vddc_leakage.leakage_id[0], 0xFF01);
        EXPECT_EQ(d->vddc_leakage.actual_voltage[0], 1999);
        // The lookup table was patched, and the record that names it.
        EXPECT_EQ(rig.v1->vdd_dep_on_sclk->entries[1].vddc, 1999);
        pk::smu7_hwmgr_backend_fini(rig.hw());
      } else {
        // A failed init leaves no backend, so on this path there is no private data to inspect and
        // nothing to hand to fini.
        EXPECT_EQ(rc, -22) << mv;
        EXPECT_EQ(rig.h.backend, nullptr);
      }
    }
  });
  // One line for 2000 and one for 0; the 1999 run adds none.
  EXPECT_EQ(count_lines(lines, "Get EVV Voltage Failed.  Abort Driver loading!"), 2);
}

TEST(Smu7Bios, evv_clock_stretcher_raises_the_first_matching_clock_once) {
  on_machine([&] {
    Rig rig(orv::CHIP_DEDUZUV10);
    rig.set_cap(pk::phm_cap_clock_stretcher);
    rig.vddc_lookup({0xFF01});
    // Records 0 and 2 name the id; record 1 has the clock with the stretcher off.
    rig.sclk({{30000, 0, 0, 0, 0, 0, 0}, {30000, 1, 0, 0, 0, 0, 0}, {30000, 0, 0, 0, 0, 0, 0}});
    a::Image img;
    // The answer is the clock it was asked about (parameter dword 1), so the
    // voltage tells the clock: 35000 / 100 = 350 mV.
    a::Code c;
    c.move(a::ps(0), a::ps(1));
    c.eot();
    img.command_tables[pk::ATOMCTRL_CMD_GET_VOLTAGE_INFO] = c.table(0, 8);
    Bios bios(rig, img);
    EXPECT_EQ(pk::smu7_get_evv_voltages(rig.hw()), 0);
    ASSERT_EQ(rig.d->vddc_leakage.count, 1);
    // A single raise of 5000 takes 30000 to 35000. Without the raise the voltage would read 300,
    // and with a second one, for record 2, it would read 400.
    EXPECT_EQ(rig.d->vddc_leakage.actual_voltage[0], 350);
  });
}

TEST(Smu7Bios, edc_offset_by_the_leakage_fuse) {
  on_machine([&] {
    struct Case {
      uint16_t threshold;
      u32 fuse;
      u32 first_word;
    } cases[] = {{6, 5, 0x11111111}, {5, 5, 0x22222222}, {0, 5, 0x22222222}};
    // The fuse value is compared with the threshold: 5 is below 6 and selects the table at byte
    // 40, while a threshold equal to the fuse or below it selects the one at byte 140.
    for (const Case& c : cases) {
      Rig rig(orv::CHIP_DEDUZUV12, false);
      a::Image img;
      // Bytes 14 and 16 hold the offsets of the two tables. Each has 24 dwords, so they fill bytes
      // 40 to 135 and 140 to 235, without overlap and inside the 240 bytes.
      a::DataTable gfx(2, 1, 240);
      gfx.u16(12, c.threshold).u16(14, 40).u16(16, 140);
      for (u32 i = 0; i < 24; i++) {
        gfx.u32(40 + 4 * i, 0x11111111);
        gfx.u32(140 + 4 * i, 0x22222222);
      }
      img.data_tables[pk::ATOMCTRL_GFX_INFO] = gfx.build();
      // The fuse command is given a 4-byte block, so its answer must not write a second dword.
      img.command_tables[pk::ATOMCTRL_CMD_READ_EFUSE] = answer(c.fuse, 4);
      Bios bios(rig, img);
      ASSERT_EQ(pk::smu7_hwmgr_backend_init(rig.hw()), 0);
      auto* d = pk::smu7_priv(rig.hw());
      EXPECT_FALSE(d->disable_edc_leakage_controller);
      EXPECT_EQ(d->edc_hilo_leakage_offsets.threshold, c.threshold);
      EXPECT_EQ(d->edc_leakage_table[0], c.first_word) << c.threshold;
      // The last of the 24 words is checked as well, so a copy that stops early or mixes the two
      // tables at the end fails.
      EXPECT_EQ(d->edc_leakage_table[23], c.first_word);
      pk::smu7_hwmgr_backend_fini(rig.hw());
    }
    // An offset of 0 reads no table.
    Rig rig(orv::CHIP_ZOROV, false);
    a::Image img;
    a::DataTable gfx(2, 1, 240);
    // The first offset is 0, while the second still points at a word holding 7. The zero expected
    // below therefore shows that neither that word nor the table header at byte 0 was copied.
    gfx.u16(12, 1).u16(14, 0).u16(16, 140).u32(140, 7);
    img.data_tables[pk::ATOMCTRL_GFX_INFO] = gfx.build();
    Bios bios(rig, img);
    ASSERT_EQ(pk::smu7_hwmgr_backend_init(rig.hw()), 0);
    EXPECT_EQ(pk::smu7_priv(rig.hw())->edc_leakage_table[0], 0u);
    pk::smu7_hwmgr_backend_fini(rig.hw());
  });
}

TEST(Smu7Bios, boot_state_from_the_firmware_table_and_the_link) {
  on_machine([&] {
    Rig rig;
    a::Image img;
    a::DataTable fw(2, 2, 100);
    fw.u32(8, 85000).u32(12, 150000).u16(46, 1100).u16(78, 950).u16(92, 1500);
    img.data_tables[pk::ATOMCTRL_FIRMWARE_INFO] = fw.build();
    Bios bios(rig, img);
    rig.bench.in(PCIE, r::smu7_ixPCIE_LC_SPEED_CNTL) = 2u << 13;
    // The width field holds a code, not a lane count: code 4 has to come out as 8 lanes. The speed
    // field above is expected back unchanged, as 2.
    rig.bench.in(PCIE, r::smu7_ixPCIE_LC_LINK_WIDTH_CNTL) = 4u << 4;   // x8
    // The SMU 7 state is laid over the hardware member of the generic state, so the zeroed buffer
    // is aligned for it and has 64 spare bytes behind the generic part.
    alignas(8) uint8_t bytes[sizeof(pk::pp_power_state) + 64] = {};
    auto* hw = reinterpret_cast<pk::smu7_power_state*>(&reinterpret_cast<pk::pp_power_state*>(bytes)->hardware);
    EXPECT_EQ(pk::smu7_patch_boot_state(rig.hw(), reinterpret_cast<pk::pp_hw_power_state*>(hw)), 0);
    const auto& b = rig.d->vbios_boot_state;
    EXPECT_EQ(b.sclk_bootup_value, 85000u);
    EXPECT_EQ(b.mclk_bootup_value, 150000u);
    EXPECT_EQ(b.vddc_bootup_value, 1100);
    EXPECT_EQ(b.vddci_bootup_value, 950);
    EXPECT_EQ(b.mvdd_bootup_value, 1500);
    EXPECT_EQ(b.pcie_gen_bootup_value, 2);
    EXPECT_EQ(b.pcie_lane_bootup_value, 8);
    EXPECT_EQ(hw->performance_levels[0].engine_clock, 85000u);
    EXPECT_EQ(hw->performance_levels[0].memory_clock, 150000u);
    EXPECT_EQ(hw->performance_levels[0].pcie_lane, 8);
    // Without the table nothing changes.
    Rig none;
    // A marker no firmware table would supply here. It must survive the call, which still returns
    // 0 when the device has no BIOS image.
    hw->performance_levels[0].engine_clock = 1;
    EXPECT_EQ(pk::smu7_patch_boot_state(none.hw(), reinterpret_cast<pk::pp_hw_power_state*>(hw)), 0);
    EXPECT_EQ(hw->performance_levels[0].engine_clock, 1u);
  });
}

}  // namespace s7_bios_test

namespace s7_bios_test {

TEST(Smu7Bios, efuse_leakage_bins) {
  on_machine([&] {
    Rig rig(orv::CHIP_DUVA);
    a::Image img;
    a::DataTable t(2, 1, 64);
    // Fields follow each other without padding, hence 16-bit offsets at odd bytes such as 5 and
    // 13. Each count byte is followed by the offsets of its arrays.
    t.u8(4, 1).u16(5, 20).u16(20, 0xFFFF);                                        // one bin
    // Two ids at byte 24 pair with two voltages at byte 28: 0xFF01 gives 1100, and 0xFF02 gives
    // 0xFF02 again, which is no real voltage.
    t.u8(7, 2).u16(8, 24).u16(10, 28).u16(24, 0xFF01).u16(26, 0xFF02).u16(28, 1100).u16(30, 0xFF02);
    t.u8(12, 1).u16(13, 32).u16(15, 34).u16(32, 0xFF01).u16(34, 900);
    img.data_tables[pk::ATOMCTRL_ASIC_PROFILING_INFO] = t.build();
    // The leakage id is returned in the upper half of the dword, so 0x1234 is shifted by 16. It
    // falls into the single bin, whose limit is 0xFFFF.
    img.command_tables[pk::ATOMCTRL_CMD_SET_VOLTAGE] = answer(0x1234u << 16, 4);
    Bios bios(rig, img);
    pk::smu7_get_elb_voltages(rig.hw());
    ASSERT_EQ(rig.d->vddc_leakage.count, 1);   // an id that maps to itself is left out
    EXPECT_EQ(rig.d->vddc_leakage.leakage_id[0], 0xFF01);
    EXPECT_EQ(rig.d->vddc_leakage.actual_voltage[0], 1100);
    ASSERT_EQ(rig.d->vddci_leakage.count, 1);
    EXPECT_EQ(rig.d->vddci_leakage.actual_voltage[0], 900);
    // Without the leakage id nothing is read.
    Rig none(orv::CHIP_DUVA);
    a::Image img2;
    // The same profiling table, but no command table to answer with a leakage id, so the bins
    // alone must not fill the leakage list.
    img2.data_tables[pk::ATOMCTRL_ASIC_PROFILING_INFO] = t.build();
    Bios bios2(none, img2);
    pk::smu7_get_elb_voltages(none.hw());
    EXPECT_EQ(none.d->vddc_leakage.count, 0);
  });
}

TEST(Smu7Bios, overdrive_voltage_range_from_the_bios) {
  on_machine([&] {
    struct Case {
      u32 max, min;
      u32 want_min, want_max;
    } cases[] = {{125000, 80000, 800, 1250}, {90000, 95000, 900, 1000}, {250000, 0, 900, 1000}, {200000, 100, 1, 2000}};
    // BIOS limits are in hundredths of a millivolt: 125000 and 80000 become 1250 and 800. The
    // second and third cases end at the clock table's own 900 to 1000. The last shows that 1 and
    // 2000 are still accepted.
    for (const Case& c : cases) {
      Rig rig(orv::CHIP_DEDUZUV10);
      rig.h.od_enabled = true;
      // The third value of a record is its voltage. The fallback range comes from these engine
      // clock records; the memory clock's 850 does not lower it.
      rig.sclk({{30000, 0, 900}, {60000, 0, 1000}});
      rig.mclk({{15000, 0, 850}});
      rig.d->use_pcie_performance_levels = true;
      a::Image img;
      img.data_tables[pk::ATOMCTRL_ASIC_PROFILING_INFO] = a::DataTable(3, 1, 32).u32(4, c.max).u32(8, c.min).build();
      Bios bios(rig, img);
      pk::smu7_setup_default_dpm_tables(rig.hw());
      EXPECT_EQ(rig.d->odn_table.min_vddc, c.want_min) << c.max;
      EXPECT_EQ(rig.d->odn_table.max_vddc, c.want_max) << c.max;
    }
  });
}

}  // namespace s7_bios_test

namespace s7_bios_test {

TEST(Smu7Bios, vddgfx_evv_voltages) {
  std::vector<std::string> lines = on_machine([&] {
    for (u32 mv : {1500u, 2000u}) {
      Rig rig(orv::CHIP_DEDUZUV12);
      rig.d->vddgfx_control = pk::SMU7_VOLTAGE_CONTROL_BY_SVID2;
      // Only this table holds a leakage id, and the VDDC table has a plain 900. That is why the
      // VDDC leakage count must stay 0 in both runs.
      rig.vddgfx_lookup({0xFF01});
      rig.vddc_lookup({900});
      rig.sclk({{30000, 0}});
      a::Image img;
      // Unlike in evv_voltage_limit, the answer for this chip is not scaled by 100: 1500 is
      // accepted as it stands and 2000 is refused.
      img.command_tables[pk::ATOMCTRL_CMD_GET_VOLTAGE_INFO] = answer(mv);
      Bios bios(rig, img);
      const int rc = pk::smu7_get_evv_voltages(rig.hw());
      EXPECT_EQ(rc, mv == 2000 ? -22 : 0);
      EXPECT_EQ(rig.d->vddgfx_leakage.count, mv == 2000 ? 0 : 1);
      EXPECT_EQ(rig.d->vddc_leakage.count, 0);
      // Expected in the refused run too, so the range has to be set whether or not the voltage
      // lookup succeeds.
      EXPECT_EQ(rig.d->ro_range_maximum, 2100u);
    }
  });
  EXPECT_EQ(count_lines(lines, "Invalid VDDGFX value!"), 1);
}

}  // namespace s7_bios_test

namespace s7_bios_test {

struct VObj {
  uint8_t type, mode;
  uint16_t load_line = 0;
};

// A voltage object table of objects: GPIO look-up objects without entries,
// SVI2 objects with their load-line word.
std::vector<uint8_t> voltage_objects(const std::vector<VObj>& objs) {
  // The objects start at byte 4, behind the table header. Six objects make 4 + 6 x 12 = 76 bytes.
  uint32_t size = 4;
  for (const VObj& o : objs) size += o.mode == pk::VOLTAGE_OBJ_SVID2 ? 12 : 12;
  a::DataTable t(3, 1, uint16_t(size));
  uint32_t at = 4;
  for (const VObj& o : objs) {
    // The 16-bit word at offset 2 is the object's own size; it must match the step of 12 below for
    // the next object to be found.
    t.u8(at, o.type).u8(at + 1, o.mode).u16(at + 2, 12);
    if (o.mode == pk::VOLTAGE_OBJ_SVID2) t.u16(at + 4, o.load_line);
    at += 12;
  }
  return t.build();
}

TEST(Smu7Bios, voltage_control_and_phase_shedding) {
  on_machine([&] {
    struct Case {
      u32 chip;
      std::vector<VObj> objs;
      u32 vddc, vddgfx, mvdd, vddci;
      uint8_t phase;
    } cases[] = {
        {orv::CHIP_DEDUZUV12,
         {{pk::VOLTAGE_TYPE_VDDC, pk::VOLTAGE_OBJ_GPIO_LUT}, {pk::VOLTAGE_TYPE_VDDC, pk::VOLTAGE_OBJ_SVID2, 1u << 5},
          {5, pk::VOLTAGE_OBJ_SVID2}, {pk::VOLTAGE_TYPE_MVDDC, pk::VOLTAGE_OBJ_SVID2},
          {pk::VOLTAGE_TYPE_MVDDC, pk::VOLTAGE_OBJ_GPIO_LUT}, {pk::VOLTAGE_TYPE_VDDCI, pk::VOLTAGE_OBJ_SVID2}},
         2, 2, 1, 2, 2},
        {orv::CHIP_DEDUZUV12, {{pk::VOLTAGE_TYPE_VDDC, pk::VOLTAGE_OBJ_SVID2, 3u << 5}}, 2, 0, 0, 0, 3},
        {orv::CHIP_DEDUZUV10, {{pk::VOLTAGE_TYPE_VDDC, pk::VOLTAGE_OBJ_SVID2, 1u << 5}}, 2, 0, 0, 0, 1},
        {orv::CHIP_DEDUZUV12, {{pk::VOLTAGE_TYPE_VDDC, pk::VOLTAGE_OBJ_GPIO_LUT}}, 1, 0, 0, 0, 1},
    };
    // Control values are 0 for none, 1 for GPIO and 2 for SVID2. The first case lists both kinds
    // for two rails: VDDC takes SVID2 and MVDD takes GPIO, whichever comes first. On
    // CHIP_DEDUZUV12 the load-line bits 1u << 5 give phase 2 and 3u << 5 give 3; CHIP_DEDUZUV10
    // gives 1 for the same 1u << 5, as does a VDDC rail without SVID2.
    for (const Case& c : cases) {
      Rig rig(c.chip, false);
      // All three capabilities start set, so init has to withdraw those whose rail has no usable
      // object; the checks below rely on that.
      for (u32 cap : {pk::phm_cap_vddgfx_control, pk::phm_cap_mvdd_control, pk::phm_cap_vddci_control})
        rig.set_cap(cap);
      a::Image img;
      img.data_tables[pk::ATOMCTRL_VOLTAGE_OBJECT_INFO] = voltage_objects(c.objs);
      img.data_tables[pk::ATOMCTRL_GFX_INFO] = a::DataTable(2, 1, 32).build();   // no EDC offsets
      Bios bios(rig, img);
      ASSERT_EQ(pk::smu7_hwmgr_backend_init(rig.hw()), 0);
      auto* d = pk::smu7_priv(rig.hw());
      EXPECT_EQ(d->vddc_control, c.vddc) << c.chip << " " << c.objs.size();
      EXPECT_EQ(d->vddgfx_control, c.vddgfx);
      EXPECT_EQ(d->mvdd_control, c.mvdd);
      EXPECT_EQ(d->vddci_control, c.vddci);
      EXPECT_EQ(d->vddc_phase_shed_control, c.phase) << c.chip << " " << c.objs.size();
      EXPECT_EQ(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_vddgfx_control), c.vddgfx != 0);
      EXPECT_EQ(pk::phm_cap_enabled(rig.hw(), pk::phm_cap_mvdd_control), c.mvdd != 0);
      pk::smu7_hwmgr_backend_fini(rig.hw());
    }
    // Without the capabilities the rails are not looked at.
    Rig rig(orv::CHIP_DEDUZUV10, false);
    a::Image img;
    // Both rails have objects that would be picked up if the capabilities were set, so the zeros
    // below come from the missing capabilities and not from an empty table.
    img.data_tables[pk::ATOMCTRL_VOLTAGE_OBJECT_INFO] =
        voltage_objects({{5, pk::VOLTAGE_OBJ_SVID2}, {pk::VOLTAGE_TYPE_MVDDC, pk::VOLTAGE_OBJ_GPIO_LUT}});
    Bios bios(rig, img);
    ASSERT_EQ(pk::smu7_hwmgr_backend_init(rig.hw()), 0);
    EXPECT_EQ(pk::smu7_priv(rig.hw())->vddgfx_control, 0u);
    EXPECT_EQ(pk::smu7_priv(rig.hw())->mvdd_control, 0u);
    pk::smu7_hwmgr_backend_fini(rig.hw());
  });
}

}  // namespace s7_bios_test
