// The Zeda10 back end against a hand-built parsed table, a video BIOS that
// holds only its voltage objects, a register file behind the device's MMIO
// window and an SMU that records every message and answers from a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "drivers/gpu/drm/dov/pm/powerkit/ppatomfwctrl.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_hwmgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/atom.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/fixtures/atom/atom_asm.h"
#include "tests/powerkit/pk_fixture.h"
#include "tests/support/call_ref.h"

namespace zeda10_hwmgr_test {

namespace pk = orv::pk;
namespace a = sim::atom;
using orv::u32;

// --- The scripted SMU --------------------------------------------------------

struct Msg {
  // The parameter of a message sent without one is recorded as kNoParam. The comparison takes both
  // fields, so a whole run of messages can be checked in order against a vector, as the buffer
  // notice test does.
  uint32_t msg, param;
  bool operator==(const Msg& o) const { return msg == o.msg && param == o.param; }
};
// It has two uses: s_send records it for a message that carries no parameter, and Smu::got takes
// it as "any parameter". A got() call can therefore not ask for a message sent without a
// parameter; compare the entries of `sent` for that.
constexpr uint32_t kNoParam = 0xFFFFFFFFu;

// This is the firmware's side of a test. What the driver sends collects in `sent` and `tables`,
// and the other fields decide how the SMU answers. A test may change them between two driver
// calls, so that a step which succeeded before is refused the next time.
struct Smu {
  std::vector<Msg> sent;
  std::map<uint32_t, uint32_t> answer;   // by message
  std::set<uint32_t> fail_msg;           // messages that fail
  uint32_t fail_enable_bits = 0;         // feature bits whose enable request fails
  uint32_t fail_disable_bits = 0;
  uint32_t last = 0;
  std::vector<uint16_t> tables;   // table ids sent
  bool fail_tables = false;
  uint32_t enabled = 0;           // what the SMU runs
  // A message is recorded before it is judged, so a refused one still counts in got() and count().
  // A feature request is refused whole when one of its bits is in the fail mask, and `enabled`
  // then stays as it was: enabling bits 0x7 with fail_enable_bits 0x1 returns -1 and turns on
  // nothing.
  int send(uint16_t m, uint32_t p) {
    sent.push_back({m, p});
    last = m;
    if (fail_msg.count(m)) return -1;
    if (m == pk::ZEDA10_MSG_EnableSmuFeatures) {
      if (p & fail_enable_bits) return -1;
      enabled |= p;
    }
    if (m == pk::ZEDA10_MSG_DisableSmuFeatures) {
      if (p & fail_disable_bits) return -1;
      enabled &= ~p;
    }
    return 0;
  }
  // The search covers the record since the Rig was built, so a message sent by init also matches.
  // Tests that ask about one step clear `sent` right before it.
  bool got(uint32_t m, uint32_t p = kNoParam) const {
    for (const Msg& s : sent)
      if (s.msg == m && (p == kNoParam || s.param == p)) return true;
    return false;
  }
  size_t count(uint32_t m) const {
    size_t n = 0;
    for (const Msg& s : sent) n += s.msg == m;
    return n;
  }
};
// The message callbacks are plain function pointers and get only the hardware manager, so they
// reach the scripted SMU through this global. Rig's constructor sets it and its destructor clears
// it, which means that just one Rig may exist at a time.
Smu* smu = nullptr;

int s_send(pk::pp_hwmgr*, uint16_t m) { return smu->send(m, kNoParam); }
int s_send_p(pk::pp_hwmgr*, uint16_t m, uint32_t p) { return smu->send(m, p); }
// The argument belongs to the last message sent, as `last` keeps it. The enabled features come
// from the live mask rather than the script, so they follow the enable and disable requests. A
// message without a scripted answer yields 0; a test that scripts no firmware version or serial
// number makes the driver read zeros.
uint32_t s_arg(pk::pp_hwmgr*) {
  if (smu->last == pk::ZEDA10_MSG_GetEnabledSmuFeatures) return smu->enabled;
  auto it = smu->answer.find(smu->last);
  return it == smu->answer.end() ? 0 : it->second;
}
// Only the table id is kept, also for a transfer that is then refused. The bytes are ignored and
// nothing is written to the buffer, so tests read the contents from the back end's own copies,
// such as smc_pptable and fuse_override.
int s_table(pk::pp_hwmgr*, uint8_t*, uint16_t id, bool) {
  smu->tables.push_back(id);
  return smu->fail_tables ? -22 : 0;
}
// The value-initialised struct leaves the slots not named here null. A driver path that starts to
// use another SMU callback needs it added in this place.
const pk::pp_smumgr_funcs kSmu = [] {
  pk::pp_smumgr_funcs f{};
  f.name = "zeda10_test_smu";
  f.send_msg_to_smc = s_send;
  f.send_msg_to_smc_with_parameter = s_send_p;
  f.get_argument = s_arg;
  f.smc_table_manager = s_table;
  return f;
}();

// --- Registers ---------------------------------------------------------------

constexpr uint32_t kThm = 0x1000, kDf = 0x2000, kSmuio = 0x3000, kGc[2] = {0x4000, 0x5000};
// These arrays have static lifetime because the device's reg_offset entries keep pointers to them.
// The bases are in 32-bit words, the unit in which Rig::reg indexes the register file.
const uint32_t kThmBase[1] = {kThm}, kDfBase[1] = {kDf}, kSmuioBase[1] = {kSmuio};
// The DIDT space is a map, reached through a global like the SMU. Looking up a missing register
// creates it with 0, so a read leaves an entry too, and count() == 0 for a register proves that it
// was neither read nor written.
std::map<uint32_t, uint32_t>* didt = nullptr;
uint32_t didt_r(orv::zeduve_device*, uint32_t r) { return (*didt)[r]; }
void didt_w(orv::zeduve_device*, uint32_t r, uint32_t v) { (*didt)[r] = v; }

// --- The parsed table ---------------------------------------------------------

struct Dep {
  // Clocks are in steps of 10 kHz: 94500 is listed as 945 MHz and reported to the display as
  // 945000 kHz. The voltage members are indices into the lookup tables, not millivolts.
  uint32_t clk;
  // The two defaults let tables that need just the first voltage be written as {clock, index}. The
  // memory clock table gives all three.
  uint8_t vdd, vddci = 0, mvdd = 0;
};

// A hardware manager on a Zeda10 device with the tables given.
struct Rig {
  // `b` has to stay ahead of `h`, since members are initialised in the order of their declaration
  // and `h` is taken from b.hw. The constructor gives the device and its tables but does not start
  // the back end: a test first changes what it needs (tables, feature mask, scripted answers) and
  // then calls init(), which reads them.
  pkt::Bare b{orv::ZEDUVE_FAMILY_AI, orv::CHIP_ZEDA10};
  Smu s;
  // The register file has 0x8000 words, enough for the highest one the tests look at, kGc[1] +
  // 0x2200 = 0x7200. The device holds a raw pointer to this storage, so the vector must not be
  // resized once the constructor has run.
  std::vector<uint32_t> regs = std::vector<uint32_t>(0x8000, 0);
  std::map<uint32_t, uint32_t> didt_regs;
  std::vector<std::vector<uint8_t>> store;
  pk::zeda10_pptable_info info{};
  std::string image;
  pk::phm_tdp_table tdp{};
  pk::pp_hwmgr* h = b.hw;

  // The flags choose what the video BIOS holds. Without `svid2` the back end refuses to start;
  // without `dividers` it starts, but building the SMC table fails at the engine clock levels;
  // without `avfs` the AVFS feature ends up unsupported.
  explicit Rig(bool svid2 = true, bool dividers = false, bool avfs = false) {
    smu = &s;
    didt = &didt_regs;
    orv::zeduve_device* adev = b.adev;
    adev->rmmio = regs.data();
    adev->rmmio_size = uint32_t(regs.size() * 4);
    adev->reg_offset[orv::THM_HWIP][0] = kThmBase;
    adev->reg_offset[orv::DF_HWIP][0] = kDfBase;
    adev->reg_offset[orv::SMUIO_HWIP][0] = kSmuioBase;
    adev->reg_offset[orv::GC_HWIP][0] = kGc;
    adev->didt_rreg = didt_r;
    adev->didt_wreg = didt_w;
    orv::mutex_init(&adev->grbm_idx_mutex, "&adev->grbm_idx_mutex");
    a::Image img;
    img.data_tables[pk::ATOMFW_VOLTAGE_OBJECT_INFO] = voltage_objects(svid2);
    if (dividers) {
      // Dividers for any clock: feedback multiplier = the clock, divider id 3.
      a::Code c;
      // The command leaves the clock's low 24 bits in the second parameter and puts 3 into the top
      // byte of the first. That 3 is the divider id the tests look for in the GFXCLK levels and in
      // the LCLK, ECLK and VCLK divider slots, and 0x77 is the word they expect at offset 4 of a
      // GFXCLK level.
      c.move(a::ps(1), a::ps(0)).op(a::AND, a::ps(1), a::imm(0x00FFFFFF));
      c.move(a::ps(2), a::imm(0x77)).move(a::ps(3), a::imm(0x00015555));
      c.op(a::OR, a::ps(0), a::imm(0x03000000)).eot();
      img.command_tables[pk::ATOMFW_CMD_COMPUTE_GPU_CLOCK] = c.table(0, 16);
      a::DataTable smu_info(3, 1, 28);
      // Bytes 20 to 27 get the distinct values 0x10 to 0x17, so a value found later tells which
      // byte it came from: the 0x12 expected in the first VR-hot slot is byte 22, and the 0x15
      // three slots on is byte 25.
      for (uint32_t i = 0; i < 8; i++) smu_info.u8(20 + i, uint8_t(0x10 + i));
      img.data_tables[pk::ATOMFW_SMU_INFO] = smu_info.build();
    }
    // Apart from the two voltages and the flag bytes, a field's value repeats the digits of its
    // offset: 0x74 sits at offset 74 and 0x112 at offset 112. A test that finds 0x112 in the SMC
    // table thus knows which field was copied. The voltages are 1200 mV at offset 4 and 700 mV at
    // offset 8.
    if (avfs)
      img.data_tables[pk::ATOMFW_ASIC_PROFILING_INFO] = a::DataTable(4, 2, 164)
                                                            .u32(4, 1200).u32(8, 700).u16(28, 0x28).u32(74, 0x74)
                                                            .u8(83, 1).u16(84, 0x84).u32(100, 0x100).u32(112, 0x112)
                                                            .u32(136, 0x136).u32(156, 0x156).u8(160, 1).u8(161, 1)
                                                            .build();
    // The image is a member, so its bytes last as long as the atom context parsed from them. The
    // destructor destroys the context in its body, before the members go.
    image = img.build();
    adev->mode_info.atom_context = orv::zeduve_atom_parse(null_card(), image.data(), uint32_t(image.size()));
    h->device = orv::zeduve_cgs_create_device(adev);
    h->smumgr_funcs = &kSmu;
    h->hwmgr_funcs = &pk::zeda10_hwmgr_funcs;
    h->pptable_info = &info;
    // With every bit set no feature is masked off. Tests clear single bits before init() to switch
    // a feature off.
    h->feature_mask = 0xFFFFFFFFu;
    h->usec_timeout = 1000;
    info.tdp_table = &tdp;
    // VDDC lookup 800..870 (8), VDDCI 700..730, VDDMEM 1350, 1200.
    info.vddc_lookup_table = lookup({800, 810, 820, 830, 840, 850, 860, 870});
    info.vddci_lookup_table = lookup({700, 710, 720, 730});
    // The first two memory voltages are equal, so the memory clock table's entries 0 and 1 resolve
    // to the same 1350 mV. The voltage table test relies on this pair to see a repeat dropped.
    info.vddmem_lookup_table = lookup({1350, 1350, 1200});
    info.vdd_dep_on_socclk = dep({{60000, 0}, {80000, 1}, {90000, 2}, {100000, 3}, {110000, 4}});
    // The top engine clock skips to index 7, the last lookup entry (870 mV), while the top SOC
    // clock uses index 4 (840 mV). The two maxima differ, so a test can tell which table a voltage
    // was taken from.
    info.vdd_dep_on_gfxclk = dep({{85200, 0}, {99100, 1}, {113800, 2}, {126900, 3}, {152900, 7}});
    info.vdd_dep_on_mclk = dep({{30000, 0, 0, 0}, {80000, 1, 1, 1}, {94500, 2, 2, 2}});
    info.vdd_dep_on_dcefclk = dep({{60000, 0}, {70000, 1}});
    info.vdd_dep_on_pixclk = dep({{40000, 0}});
    info.vdd_dep_on_dispclk = dep({{50000, 0}});
    info.vdd_dep_on_phyclk = dep({{54000, 0}});
  }
  ~Rig() {
    // The back end exists only if init() got far enough: it is null after a refused voltage
    // object, but is still there after a failed serial number read. It is released first, while
    // the cgs device, the atom context and the scripted SMU can still be reached; the two globals
    // are cleared last.
    if (h->backend) pk::zeda10_hwmgr_backend_fini(h);
    orv::zeduve_cgs_destroy_device(h->device);
    orv::zeduve_atom_destroy(b.adev->mode_info.atom_context);
    smu = nullptr;
    didt = nullptr;
  }
  static orv::card_info* null_card() {
    // One zeroed card_info serves every Rig. It has no register callbacks, so the BIOS commands
    // and tables built for these tests must not depend on register access through the card.
    static orv::card_info c = {};
    return &c;
  }
  // An SVID2 object for VDDC (telemetry offset 0x11, slope 0x22) unless
  // `svid2` is false (then a GPIO one), and the LED pins' GPIO object.
  static std::vector<uint8_t> voltage_objects(bool svid2) {
    // The size is a 4-byte header, a 12-byte VDDC object, and 12 + 6 bytes for the GPIO object
    // with one entry, 34 in total. A further GPIO entry must be added here and to that object's
    // own size of 18.
    const uint32_t size = 4 + 12 + 12 + 6;
    a::DataTable t(4, 1, uint16_t(size));
    uint32_t at = 4;
    t.u8(at, pk::VOLTAGE_TYPE_VDDC).u8(at + 1, svid2 ? pk::VOLTAGE_OBJ_SVID2 : pk::VOLTAGE_OBJ_GPIO_LUT).u16(at + 2, 12);
    // The last two bytes become the telemetry word with the slope on top: offset 0x11 and slope
    // 0x22 give 0x2211, which is also the parameter of the telemetry message at bring-up.
    t.u8(at + 4, 0x25).u8(at + 5, 0x12).u8(at + 6, 1).u8(at + 7, 2).u8(at + 8, 0x11).u8(at + 9, 0x22);
    at += 12;
    t.u8(at, 8).u8(at + 1, pk::VOLTAGE_OBJ_GPIO_LUT).u16(at + 2, 18);
    t.u8(at + 5, 1).u32(at + 8, 0x00A4);   // bits 2, 5, 7
    t.u32(at + 12, 0).u16(at + 16, 900);
    return t.build();
  }
  template <typename T>
  T* room(size_t bytes) {
    // Growing `store` moves the inner vectors but not their heap buffers, so pointers handed out
    // earlier stay valid until the Rig goes. The bytes start at zero, and tests count on that for
    // the voltages the driver has not filled in.
    store.emplace_back(bytes, 0);
    return reinterpret_cast<T*>(store.back().data());
  }
  pk::phm_ppt_v1_voltage_lookup_table* lookup(const std::vector<uint16_t>& v) {
    // The lookup table has a fixed size, so `v` may hold no more entries than the struct's array.
    // The fields besides us_vdd stay zero.
    auto* t = room<pk::phm_ppt_v1_voltage_lookup_table>(sizeof(pk::phm_ppt_v1_voltage_lookup_table));
    t->count = uint32_t(v.size());
    for (size_t i = 0; i < v.size(); i++) t->entries[i].us_vdd = v[i];
    return t;
  }
  pk::phm_ppt_v1_clock_voltage_table* dep(const std::vector<Dep>& v) {
    // The clock table ends in a variable number of records, so its room is computed: two 32-bit
    // header words plus the records. One extra zeroed record follows the last, so that a read one
    // past the count meets zeros and not foreign memory.
    auto* t = room<pk::phm_ppt_v1_clock_voltage_table>(sizeof(uint32_t) * 2 +
                                                       (v.size() + 1) * sizeof(pk::phm_ppt_v1_clock_voltage_record));
    t->count = uint32_t(v.size());
    for (size_t i = 0; i < v.size(); i++) {
      t->entries[i].clk = v[i].clk;
      t->entries[i].vdd_index = v[i].vdd;
      t->entries[i].vddci_index = v[i].vddci;
      t->entries[i].mvdd_index = v[i].mvdd;
    }
    return t;
  }
  uint32_t& reg(uint32_t base, uint32_t off) { return regs[base + off]; }
  // It is null until init() has created the back end, so settings that live there, such as
  // acg_loop_state or quad_eq, can be changed only after init().
  pk::zeda10_hwmgr* d() { return static_cast<pk::zeda10_hwmgr*>(h->backend); }
  int init() { return pk::zeda10_hwmgr_backend_init(h); }
};

std::vector<std::string> run(orvtest::CallRef<void()> fn) {
  // It returns the log lines written while `fn` ran, for count_lines. An ASSERT in the lambda
  // returns from the lambda alone: the Rig is still torn down and the checks after run() still
  // happen.
  return pkt::on_machine(fn);
}

// --- Initialisation ----------------------------------------------------------

TEST(Zeda10Hwmgr, feature_mask_and_firmware_decide_the_supported_features) {
  // The masks clear one bit at a time: 0xFFFFFFFE clears bit 0 and takes the engine clock DPM,
  // 0xFFFFFFEF clears bit 4 and takes PPT and TDC with the power containment capability, and
  // 0xFFFFFFF7 clears bit 3 and takes the deep sleep features. ACG is expected off in the one row
  // whose firmware version starts with 0x04.
  struct Case {
    uint32_t mask, smu_version;
    bool gfxclk, ppt, acg, ds;
  };
  const Case cases[] = {
      {0xFFFFFFFFu, 0x05001200, true, true, true, true},
      {0xFFFFFFFEu, 0x04001200, false, true, false, true},
      {0xFFFFFFEFu, 0x05000000, true, false, true, true},
      {0xFFFFFFF7u, 0x05000000, true, true, true, false},
  };
  for (const Case& c : cases)
    run([&] {
      Rig r;
      r.h->feature_mask = c.mask;
      // Capability 118 is set beforehand and expected to be gone afterwards, which shows that init
      // clears it rather than merely not setting it.
      pk::phm_cap_set(r.h, 118);
      r.s.answer[pk::Z10_MSG_GetSmuVersion] = c.smu_version;
      ASSERT_EQ(r.init(), 0);
      pk::zeda10_hwmgr* d = r.d();
      EXPECT_EQ(d->smu_features[pk::GNLD_DPM_GFXCLK].supported, c.gfxclk) << std::hex << c.mask;
      EXPECT_EQ(d->smu_features[pk::GNLD_PPT].supported, c.ppt);
      EXPECT_EQ(d->smu_features[pk::GNLD_TDC].supported, c.ppt);
      EXPECT_EQ(pk::phm_cap_enabled(r.h, pk::phm_cap_power_containment), c.ppt);
      EXPECT_EQ(d->smu_features[pk::GNLD_ACG].supported, c.acg);
      EXPECT_EQ(d->smu_features[pk::GNLD_DS_GFXCLK].supported, c.ds);
      EXPECT_EQ(d->smu_features[pk::GNLD_DS_DCEFCLK].supported, c.ds);
      EXPECT_FALSE(pk::phm_cap_enabled(r.h, 118));
      EXPECT_TRUE(pk::phm_cap_enabled(r.h, 116));
      EXPECT_EQ(r.h->smu_version, c.smu_version);
      EXPECT_FALSE(d->smu_features[pk::GNLD_FAST_PPT].supported);
      // A feature the back end does not map keeps the id 0xFFFF, while a mapped one gets the bit
      // of its id, as DIDT does with bit 27.
      EXPECT_EQ(d->smu_features[pk::GNLD_FAST_PPT].smu_feature_id, 0xFFFFu);
      EXPECT_EQ(d->smu_features[pk::GNLD_DIDT].smu_feature_bitmap, 1u << 27);
      EXPECT_EQ(d->telemetry, 0x2211u);
      EXPECT_EQ(d->voltage_control, 2u);
    });
}

TEST(Zeda10Hwmgr, init_reads_serial_number_and_sets_limits) {
  run([] {
    Rig r;
    r.s.answer[pk::Z10_MSG_ReadSerialNumTop32] = 0xDE0E4964;
    r.s.answer[pk::Z10_MSG_ReadSerialNumBottom32] = 0x0213EA94;
    r.h->thermal_controller.fan_max_rpm = 3000;
    r.h->fan_control_parameters.usFanPWMMinLimit = 20;
    ASSERT_EQ(r.init(), 0);
    // The message named "bottom" fills the upper half and the one named "top" the lower half:
    // 0x0213EA94 << 32 | 0xDE0E4964. The fuse lookup uses the same order, so swapping the halves
    // would make known chips go unrecognised.
    EXPECT_EQ(r.b.adev->virt.uniq_id, 0x0213EA94DE0E4964ull);
    EXPECT_EQ(r.h->max_clock_voltage_on_ac.sclk, 110000u);   // the top SOCCLK entry
    EXPECT_EQ(r.h->max_clock_voltage_on_ac.mclk, 94500u);
    // Index 4 of the top SOC clock entry gives 840 mV, and VDDCI index 2 of the top memory entry
    // gives 720 mV. The indices are replaced by voltages during init; the next two checks see the
    // same in the tables themselves.
    EXPECT_EQ(r.h->max_clock_voltage_on_ac.vddc, 840u);
    EXPECT_EQ(r.h->max_clock_voltage_on_ac.vddci, 720u);
    EXPECT_EQ(r.info.vdd_dep_on_gfxclk->entries[4].vddc, 870u);
    EXPECT_EQ(r.info.vdd_dep_on_mclk->entries[2].mvdd, 1200u);
    // The limit is a percentage of the maximum speed: 20 % of 3000 rpm is 600.
    EXPECT_EQ(r.d()->odn_fan_table.min_fan_limit, 600u);
    EXPECT_EQ(r.h->vbios_interrupt_id, 0x20000400u);
  });
}

TEST(Zeda10Hwmgr, init_refusals) {
  run([] {
    // With VDDC under GPIO control and not SVID2, init fails and leaves no back end behind, which
    // is the case the null test in Rig's destructor covers.
    Rig r(false);
    EXPECT_EQ(r.init(), -1);
    EXPECT_EQ(r.h->backend, nullptr);
  });
  for (uint32_t channel : {8u, 9u})
    run([&] {
      Rig r;
      // The channel field starts at bit 4 of this register. The value 8 is the last one accepted
      // and 9 is refused with -22.
      r.reg(kDf, 0x44) = channel << 4;
      EXPECT_EQ(r.init(), channel > 8 ? -22 : 0);
      if (channel == 8) EXPECT_EQ(r.d()->mem_channels, 8u);
    });
  run([] {
    Rig r;
    // A failure this late leaves the back end allocated. The caller still has to release it; here
    // Rig's destructor does.
    r.s.fail_msg.insert(pk::Z10_MSG_ReadSerialNumBottom32);
    EXPECT_EQ(r.init(), -1);
    EXPECT_NE(r.h->backend, nullptr);   // left for the release
  });
}

TEST(Zeda10Hwmgr, an_index_at_its_lookup_count_ends_the_patching) {
  struct Case {
    Dep bad;
    const char* message;
    uint32_t vddc, vddci;   // what the bad entry keeps
  };
  // An entry's indices are checked in the order VDDC, VDDCI, memory voltage, and the first one
  // equal to its table's count ends the work. The parts already resolved stay: with VDDCI index 4
  // of 4 the entry keeps its 810 mV core voltage but has no VDDCI, and the entries behind it stay
  // at 0. Init itself still succeeds.
  const Case cases[] = {
      {{80000, 8, 1, 1}, "zeduve: mclk[1] vddc index 8 out of bounds (8)", 0, 0},
      {{80000, 1, 4, 1}, "zeduve: mclk[1] vddci index 4 out of bounds (4)", 810, 0},
      {{80000, 1, 1, 3}, "zeduve: mclk[1] vddmem index 3 out of bounds (3)", 810, 710},
  };
  for (const Case& c : cases) {
    auto lines = run([&] {
      Rig r;
      r.info.vdd_dep_on_mclk = r.dep({{30000, 0, 0, 0}, c.bad, {94500, 2, 2, 2}});
      ASSERT_EQ(r.init(), 0);
      EXPECT_EQ(r.info.vdd_dep_on_mclk->entries[0].vddci, 700u);
      EXPECT_EQ(r.info.vdd_dep_on_mclk->entries[1].vddc, c.vddc);
      EXPECT_EQ(r.info.vdd_dep_on_mclk->entries[1].vddci, c.vddci);
      EXPECT_EQ(r.info.vdd_dep_on_mclk->entries[1].mvdd, 0u);
      EXPECT_EQ(r.info.vdd_dep_on_mclk->entries[2].vddc, 0u);
    });
    EXPECT_EQ(pkt::count_lines(lines, c.message), 1) << c.message;
  }
  auto lines = run([] {
    Rig r;
    // The bad index sits in the second entry of the DCEFCLK table, which the message calls
    // clk_dep[2][1]. Its first entry is already resolved; the tables behind it, the memory clock
    // table among them, are not reached and keep 0.
    r.info.vdd_dep_on_dcefclk = r.dep({{60000, 0}, {70000, 8}});
    ASSERT_EQ(r.init(), 0);
    EXPECT_EQ(r.info.vdd_dep_on_dcefclk->entries[0].vddc, 800u);
    EXPECT_EQ(r.info.vdd_dep_on_pixclk->entries[0].vddc, 0u);   // later tables stay unpatched
    EXPECT_EQ(r.info.vdd_dep_on_mclk->entries[0].vddc, 0u);
  });
  EXPECT_EQ(pkt::count_lines(lines, "zeduve: clk_dep[2][1] vddc index 8 out of bounds (8)"), 1);
}

TEST(Zeda10Hwmgr, setup_asic_writes_led_pins_and_the_display_count) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(pk::zeda10_setup_asic_task(r.h), 0);
    // The pin numbers are the positions of the set bits in the LED object's mask, lowest first:
    // 0xA4 is binary 10100100, so 2, 5 and 7.
    EXPECT_EQ(r.d()->smc_pptable[pk::PPT_LED_PINS], 2);
    EXPECT_EQ(r.d()->smc_pptable[pk::PPT_LED_PINS + 1], 5);
    EXPECT_EQ(r.d()->smc_pptable[pk::PPT_LED_PINS + 2], 7);
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_NumOfDisplays, 0));
  });
}

// --- DPM tables and voltage tables ------------------------------------------

TEST(Zeda10Hwmgr, default_dpm_tables_skip_falling_clocks) {
  run([] {
    Rig r;
    // A clock lower than the last level kept is left out, and an equal one stays. 300, 400, 400,
    // 350, 500 MHz thus become four levels: 350 falls below 400 and goes, while 500 is compared
    // with 400 and is added.
    r.info.vdd_dep_on_gfxclk = r.dep({{30000, 0}, {40000, 1}, {40000, 1}, {35000, 1}, {50000, 2}});
    r.info.pcie_table = r.room<pk::phm_ppt_v1_pcie_table>(64);
    r.info.pcie_table->count = 1;
    r.info.pcie_table->entries[0] = {3, 16, 0, 0, 50000};
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), 0);
    const auto& g = r.d()->dpm_table.gfx_table;
    ASSERT_EQ(g.count, 4u);
    const uint32_t want[4] = {30000, 40000, 40000, 50000};
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(g.dpm_levels[i].value, want[i]);
    EXPECT_EQ(g.dpm_state.soft_min_level, 0xFFu);
    // This test sets no overdrive limit, and the limit then takes the value of the highest engine
    // clock. The test that raises the top level sets 170000 beforehand to make room above the
    // table.
    EXPECT_EQ(r.h->od_engine_clock_limit, 50000u);
    const auto& p = r.d()->dpm_table.pcie_table;
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.pcie_gen[1], 3);   // one VBIOS entry serves both link levels
    EXPECT_EQ(p.lclk[1], 50000u);
    // The golden table is a second copy of the levels taken at set-up. The overdrive percentages
    // are measured against it after the live table has been changed.
    EXPECT_EQ(r.d()->golden_dpm_table.gfx_table.dpm_levels[3].value, 50000u);
  });
}

TEST(Zeda10Hwmgr, default_dpm_tables_need_the_three_clock_tables) {
  auto lines = run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    // A table with no entries is refused just like one that is absent. Each refusal stops at the
    // first table at fault.
    r.info.vdd_dep_on_mclk = r.dep({});
    EXPECT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), -22);
    // The empty memory table is still in place here, yet its message is expected just once over
    // both calls. That fixes the order: the engine clock table is checked before the memory clock
    // table.
    r.info.vdd_dep_on_gfxclk = nullptr;
    EXPECT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), -22);
  });
  EXPECT_EQ(pkt::count_lines(lines, "MCLK dependency table has to have is missing. This table is mandatory"), 1);
  EXPECT_EQ(pkt::count_lines(lines, "GFXCLK dependency table is missing. This table is mandatory"), 1);
}

TEST(Zeda10Hwmgr, voltage_tables_drop_repeats_and_keep_the_last_sixteen) {
  run([] {
    Rig r;
    r.info.vdd_dep_on_mclk = r.dep({{30000, 0, 0, 0}, {80000, 1, 1, 1}, {94500, 2, 2, 2}});
    std::vector<Dep> many;
    // Twenty entries are four more than the sixteen a voltage table holds, so the first four are
    // cut. The first one kept is entry 4 (index 4, 840 mV) and the last is entry 19 (index 19 % 8
    // = 3, 830 mV). The core voltages repeat after eight entries and still fill sixteen slots;
    // repeats are dropped from the memory voltages, where 1350, 1350, 1200 leave two.
    for (uint32_t i = 0; i < 20; i++) many.push_back({30000 + i, uint8_t(i % 8)});
    r.info.vdd_dep_on_gfxclk = r.dep(many);
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(pk::zeda10_construct_voltage_tables(r.h), 0);
    const auto& m = r.d()->mvdd_voltage_table;
    ASSERT_EQ(m.count, 2u);
    EXPECT_EQ(m.entries[0].value, 1350);
    EXPECT_EQ(m.entries[1].value, 1200);
    const auto& v = r.d()->vddc_voltage_table;
    ASSERT_EQ(v.count, 16u);
    EXPECT_EQ(v.entries[0].value, r.info.vdd_dep_on_gfxclk->entries[4].vddc);
    EXPECT_EQ(v.entries[15].value, r.info.vdd_dep_on_gfxclk->entries[19].vddc);
    EXPECT_EQ(pk::zeda10_trim_voltage_table(nullptr), -22);
  });
}

TEST(Zeda10Hwmgr, fuse_defaults_by_serial_number) {
  pk::zeda10_fuse_entry e{};
  // The curve values are signed, so the middle coefficient may be negative. A serial number
  // without an entry gives -22, and the SMC table is then built without sending a fuse override.
  ASSERT_EQ(pk::zeda10_get_default_fuse_value(0x0213F0FE992A3984ull, &e), 0);
  EXPECT_EQ(e.curve2[0], 11477);
  EXPECT_EQ(e.curve2[1], -4671);
  EXPECT_EQ(e.curve0[2], 977);
  EXPECT_EQ(pk::zeda10_get_default_fuse_value(0x1234, &e), -22);
}

TEST(Zeda10Hwmgr, soc_vids_repeat_the_last_lookup_voltage) {
  run([] {
    Rig r;
    r.info.vddc_lookup_table = r.lookup({900, 950});
    r.info.vdd_dep_on_socclk = r.dep({{60000, 0}});
    r.info.vdd_dep_on_gfxclk = r.dep({{60000, 0}});
    r.info.vdd_dep_on_dcefclk = r.dep({{60000, 0}});
    ASSERT_EQ(r.init(), 0);
    pk::zeda10_populate_vddc_soc_levels(r.h);
    // A voltage becomes a VID in steps of 6.25 mV down from 1550 mV, worked out in integers as
    // (1550 - mV) * 4 / 25. Here 900 mV gives 104 and 950 mV gives 96; a higher voltage has a
    // lower VID. Slots 1 to 7 repeat the last entry because the lookup table has just two.
    EXPECT_EQ(r.d()->smc_pptable[pk::PPT_SOC_VID], (1550 - 900) * 4 / 25);
    for (uint32_t i = 1; i < 8; i++) EXPECT_EQ(r.d()->smc_pptable[pk::PPT_SOC_VID + i], (1550 - 950) * 4 / 25) << i;
  });
}

TEST(Zeda10Hwmgr, init_sorts_the_vddc_lookup_table) {
  run([] {
    Rig r;
    r.info.vddc_lookup_table = r.lookup({850, 800, 870, 810});
    r.info.vddc_lookup_table->entries[0].us_cac_low = 7;
    // The lookup table has four entries in this test, so the tables used are replaced by short
    // ones. Rig's own would point at index 4 and 7, which are out of bounds here and would end the
    // patching.
    r.info.vdd_dep_on_dcefclk = r.dep({{60000, 0}});
    r.info.vdd_dep_on_gfxclk = r.dep({{60000, 0}, {70000, 2}});
    r.info.vdd_dep_on_socclk = r.dep({{60000, 0}});
    r.info.vdd_dep_on_mclk = r.dep({{30000, 0}});
    ASSERT_EQ(r.init(), 0);
    const auto& l = *r.info.vddc_lookup_table;
    const uint16_t want[4] = {800, 810, 850, 870};
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(l.entries[i].us_vdd, want[i]) << i;
    EXPECT_EQ(l.entries[2].us_cac_low, 7);   // the record moves whole
    // Index 2 meant 870 mV in the table as delivered, but holds 850 mV once it is sorted. The
    // indices are therefore turned into voltages first; sorting earlier would give this clock the
    // wrong voltage.
    EXPECT_EQ(r.info.vdd_dep_on_gfxclk->entries[1].vddc, 870u);   // patched before the sort
  });
}

// --- The SMC table -------------------------------------------------------------

uint32_t get32(const pk::zeda10_hwmgr* d, uint32_t at) { return pk::z10_get32(d, at); }
// It is declared here because the tests that set a power state come before the definition, which
// stands with the other power state helpers.
pk::pp_power_state* state(std::vector<uint8_t>& room, const pk::zeda10_performance_level& l0,
                          const pk::zeda10_performance_level& l1);

TEST(Zeda10Hwmgr, smc_table_levels_repeat_the_top_one) {
  run([] {
    Rig r(true, true);
    // Three engine clocks for eight slots show the filling rule: slots 3 to 7 repeat the top
    // entry, so the firmware does not meet an empty level.
    r.info.vdd_dep_on_gfxclk = r.dep({{85200, 0}, {99100, 1}, {113800, 2}});
    r.reg(kDf, 0x44) = 1u << 4;
    r.info.uc_dcef_voltage_mode = 9;
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(pk::zeda10_init_smc_table(r.h), 0);
    const auto* d = r.d();
    for (uint32_t i = 0; i < 8; i++) {
      const uint32_t want = i < 3 ? r.info.vdd_dep_on_gfxclk->entries[i].clk : 113800u;
      // A GFXCLK level takes 12 bytes, with the clock at offset 0, the BIOS feedback word at 4 and
      // the divider id in the last byte. The ACG frequencies are the same clocks in MHz, 85200 /
      // 100 = 852.
      EXPECT_EQ(get32(d, pk::PPT_GFXCLK_LEVELS + 12 * i), want) << i;
      EXPECT_EQ(get32(d, pk::PPT_GFXCLK_LEVELS + 12 * i + 4), 0x77u) << i;
      EXPECT_EQ(d->smc_pptable[pk::PPT_GFXCLK_LEVELS + 12 * i + 10], 1) << i;
      EXPECT_EQ(d->smc_pptable[pk::PPT_GFXCLK_LEVELS + 12 * i + 11], 3) << i;
      EXPECT_EQ(get32(d, pk::PPT_ACG_FREQ + 4 * i), want / 100) << i;
      EXPECT_EQ(d->smc_pptable[pk::PPT_SOCCLK_VIDX + i], i < 5 ? i : 4) << i;
    }
    for (uint32_t i = 0; i < 4; i++) {
      const uint32_t want = i < 3 ? r.info.vdd_dep_on_mclk->entries[i].clk : 94500u;
      EXPECT_EQ(get32(d, pk::PPT_UCLK_LEVELS + 12 * i), want) << i;
      EXPECT_EQ(d->smc_pptable[pk::PPT_UCLK_VIDX + i], i < 3 ? i : 2) << i;
      // 1350 mV gives VID 200 * 4 / 25 = 32 and 1200 mV gives 350 * 4 / 25 = 56. The fourth slot
      // repeats the third, so it holds 56 as well.
      EXPECT_EQ(d->smc_pptable[pk::PPT_MEM_VID + i], (1550 - (i < 2 ? 1350 : 1200)) * 4 / 25) << i;
    }
    EXPECT_EQ(pk::z10_get16(d, pk::PPT_NUM_MEM_CHANNELS), 1u);
    EXPECT_EQ(pk::z10_get16(d, pk::PPT_MEM_CHANNEL_WIDTH), 256u);
    // DCEFCLK display levels: 600 and 700 MHz, then the last pair again.
    EXPECT_EQ(pk::z10_get16(d, pk::PPT_DISPLAY_CLOCKS + 4), 700u);
    EXPECT_EQ(pk::z10_get16(d, pk::PPT_DISPLAY_CLOCKS + 28), 700u);
    EXPECT_EQ(pk::z10_get16(d, pk::PPT_DISPLAY_CLOCKS + 30), (1550u - 810) * 4 / 25);
    EXPECT_EQ(d->smc_pptable[pk::PPT_ALPHAS + 3], 25);
    EXPECT_EQ(d->smc_pptable[pk::PPT_VOLTAGE_MODES + 6], 9);   // DCEF
    EXPECT_EQ(d->smc_pptable[pk::PPT_VOLTAGE_MODES + 7], 0);
    EXPECT_EQ(d->smc_pptable[pk::PPT_MAX_VID_STEP], 2);
    EXPECT_EQ(d->smc_pptable[pk::PPT_VR_HOT_GPIO], 0x12);   // VR0-hot GPIO of the BIOS
    EXPECT_EQ(d->smc_pptable[pk::PPT_VR_HOT_GPIO + 3], 0x15);
    // No serial number is scripted, so the chip reads as 0 and has no fuse entry. The PP table is
    // then the single transfer.
    EXPECT_EQ(r.s.tables, std::vector<uint16_t>{pk::ZEDA10_PPTABLE});   // no fuse entry for this chip
    EXPECT_FALSE(d->smu_features[pk::GNLD_AVFS].supported);   // no AVFS data in this BIOS
  });
}

TEST(Zeda10Hwmgr, smc_link_levels_follow_what_the_bus_supports) {
  struct Case {
    uint32_t gen_mask, width_mask;
    bool link_dpm;
    uint8_t gen0, gen1, lane0, lane1;
  };
  // The PCIe table asks for generation codes 1 and 3, and the bus caps them: bit 18 caps at 2, bit
  // 19 at 3, bit 17 at 1, and an empty mask leaves 0. The lane codes follow the width mask in the
  // same way, bit 21 giving 6, bit 19 giving 4 and bit 16 giving 1.
  const Case cases[] = {
      {1u << 18, 1u << 21, true, 1, 2, 6, 6},
      {1u << 19, 1u << 19, true, 1, 3, 4, 4},
      {1u << 17, 1u << 16, false, 1, 1, 1, 1},
      {0, 0, true, 0, 0, 0, 0},
  };
  for (const Case& c : cases)
    run([&] {
      Rig r(true, true);
      // Bit 2 of the feature mask is link DPM. It is cleared before init(), which is when the
      // features are chosen.
      if (!c.link_dpm) r.h->feature_mask &= ~(1u << 2);
      r.info.pcie_table = r.room<pk::phm_ppt_v1_pcie_table>(64);
      r.info.pcie_table->count = 2;
      r.info.pcie_table->entries[0] = {1, 16, 0, 0, 40000};
      r.info.pcie_table->entries[1] = {3, 16, 0, 0, 50000};
      r.b.adev->pm.pcie_gen_mask = c.gen_mask;
      r.b.adev->pm.pcie_mlw_mask = c.width_mask;
      ASSERT_EQ(r.init(), 0);
      ASSERT_EQ(pk::zeda10_init_smc_table(r.h), 0);
      const auto* d = r.d();
      EXPECT_EQ(d->smc_pptable[pk::PPT_PCIE_GEN], c.gen0) << std::hex << c.gen_mask;
      EXPECT_EQ(d->smc_pptable[pk::PPT_PCIE_GEN + 1], c.gen1) << std::hex << c.gen_mask;
      EXPECT_EQ(d->smc_pptable[pk::PPT_PCIE_LANE], c.lane0) << std::hex << c.width_mask;
      EXPECT_EQ(d->smc_pptable[pk::PPT_PCIE_LANE + 1], c.lane1) << std::hex << c.width_mask;
      EXPECT_EQ(d->smc_pptable[pk::PPT_LCLK_DID + 1], 3);
    });
}

TEST(Zeda10Hwmgr, smc_table_failures) {
  auto lines = run([] {
    Rig r(true, true);
    std::vector<Dep> nine;
    // A display clock type has eight slots, so nine pixel clocks are refused. The build stops
    // there, and no half-filled table reaches the firmware.
    for (uint32_t i = 0; i < 9; i++) nine.push_back({40000 + i, 0});
    r.info.vdd_dep_on_pixclk = r.dep(nine);
    ASSERT_EQ(r.init(), 0);
    EXPECT_EQ(pk::zeda10_init_smc_table(r.h), -1);
    EXPECT_TRUE(r.s.tables.empty());
  });
  EXPECT_EQ(pkt::count_lines(lines, "Number Of Entries Exceeded maximum!"), 1);
  lines = run([] {
    Rig r(true, true);
    ASSERT_EQ(r.init(), 0);
    r.s.fail_tables = true;
    EXPECT_EQ(pk::zeda10_init_smc_table(r.h), -22);
  });
  EXPECT_EQ(pkt::count_lines(lines, "Failed to upload PPtable!"), 1);
  lines = run([] {
    // The engine clock levels take their dividers from a BIOS command that this image lacks. Two
    // messages are expected for the one failure, one from the level step and one from the table
    // build around it.
    Rig r;   // no dividers in this BIOS
    ASSERT_EQ(r.init(), 0);
    EXPECT_EQ(pk::zeda10_init_smc_table(r.h), -22);
  });
  EXPECT_EQ(pkt::count_lines(lines, "Failed to get GFX Clock settings from VBIOS!"), 1);
  EXPECT_EQ(pkt::count_lines(lines, "Failed to initialize Graphics Level!"), 1);
  run([] {
    Rig r(true, true);
    // A virtual function leaves the firmware's tables alone. It still needs the DPM levels for its
    // own answers, so the five engine clock levels are built while nothing is uploaded.
    r.h->not_vf = false;
    ASSERT_EQ(r.init(), 0);
    EXPECT_EQ(pk::zeda10_init_smc_table(r.h), 0);   // a virtual function builds the DPM tables only
    EXPECT_TRUE(r.s.tables.empty());
    EXPECT_EQ(r.d()->dpm_table.gfx_table.count, 5u);
  });
}

TEST(Zeda10Hwmgr, a_known_serial_number_sends_the_fuse_override) {
  run([] {
    Rig r(true, true);
    // Put together as in init, the two halves give 0x0213EA94DE0A1884, which has an entry in the
    // fuse defaults.
    r.s.answer[pk::Z10_MSG_ReadSerialNumTop32] = 0xDE0A1884;
    r.s.answer[pk::Z10_MSG_ReadSerialNumBottom32] = 0x0213EA94;
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(pk::zeda10_init_smc_table(r.h), 0);
    // The comparison of the whole vector also fixes the order: the fuse override goes out ahead of
    // the PP table.
    EXPECT_EQ(r.s.tables, (std::vector<uint16_t>{pk::ZEDA10_AVFSFUSETABLE, pk::ZEDA10_PPTABLE}));
    const uint8_t* f = r.d()->fuse_override;
    // The override holds signed 32-bit words behind a 4-byte head, three for each of the three
    // curves, so word 6 starts the last curve. memcpy reads them without assuming that the byte
    // array is aligned for int32_t.
    auto word = [&](uint32_t i) {
      int32_t v;
      memcpy(&v, f + 4 + 4 * i, 4);
      return v;
    };
    EXPECT_EQ(word(0), 8792);    // curve 0 first
    EXPECT_EQ(word(1), -3593);
    EXPECT_EQ(word(6), 15557);   // curve 2 last
    EXPECT_EQ(word(8), 1614);
  });
}

TEST(Zeda10Hwmgr, acg_start_by_the_firmware_answers) {
  struct Case {
    uint32_t init, btc, loop;
    bool closed, open, acg;
  };
  // An answer of 0 to the initialise message is success, and only then is the BTC run asked for.
  // Its answer must be non-zero for the loop to start: state 1 runs the closed loop and state 2
  // the open one. In the last two rows one of the answers stops the sequence, and ACG stays off
  // without failing the table.
  const Case cases[] = {{0, 1, 1, true, false, true}, {0, 1, 2, false, true, true}, {0, 0, 1, false, false, false},
                        {1, 1, 1, false, false, false}};
  for (const Case& c : cases)
    run([&] {
      Rig r(true, true);
      r.s.answer[pk::Z10_MSG_GetSmuVersion] = 0x05000000;
      r.s.answer[pk::Z10_MSG_AcgInitialize] = c.init;
      r.s.answer[pk::Z10_MSG_AcgRunBtc] = c.btc;
      ASSERT_EQ(r.init(), 0);
      // The loop state belongs to the back end, so it can be set only between init() and the
      // building of the table that reads it.
      r.d()->acg_loop_state = c.loop;
      ASSERT_EQ(pk::zeda10_init_smc_table(r.h), 0);
      EXPECT_EQ(r.s.got(pk::Z10_MSG_AcgRunClosedLoop), c.closed);
      EXPECT_EQ(r.s.got(pk::Z10_MSG_AcgRunOpenLoop), c.open);
      EXPECT_EQ(r.d()->smu_features[pk::GNLD_ACG].enabled, c.acg);
      EXPECT_TRUE(r.d()->smu_features[pk::GNLD_DPM_PREFETCHER].enabled);
      EXPECT_EQ(r.s.got(pk::Z10_MSG_AcgRunBtc), c.init == 0);
    });
}

TEST(Zeda10Hwmgr, a_state_above_every_level_raises_the_top_level) {
  run([] {
    Rig r(true, true);
    r.h->od_engine_clock_limit = 170000;
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(pk::zeda10_init_smc_table(r.h), 0);
    std::vector<uint8_t> room;
    // The state's 1600 MHz is above the table's top of 1529 MHz but below the overdrive limit. The
    // top DPM level is raised to it rather than a new one added, and the SMC table is built and
    // uploaded again, where slots 4 to 7 all carry the raised clock.
    pk::pp_power_state* ps = state(room, {60000, 85200, 30000}, {110000, 160000, 94500});
    pk::phm_set_power_state_input in{nullptr, &ps->hardware};
    r.s.sent.clear();
    r.s.tables.clear();
    ASSERT_EQ(pk::zeda10_set_power_state_tasks(r.h, &in), 0);
    const auto* d = r.d();
    EXPECT_EQ(d->dpm_table.gfx_table.dpm_levels[4].value, 160000u);
    EXPECT_EQ(get32(d, pk::PPT_GFXCLK_LEVELS + 12 * 4), 160000u);
    EXPECT_EQ(get32(d, pk::PPT_GFXCLK_LEVELS + 12 * 7), 160000u);
    EXPECT_EQ(r.s.tables, std::vector<uint16_t>{pk::ZEDA10_PPTABLE});
    // The update request is cleared once the table has been uploaded, so the next state does not
    // send it again without need.
    EXPECT_EQ(d->need_update_dpm_table, 0u);
    // Levels 0-4 lie in [85200, 160000]; UCLK all three; SOCCLK 60000-110000.
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetGfxclkSoftMinIndex, 0));
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetGfxclkSoftMaxIndex, 4));
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetUclkSoftMaxIndex, 2));
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetSocclkSoftMaxIndex, 4));
  });
}

TEST(Zeda10Hwmgr, trimming_levels_to_a_narrow_state) {
  run([] {
    Rig r(true, true);
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(pk::zeda10_init_smc_table(r.h), 0);
    // 0xFB has every bit but bit 2. The state spans 991 to 1269 MHz, which is levels 1 to 3, so
    // the masked level lies between the two ends. The soft limits can express just a range, and
    // the levels between them end up enabled.
    r.d()->smu_features_mask = 0xFB;   // GFXCLK level 2 is masked off
    std::vector<uint8_t> room;
    pk::pp_power_state* ps = state(room, {80000, 99100, 80000}, {90000, 126900, 80000});
    pk::phm_set_power_state_input in{nullptr, &ps->hardware};
    r.s.sent.clear();
    ASSERT_EQ(pk::zeda10_set_power_state_tasks(r.h, &in), 0);
    const auto& g = r.d()->dpm_table.gfx_table;
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetGfxclkSoftMinIndex, 1));
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetGfxclkSoftMaxIndex, 3));
    EXPECT_FALSE(g.dpm_levels[0].enabled);
    EXPECT_TRUE(g.dpm_levels[2].enabled);   // re-enabled between the boot and the top level
    EXPECT_FALSE(g.dpm_levels[4].enabled);
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetUclkSoftMinIndex, 1));
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetSocclkSoftMinIndex, 1));
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetSocclkSoftMaxIndex, 2));
  });
}

TEST(Zeda10Hwmgr, multimedia_levels_from_the_mm_table) {
  struct Case {
    std::vector<uint32_t> vclk;
    int rc;
  };
  // The video clocks must not fall from entry to entry: 1000, 1200, 1100 makes the UVD levels fail
  // and with them the table. The engine clock of the encoder also falls, 3000, 3100, 3000, but
  // there the third entry is simply left out of the DPM levels.
  const Case cases[] = {{{1000, 1100, 1200}, 0}, {{1000, 1200, 1100}, -1}};
  for (const Case& c : cases) {
    auto lines = run([&] {
      Rig r(true, true);
      const uint32_t n = uint32_t(c.vclk.size());
      auto* mm = r.room<pk::phm_ppt_v1_mm_clock_table>(8 + (n + 1) * sizeof(pk::phm_ppt_v1_mm_clock_record));
      mm->count = n;
      const uint32_t eclk[3] = {3000, 3100, 3000};
      for (uint32_t i = 0; i < n; i++) {
        mm->entries[i].vclk = c.vclk[i];
        mm->entries[i].dclk = 2000 + 100 * i;
        mm->entries[i].eclk = eclk[i];
        mm->entries[i].vddc_index = uint8_t(i + 1);
      }
      // If the patching ran to the count and one more, the index 0xFF would be reported as out of
      // bounds. The check that no such message appears covers this.
      mm->entries[n].vddc_index = 0xFF;   // a record past the count: never read
      r.info.mm_dep_table = mm;
      ASSERT_EQ(r.init(), 0);
      EXPECT_EQ(mm->entries[n].vddc, 0u);
      EXPECT_EQ(pk::zeda10_init_smc_table(r.h), c.rc);
      const auto& t = r.d()->dpm_table;
      EXPECT_EQ(t.eclk_table.count, 2u);
      EXPECT_EQ(t.eclk_table.dpm_levels[1].value, 3100u);
      EXPECT_TRUE(t.eclk_table.dpm_levels[0].enabled);
      EXPECT_FALSE(t.eclk_table.dpm_levels[1].enabled);
      EXPECT_EQ(t.dclk_table.dpm_levels[2].value, 2200u);
      EXPECT_EQ(t.vclk_table.dpm_levels[1].value, c.vclk[1]);
      const auto* d = r.d();
      // Entries 0 and 2 share ECLK 3000 and hold the voltage indices 1 and 3. The level takes the
      // index of the last match, 3, while ECLK 3100 has one match with index 2.
      EXPECT_EQ(d->smc_pptable[pk::PPT_VCE_VIDX], 3);   // the last entry of ECLK 3000
      EXPECT_EQ(d->smc_pptable[pk::PPT_VCE_VIDX + 1], 2);
      EXPECT_EQ(d->smc_pptable[pk::PPT_ECLK_DID + 7], 3);
      // The UVD slots are checked no further when the video clocks were refused. The ECLK and VCE
      // checks above hold in both cases, so those levels are filled before the UVD step fails.
      if (c.rc) return;
      for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(d->smc_pptable[pk::PPT_UVD_VIDX + i], i < 3 ? i + 1 : 3) << i;
      EXPECT_EQ(d->smc_pptable[pk::PPT_VCLK_DID + 7], 3);
    });
    EXPECT_EQ(pkt::count_lines(lines, "Failed to initialize UVD Level!"), c.rc ? 1 : 0);
    EXPECT_EQ(pkt::count_lines(lines, "out of bounds"), 0);
  }
}

TEST(Zeda10Hwmgr, avfs_values_and_display_equations) {
  run([] {
    Rig r(true, true, true);
    ASSERT_EQ(r.init(), 0);
    auto* d = r.d();
    // The display clock has all three coefficients set, and the setting replaces the BIOS
    // equation. The pixel clock has one, which is not enough. An equation takes 16 bytes, so the
    // display clock's starts at offset 16 and the pixel clock's at 32.
    d->quad_eq[1][0] = 11;   // display clock: the setting replaces the BIOS equation
    d->quad_eq[1][1] = 12;
    d->quad_eq[1][2] = 13;
    d->quad_eq[2][0] = 21;   // pixel clock: only one coefficient set, the BIOS one stays
    r.info.vdd_dep_on_gfxclk->entries[1].sclk_offset = 0xF0C8;   // low byte 200 mV
    ASSERT_EQ(pk::zeda10_init_smc_table(r.h), 0);
    EXPECT_TRUE(d->smu_features[pk::GNLD_AVFS].supported);
    EXPECT_TRUE(d->smu_features[pk::GNLD_AVFS].enabled);
    // The lowest voltage gives the larger VID: 700 mV becomes 850 * 4 / 25 = 136 and 1200 mV
    // becomes 56.
    EXPECT_EQ(d->smc_pptable[pk::PPT_MIN_VID], (1550 - 700) * 4 / 25);
    EXPECT_EQ(d->smc_pptable[pk::PPT_MAX_VID], (1550 - 1200) * 4 / 25);
    // Of the offset 0xF0C8 just the low byte, 0xC8 = 200 mV, counts. The VID is 1350 * 4 / 25 =
    // 216.
    EXPECT_EQ(d->smc_pptable[pk::PPT_STATIC_VOLTAGE_OFFSET + 1], (1550 - 200) * 4 / 25);
    EXPECT_EQ(get32(d, pk::PPT_DISPLAY_EQUATIONS + 16), 11u);
    EXPECT_EQ(get32(d, pk::PPT_DISPLAY_EQUATIONS + 16 + 8), 13u);
    EXPECT_EQ(get32(d, pk::PPT_DISPLAY_EQUATIONS + 32), 0x100u);   // pixel clock M1 of the BIOS
    EXPECT_EQ(get32(d, pk::PPT_DISPLAY_EQUATIONS), 0x112u);        // DCEFCLK M1 of the BIOS
    EXPECT_EQ(d->smc_pptable[pk::PPT_DISPLAY_EQUATIONS + 12], 24);
    EXPECT_EQ(d->smc_pptable[pk::PPT_DISPLAY_EQUATIONS + 14], 12);
    EXPECT_EQ(get32(d, pk::PPT_AVFS_CURVES + 0x30 + 8), 0x74u);     // GB fuse curve with the stretcher on
    EXPECT_EQ(d->smc_pptable[pk::PPT_AVFS_CURVES + 0x30 + 12], 24);
    EXPECT_EQ(d->smc_pptable[pk::PPT_AVFS_CURVES + 12], 20);
    EXPECT_EQ(pk::z10_get16(d, pk::PPT_AVFS_SIGMAS + 6), 0x84u);
    EXPECT_EQ(get32(d, pk::PPT_ACG_CURVES), 0x136u);
    // The next equation block starts after the four equations.
    EXPECT_EQ(d->smc_pptable[pk::PPT_VOLTAGE_MODES - 1], 0);
  });
}

TEST(Zeda10Hwmgr, more_multimedia_entries_than_levels_keep_eight) {
  run([] {
    Rig r(true, true);
    auto* mm = r.room<pk::phm_ppt_v1_mm_clock_table>(8 + 11 * sizeof(pk::phm_ppt_v1_mm_clock_record));
    // Ten entries are more than the eight levels a DPM table holds. The first eight are taken, so
    // level 7 has the encoder clock of entry 7, and entries 8 and 9 are dropped without an error.
    mm->count = 10;
    for (uint32_t i = 0; i < 10; i++) mm->entries[i] = {2000 + i, 1000 + i, 3000 + i, 0, 0, 1};
    r.info.mm_dep_table = mm;
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), 0);
    EXPECT_EQ(r.d()->dpm_table.vclk_table.count, 8u);
    EXPECT_EQ(r.d()->dpm_table.eclk_table.dpm_levels[7].value, 3007u);
    EXPECT_EQ(r.d()->dpm_table.dcef_table.dpm_state.soft_min_level, 0xFFu);
  });
}

// --- Power states ------------------------------------------------------------

// A state record with two levels {soc, gfx, mem}.
pk::pp_power_state* state(std::vector<uint8_t>& room, const pk::zeda10_performance_level& l0,
                          const pk::zeda10_performance_level& l1) {
  // The back end's own state starts at `hardware` and is longer than that member, so the room is
  // the generic record plus a whole back-end state. The returned pointer leads into `room`: the
  // vector must outlive it, and another call with the same vector ends the earlier state.
  room.assign(sizeof(pk::pp_power_state) + sizeof(pk::zeda10_power_state), 0);
  auto* ps = reinterpret_cast<pk::pp_power_state*>(room.data());
  auto* z = reinterpret_cast<pk::zeda10_power_state*>(&ps->hardware);
  // The back end accepts a state only with this mark and refuses it with -22 otherwise.
  z->magic = pk::ZEDA10_MAGIC;
  z->performance_level_count = 2;
  z->performance_levels[0] = l0;
  z->performance_levels[1] = l1;
  return ps;
}
pk::zeda10_power_state* hw(pk::pp_power_state* ps) { return reinterpret_cast<pk::zeda10_power_state*>(&ps->hardware); }

TEST(Zeda10Hwmgr, state_adjustment_rules) {
  struct Case {
    const char* what;
    bool ac;
    uint32_t displays;
    bool sync;
    uint32_t l0_mclk, l1_mclk, want_l0_mclk, want_l1_mclk;
  };
  // On battery the upper level is cut to the DC limit of 500 MHz. On mains, displays that are not
  // in sync cannot hide a memory clock switch, so the lower level rises to the first clock that
  // meets their latency. With synchronised displays the levels stay apart.
  const Case cases[] = {
      {"dc limit", false, 1, true, 30000, 94500, 30000, 50000},
      {"unsynced displays take the latency level", true, 2, false, 30000, 94500, 80000, 94500},
      {"synced displays keep switching", true, 2, true, 30000, 94500, 30000, 94500},
      {"frame lock on one display", true, 1, true, 30000, 94500, 80000, 94500},
  };
  for (const Case& c : cases)
    run([&] {
      Rig r;
      ASSERT_EQ(r.init(), 0);
      r.b.adev->pm.ac_power = c.ac;
      r.h->max_clock_voltage_on_dc = {150000, 50000};
      r.h->max_clock_voltage_on_ac = {152900, 94500};
      auto& cfg = *r.h->display_config;
      cfg.num_display = c.displays;
      cfg.multi_monitor_in_sync = c.sync;
      // The tolerated latency of 600 lies between the second entry's 500 and the third's 1000. The
      // 800 MHz entry is therefore the one chosen when the memory clock must not drop.
      cfg.dce_tolerable_mclk_in_active_latency = 600;
      if (c.displays == 1) pk::phm_cap_set(r.h, 134);
      auto& lt = r.d()->mclk_latency_table;
      // The table is filled by hand because this test does not ask for the memory clocks with
      // their latency, which is the call that fills it otherwise.
      lt.count = 3;
      lt.entries[0] = {30000, 250};
      lt.entries[1] = {80000, 500};
      lt.entries[2] = {94500, 1000};
      std::vector<uint8_t> room;
      pk::pp_power_state* ps = state(room, {60000, 85200, c.l0_mclk}, {110000, 152900, c.l1_mclk});
      ASSERT_EQ(pk::zeda10_hwmgr_funcs.apply_state_adjust_rules(r.h, ps, nullptr), 0);
      EXPECT_EQ(hw(ps)->performance_levels[0].mem_clock, c.want_l0_mclk) << c.what;
      EXPECT_EQ(hw(ps)->performance_levels[1].mem_clock, c.want_l1_mclk) << c.what;
    });
}

TEST(Zeda10Hwmgr, stable_pstate_percentage_out_of_range_uses_75) {
  auto lines = run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    // The capability is on but no percentage is set, so the value is out of range and the default
    // of 75 is used, with one message. Both levels get the same engine clock, and memory runs at
    // its maximum.
    pk::phm_cap_set(r.h, pk::phm_cap_stable_pstate);
    r.h->max_clock_voltage_on_ac = {152900, 94500};
    std::vector<uint8_t> room;
    pk::pp_power_state* ps = state(room, {60000, 85200, 30000}, {110000, 152900, 94500});
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.apply_state_adjust_rules(r.h, ps, nullptr), 0);
    // 75 % of 152900 is 114675: the GFXCLK entry below it is 113800.
    EXPECT_EQ(hw(ps)->performance_levels[0].gfx_clock, 113800u);
    EXPECT_EQ(hw(ps)->performance_levels[1].gfx_clock, 113800u);
    EXPECT_EQ(hw(ps)->performance_levels[1].mem_clock, 94500u);
    hw(ps)->magic = 1;
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.apply_state_adjust_rules(r.h, ps, nullptr), -22);
  });
  EXPECT_EQ(pkt::count_lines(lines, "percent sclk value must range from 1% to 100%, setting default value"), 1);
}

TEST(Zeda10Hwmgr, states_compare_by_levels_then_multimedia_clocks) {
  run([] {
    Rig r;
    std::vector<uint8_t> ra, rb;
    pk::pp_power_state* x = state(ra, {1, 2, 3}, {4, 5, 6});
    pk::pp_power_state* y = state(rb, {1, 2, 3}, {4, 5, 6});
    // `eq` starts as the opposite of the expected answer, here and before the later checks that
    // set it, so a comparison that writes nothing is noticed. One field differs at a time, and it
    // is put back before the next.
    bool eq = false;
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.check_states_equal(r.h, &x->hardware, &y->hardware, &eq), 0);
    EXPECT_TRUE(eq);
    hw(y)->vclk = 7;
    pk::zeda10_hwmgr_funcs.check_states_equal(r.h, &x->hardware, &y->hardware, &eq);
    EXPECT_FALSE(eq);
    hw(y)->vclk = 0;
    hw(y)->performance_levels[1].soc_clock = 9;
    eq = true;
    pk::zeda10_hwmgr_funcs.check_states_equal(r.h, &x->hardware, &y->hardware, &eq);
    EXPECT_FALSE(eq);
    hw(y)->performance_levels[1].soc_clock = 4;
    hw(y)->performance_levels[0].mem_clock = 9;
    eq = true;
    pk::zeda10_hwmgr_funcs.check_states_equal(r.h, &x->hardware, &y->hardware, &eq);
    EXPECT_FALSE(eq);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.check_states_equal(r.h, &x->hardware, nullptr, &eq), -22);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.get_performance_level(r.h, &x->hardware, 0, 0, nullptr), -22);
    pk::phm_performance_level level{};
    // Index 9 is past the two levels, and the last one is answered rather than an error.
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.get_performance_level(r.h, &x->hardware, 0, 9, &level), 0);
    EXPECT_EQ(level.coreClock, 5u);
    EXPECT_EQ(level.memory_clock, 6u);
  });
}

// A state entry and the raw tables its indices point into.
std::vector<uint8_t> image_with_tables(uint8_t gfx_rev) {
  // The builder makes an image with three offset fields at 0x36, 0x38 and 0x3a, and the tables
  // behind it. A table is a revision, a count and the records, whose first four bytes hold the
  // clock with the low byte first.
  std::vector<uint8_t> img(0x56, 0);
  auto put16 = [&](uint32_t at, uint32_t v) { img[at] = uint8_t(v), img[at + 1] = uint8_t(v >> 8); };
  auto append = [&](uint32_t field, uint8_t rev, uint32_t n, uint32_t size, uint32_t base) {
    // The field must be written before the table's bytes are added, since the current end of the
    // image is where the table starts.
    put16(field, uint32_t(img.size()));
    img.push_back(rev);
    img.push_back(uint8_t(n));
    for (uint32_t i = 0; i < n; i++) {
      const uint32_t clk = base + i;
      for (uint32_t k = 0; k < size; k++) img.push_back(k < 4 ? uint8_t(clk >> (8 * k)) : 0);
    }
  };
  append(0x36, 0, 8, 5, 1000);
  append(0x38, 0, 4, 7, 2000);
  // Revision 0 of the engine clock table has 9-byte records and revision 1 has 13. A decoder with
  // the wrong stride would read zeros and pieces of other records, as only the first four bytes of
  // a record are filled.
  append(0x3a, gfx_rev, 8, gfx_rev ? 13 : 9, 3000);
  return img;
}

TEST(Zeda10Hwmgr, state_decoding_reads_the_raw_tables) {
  struct Case {
    uint8_t gfx_rev;
    bool one_vf;
    uint8_t gfx_high;
    uint32_t want_high_gfx;
  };
  // With a single virtual function the upper engine clock index is capped at 4: 6 becomes 4 and
  // reads 3004, while 0 is below the cap and stays. The clocks are the base plus the index, so a
  // result names the record it came from.
  const Case cases[] = {{1, false, 6, 3006}, {0, false, 6, 3006}, {1, true, 6, 3004}, {1, true, 0, 3000}};
  for (const Case& c : cases)
    run([&] {
      Rig r;
      std::vector<uint8_t> img = image_with_tables(c.gfx_rev);
      r.h->pp_table_image = img.data();
      r.h->pp_table_image_size = uint32_t(img.size());
      r.h->hw_activity_perf_levels = 2;
      r.h->one_vf = c.one_vf;
      // The entry starts with three pairs of indices, the high one first: SOC 7 and 1, engine
      // gfx_high and 2, memory 3 and 0. The low indices make level 0 and the high ones level 1.
      const uint8_t entry[14] = {7, 1, c.gfx_high, 2, 3, 0, 0x01, 0, 0, 0x40, 0, 0, 0, 0};
      std::vector<uint8_t> room;
      pk::pp_power_state* ps = state(room, {}, {});
      // Decoding adds levels behind those already in the record, so the count that state() sets to
      // 2 must go back to 0. That is also why the second decode below fails: it would need levels
      // 2 and 3 where two are allowed.
      hw(ps)->performance_level_count = 0;
      ASSERT_EQ(pk::zeda10_get_pp_table_entry_callback_func(r.h, entry, ps, img.data(), 0), 0);
      const auto* z = hw(ps);
      EXPECT_EQ(z->performance_level_count, 2);
      EXPECT_EQ(z->performance_levels[0].soc_clock, 1001u);
      EXPECT_EQ(z->performance_levels[0].gfx_clock, 3002u);   // record size follows the revision
      EXPECT_EQ(z->performance_levels[0].mem_clock, 2000u);
      EXPECT_EQ(z->performance_levels[1].soc_clock, 1007u);
      EXPECT_EQ(z->performance_levels[1].gfx_clock, c.want_high_gfx);
      EXPECT_EQ(z->performance_levels[1].mem_clock, 2003u);
      EXPECT_EQ(ps->ui_label, 1u);
      EXPECT_TRUE(ps->no_dc_use);
      // A second decode into the same record exceeds the driver's limit.
      EXPECT_EQ(pk::zeda10_get_pp_table_entry_callback_func(r.h, entry, ps, img.data(), 0), -1);
    });
}

TEST(Zeda10Hwmgr, a_state_index_past_its_raw_table_reads_zero) {
  run([] {
    Rig r;
    std::vector<uint8_t> img = image_with_tables(0);
    r.h->pp_table_image = img.data();
    r.h->pp_table_image_size = uint32_t(img.size());
    r.h->hw_activity_perf_levels = 2;
    // The indices 200, 255 and 9 lie past tables of 8, 8 and 4 records. The decode succeeds with
    // clocks of 0 and reads nothing behind the tables.
    const uint8_t entry[14] = {200, 1, 255, 2, 9, 0};
    std::vector<uint8_t> room;
    pk::pp_power_state* ps = state(room, {}, {});
    hw(ps)->performance_level_count = 0;
    ASSERT_EQ(pk::zeda10_get_pp_table_entry_callback_func(r.h, entry, ps, img.data(), 0), 0);
    EXPECT_EQ(hw(ps)->performance_levels[1].soc_clock, 0u);
    EXPECT_EQ(hw(ps)->performance_levels[1].gfx_clock, 0u);
    EXPECT_EQ(hw(ps)->performance_levels[1].mem_clock, 0u);
  });
}

// --- Clock controls ------------------------------------------------------------

TEST(Zeda10Hwmgr, forcing_a_clock_mask_sends_its_lowest_and_highest_level) {
  struct Case {
    uint32_t type, mask, boot, max;
    uint16_t min_msg, max_msg;
  };
  // The lowest set bit becomes the soft minimum and the highest the soft maximum: 0b11000 gives 3
  // and 4. An empty mask falls back to level 0 for both. Types 0, 1 and 3 select the engine,
  // memory and SOC clocks.
  const Case cases[] = {
      {0, 0b0110, 1, 2, pk::Z10_MSG_SetGfxclkSoftMinIndex, pk::Z10_MSG_SetGfxclkSoftMaxIndex},
      {0, 0, 0, 0, pk::Z10_MSG_SetGfxclkSoftMinIndex, pk::Z10_MSG_SetGfxclkSoftMaxIndex},
      {1, 0b0100, 2, 2, pk::Z10_MSG_SetUclkSoftMinIndex, pk::Z10_MSG_SetUclkSoftMaxIndex},
      {3, 0b11000, 3, 4, pk::Z10_MSG_SetSocclkSoftMinIndex, pk::Z10_MSG_SetSocclkSoftMaxIndex},
  };
  for (const Case& c : cases)
    run([&] {
      Rig r;
      ASSERT_EQ(r.init(), 0);
      ASSERT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), 0);
      ASSERT_EQ(pk::zeda10_force_clock_level(r.h, c.type, c.mask), 0);
      EXPECT_TRUE(r.s.got(c.min_msg, c.boot)) << c.type << " " << c.mask;
      EXPECT_TRUE(r.s.got(c.max_msg, c.max)) << c.type << " " << c.mask;
      // Counting the messages around a second, equal request shows that levels are compared with
      // the ones last uploaded.
      const size_t n = r.s.sent.size();
      pk::zeda10_force_clock_level(r.h, c.type, c.mask);
      EXPECT_EQ(r.s.sent.size(), n);   // unchanged levels are not sent again
    });
}

TEST(Zeda10Hwmgr, uclk_boot_level_three_sends_the_socclk_index) {
  run([] {
    Rig r;
    r.info.vdd_dep_on_mclk = r.dep({{30000, 0}, {40000, 1}, {50000, 1}, {60000, 5}});
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), 0);
    ASSERT_EQ(pk::zeda10_force_clock_level(r.h, 1, 0b1000), 0);
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetSocclkSoftMinIndex, 6));
    EXPECT_FALSE(r.s.got(pk::Z10_MSG_SetUclkSoftMinIndex));
  });
}

TEST(Zeda10Hwmgr, profile_peak_forces_the_top_levels_and_the_fan) {
  for (bool one_vf : {false, true})
    run([&] {
      Rig r;
      ASSERT_EQ(r.init(), 0);
      ASSERT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), 0);
      r.h->one_vf = one_vf;
      // This register holds the count that means full duty. A request for full speed must scale to
      // it, so 200 appears in the duty field and not 255.
      r.reg(kThm, 0x63) = 200;
      ASSERT_EQ(pk::zeda10_dpm_force_dpm_level(r.h, pk::PP_LEVEL_PROFILE_PEAK), 0);
      EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetGfxclkSoftMaxIndex, 4));   // 5 GFXCLK entries, or level 4 in one-VF mode
      EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetUclkSoftMaxIndex, 2));
      EXPECT_EQ(r.reg(kThm, 0x62) & 0xFF, 200u);   // full duty
      EXPECT_EQ(r.h->pstate_sclk, 126900u);
    });
}

TEST(Zeda10Hwmgr, leaving_profile_peak_gives_the_fan_back) {
  struct Case {
    uint32_t from, to;
    bool fan_started;
  };
  // The fan goes back to the firmware only when the level leaves PROFILE_PEAK. Staying at peak
  // keeps it at full speed, and a change between two other levels does not touch it.
  const Case cases[] = {{pk::PP_LEVEL_PROFILE_PEAK, pk::PP_LEVEL_AUTO, true},
                        {pk::PP_LEVEL_PROFILE_PEAK, pk::PP_LEVEL_PROFILE_PEAK, false},
                        {pk::PP_LEVEL_AUTO, pk::PP_LEVEL_HIGH, false}};
  for (const Case& c : cases)
    run([&] {
      Rig r;
      ASSERT_EQ(r.init(), 0);
      ASSERT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), 0);
      pk::phm_cap_set(r.h, pk::phm_cap_microcode_fan_control);
      r.h->dpm_level = c.from;
      r.reg(kThm, 0x63) = 0;   // a PWM request would fail and leave the fan feature alone
      ASSERT_EQ(pk::zeda10_dpm_force_dpm_level(r.h, c.to), 0);
      EXPECT_EQ(r.s.got(pk::ZEDA10_MSG_EnableSmuFeatures, 1u << pk::GNLD_FAN_CONTROL), c.fan_started) << c.from << "->" << c.to;
    });
}

TEST(Zeda10Hwmgr, display_clock_requests) {
  struct Case {
    uint32_t type, khz;
    int rc;
    uint32_t param;
  };
  // The parameter has the frequency in MHz in the upper half and the firmware's clock id in the
  // lower: type 6 at 600000 kHz gives 600 << 16 | 2. Type 3 has no display clock id, so it is
  // refused and nothing is sent.
  const Case cases[] = {{6, 600000, 0, (600u << 16) | 2}, {4, 300000, 0, 300u << 16}, {7, 810000, 0, (810u << 16) | 3},
                        {1, 500000, 0, (500u << 16) | 1}, {3, 100000, -1, 0}};
  for (const Case& c : cases)
    run([&] {
      Rig r;
      pk::pp_display_clock_request req{c.type, c.khz};
      EXPECT_EQ(pk::zeda10_hwmgr_funcs.display_clock_voltage_request(r.h, &req), c.rc);
      EXPECT_EQ(r.s.got(pk::Z10_MSG_RequestDisplayClockByFreqMhz, c.param), c.rc == 0);
    });
}

TEST(Zeda10Hwmgr, display_config_after_adjustment) {
  struct Case {
    uint32_t min_mclk, want_index;
  };
  // The index is that of the first memory level at or above the minimum. 2000 MHz is beyond the
  // table and gets the top level, 2; 800 MHz matches level 1; a tiny minimum leaves level 0.
  const Case cases[] = {{200000, 2}, {80000, 1}, {1, 0}};
  for (const Case& c : cases)
    run([&] {
      Rig r;
      ASSERT_EQ(r.init(), 0);
      ASSERT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), 0);
      auto& cfg = *r.h->display_config;
      cfg.num_display = 2;
      cfg.min_memory_clock = c.min_mclk;
      cfg.min_dcef_set_clk = 70000;
      cfg.min_dcef_deep_sleep_set_clk = 40000;
      ASSERT_EQ(pk::zeda10_hwmgr_funcs.notify_smc_display_config_after_ps_adjustment(r.h), 0);
      EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetUclkFastSwitch, 0));
      // The clocks from the display configuration are in 10 kHz, while the messages want MHz:
      // 70000 becomes 700 in the upper half with clock id 0, and the deep sleep clock of 40000
      // becomes 400.
      EXPECT_TRUE(r.s.got(pk::Z10_MSG_RequestDisplayClockByFreqMhz, 700u << 16));
      EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetMinDeepSleepDcefclk, 400));
      EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetUclkSoftMinIndex, c.want_index)) << c.min_mclk;
    });
}

TEST(Zeda10Hwmgr, watermarks_go_once_then_only_the_display_count) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    pk::pp_wm_sets_soc15 ranges{};
    r.h->display_config->num_display = 2;
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.set_watermarks_for_clocks_ranges(r.h, &ranges), 0);
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.display_config_changed(r.h), 0);
    EXPECT_EQ(r.s.tables, std::vector<uint16_t>{pk::ZEDA10_WMTABLE});
    // One bit of the mark says that watermarks exist and the other that they were uploaded. With
    // both set the table is not sent again. Powering off leaves the first bit alone, so the next
    // change uploads the table again, and a refusal then comes back as -22.
    EXPECT_EQ(r.d()->water_marks_bitmap, 3u);
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.display_config_changed(r.h), 0);
    EXPECT_EQ(r.s.tables.size(), 1u);
    EXPECT_EQ(r.s.count(pk::Z10_MSG_NumOfDisplays), 2u);
    pk::zeda10_power_off_asic(r.h);
    EXPECT_EQ(r.d()->water_marks_bitmap, 1u);
    r.s.fail_tables = true;
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.display_config_changed(r.h), -22);
  });
}

TEST(Zeda10Hwmgr, smc_update_follows_what_was_sent) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), 0);
    auto& cfg = *r.h->display_config;
    const auto& f = pk::zeda10_hwmgr_funcs;
    // The answer compares the display configuration with what the driver last sent. Nothing
    // differs at first; a new display count asks for an update until display_config_changed has
    // sent it, and the same goes for the deep sleep clock and its notification.
    EXPECT_FALSE(f.check_smc_update_required_for_display_configuration(r.h));
    cfg.num_display = 1;
    EXPECT_TRUE(f.check_smc_update_required_for_display_configuration(r.h));
    pk::pp_wm_sets_soc15 ranges{};
    f.set_watermarks_for_clocks_ranges(r.h, &ranges);
    f.display_config_changed(r.h);
    EXPECT_FALSE(f.check_smc_update_required_for_display_configuration(r.h));
    cfg.min_dcef_set_clk = 60000;
    cfg.min_dcef_deep_sleep_set_clk = 30000;
    EXPECT_TRUE(f.check_smc_update_required_for_display_configuration(r.h));
    f.notify_smc_display_config_after_ps_adjustment(r.h);
    EXPECT_FALSE(f.check_smc_update_required_for_display_configuration(r.h));
    // Without the deep sleep capability a different deep sleep clock no longer asks for an update,
    // since it would not be sent.
    pk::phm_cap_unset(r.h, pk::phm_cap_sclk_deep_sleep);
    cfg.min_dcef_deep_sleep_set_clk = 1;
    EXPECT_FALSE(f.check_smc_update_required_for_display_configuration(r.h));
  });
}

TEST(Zeda10Hwmgr, clock_lists_for_the_display) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    pk::pp_clock_levels_with_latency lat{};
    // Besides the answer in kHz, this call fills the back end's memory latency table, which the
    // state adjustment searches later. Type 3 is the memory clock here; type 6 has no latency list
    // and is refused.
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.get_clock_by_type_with_latency(r.h, 3, &lat), 0);
    ASSERT_EQ(lat.num_levels, 3u);
    EXPECT_EQ(lat.data[2].clocks_in_khz, 945000u);
    EXPECT_EQ(lat.data[2].latency_in_us, 25u);
    EXPECT_EQ(r.d()->mclk_latency_table.count, 3u);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.get_clock_by_type_with_latency(r.h, 6, &lat), -1);
    pk::pp_clock_levels_with_voltage vol{};
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.get_clock_by_type_with_voltage(r.h, 4, &vol), 0);
    ASSERT_EQ(vol.num_levels, 2u);
    EXPECT_EQ(vol.data[1].voltage_in_mv, 810u);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.get_clock_by_type_with_voltage(r.h, 2, &vol), -1);
  });
}

// --- Overdrive, profiles, sensors ------------------------------------------------

TEST(Zeda10Hwmgr, overdrive_edits) {
  auto lines = run([] {
    Rig r;
    r.h->od_enabled = true;
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), 0);
    // The overdrive copies are taken from the dependency tables, so init must have resolved their
    // voltages and the DPM tables must exist. The allowed voltages then run from the lowest to the
    // highest engine clock voltage, 800 to 870 mV.
    pk::zeda10_odn_initial_default_setting(r.h);
    auto& o = r.d()->odn_dpm_table;
    EXPECT_EQ(o.max_vddc, 870u);
    EXPECT_EQ(o.min_vddc, 800u);
    // The top SOC clock entry is raised to the overdrive limits; the slot
    // past the table stays empty.
    const auto& soc = o.vdd_dep_on_socclk;
    ASSERT_EQ(soc.count, 5u);
    EXPECT_GE(soc.entries[4].clk, r.h->od_memory_clock_limit);
    EXPECT_GE(soc.entries[4].vddc, o.max_vddc);
    EXPECT_EQ(soc.entries[5].clk, 0u);
    EXPECT_EQ(soc.entries[5].vddc, 0u);
    // Edits come as triples of level, MHz and mV. The first triple is applied, and the single
    // value left over does not undo it or fail the call.
    long stray[4] = {1, 1000, 850, 7};
    EXPECT_EQ(pk::zeda10_odn_edit_dpm_table(r.h, 0, stray, 4), 0);
    EXPECT_EQ(r.d()->dpm_table.gfx_table.dpm_levels[1].value, 100000u);
    EXPECT_EQ(o.vdd_dep_on_sclk.entries[1].vddc, 850u);
    long high_volt[3] = {1, 1000, 900};
    EXPECT_EQ(pk::zeda10_odn_edit_dpm_table(r.h, 0, high_volt, 3), -22);
    long low_clock[3] = {1, 800, 850};
    EXPECT_EQ(pk::zeda10_odn_edit_dpm_table(r.h, 0, low_clock, 3), -22);
    // The limits themselves are allowed: 1529 MHz and 870 mV are the top of both ranges and pass,
    // while 900 mV and 800 MHz above lie outside and are refused.
    long at_limit[3] = {2, 1529, 870};
    EXPECT_EQ(pk::zeda10_odn_edit_dpm_table(r.h, 0, at_limit, 3), 0);
    EXPECT_EQ(r.d()->dpm_table.gfx_table.dpm_levels[2].value, 152900u);
    // A whole edit copies the five engine-clock voltages into the lookup
    // table; its entries past them keep their own.
    EXPECT_EQ(o.vddc_lookup_table.us_vdd[1], 850u);
    EXPECT_EQ(o.vddc_lookup_table.us_vdd[2], 870u);
    EXPECT_EQ(o.vddc_lookup_table.us_vdd[6], 860u);
    EXPECT_EQ(o.vddc_lookup_table.us_vdd[7], 870u);
    long past[3] = {9, 1000, 850};
    EXPECT_EQ(pk::zeda10_odn_edit_dpm_table(r.h, 0, past, 3), 0);
    EXPECT_EQ(pk::zeda10_odn_edit_dpm_table(r.h, 2, past, 3), -22);
    EXPECT_EQ(pk::zeda10_odn_edit_dpm_table(r.h, 0, nullptr, 3), -22);
    // Type 4 restores the defaults and needs no values. Level 1 goes back from the edited 1000 MHz
    // to 991 MHz.
    EXPECT_EQ(pk::zeda10_odn_edit_dpm_table(r.h, 4, past, 0), 0);
    EXPECT_EQ(r.d()->need_update_dpm_table, 0x2Cu);
    EXPECT_EQ(r.d()->dpm_table.gfx_table.dpm_levels[1].value, 99100u);
    r.h->od_enabled = false;
    EXPECT_EQ(pk::zeda10_odn_edit_dpm_table(r.h, 0, past, 3), -22);
  });
  EXPECT_EQ(pkt::count_lines(lines, "invalid clock voltage input"), 2);
  EXPECT_EQ(pkt::count_lines(lines, "OD voltage is out of range [800 - 870] mV"), 1);
  EXPECT_EQ(pkt::count_lines(lines, "OD engine clock is out of range [852 - 1529] MHz"), 1);
}

TEST(Zeda10Hwmgr, overdrive_percentages) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), 0);
    r.d()->dpm_table.gfx_table.dpm_levels[4].value = 160000;
    // 160000 is 4.64 % above the golden 152900, and 5 is reported, so the division does not round
    // down.
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.get_sclk_od(r.h), 5);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.get_mclk_od(r.h), 0);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.set_sclk_od(r.h, 10), -22);   // no requested state
    std::vector<uint8_t> room;
    r.h->request_ps = state(room, {}, {});
    r.h->od_engine_clock_limit = 160000;
    // The percentage is added to the golden top clock: 2 % of 152900 is 3058. With 20 % the sum
    // would be 183480, which is cut to the limit of 160000.
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.set_sclk_od(r.h, 2), 0);
    EXPECT_EQ(hw(r.h->request_ps)->performance_levels[1].gfx_clock, 152900u + 3058u);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.set_sclk_od(r.h, 20), 0);
    EXPECT_EQ(hw(r.h->request_ps)->performance_levels[1].gfx_clock, 160000u);
    // The state lives in `room`, which is destroyed before the Rig because it was declared later.
    // The pointer has to go before that.
    r.h->request_ps = nullptr;
  });
}

TEST(Zeda10Hwmgr, power_profiles) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.set_power_profile_mode(r.h, nullptr, 0), -22);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.get_power_profile_mode(r.h, nullptr), -22);
    alignas(4096) static char page[8192];
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.get_power_profile_mode(r.h, page + 4096 + 5), 5);
    // The mode number is the element behind the parameters, at the index given by the size.
    // Choosing the custom mode without parameters is refused until a set has been stored; after
    // the four-parameter call below the same request succeeds.
    long custom0[1] = {6};
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.set_power_profile_mode(r.h, custom0, 0), -22);
    long custom[5] = {0x11, 0x22, 1, 3, 6};
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.set_power_profile_mode(r.h, custom, 4), 0);
    // The four parameters are packed with the first in the lowest byte: 0x11, 0x22, 1 and 3 give
    // 0x03012211. Any count other than four, such as the two further down, is not a full set.
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetCustomGfxDpmParams, 0x03012211));
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetWorkloadMask, 1u << 5));
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.set_power_profile_mode(r.h, custom0, 0), 0);
    long three[3] = {1, 2, 6};
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.set_power_profile_mode(r.h, three, 2), -22);
    long boot[1] = {0};
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.set_power_profile_mode(r.h, boot, 0), 0);
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetWorkloadMask, 0));
    // The device id takes part in the choice of the workload bit: on this device mode 3 uses bit
    // 3, while mode 6 above used bit 5. Mode 0 sends an empty mask.
    r.b.pdev.device = 0x6860;
    long video[1] = {3};
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.set_power_profile_mode(r.h, video, 0), 0);
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetWorkloadMask, 1u << 3));
    EXPECT_EQ(r.h->power_profile_mode, 3u);
  });
}

TEST(Zeda10Hwmgr, sensors) {
  struct Case {
    int id;
    uint16_t msg;
    uint32_t answer, want;
    int rc, size;
  };
  // The SMU's units are converted on the way: 1200 MHz becomes 120000, 70 degrees become 70000 and
  // a power of 3 becomes 3 << 8. Activity is capped at 100. The memory sensor turns the index into
  // a clock, so index 3 of a three-level table is an error.
  const Case cases[] = {
      {0, pk::Z10_MSG_GetGfxclkFrequencyMhz, 1200, 120000, 0, -1},
      {7, pk::Z10_MSG_GetAverageGfxActivity, 140, 100, 0, 4},
      {7, pk::Z10_MSG_GetAverageGfxActivity, 40, 40, 0, 4},
      {9, pk::Z10_MSG_GetUclkCurrentIndex, 1, 80000, 0, 4},
      {9, pk::Z10_MSG_GetUclkCurrentIndex, 3, 0, -22, -1},
      {11, pk::Z10_MSG_GetHotspotTemperature, 70, 70000, 0, 4},
      {12, pk::Z10_MSG_GetHbmTemperature, 60, 60000, 0, 4},
      {15, pk::Z10_MSG_GetPackagePower, 3, 3u << 8, 0, 4},
      {99, 0, 0, 0, -95, -1},
  };
  for (const Case& c : cases)
    run([&] {
      Rig r;
      ASSERT_EQ(r.init(), 0);
      ASSERT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), 0);
      r.s.answer[c.msg] = c.answer;
      uint32_t v[2] = {0, 0};
      // The -1 shows whether the size was written. The engine clock sensor leaves it alone even on
      // success, and so do the failing reads.
      int size = -1;
      EXPECT_EQ(pk::zeda10_hwmgr_funcs.read_sensor(r.h, c.id, v, &size), c.rc) << c.id;
      if (!c.rc) EXPECT_EQ(v[0], c.want) << c.id;
      EXPECT_EQ(size, c.size) << c.id;
    });
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    r.reg(kThm, 0x5a) = 45u << 9;
    // The VID is in the top byte. 0x48 is 72, and 72 * 25 / 4 = 450 below 1550 gives 1100 mV, the
    // reverse of the conversion used for the SMC table.
    r.reg(kSmuio, 0x13) = 0x48u << 24;
    uint32_t v[2] = {};
    int size = 0;
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.read_sensor(r.h, 10, v, &size), 0);
    EXPECT_EQ(v[0], 45000u);
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.read_sensor(r.h, 3, v, &size), 0);
    EXPECT_EQ(v[0], 1550u - 0x48u * 25 / 4);
    pk::zeda10_hwmgr_funcs.powergate_vce(r.h, true);
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.read_sensor(r.h, 13, v, &size), 0);
    EXPECT_EQ(v[0], 0u);
    r.s.enabled = 0x1234;
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.read_sensor(r.h, 20, v, &size), 0);
    EXPECT_EQ(v[0], 0x1234u);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.read_sensor(r.h, 15, nullptr, &size), -22);
  });
}

TEST(Zeda10Hwmgr, feature_status_requests) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.set_ppfeature_status(r.h, 0x40000000ull), -22);
    // The request is the full set wanted, and the driver works out the difference: of 0b0110 bit 1
    // has to go and bit 3 has to come, while bit 2 is in both and is not sent. Asking for the
    // current set sends no feature message.
    r.s.enabled = 0b0110;
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.set_ppfeature_status(r.h, 0b1100), 0);
    EXPECT_TRUE(r.s.got(pk::ZEDA10_MSG_DisableSmuFeatures, 0b0010));
    EXPECT_TRUE(r.s.got(pk::ZEDA10_MSG_EnableSmuFeatures, 0b1000));
    EXPECT_EQ(r.s.enabled, 0b1100u);
    r.s.sent.clear();
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.set_ppfeature_status(r.h, 0b1100), 0);
    EXPECT_EQ(r.s.count(pk::ZEDA10_MSG_EnableSmuFeatures) + r.s.count(pk::ZEDA10_MSG_DisableSmuFeatures), 0u);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.set_mp1_state(r.h, 1), 0);
    EXPECT_FALSE(r.s.got(pk::Z10_MSG_PrepareMp1ForUnload));
    r.s.fail_msg.insert(pk::Z10_MSG_PrepareMp1ForUnload);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.set_mp1_state(r.h, 2), -1);
  });
}

// Reading the feature status writes no text: it asks the firmware for the
// enabled features and answers the buffer's page offset (0 without one); a
// refused query is warned about and answered with its error.
TEST(Zeda10Hwmgr, feature_status_read_asks_the_firmware_and_answers_the_page_offset) {
  auto lines = run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    alignas(4096) static char page[4096];
    // The page is filled with a known character, so that any byte of text written by the read
    // would show up in the comparison below.
    std::memset(page, 'x', sizeof(page));
    r.s.sent.clear();
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.get_ppfeature_status(r.h, page + 0x2A0), 0x2A0);
    EXPECT_TRUE(r.s.got(pk::ZEDA10_MSG_GetEnabledSmuFeatures));
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.get_ppfeature_status(r.h, nullptr), 0);
    EXPECT_TRUE(std::all_of(page, page + sizeof(page), [](char c) { return c == 'x'; }));
    r.s.fail_msg.insert(pk::ZEDA10_MSG_GetEnabledSmuFeatures);
    EXPECT_LT(pk::zeda10_hwmgr_funcs.get_ppfeature_status(r.h, page), 0);
  });
  EXPECT_EQ(pkt::count_lines(lines, "[EnableAllSmuFeatures] Failed to get enabled smc features!"), 1);
}

// The requested state's clocks: its first level when low, else its second;
// a one-level state answers its only level; no requested state, -22.
TEST(Zeda10Hwmgr, requested_state_clocks_pick_its_first_or_second_level) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    const auto& f = pk::zeda10_hwmgr_funcs;
    r.h->request_ps = nullptr;
    // The clock getters return an unsigned value, so the error arrives as 0xFFFFFFEA and a caller
    // has to compare it before using it as a clock.
    EXPECT_EQ(f.get_sclk(r.h, true), uint32_t(-22));
    EXPECT_EQ(f.get_mclk(r.h, false), uint32_t(-22));
    std::vector<uint8_t> room;
    pk::pp_power_state* ps = state(room, {60000, 85200, 30000}, {110000, 160000, 94500});
    r.h->request_ps = ps;
    EXPECT_EQ(f.get_sclk(r.h, true), 85200u);
    EXPECT_EQ(f.get_sclk(r.h, false), 160000u);
    EXPECT_EQ(f.get_mclk(r.h, true), 30000u);
    EXPECT_EQ(f.get_mclk(r.h, false), 94500u);
    hw(ps)->performance_level_count = 1;
    EXPECT_EQ(f.get_sclk(r.h, false), 85200u);
    EXPECT_EQ(f.get_mclk(r.h, false), 30000u);
    r.h->request_ps = nullptr;
  });
}

// The overdrive commit compares the dependency tables with their overdrive
// copies: a memory entry's voltage change flags the voltage and memory
// clock update and stops there; only then is an engine entry's looked at.
TEST(Zeda10Hwmgr, overdrive_commit_flags_the_table_whose_voltages_changed) {
  struct Case {
    const char* name;
    int mclk_entry, sclk_entry;   // the copy entry given another voltage, -1: none, -2: the last
    uint32_t flags;
  } cases[] = {
      {"unchanged", -1, -1, 0},
      {"memory", 2, -1, pk::DPMTABLE_OD_UPDATE_VDDC | pk::DPMTABLE_OD_UPDATE_MCLK},
      {"memory_first", 0, 1, pk::DPMTABLE_OD_UPDATE_VDDC | pk::DPMTABLE_OD_UPDATE_MCLK},
      {"engine", -1, 1, pk::DPMTABLE_OD_UPDATE_VDDC | pk::DPMTABLE_OD_UPDATE_SCLK},
      {"last_memory", -2, -1, pk::DPMTABLE_OD_UPDATE_VDDC | pk::DPMTABLE_OD_UPDATE_MCLK},
      {"last_engine", -1, -2, pk::DPMTABLE_OD_UPDATE_VDDC | pk::DPMTABLE_OD_UPDATE_SCLK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run([&] {
      Rig r;
      r.h->od_enabled = true;
      ASSERT_EQ(r.init(), 0);
      ASSERT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), 0);
      pk::zeda10_odn_initial_default_setting(r.h);
      auto& o = r.d()->odn_dpm_table;
      ASSERT_GT(o.vdd_dep_on_mclk.count, 2u);
      ASSERT_GT(o.vdd_dep_on_sclk.count, 1u);
      // The -2 is resolved only here because the number of entries is known after set-up. Changing
      // the last entry catches a comparison that stops one short.
      const auto pick = [](int e, uint32_t count) { return e == -2 ? int(count) - 1 : e; };
      const int m = pick(c.mclk_entry, o.vdd_dep_on_mclk.count), g = pick(c.sclk_entry, o.vdd_dep_on_sclk.count);
      if (m >= 0) o.vdd_dep_on_mclk.entries[m].vddc += 5;
      if (g >= 0) o.vdd_dep_on_sclk.entries[g].vddc += 5;
      // The set-up may have left update flags behind. They are cleared so that the result holds
      // just those of the commit.
      r.d()->need_update_dpm_table = 0;
      long none[1] = {0};
      EXPECT_EQ(pk::zeda10_odn_edit_dpm_table(r.h, 5, none, 0), 0);
      EXPECT_EQ(r.d()->need_update_dpm_table, c.flags);
    });
  }
}

TEST(Zeda10Hwmgr, clock_level_listing) {
  run([] {
    Rig r;
    r.h->od_enabled = true;
    ASSERT_EQ(r.init(), 0);
    ASSERT_EQ(pk::zeda10_setup_default_dpm_tables(r.h), 0);
    pk::zeda10_odn_initial_default_setting(r.h);
    r.s.answer[pk::Z10_MSG_GetUclkCurrentIndex] = 1;
    std::vector<char> page(8192, 0);
    // The listing goes to a page-aligned address inside the vector. Rounding up skips between 1
    // and 4096 bytes, so 8192 bytes leave at least one full page.
    char* buf = page.data() + (4096 - (reinterpret_cast<uintptr_t>(page.data()) & 4095));
    int n = pk::zeda10_hwmgr_funcs.print_clock_levels(r.h, 1, buf);
    // The star marks the level whose index the SMU reports, here 1. When that query fails, as for
    // the engine clock below, the listing is empty and 0 is returned.
    EXPECT_EQ(std::string(buf, size_t(n)), "0: 300Mhz \n1: 800Mhz *\n2: 945Mhz \n");
    n = pk::zeda10_hwmgr_funcs.print_clock_levels(r.h, 11, buf);
    EXPECT_EQ(std::string(buf, size_t(n)),
              "OD_RANGE:\nSCLK:     852MHz       1529MHz\nMCLK:     300MHz        945MHz\nVDDC:     800mV         870mV\n");
    n = pk::zeda10_hwmgr_funcs.print_clock_levels(r.h, 9, buf);
    EXPECT_EQ(std::string(buf, size_t(n)),
              "OD_MCLK:\n0:        300Mhz        800mV\n1:        800Mhz        810mV\n2:        945Mhz        820mV\n");
    n = pk::zeda10_hwmgr_funcs.print_clock_levels(r.h, 8, buf);
    EXPECT_EQ(std::string(buf, 9), "OD_SCLK:\n");
    r.s.fail_msg.insert(pk::Z10_MSG_GetGfxclkCurrentIndex);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.print_clock_levels(r.h, 0, buf), 0);
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.print_clock_levels(r.h, 4, buf), 0);
  });
}

TEST(Zeda10Hwmgr, compute_performance_switches_the_sleep_features) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    auto* d = r.d();
    // The feature is marked as running by hand, because this test skips the bring-up and a feature
    // that is not enabled would not be switched off.
    d->smu_features[pk::GNLD_DS_GFXCLK].enabled = true;
    ASSERT_EQ(pk::zeda10_hwmgr_funcs.disable_power_features_for_compute_performance(r.h, true), 0);
    EXPECT_TRUE(r.s.got(pk::ZEDA10_MSG_DisableSmuFeatures, 1u << pk::GNLD_DS_GFXCLK));
    r.s.fail_enable_bits = 1u << pk::GNLD_ULV;
    EXPECT_EQ(pk::zeda10_hwmgr_funcs.disable_power_features_for_compute_performance(r.h, false), -22);
    EXPECT_FALSE(d->smu_features[pk::GNLD_ULV].enabled);
  });
}

// --- Power tune ------------------------------------------------------------------

TEST(Zeda10Hwmgr, didt_mask_writes_the_blocks_and_the_message) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);   // SQ ramping and EDC are on by default
    // The register starts with bit 1 set and bit 0 clear. Enabling swaps the two and disabling
    // swaps them back, so the low bits go 2, 1, 2. Only enabling sends a message to the SMU.
    r.didt_regs[0x13] = 0x2;
    pk::zeda10_didt_set_mask(r.h, true);
    EXPECT_EQ(r.didt_regs[0x00] & 1, 1u);
    EXPECT_EQ(r.didt_regs[0x13] & 3, 1u);
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_ConfigureGfxDidt, 0x40203));
    // An absent entry means that the block at 0x20 was not even read, since a read would have
    // created it.
    EXPECT_EQ(r.didt_regs.count(0x20), 0u);
    r.s.sent.clear();
    pk::zeda10_didt_set_mask(r.h, false);
    EXPECT_EQ(r.didt_regs[0x00] & 1, 0u);
    EXPECT_EQ(r.didt_regs[0x13] & 3, 2u);
    EXPECT_TRUE(r.s.sent.empty());
  });
}

TEST(Zeda10Hwmgr, didt_mode_six_programs_the_stall_tables) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    // Starting from all ones shows that the fields are merged in: the field at bits 9 to 16
    // becomes 0xE, and the bits above the fields keep their ones. The 0x13 register starts at 0
    // and shows the opposite, that the fields' ones are set.
    r.didt_regs[0x53] = 0xFFFFFFFF;
    ASSERT_EQ(pk::zeda10_enable_didt_config(r.h), 0);
    EXPECT_EQ(r.didt_regs[0x15], 0x15u);
    EXPECT_EQ(r.didt_regs[0x55], 0x15u);
    EXPECT_EQ(r.didt_regs[0x13] & 0x5FFFFFu, (0xCu << 9) | (1u << 4) | (1u << 3) | (1u << 22) | 0x2u);
    EXPECT_EQ((r.didt_regs[0x53] >> 9) & 0xFF, 0xEu);
    EXPECT_EQ(r.didt_regs[0x53] >> 23, 0xFFFFFFFFu >> 23);   // bits outside the fields stay
    EXPECT_EQ(r.reg(kGc[1], 0x2200), 0xE0000000u);
    EXPECT_TRUE(r.d()->smu_features[pk::GNLD_DIDT].enabled);
    // Mode 7 does not exist, and both enabling and disabling refuse it before the feature is
    // touched.
    r.d()->didt_mode = 7;
    EXPECT_EQ(pk::zeda10_enable_didt_config(r.h), -22);
    EXPECT_EQ(pk::zeda10_disable_didt_config(r.h), -22);
    // Disabling in mode 6 masks the blocks again; in another mode the masks
    // are left as they are.
    for (const uint32_t mode : {6u, 5u}) {
      r.d()->didt_mode = mode;
      r.didt_regs[0x00] |= 1;
      ASSERT_EQ(pk::zeda10_disable_didt_config(r.h), 0) << mode;
      EXPECT_EQ(r.didt_regs[0x00] & 1, mode == 6 ? 0u : 1u) << mode;
      EXPECT_FALSE(r.d()->smu_features[pk::GNLD_DIDT].enabled) << mode;
    }
  });
}

TEST(Zeda10Hwmgr, power_containment_drops_a_refused_feature) {
  auto lines = run([] {
    Rig r;
    r.tdp.maximum_power_delivery_limit = 220;
    ASSERT_EQ(r.init(), 0);
    // The refusal does not fail the call. PPT is marked as unsupported, so that the later disable
    // skips it, while TDC is still enabled and the limit of 220 is still sent.
    r.s.fail_enable_bits = 1u << pk::GNLD_PPT;
    ASSERT_EQ(pk::zeda10_enable_power_containment(r.h), 0);
    EXPECT_EQ(r.h->power_limit, 220u);
    EXPECT_FALSE(r.d()->smu_features[pk::GNLD_PPT].supported);
    EXPECT_TRUE(r.d()->smu_features[pk::GNLD_TDC].supported);
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetPptLimit, 220));
    r.s.sent.clear();
    ASSERT_EQ(pk::zeda10_disable_power_containment(r.h), 0);
    EXPECT_FALSE(r.s.got(pk::ZEDA10_MSG_DisableSmuFeatures, 1u << pk::GNLD_PPT));
    EXPECT_TRUE(r.s.got(pk::ZEDA10_MSG_DisableSmuFeatures, 1u << pk::GNLD_TDC));
  });
  EXPECT_EQ(pkt::count_lines(lines, "Attempt to enable PPT feature Failed!"), 1);
  run([] {
    Rig r;
    // A virtual function takes over the limit from the table but sends nothing to the firmware.
    r.h->not_vf = false;
    r.tdp.maximum_power_delivery_limit = 150;
    ASSERT_EQ(r.init(), 0);
    r.s.sent.clear();
    ASSERT_EQ(pk::zeda10_enable_power_containment(r.h), 0);
    EXPECT_EQ(r.h->default_power_limit, 150u);
    EXPECT_TRUE(r.s.sent.empty());
    pk::phm_cap_set(r.h, pk::phm_cap_power_containment);
    r.h->tdp_adjustment = 5;
    pk::zeda10_power_control_set_level(r.h);
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_OverdriveSetPercentage, uint32_t(-5)));
  });
}

// --- Thermal and fan ---------------------------------------------------------------

TEST(Zeda10Hwmgr, fan_pwm) {
  struct Case {
    uint32_t speed, duty100;
    int rc;
    uint32_t duty;
  };
  // Speeds are on a scale of 255 and capped there: 300 counts as 255 and gives the full duty of
  // 200, and 128 of 255 gives 128. A full-duty count of 0 cannot be scaled, so the call fails and
  // the register keeps 0x77. The upper byte 0x12 must survive in each row.
  const Case cases[] = {{300, 200, 0, 200}, {128, 255, 0, 128}, {100, 0, -22, 0x77}};
  for (const Case& c : cases)
    run([&] {
      Rig r;
      ASSERT_EQ(r.init(), 0);
      r.reg(kThm, 0x63) = c.duty100;
      r.reg(kThm, 0x62) = 0x1277;
      r.h->fan_default_mode = true;
      EXPECT_EQ(pk::zeda10_fan_ctrl_set_fan_speed_pwm(r.h, c.speed), c.rc);
      EXPECT_EQ(r.reg(kThm, 0x62), 0x1200u | c.duty);
      uint32_t out = 7;
      r.reg(kThm, 0x67) = 100u << 9;
      EXPECT_EQ(pk::zeda10_fan_ctrl_get_fan_speed_pwm(r.h, &out), c.duty100 ? 0 : -22);
      // The measured duty is scaled back the other way: 100 * 255 / 200 = 127. On failure the
      // caller's value stays at 7.
      EXPECT_EQ(out, c.duty100 ? std::min(100u * 255 / c.duty100, 255u) : 7u);
    });
}

TEST(Zeda10Hwmgr, fan_rpm_bounds) {
  for (uint32_t rpm : {0u, 0x20000000u, 499u, 3001u})
    run([&] {
      Rig r;
      ASSERT_EQ(r.init(), 0);
      r.h->thermal_controller.fan_min_rpm = 500;
      // The maximum is set above 0x20000000 so that this speed is refused for its own size: the
      // period is divided by 8 * rpm, and 8 * 0x20000000 no longer fits into 32 bits. The next
      // test accepts 0x1FFFFFFF, the last value that fits.
      r.h->thermal_controller.fan_max_rpm = 0x30000000;
      if (rpm == 3001 || rpm == 499) r.h->thermal_controller.fan_max_rpm = 3000;
      r.reg(kThm, 0x65) = 0x5;
      EXPECT_EQ(pk::zeda10_fan_ctrl_set_fan_speed_rpm(r.h, rpm), -22) << rpm;
      EXPECT_EQ(r.reg(kThm, 0x65), 0x5u);
    });
}

TEST(Zeda10Hwmgr, fan_rpm_accepts_its_bounds) {
  for (uint32_t rpm : {500u, 0x1FFFFFFFu})
    run([&] {
      Rig r;
      ASSERT_EQ(r.init(), 0);
      r.h->thermal_controller.fan_min_rpm = 500;
      r.h->thermal_controller.fan_max_rpm = 0x1FFFFFFF;
      EXPECT_EQ(pk::zeda10_fan_ctrl_set_fan_speed_rpm(r.h, rpm), 0) << rpm;
    });
}

TEST(Zeda10Hwmgr, a_board_without_fan) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    // Without a fan the calls split into two groups. Setting the duty, resetting the speed and
    // asking for the fan's data succeed and do nothing, which the untouched 9 shows; setting or
    // reading the speed in rpm and switching the firmware's control return errors.
    r.h->thermal_controller.no_fan = 1;
    r.h->thermal_controller.fan_max_rpm = 3000;
    uint32_t rpm = 0;
    pk::phm_fan_speed_info info{};
    info.max_percent = 9;
    EXPECT_EQ(pk::zeda10_fan_ctrl_set_fan_speed_pwm(r.h, 100), 0);
    EXPECT_EQ(pk::zeda10_fan_ctrl_get_fan_speed_info(r.h, &info), 0);
    EXPECT_EQ(info.max_percent, 9u);
    EXPECT_EQ(pk::zeda10_fan_ctrl_reset_fan_speed_to_default(r.h), 0);
    EXPECT_EQ(pk::zeda10_fan_ctrl_set_fan_speed_rpm(r.h, 1000), -22);
    EXPECT_EQ(pk::zeda10_fan_ctrl_get_fan_speed_rpm(r.h, &rpm), -1);
    EXPECT_EQ(pk::zeda10_fan_ctrl_start_smc_fan_control(r.h), -1);
    EXPECT_EQ(pk::zeda10_fan_ctrl_stop_smc_fan_control(r.h), -1);
    EXPECT_TRUE(r.s.sent.size() <= 3u);   // only the init messages
  });
}

TEST(Zeda10Hwmgr, fan_rpm_from_tachometer_and_from_the_smu) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    orv::zeduve_asic_funcs asic{};
    asic.get_xclk = [](orv::zeduve_device*) -> uint32_t { return 2500; };
    r.b.adev->asic_funcs = &asic;
    r.h->thermal_controller.fan_min_rpm = 100;
    r.h->thermal_controller.fan_max_rpm = 5000;
    r.h->fan_default_mode = true;
    r.reg(kThm, 0x65) = 0x3;
    ASSERT_EQ(pk::zeda10_fan_ctrl_set_fan_speed_rpm(r.h, 1000), 0);
    // The period is 2500 * 600000 / (8 * 1000) = 187500. It is written above the low three bits,
    // which keep their 3.
    EXPECT_EQ(r.reg(kThm, 0x65), (2500u * 600000u / 8000u) << 3 | 3u);
    EXPECT_EQ((r.reg(kThm, 0x64) >> 11) & 7, 5u);
    r.d()->smu_features[pk::GNLD_FAN_CONTROL].supported = false;
    r.reg(kThm, 0x66) = 0;
    uint32_t rpm = 0;
    EXPECT_EQ(pk::zeda10_fan_ctrl_get_fan_speed_rpm(r.h, &rpm), -22);
    // The speed measured is 2500 * 600000 / 187500 = 8000 rpm. A period of 0 would be a division
    // by zero and is refused with -22. With the fan feature supported, the speed comes from the
    // SMU and the register is not used.
    r.reg(kThm, 0x66) = 187500;
    ASSERT_EQ(pk::zeda10_fan_ctrl_get_fan_speed_rpm(r.h, &rpm), 0);
    EXPECT_EQ(rpm, 8000u);
    r.d()->smu_features[pk::GNLD_FAN_CONTROL].supported = true;
    r.s.answer[pk::Z10_MSG_GetCurrentRpm] = 1234;
    ASSERT_EQ(pk::zeda10_fan_ctrl_get_fan_speed_rpm(r.h, &rpm), 0);
    EXPECT_EQ(rpm, 1234u);
    // `asic` is local to the lambda and is destroyed before the Rig, so the device must not keep
    // its address.
    r.b.adev->asic_funcs = nullptr;
  });
}

TEST(Zeda10Hwmgr, static_modes_restore_the_first_saved_mode) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    r.h->fan_default_mode = true;
    r.reg(kThm, 0x64) = 0xABCD0000u | (4u << 11) | 0x5A;
    pk::zeda10_fan_ctrl_set_static_mode(r.h, 1);
    EXPECT_EQ(r.reg(kThm, 0x64), 0xABCD0000u | (1u << 11));
    // The first switch away from the default saved mode 4 and the low byte 0x5A. This second one
    // must not save again, or the default restored afterwards would be mode 1 with an empty byte.
    pk::zeda10_fan_ctrl_set_static_mode(r.h, 5);
    pk::zeda10_fan_ctrl_set_default_mode(r.h);
    EXPECT_EQ(r.reg(kThm, 0x64), 0xABCD0000u | (4u << 11) | 0x5A);
    EXPECT_TRUE(r.h->fan_default_mode);
    // The default mode is already active, so another restore writes nothing and the cleared
    // register stays 0.
    r.reg(kThm, 0x64) = 0;
    pk::zeda10_fan_ctrl_set_default_mode(r.h);
    EXPECT_EQ(r.reg(kThm, 0x64), 0u);
  });
}

TEST(Zeda10Hwmgr, thermal_alert_range) {
  struct Case {
    int t_min;
    uint16_t shutdown;
    int rc;
    uint32_t high, low;
  };
  // Temperatures are in thousandths of a degree and the alert fields in whole degrees. The
  // shutdown value becomes the upper alert if it lies above the limit of 100 and below 255;
  // otherwise 255 is used. A negative minimum is raised to 0, and a minimum of 120 above the
  // maximum of 110 is refused.
  const Case cases[] = {
      {-273150, 110, 0, 110, 0}, {-273150, 100, 0, 255, 0}, {-273150, 255, 0, 255, 0},
      {50000, 110, 0, 110, 50},  {120000, 110, -22, 0, 0},
  };
  for (const Case& c : cases)
    run([&] {
      Rig r;
      r.tdp.temperature_limit_tedge = 100;
      r.tdp.temperature_limit_hotspot = 105;
      r.tdp.temperature_limit_hbm = 95;
      r.tdp.software_shutdown_temp = c.shutdown;
      ASSERT_EQ(r.init(), 0);
      pk::phm_temperature_range range{};
      ASSERT_EQ(pk::zeda10_get_thermal_temperature_range(r.h, &range), 0);
      EXPECT_EQ(range.t_max, 100000);
      EXPECT_EQ(range.hotspot_crit_max, 105000);
      EXPECT_EQ(range.hotspot_emergency_max, 110000);
      EXPECT_EQ(range.mem_crit_max, 95000);
      EXPECT_EQ(range.mem_emergency_max, 100000);
      EXPECT_EQ(range.edge_emergency_max, 105000);
      range.t_min = c.t_min;
      // The old value has bits the driver must keep and others it must replace. A refused range is
      // expected to leave all of them alone.
      r.reg(kThm, 0xb) = 0x87FF0000u;
      EXPECT_EQ(pk::zeda10_start_thermal_controller(r.h, &range), c.rc);
      if (c.rc) {
        EXPECT_EQ(r.reg(kThm, 0xb), 0x87FF0000u);
        return;
      }
      EXPECT_EQ(r.reg(kThm, 0xb), (0x87FF0000u & 0x08FF0000u) | 0xB0000000u | c.high | c.low << 8);
      EXPECT_EQ(r.reg(kThm, 0xa), 0x38u);
      EXPECT_EQ(r.reg(kThm, 0x64) >> 25, 0x28u);
      EXPECT_EQ(r.s.tables, std::vector<uint16_t>{pk::ZEDA10_PPTABLE});   // the fan table
    });
  auto lines = run([] {
    Rig r;
    // A missing range is refused before the back end is used; at this point init() has not run and
    // there is none.
    EXPECT_EQ(pk::zeda10_start_thermal_controller(r.h, nullptr), -22);
    ASSERT_EQ(r.init(), 0);
    pk::phm_temperature_range range{};
    pk::zeda10_get_thermal_temperature_range(r.h, &range);
    r.s.fail_tables = true;
    EXPECT_EQ(pk::zeda10_start_thermal_controller(r.h, &range), -22);
    r.s.fail_tables = false;
    r.s.fail_enable_bits = 1u << pk::GNLD_FAN_CONTROL;
    EXPECT_EQ(pk::zeda10_fan_ctrl_start_smc_fan_control(r.h), -1);
    EXPECT_EQ(pk::zeda10_fan_ctrl_reset_fan_speed_to_default(r.h), 0);   // without firmware fan control: the registers
    pk::phm_cap_set(r.h, pk::phm_cap_microcode_fan_control);
    EXPECT_EQ(pk::zeda10_fan_ctrl_reset_fan_speed_to_default(r.h), -1);
  });
  EXPECT_EQ(pkt::count_lines(lines, "Failed to update Fan Control Table in PPTable!"), 1);
  EXPECT_GE(pkt::count_lines(lines, "Attempt to Enable SMC FAN CONTROL Feature Failed!"), 1);
}

TEST(Zeda10Hwmgr, a_refused_fw_ctf_keeps_the_interrupts_and_still_sends_the_fan_table) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    pk::phm_temperature_range range{};
    pk::zeda10_get_thermal_temperature_range(r.h, &range);
    // Refusing the firmware's thermal protection does not stop the start: the interrupt register
    // keeps its 0x7 and the fan table is still uploaded. Taking it down is stricter: a refusal
    // gives -1 and leaves the interrupts on, and they are cleared only once the firmware agrees.
    r.s.fail_enable_bits = 1u << pk::GNLD_FW_CTF;
    r.reg(kThm, 0xa) = 0x7;
    r.h->fan_control_parameters.usPWMMin = 40;
    ASSERT_EQ(pk::zeda10_start_thermal_controller(r.h, &range), 0);
    EXPECT_EQ(r.reg(kThm, 0xa), 0x7u);
    EXPECT_EQ(r.s.tables.size(), 1u);
    // The table holds the duty on a scale of 255, so 40 % is stored as 102.
    EXPECT_EQ(r.d()->smc_pptable[pk::PPT_FAN_PWM_MIN], 40 * 255 / 100);
    r.s.fail_disable_bits = 1u << pk::GNLD_FW_CTF;
    EXPECT_EQ(pk::zeda10_thermal_disable_alert(r.h), -1);
    EXPECT_EQ(r.reg(kThm, 0xa), 0x7u);
    r.s.fail_disable_bits = 0;
    EXPECT_EQ(pk::zeda10_thermal_stop_thermal_controller(r.h), 0);
    EXPECT_EQ(r.reg(kThm, 0xa), 0u);
  });
}

TEST(Zeda10Hwmgr, mgpu_fan_boost_restarts_the_fan_feature) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    // A limit of 0 rpm means that the board has no boost. The call succeeds without uploading a
    // table.
    EXPECT_EQ(pk::zeda10_enable_mgpu_fan_boost(r.h), 0);
    EXPECT_TRUE(r.s.tables.empty());
    r.h->fan_control_parameters.usMGpuThrottlingRPMLimit = 2500;
    // The fan feature is disabled and enabled around the change. The limit is stored with the low
    // byte first: 2500 is 0x09C4, so 0xC4 and then 0x09.
    ASSERT_EQ(pk::zeda10_enable_mgpu_fan_boost(r.h), 0);
    EXPECT_EQ(r.d()->smc_pptable[pk::PPT_FAN_THROTTLING_RPM] | r.d()->smc_pptable[pk::PPT_FAN_THROTTLING_RPM + 1] << 8,
              2500);
    EXPECT_TRUE(r.s.got(pk::ZEDA10_MSG_DisableSmuFeatures, 1u << pk::GNLD_FAN_CONTROL));
    EXPECT_TRUE(r.s.got(pk::ZEDA10_MSG_EnableSmuFeatures, 1u << pk::GNLD_FAN_CONTROL));
    r.s.fail_tables = true;
    EXPECT_EQ(pk::zeda10_enable_mgpu_fan_boost(r.h), -22);
  });
}

// --- Bring-up and tear-down ---------------------------------------------------------

TEST(Zeda10Hwmgr, a_virtual_function_only_sets_the_power_limits) {
  run([] {
    Rig r;
    r.h->not_vf = false;
    r.tdp.maximum_power_delivery_limit = 200;
    ASSERT_EQ(r.init(), 0);
    r.s.sent.clear();
    EXPECT_EQ(pk::zeda10_enable_dpm_tasks(r.h), 0);
    EXPECT_TRUE(r.s.sent.empty());
    EXPECT_EQ(r.h->power_limit, 200u);
    EXPECT_EQ(pk::zeda10_disable_dpm_tasks(r.h), 0);
  });
}

TEST(Zeda10Hwmgr, bring_up_enables_link_dpm_then_drops_it_when_disabled) {
  auto lines = run([] {
    Rig r;
    r.h->feature_mask &= ~(1u << 2);   // link DPM off
    ASSERT_EQ(r.init(), 0);
    r.s.sent.clear();
    pk::zeda10_enable_dpm_tasks(r.h);   // the SMC table fails without VBIOS dividers; the steps go on
    const auto* d = r.d();
    EXPECT_TRUE(r.s.got(pk::Z10_MSG_SetTelemetryConfiguration, 0x2211));
    bool link_on = false;
    // The DPM features may go out together in one mask, so the loop looks for the link bit inside
    // the parameters. got() would need the exact mask.
    for (const Msg& m : r.s.sent)
      if (m.msg == pk::ZEDA10_MSG_EnableSmuFeatures && (m.param & (1u << pk::GNLD_DPM_LINK))) link_on = true;
    EXPECT_TRUE(link_on);
    // Link DPM is started with the others and then switched off and marked as unsupported, so that
    // later steps leave it alone.
    EXPECT_TRUE(r.s.got(pk::ZEDA10_MSG_DisableSmuFeatures, 1u << pk::GNLD_DPM_LINK));
    EXPECT_FALSE(d->smu_features[pk::GNLD_DPM_LINK].supported);
    EXPECT_TRUE(d->smu_features[pk::GNLD_DPM_GFXCLK].enabled);
    EXPECT_TRUE(d->smu_features[pk::GNLD_ULV].enabled);
    EXPECT_TRUE(d->smu_features[pk::GNLD_DPM_UVD].supported);
    EXPECT_FALSE(d->smu_features[pk::GNLD_DPM_UVD].enabled);   // outside the DPM mask
  });
  EXPECT_EQ(pkt::count_lines(lines, "Failed to initialize SMC table!"), 1);
}

TEST(Zeda10Hwmgr, a_refused_dpm_start_clears_its_marks) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    // The scripted SMU refuses a request whole if one bit in it fails. UCLK travels with GFXCLK,
    // so its mark has to go as well, or the driver would take it for running.
    r.s.fail_enable_bits = 1u << pk::GNLD_DPM_GFXCLK;
    pk::zeda10_enable_dpm_tasks(r.h);
    EXPECT_FALSE(r.d()->smu_features[pk::GNLD_DPM_GFXCLK].enabled);
    EXPECT_FALSE(r.d()->smu_features[pk::GNLD_DPM_UCLK].enabled);
  });
}

TEST(Zeda10Hwmgr, tear_down_twice_reports_thermal_already_disabled) {
  auto lines = run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    pk::phm_cap_set(r.h, pk::phm_cap_thermal_controller);
    pk::zeda10_enable_dpm_tasks(r.h);
    EXPECT_TRUE(r.d()->smu_features[pk::GNLD_THERMAL].enabled);
    EXPECT_EQ(pk::zeda10_disable_dpm_tasks(r.h), 0);
    EXPECT_FALSE(r.d()->smu_features[pk::GNLD_THERMAL].enabled);
    EXPECT_FALSE(r.d()->smu_features[pk::GNLD_ULV].enabled);
    EXPECT_FALSE(r.d()->smu_features[pk::GNLD_DPM_GFXCLK].enabled);
    // The second tear-down finds the features off and still returns 0. The disabled thermal
    // feature is worth one warning, not an error.
    EXPECT_EQ(pk::zeda10_disable_dpm_tasks(r.h), 0);
  });
  EXPECT_EQ(pkt::count_lines(lines, "THERMAL Feature Already disabled!"), 1);
}

TEST(Zeda10Hwmgr, a_refused_vr_hot_enable_still_starts_dpm) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    r.s.fail_enable_bits = 1u << pk::GNLD_VR0HOT;
    // The bring-up goes on after a failed step and reports the error at the end. A caller that
    // sees a non-zero result must therefore not conclude that DPM is off.
    EXPECT_EQ(pk::zeda10_enable_dpm_tasks(r.h) != 0, true);
    EXPECT_TRUE(r.d()->smu_features[pk::GNLD_DPM_GFXCLK].enabled);
    EXPECT_FALSE(r.d()->smu_features[pk::GNLD_VR0HOT].enabled);
  });
}

TEST(Zeda10Hwmgr, avfs_and_pcc_switches) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    auto* d = r.d();
    // The BIOS of this Rig has no AVFS data, so the support mark is set by hand. A second enable
    // sends nothing, and a refused disable keeps the enabled mark, which goes on matching the
    // firmware.
    d->smu_features[pk::GNLD_AVFS].supported = true;
    ASSERT_EQ(pk::zeda10_avfs_enable(r.h, true), 0);
    EXPECT_TRUE(d->smu_features[pk::GNLD_AVFS].enabled);
    r.s.sent.clear();
    ASSERT_EQ(pk::zeda10_avfs_enable(r.h, true), 0);
    EXPECT_TRUE(r.s.sent.empty());
    r.s.fail_disable_bits = 1u << pk::GNLD_AVFS;
    EXPECT_EQ(pk::zeda10_avfs_enable(r.h, false), -1);
    EXPECT_TRUE(d->smu_features[pk::GNLD_AVFS].enabled);
    // The feature is not supported on this board, so the call succeeds without asking the
    // firmware. Once it is marked as supported, the same call sends the request and passes the
    // refusal on as -22.
    EXPECT_EQ(pk::zeda10_enable_disable_PCC_limit_feature(r.h, true), 0);
    EXPECT_TRUE(r.s.sent.empty() || !r.s.got(pk::ZEDA10_MSG_EnableSmuFeatures, 1u << pk::GNLD_PCC_LIMIT));
    d->smu_features[pk::GNLD_PCC_LIMIT].supported = true;
    r.s.fail_enable_bits = 1u << pk::GNLD_PCC_LIMIT;
    EXPECT_EQ(pk::zeda10_enable_disable_PCC_limit_feature(r.h, true), -22);
  });
}

TEST(Zeda10Hwmgr, pcc_limit_is_supported_on_its_boards_only) {
  struct Case {
    uint16_t device;
    uint8_t revision;
    uint16_t subsystem_vendor;
    bool pcc;
  };
  // The board counts as one with a PCC limit by device id, revision and subsystem vendor together.
  // 0x6861 qualifies with revision 0 but not with revision 1.
  const Case cases[] = {{0x6861, 0, 0x1043, true}, {0x6868, 0, 0x1043, true}, {0x6861, 1, 0x1043, false},
                        {0x6862, 0, 0x1002, false}, {0x6863, 0, 0x1043, false}};
  for (const Case& c : cases)
    run([&] {
      Rig r;
      // The ids have to be in place before init(), which reads them while it chooses the features.
      r.b.pdev.device = c.device;
      r.b.pdev.revision = c.revision;
      r.b.pdev.subsystem_vendor = c.subsystem_vendor;
      ASSERT_EQ(r.init(), 0);
      EXPECT_EQ(r.d()->smu_features[pk::GNLD_PCC_LIMIT].supported, c.pcc) << std::hex << c.device;
    });
}

TEST(Zeda10Hwmgr, the_core_picks_the_zeda10_back_end) {
  run([] {
    // No Rig is used, because Rig installs the function tables itself and would hide whether the
    // core chose them.
    pkt::Bare b(orv::ZEDUVE_FAMILY_AI, orv::CHIP_ZEDA10);
    ASSERT_EQ(pk::hwmgr_early_init(b.hw), 0);
    EXPECT_EQ(b.hw->hwmgr_funcs, &pk::zeda10_hwmgr_funcs);
    EXPECT_EQ(b.hw->pptable_funcs, &pk::zeda10_pptable_funcs);
  });
}

// The SMU buffer slot hands the firmware the buffer's CPU address (high
// word first), then its GPU address and size for the log.  Taking the
// thermal controller down restores the fan's saved mode and stops the
// firmware's fan control; a board without a fan keeps both as they are.
TEST(Zeda10Hwmgr, buffer_notice_and_thermal_controller_teardown) {
  run([] {
    Rig r;
    ASSERT_EQ(r.init(), 0);
    const pk::pp_hwmgr_funcs& f = *r.h->hwmgr_funcs;
    r.s.sent.clear();
    ASSERT_EQ(f.notify_smu_buffer_address(r.h, 0x11, 0x22, 0x33, 0x44, 0x1000), 0);
    EXPECT_EQ(r.s.sent, (std::vector<Msg>{{pk::Z10_MSG_SetSystemVirtualDramAddrHigh, 0x22},
                                          {pk::Z10_MSG_SetSystemVirtualDramAddrLow, 0x11},
                                          {pk::Z10_MSG_DramLogSetDramAddrHigh, 0x44},
                                          {pk::Z10_MSG_DramLogSetDramAddrLow, 0x33},
                                          {pk::Z10_MSG_DramLogSetDramSize, 0x1000}}));
    for (const bool no_fan : {false, true}) {
      SCOPED_TRACE(no_fan);
      r.h->thermal_controller.no_fan = no_fan;
      r.d()->smu_features[pk::GNLD_FAN_CONTROL].supported = true;
      // The first pass through the loop leaves the feature disabled, so it is marked as supported
      // and enabled again for the board without a fan.
      r.d()->smu_features[pk::GNLD_FAN_CONTROL].enabled = true;
      r.h->fan_default_mode = true;
      r.reg(kThm, 0x64) = 0xABCD0000u | (4u << 11) | 0x5A;
      // Leaving the default mode saves mode 4 with its low byte, and the teardown has to bring
      // these back. On a board without a fan the register is expected to keep the manual value
      // read next.
      pk::zeda10_fan_ctrl_set_static_mode(r.h, 1);
      const uint32_t manual = r.reg(kThm, 0x64);
      r.s.sent.clear();
      ASSERT_EQ(f.uninitialize_thermal_controller(r.h), 0);
      if (no_fan) {
        EXPECT_EQ(r.reg(kThm, 0x64), manual);
        EXPECT_TRUE(r.s.sent.empty());
      } else {
        EXPECT_EQ(r.reg(kThm, 0x64), 0xABCD0000u | (4u << 11) | 0x5A);
        EXPECT_TRUE(r.s.got(pk::ZEDA10_MSG_DisableSmuFeatures));
        EXPECT_FALSE(r.d()->smu_features[pk::GNLD_FAN_CONTROL].enabled);
      }
    }
  });
}

}  // namespace zeda10_hwmgr_test
