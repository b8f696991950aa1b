// DCN 3.01 sequencer tables against the DCN 3.0 ones (the changed slots,
// every other slot equal, no environment variant), the DCCG table and
// creation, the HUBBUB's table, construct values and its VMID count answer,
// and the link encoder's table, engines and messages.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "drivers/gpu/drm/dov/display/dc/dc.h"
#include "drivers/gpu/drm/dov/display/dc/dcn10/dcn10_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn21/dcn21_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn30/dcn30_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_dccg.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_dio_link_encoder.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_hubbub.h"
#include "drivers/gpu/drm/dov/display/dc/dcn301/dcn301_hwseq.h"
#include "drivers/gpu/drm/dov/display/dc/inc/core_types.h"
#include "tests/dcn30_out/dcn30_out_rig.h"
#include "tests/dcn_hub/dcn_hub_rig.h"

namespace dcn301blocks {
namespace {

using orv::u32;

// Checks the DCN 3.01 blocks mainly by their distance from DCN 3.0: both versions are constructed,
// their function tables are read as plain arrays of pointers through slots() or a cast, and the
// differing slots are counted. The named checks say what the changed slots hold, and the count
// shows that nothing else moved. The array view holds as long as the tables contain nothing but
// pointers of one size. The DCCG, HUBBUB and link-encoder tests also build real objects on the
// simulated machine and check their fields, registers and messages.
template <typename T>
const void* const* slots(const T& table) {
  return reinterpret_cast<const void* const*>(&table);
}
// Gives function pointers of different types one common type, so that they can share an array and
// be compared with raw slots. C++ leaves this cast to the platform, and it needs function and data
// pointers of equal size.
template <typename F>
const void* fp(F f) {
  return reinterpret_cast<const void*>(f);
}

// Constructs both sequencers for one environment. The two `dc` objects point at contexts and
// sequencer records inside this struct, so a SeqPair must stay where it was built; a moved one
// would leave those pointers aimed at the old object.
struct SeqPair {
  std::unique_ptr<orv::dc> d30 = std::make_unique<orv::dc>();
  std::unique_ptr<orv::dc> d301 = std::make_unique<orv::dc>();
  orv::dce_hwseq h30{}, h301{};
  orv::dc_context c30{}, c301{};

  explicit SeqPair(orv::u32 env) {
    c30.dce_environment = env;
    c301.dce_environment = env;
    d30->ctx = &c30;
    d301->ctx = &c301;
    d30->hwseq = &h30;
    d301->hwseq = &h301;
    // Leftovers the construct must clear.
    std::memset(&d301->hwss, 0xA5, sizeof(d301->hwss));
    // A slot that the construct forgets keeps the 0xA5 pattern and so matches neither null nor a
    // DCN 3.0 entry. The DCN 3.0 side starts zeroed, so slots it leaves unset read as null, and
    // DCN 3.01 has to write those nulls itself.
    std::memset(&h301.funcs, 0xA5, sizeof(h301.funcs));
    orv::dcn30_hw_sequencer_construct(d30.get());
    orv::dcn301_hw_sequencer_construct(d301.get());
  }
};

TEST(Dcn301Seq, public_table_is_the_dcn30_table_with_nine_slots_changed_in_every_environment) {
  // The same expectations hold for all three values, which is how the test shows that the
  // environment has no say in the DCN 3.01 table.
  for (orv::u32 env : {orv::DCE_ENV_PRODUCTION_DRV, orv::DCE_ENV_FPGA_MAXIMUS, orv::u32(2)}) {
    SCOPED_TRACE(int(env));
    SeqPair p(env);
    const orv::hw_sequencer_funcs& f = p.d301->hwss;
    EXPECT_EQ(f.hardware_release, nullptr);
    EXPECT_EQ(f.edp_wait_for_T12, nullptr);
    EXPECT_EQ(f.init_hw, &orv::dcn10_init_hw);
    EXPECT_EQ(f.power_down_on_boot, &orv::dcn10_power_down_on_boot);
    EXPECT_EQ(f.edp_backlight_control, nullptr);
    EXPECT_EQ(f.optimize_pwr_state, &orv::dcn21_optimize_pwr_state);
    EXPECT_EQ(f.exit_optimized_pwr_state, &orv::dcn21_exit_optimized_pwr_state);
    EXPECT_EQ(f.apply_idle_power_optimizations, nullptr);
    EXPECT_EQ(f.does_plane_fit_in_mall, nullptr);
    // These three are not in the `changed` list below, so the loop also requires them to equal the
    // DCN 3.0 slots.
    EXPECT_EQ(f.update_info_frame, &orv::dcn30_update_info_frame);
    EXPECT_EQ(f.set_avmute, &orv::dcn30_set_avmute);
    EXPECT_EQ(f.set_pipe, &orv::dcn21_set_pipe);

    // Every other slot as DCN 3.0's production table.
    SeqPair ref(orv::DCE_ENV_PRODUCTION_DRV);
    // The reference is the DCN 3.0 production table whatever environment the outer loop is on. The
    // list holds the DCN 3.01 values of the nine slots, five of which are null.
    const void* const changed[] = {fp(f.hardware_release),        fp(f.edp_wait_for_T12),
                                   fp(f.init_hw),                 fp(f.power_down_on_boot),
                                   fp(f.edp_backlight_control),   fp(f.optimize_pwr_state),
                                   fp(f.exit_optimized_pwr_state), fp(f.apply_idle_power_optimizations),
                                   fp(f.does_plane_fit_in_mall)};
    const size_t n = sizeof(orv::hw_sequencer_funcs) / sizeof(void*);
    int differing = 0;
    for (size_t i = 0; i < n; ++i) {
      const void* a = slots(f)[i];
      const void* b = slots(ref.d30->hwss)[i];
      if (a == b) continue;
      ++differing;
      // Membership goes by value and not by position, so an unexpected null would pass here. The
      // exact count after the loop is what catches a tenth changed slot.
      EXPECT_NE(std::find(std::begin(changed), std::end(changed), a), std::end(changed)) << "slot " << i;
    }
    EXPECT_EQ(differing, 9);
  }
}

TEST(Dcn301Seq, private_table_is_the_dcn30_production_table_in_every_environment) {
  for (orv::u32 env : {orv::DCE_ENV_PRODUCTION_DRV, orv::DCE_ENV_FPGA_MAXIMUS}) {
    SeqPair p(env);
    // The reference stays on production while `p` changes environment, so the FPGA round fails if
    // DCN 3.01 picks an emulation variant.
    SeqPair ref(orv::DCE_ENV_PRODUCTION_DRV);
    // Comparing raw bytes covers every slot at once, including those that must have been reset
    // from the 0xA5 pattern to null.
    EXPECT_EQ(std::memcmp(&p.h301.funcs, &ref.h30.funcs, sizeof(p.h301.funcs)), 0) << int(env);
    EXPECT_EQ(p.h301.funcs.init_pipes, &orv::dcn10_init_pipes);
    // The public table has a null slot of the same name; the private one must keep its entry.
    EXPECT_NE(p.h301.funcs.edp_backlight_control, nullptr);
  }
}

// The zeroed `dc` has no hwseq, so the construct must check that pointer before writing the
// private table. Without the check this test would crash instead of failing an expectation.
TEST(Dcn301Seq, without_a_sequencer_object_only_the_public_table_is_filled) {
  auto d = std::make_unique<orv::dc>();
  orv::dc_context c{};
  d->ctx = &c;
  orv::dcn301_hw_sequencer_construct(d.get());
  EXPECT_EQ(d->hwss.init_hw, &orv::dcn10_init_hw);
}

// --- DCCG -------------------------------------------------------------------------------------

class Dcn301Dccg : public dctest::DcMachineTest {};

// The DCCG keeps the addresses of the caller's register, shift and mask records and does not copy
// them. They must outlive it, as they do here, where both objects are destroyed before the test
// returns.
TEST_F(Dcn301Dccg, create_holds_the_records_and_the_six_dcn20_operations) {
  orv::dccg_registers regs{};
  orv::dccg_shift shift{};
  orv::dccg_mask mask{};
  orv::dc_context ctx{};
  orv::dccg* d = nullptr;
  machine.run_program([&] { d = orv::dccg301_create(&ctx, &regs, &shift, &mask); });
  ASSERT_NE(d, nullptr);
  // The create function returns the base part, and the cast back to dcn_dccg holds because the
  // base sits at the start of that struct.
  auto* dcn = reinterpret_cast<orv::dcn_dccg*>(d);
  EXPECT_EQ(d->ctx, &ctx);
  EXPECT_EQ(dcn->regs, &regs);
  EXPECT_EQ(dcn->dccg_shift, &shift);
  EXPECT_EQ(dcn->dccg_mask, &mask);
  EXPECT_EQ(d->funcs, &orv::dccg301_funcs);
  // Equal to the DCN 3.0 table slot by slot.
  orv::dccg* d30 = nullptr;
  machine.run_program([&] { d30 = orv::dccg30_create(&ctx, &regs, &shift, &mask); });
  ASSERT_NE(d30, nullptr);
  // Compares contents because the two versions have separate table objects; equal addresses are
  // not expected.
  EXPECT_EQ(std::memcmp(d->funcs, d30->funcs, sizeof(orv::dccg_funcs)), 0);
  EXPECT_EQ(d->funcs->update_dpp_dto, &orv::dccg2_update_dpp_dto);
  EXPECT_EQ(d->funcs->dccg_init, &orv::dccg2_init);
  machine.run_program([&] {
    orv::dccg2_destroy(&d);
    orv::dccg2_destroy(&d30);
  });
}

// --- HUBBUB -----------------------------------------------------------------------------------

class Dcn301Hubbub : public dcnhub::HubTest {
 protected:
  orv::dcn_hubbub_registers bregs{};
  orv::dcn_hubbub_shift shift{};
  orv::dcn_hubbub_mask mask{};
  orv::dcn_vmid_registers vregs[16]{};
  orv::dcn_vmid_shift vshift{};
  orv::dcn_vmid_mask vmask{};
  orv::dcn30_hubbub hb{};
  // A DCN 3.0 hubbub on the same register records, built as a reference for the function table.
  orv::dcn30_hubbub hb30{};
  orv::hubbub* h = &hb.hb.base;

  void SetUp() override {
    HubTest::SetUp();
    orv::dcn30_hubbub_regs_init(&bregs, dcnhub::kSeg2);
    orv::dcn30_hubbub_shift_mask_init(&shift, &mask);
    orv::hubbub301_construct(&hb, &ctx, &bregs, &shift, &mask);
    orv::hubbub3_construct(&hb30, &ctx, &bregs, &shift, &mask);
    orv::dcn20_vmid_shift_mask_init(&vshift, &vmask);
    // Stands in for the pool, which supplies the VMID records. They are filled after the
    // construct, so it cannot overwrite them. The DCN 3.0 object gets none because just its table
    // is read.
    for (u32 i = 0; i < 16; ++i) {
      orv::dcn20_vmid_regs_init(&vregs[i], dcnhub::kSeg2, i);
      hb.vmid[i] = {&ctx, &vregs[i], &vshift, &vmask};
    }
  }
  // Runs the system-context setup with fixed addresses and returns its answer. Starting from -1
  // lets the test tell a real answer of 0 from a call that returned nothing useful.
  int sys_ctx() {
    orv::hubbub_phys_addr_config pa{};
    pa.system_aperture.fb_top = 0x0000'00F4'FF00'0000ull;
    pa.system_aperture.fb_base = 0x0000'00F4'0000'0000ull;
    pa.gart_config.page_table_start_addr = 0x0000'0000'8000'0000ull;
    pa.gart_config.page_table_end_addr = 0x0000'0000'8FFF'F000ull;
    pa.gart_config.page_table_base_addr = 0x0000'0012'3456'7000ull;
    int vmids = -1;
    machine.run_program([&] { vmids = h->funcs->init_dchub_sys_ctx(h, &pa); });
    return vmids;
  }
};

TEST_F(Dcn301Hubbub, construct_values_and_the_dcn30_table_with_two_slots_changed) {
  EXPECT_EQ(hb.hb.base.ctx, &ctx);
  EXPECT_EQ(hb.hb.regs, &bregs);
  EXPECT_EQ(hb.hb.shifts, &shift);
  EXPECT_EQ(hb.hb.masks, &mask);
  EXPECT_EQ(hb.hb.debug_test_index_pstate, 0xBu);
  EXPECT_EQ(hb.detile_buf_size, 0x2E000u);
  const orv::hubbub_funcs* f = h->funcs;
  EXPECT_EQ(f, &orv::hubbub301_funcs);
  EXPECT_EQ(f->init_dchub_sys_ctx, &orv::hubbub21_init_dchub_sys_ctx);
  EXPECT_EQ(f->init_watermarks, nullptr);
  const size_t n = sizeof(orv::hubbub_funcs) / sizeof(void*);
  int differing = 0;
  // Counts positions without naming them. The two allowed differences are the two slots checked
  // just above, so a count of 3 means that one table gained or lost an entry the other did not.
  for (size_t i = 0; i < n; ++i)
    if (slots(*f)[i] != slots(*hb30.hb.base.funcs)[i]) ++differing;
  EXPECT_EQ(differing, 2);
}

TEST_F(Dcn301Hubbub, system_context_answers_the_vmid_count_the_pool_set) {
  // num_vmid is still zero from the fixture's initialiser, since the construct does not set it.
  // Whoever builds the hubbub must fill it in, or callers are told there are no VMIDs.
  EXPECT_EQ(sys_ctx(), 0);  // constructed without the pool's count
  hb.num_vmid = 16;
  EXPECT_EQ(sys_ctx(), 16);
  // The DCN 2.1 path: VM context 0 of the page table.
  namespace r20 = orv::regs::dcn20;
  // The start address is written in 4 KiB pages: 0x80000000 >> 12 = 0x80000, which fits in the low
  // register.
  EXPECT_EQ(peek(r20::vmid_reg(dcnhub::kSeg2, 0, r20::VMID_PAGE_TABLE_START_ADDR_LO32)), 0x80000u);
  // The base address is split without a shift: the upper 32 bits of 0x1234567000 are 0x12. Shifted
  // like the start address it would be 0x1234567, and this register would read 0.
  EXPECT_EQ(peek(r20::vmid_reg(dcnhub::kSeg2, 0, r20::VMID_PAGE_TABLE_BASE_ADDR_HI32)), 0x12u);
}

}  // namespace
}  // namespace dcn301blocks

// --- link encoder ------------------------------------------------------------------------------

namespace dcn30out {
namespace {

// Holds one encoder that is rebuilt in place by each construct() call, with its register records
// set up for instance 1. The encoder refers to these members, so they share the fixture's
// lifetime.
class Dcn301LinkEnc : public Dcn30OutTest {
 protected:
  orv::dcn10_link_enc_registers lregs{};
  orv::dcn10_link_enc_aux_registers aux{};
  orv::dcn10_link_enc_hpd_registers hpd{};
  orv::dcn10_enc_shift shift{};
  orv::dcn10_enc_mask mask{};
  orv::encoder_feature_support features{};
  orv::dcn20_link_encoder enc20{};

  void SetUp() override {
    Dcn30OutTest::SetUp();
    orv::dcn20_link_enc_regs_init(&lregs, kSeg2, 1);
    orv::dcn20_link_enc_aux_regs_init(&aux, kSeg2, 1);
    orv::dcn10_enc_shift_mask_init(&shift, &mask);
    // Seeds HBR2, which a BIOS answer must be able to take away, and bits 0xC0, which must come
    // through untouched.
    features.flags = orv::ENCODER_FEATURE_HBR2 | 0xC0u;
    features.max_hdmi_pixel_clock = 600000;
  }
  // Rebuilds the encoder and returns the board's messages. `dcn30` selects the DCN 3.0 construct
  // with the same inputs, for use as a reference.
  std::string construct(orv::transmitter t, bool dcn30 = false) {
    orv::encoder_init_data init{};
    init.ctx = &ctx;
    init.transmitter = t;
    init.hpd_source = orv::HPD_SOURCEID3;
    // Wiped so that an engine or feature flag from an earlier call cannot pass for a result of
    // this one. Anything needed from the previous encoder must be read before calling again.
    enc20 = {};
    return on_board([&] {
      if (dcn30)
        orv::dcn30_link_encoder_construct(&enc20, &init, &features, &lregs, &aux, &hpd, &shift, &mask);
      else
        orv::dcn301_link_encoder_construct(&enc20, &init, &features, &lregs, &aux, &hpd, &shift, &mask);
    });
  }
  orv::link_encoder* enc() { return &enc20.enc10.base; }
};

TEST_F(Dcn301LinkEnc, transmitters_map_to_dig_engines_and_the_rest_warn_from_this_file) {
  // An engine of -1 stands for both an unknown engine and an expected warning. The mapping is not
  // a plain copy: transmitter 9 takes engine 6, while transmitter 6 itself has no engine.
  struct Case {
    int transmitter, engine;
  } cases[] = {{0, 0}, {3, 3}, {5, 5}, {9, 6}, {6, -1}, {8, -1}, {10, -1}};
  for (const Case& c : cases) {
    const std::string board = construct(orv::transmitter(c.transmitter));
    EXPECT_EQ(int(enc()->preferred_engine), c.engine == -1 ? int(orv::ENGINE_ID_UNKNOWN) : c.engine)
        << c.transmitter;
    const bool warned =
        board.find("WARNING: at drivers/gpu/drm/dov/display/dc/dcn301/dcn301_dio_link_encoder.cpp") !=
        std::string::npos;
    EXPECT_EQ(warned, c.engine == -1) << c.transmitter;
  }
  // Read from the last round, transmitter 10, so these fields must be filled in even when no
  // engine was found.
  EXPECT_EQ(enc()->output_signals, 0xEFu);
  EXPECT_EQ(enc()->hpd_source, orv::HPD_SOURCEID3);
}

TEST_F(Dcn301LinkEnc, capabilities_from_the_bios_and_the_failure_message_names_the_dcn301_construct) {
  using namespace orv;
  // The BIOS reports HBR3 and USB-C but not HBR2, so the seeded HBR2 flag must be gone afterwards
  // while 0xC0 stays.
  fb.cap_bits = BIOS_ENCODER_CAP_DP_HBR3_EN | BIOS_ENCODER_CAP_DP_IS_USB_C;
  construct(TRANSMITTER_UNIPHY_A);
  EXPECT_EQ(enc()->features.flags, 0xC0u | ENCODER_FEATURE_HBR3 | ENCODER_FEATURE_DP_IS_USB_C);

  fb.cap_result = BP_RESULT_FAILURE;
  const std::string board = construct(TRANSMITTER_UNIPHY_A);
  // When the BIOS query fails, the caller's flags stand, HBR2 included, and HDMI 6 Gb/s is added
  // as the default.
  EXPECT_EQ(enc()->features.flags, features.flags | ENCODER_FEATURE_HDMI_6GB);
  EXPECT_NE(board.find("dcn301_link_encoder_construct: Failed to get encoder_cap_info from VBIOS with error code " +
                       std::to_string(int(BP_RESULT_FAILURE)) + "!"),
            std::string::npos);
  // The BIOS failure set above is still in force, so HDMI 6 Gb/s would be on by default; the debug
  // option has to win over that default.
  core->debug.hdmi20_disable = true;
  construct(TRANSMITTER_UNIPHY_A);
  EXPECT_EQ(enc()->features.flags & ENCODER_FEATURE_HDMI_6GB, 0u);
}

TEST_F(Dcn301LinkEnc, table_is_the_dcn30_table_with_the_dcn10_validation_directly) {
  construct(orv::TRANSMITTER_UNIPHY_A, true);
  // Saved before the second construct wipes the encoder. The pointer stays usable because the
  // table lies outside the encoder object.
  const orv::link_encoder_funcs* f30 = enc()->funcs;
  construct(orv::TRANSMITTER_UNIPHY_A);
  const orv::link_encoder_funcs* f = enc()->funcs;
  EXPECT_EQ(f, &orv::dcn301_link_enc_funcs);
  EXPECT_EQ(f->validate_output_with_stream, &orv::dcn10_link_encoder_validate_output_with_stream);
  const size_t n = sizeof(orv::link_encoder_funcs) / sizeof(void*);
  int differing = 0;
  for (size_t i = 0; i < n; ++i)
    if (reinterpret_cast<const void* const*>(f)[i] != reinterpret_cast<const void* const*>(f30)[i]) ++differing;
  // The single difference is the validation slot checked above; any other changed entry raises the
  // count.
  EXPECT_EQ(differing, 1);
}

}  // namespace
}  // namespace dcn30out
