// The DMUB service on the DMCUB model: creation, region layout and the
// metadata block, hardware start per generation, the inbox1 ring, replies,
// notifications, GPINT, start-up waits, reset and diagnostics.
#include <gtest/gtest.h>

#include "tests/dc/dmub_rig.h"

namespace dmubsrv {

using dmubrig::h::cw_base_address;
using dmubrig::h::cw_offset;
using dmubrig::h::cw_top_address;
using dmubrig::make_cmd;
using dmubrig::Rig;
namespace h = dmubrig::h;
using sim::fixtures::DmubFw;

// Each test builds its own Rig, so registers, window buffer and model start fresh, while the
// simulated machine is shared by the suite. Rig::start runs the order the service needs: create,
// calc_region_info, calc_fb_info, window copies, hw_init. Tests that call the service pieces
// themselves keep that order or break it on purpose. The hardware start and the calls that follow
// it run inside machine.run_program. Results are then read from three places: the service record,
// the model's registers and counters, and rig.writes, the log of register writes made through the
// callbacks.
class DmubSrv : public dmubrig::DmubMachineTest {};

// --- Creation -----------------------------------------------------------------------

TEST_F(DmubSrv, create_refuses_generations_outside_the_table_and_zeroes_the_record) {
  // These values lie on both sides of the accepted range, which the generation cases below show to
  // include 1 to 7: one below, one above, and one negative that passes through the cast to
  // dmub_asic in Rig::create.
  for (int asic : {0, 8, -1}) {
    // The model is built for a valid generation, and only the number that create hands to the
    // service is changed afterwards. The refusal therefore comes from the service and not from the
    // model's own set-up.
    Rig rig(1);
    rig.asic = asic;
    // A stale value is planted so that the 0 expected below proves the record was cleared, even
    // though creation failed. The null reg_read shows in the same way that the callbacks are not
    // kept after a refusal.
    rig.srv.fw_version = 0x1234;
    EXPECT_EQ(rig.create(), orv::DMUB_STATUS_INVALID) << asic;
    EXPECT_FALSE(rig.srv.sw_init);
    EXPECT_EQ(rig.srv.fw_version, 0u);
    EXPECT_EQ(rig.srv.funcs.reg_read, nullptr);
    orv::dmub_srv_region_info info{};
    orv::dmub_srv_region_params p{};
    // A refused service has sw_init false, and the next step in the order must turn it away as
    // well.
    EXPECT_EQ(orv::dmub_srv_calc_region_info(&rig.srv, &p, &info), orv::DMUB_STATUS_INVALID);
  }
}

struct GenCase {
  int asic;
  bool phy_init;      // the generation answers is_phy_init
  bool dataout;       // and get_gpint_dataout
  bool mem_cntl;      // its table has the memory control register
};

// In gtest a fixture class of its own is a suite of its own, so this one gets its own machine from
// SetUpTestSuite and drops it at the end. WithParamInterface adds only the parameter, because
// DmubSrv already brings the ::testing::Test base, which TestWithParam would bring a second time.
class DmubSrvGen : public DmubSrv, public ::testing::WithParamInterface<GenCase> {};

// Creation alone touches no model state that this test looks at: it checks which optional function
// slots are filled and which register table was chosen. Callers must treat is_phy_init and
// get_gpint_dataout as possibly null.
TEST_P(DmubSrvGen, create_fills_the_generations_slots_and_table) {
  const GenCase c = GetParam();
  Rig rig(c.asic);
  ASSERT_EQ(rig.create(), orv::DMUB_STATUS_OK);
  EXPECT_TRUE(rig.srv.sw_init);
  EXPECT_FALSE(rig.srv.hw_init);
  EXPECT_EQ(rig.srv.hw_funcs.is_phy_init != nullptr, c.phy_init);
  EXPECT_EQ(rig.srv.hw_funcs.get_gpint_dataout != nullptr, c.dataout);
  EXPECT_EQ(rig.srv.hw_funcs.init, nullptr);
  EXPECT_EQ(rig.srv.hw_funcs.send_inbox0_cmd, nullptr);
  // Each comparison counts as 0 or 1, so a sum of 1 means exactly one of the two tables is set.
  // Code that uses the tables has to test which one it has, as the branch below does.
  EXPECT_EQ((rig.srv.regs != nullptr) + (rig.srv.regs_dcn31 != nullptr), 1);
  if (rig.srv.regs) {
    // A register the generation lacks has offset 0 in the table, so 0 serves as the mark for
    // absent. The offsets that are present are absolute, the form the register callbacks take;
    // Rig::wr subtracts the segment base before logging them.
    EXPECT_EQ(rig.srv.regs->offset.DMCUB_MEM_CNTL != 0, c.mem_cntl);
    EXPECT_EQ(rig.srv.regs->offset.DMCUB_CNTL, h::abs(h::mmDMCUB_CNTL));
    EXPECT_EQ(rig.srv.regs->offset.DMCUB_REGION3_CW7_TOP_ADDRESS, h::abs(h::cw_top_address(7)));
  } else {
    EXPECT_EQ(rig.srv.regs_dcn31->offset.DMCUB_CNTL2, h::abs(h::mmDMCUB_CNTL2));
  }
}

// Start from a valid image, boot status shown, commands consumed in order
// with one write-pointer write per batch.
TEST_P(DmubSrvGen, a_started_microcontroller_boots_and_consumes_a_batch) {
  const GenCase c = GetParam();
  Rig rig(c.asic);
  machine.run_program([&] {
    ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK);
    EXPECT_EQ(orv::dmub_srv_wait_for_auto_load(&rig.srv, 100000), orv::DMUB_STATUS_OK);
    orv::u32 status = 0;
    EXPECT_EQ(orv::dmub_srv_get_fw_boot_status(&rig.srv, &status), orv::DMUB_STATUS_OK);
    EXPECT_EQ(status & 3u, 3u);
    bool init = false;
    EXPECT_EQ(orv::dmub_srv_is_hw_init(&rig.srv, &init), orv::DMUB_STATUS_OK);
    EXPECT_TRUE(init);
    // The start may write the pointer too, so the count is taken here and only the difference is
    // checked.
    const int before = rig.writes_of(h::mmDMCUB_INBOX1_WPTR);
    // Queueing only places commands in the ring; the single execute after the loop publishes all
    // three to the model with one pointer write. A write for each command would make the
    // difference 3.
    for (uint8_t t : {0x40, 0x45, 0x49}) {
      const orv::dmub_rb_cmd cmd = make_cmd(t, 1, 8);
      EXPECT_EQ(orv::dmub_srv_cmd_queue(&rig.srv, &cmd), orv::DMUB_STATUS_OK);
    }
    EXPECT_EQ(orv::dmub_srv_cmd_execute(&rig.srv), orv::DMUB_STATUS_OK);
    // A time-out of 0 still polls once.
    EXPECT_EQ(orv::dmub_srv_wait_for_idle(&rig.srv, 0), orv::DMUB_STATUS_OK);
    EXPECT_EQ(rig.writes_of(h::mmDMCUB_INBOX1_WPTR) - before, 1);
  });
  EXPECT_EQ(rig.model->boots(), 1);
  ASSERT_EQ(rig.model->commands().size(), 3u);
  EXPECT_EQ(rig.model->commands()[0][0], 0x40);
  EXPECT_EQ(rig.model->commands()[2][0], 0x49);
  // Three commands of 64 bytes move the read offset to 3 * 64 = 192. The service's own copy has
  // caught up because wait_for_idle refreshed it.
  EXPECT_EQ(rig.srv.inbox1_rb.rptr, 192u);
  // Rig::start passes 0xFFFFFFFF as the PSP version, so what reaches the register is the mask
  // itself, 0x001100FF.
  EXPECT_EQ(rig.reg(h::scratch(15)), 0xFFFFFFFFu & 0x001100FFu) << "PSP version, masked";
}

INSTANTIATE_TEST_SUITE_P(Generations, DmubSrvGen,
                         ::testing::Values(GenCase{1, false, false, true}, GenCase{2, true, false, true},
                                           GenCase{3, false, false, false}, GenCase{4, false, false, false},
                                           GenCase{5, false, false, false}, GenCase{6, false, false, false},
                                           GenCase{7, false, true, false}));

// --- Region layout and metadata ------------------------------------------------------

TEST_F(DmubSrv, region_layout_aligns_each_window_behind_the_last) {
  // No firmware blobs are passed, only sizes, so there is no metadata to read and the trace and
  // state windows get their default of 0x10000 bytes each.
  Rig rig(1);
  ASSERT_EQ(rig.create(), orv::DMUB_STATUS_OK);
  orv::dmub_srv_region_params p{};
  p.inst_const_size = 0x1001;
  p.bss_data_size = 0x11;
  p.vbios_size = 0x10001;
  orv::dmub_srv_region_info r{};
  ASSERT_EQ(orv::dmub_srv_calc_region_info(&rig.srv, &p, &r), orv::DMUB_STATUS_OK);
  EXPECT_EQ(r.num_regions, 8);
  // Pairs of base and top by window number, but memory order differs: window 2 lies between 0 and
  // 1. Window 0 ends at 0x1001, so window 2 starts at the next multiple of 0x100, 0x1100, and ends
  // at 0x1111; window 1 then starts at 0x1200 and spans 0xA0000 bytes. Top is the true end, not
  // rounded up.
  const orv::u32 want[8][2] = {{0, 0x1001},           {0x1200, 0xA1200},  {0x1100, 0x1111},
                               {0xA1200, 0xB1201},    {0xB1300, 0xB5300}, {0xB5300, 0xC5300},
                               {0xC5300, 0xD5300},    {0xD5300, 0xD5400}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(r.regions[i].base, want[i][0]) << i;
    EXPECT_EQ(r.regions[i].top, want[i][1]) << i;
  }
  // The last window ends at 0xD5400, and the total is rounded up to the next 4096 bytes, 0xD6000.
  EXPECT_EQ(r.fb_size, 0xD6000u);
  EXPECT_EQ(r.inbox_size, 0u);
  // The mailbox in a buffer of its own: window 5 follows the video BIOS.
  p.is_mailbox_in_inbox = true;
  ASSERT_EQ(orv::dmub_srv_calc_region_info(&rig.srv, &p, &r), orv::DMUB_STATUS_OK);
  // Window 4 now counts from the start of the separate buffer, so its 0x4000 bytes no longer take
  // space here, and window 5 moves down to 0xB1300, where the mailbox used to begin.
  EXPECT_EQ(r.regions[4].base, 0u);
  EXPECT_EQ(r.regions[4].top, 0x4000u);
  EXPECT_EQ(r.regions[5].base, 0xB1300u);
  EXPECT_EQ(r.inbox_size, 0x4000u);
}

struct MetaCase {
  // Becomes the test's name through the generator at the end of the list, so it has to be unique
  // there and made of letters, digits and underscores only.
  const char* name;
  DmubFw fw;
  // Expected sizes of windows 5 and 6 and the expected firmware version. Refused cases pass 0 for
  // all three, and the test returns before it compares the sizes.
  orv::u32 trace, state, version;
  orv::dmub_status status;
};

class DmubSrvMeta : public DmubSrv, public ::testing::WithParamInterface<MetaCase> {};

DmubFw meta_fw(DmubFw::Meta m, orv::u32 bss = 0) {
  DmubFw f;
  f.meta = m;
  f.bss_bytes = bss;
  return f;
}

TEST_P(DmubSrvMeta, metadata_sets_trace_and_state_windows_and_version) {
  const MetaCase& c = GetParam();
  Rig rig(1);
  rig.file = sim::fixtures::dmub_firmware_file(c.fw);
  ASSERT_EQ(rig.create(0x00000007), orv::DMUB_STATUS_OK);
  // A version other than 0 in the record wins over the metadata, so the one given to create has to
  // be cleared for the block to be used at all.
  rig.srv.fw_version = 0;   // 0: taken from the metadata
  // The parameters hold pointers into rig.file.bytes, so the file must be set before this call and
  // must not be replaced until the layout is done.
  const orv::dmub_srv_region_params p = rig.region_params();
  orv::dmub_srv_region_info r{};
  ASSERT_EQ(orv::dmub_srv_calc_region_info(&rig.srv, &p, &r), c.status) << c.name;
  // A refusal must leave nothing half done: no regions are reported, and the version from the
  // block is not taken over although the block itself was found.
  if (c.status != orv::DMUB_STATUS_OK) {
    EXPECT_EQ(r.num_regions, 0) << c.name;
    EXPECT_EQ(rig.srv.fw_version, 0u) << c.name;
    return;
  }
  EXPECT_EQ(r.regions[5].top - r.regions[5].base, c.trace) << c.name;
  EXPECT_EQ(r.regions[6].top - r.regions[6].base, c.state) << c.name;
  EXPECT_EQ(rig.srv.fw_version, c.version) << c.name;
}

MetaCase with(const char* name, DmubFw f, orv::u32 tr, orv::u32 st, orv::u32 v,
              orv::dmub_status s = orv::DMUB_STATUS_OK) {
  return MetaCase{name, f, tr, st, v, s};
}
// Overwrites one word of the metadata block: 0 is the magic, 1 the trace size, 2 the state size.
// Any other selector returns the image unchanged.
DmubFw patched(DmubFw f, int which, orv::u32 value) {
  if (which == 0) f.meta_magic = value;
  if (which == 1) f.meta_trace_size = value;
  if (which == 2) f.meta_fw_state_size = value;
  return f;
}

// Sizes are rounded up to 64 bytes: 0x1001 becomes 0x1040. The limits apply to the size as given,
// since 127 would round to an acceptable 128 and is still refused. The huge trace size 0xFFFFFFC1
// would round to 0 in 32 bits, so rounding before checking would lose it. For the block's place, a
// BSS blob of 100 bytes puts it at offset 0, while 101 bytes would put it at offset 1, off its
// alignment.
INSTANTIATE_TEST_SUITE_P(
    Placements, DmubSrvMeta,
    ::testing::Values(
        with("instruction_blob", meta_fw(DmubFw::Meta::InInst), 0x8000, 0x4000, 0x010B0000),
        with("bss_blob_legacy", meta_fw(DmubFw::Meta::InBss, 512), 0x8000, 0x4000, 0x010B0000),
        with("bss_wins_over_instruction", meta_fw(DmubFw::Meta::Both, 512), 0x2000, 0x4000, 0x010C0000),
        // A BSS blob shorter than 64 + 36 bytes has none, even when the
        // instruction blob carries one.
        with("short_bss_has_none", meta_fw(DmubFw::Meta::InInst, 99), 0x10000, 0x10000, 0),
        with("bss_of_100_bytes_is_read", meta_fw(DmubFw::Meta::Both, 100), 0x2000, 0x4000, 0x010C0000),
        // A blob whose size would put the block off its alignment has none
        // (the size is the firmware file's word).
        with("bss_of_an_odd_size_has_none", meta_fw(DmubFw::Meta::Both, 101), 0x10000, 0x10000, 0),
        // A BSS blob is where the block is looked for, so one without it has none.
        with("bss_without_block_has_none", meta_fw(DmubFw::Meta::InInst, 512), 0x10000, 0x10000, 0),
        with("wrong_magic", patched(meta_fw(DmubFw::Meta::InInst), 0, 0x42554D44), 0x10000, 0x10000, 0),
        with("none", meta_fw(DmubFw::Meta::None), 0x10000, 0x10000, 0),
        with("sizes_rounded_to_64", patched(meta_fw(DmubFw::Meta::InInst), 1, 0x1001), 0x1040, 0x4000, 0x010B0000),
        // Outside input past what the layout holds, or a trace buffer
        // without room for a slot: refused.
        with("huge_trace", patched(meta_fw(DmubFw::Meta::InInst), 1, 0xFFFFFFC1), 0, 0, 0, orv::DMUB_STATUS_INVALID),
        with("huge_state", patched(meta_fw(DmubFw::Meta::InInst), 2, 0x40000000), 0, 0, 0, orv::DMUB_STATUS_INVALID),
        with("state_of_16_mb_is_the_limit", patched(meta_fw(DmubFw::Meta::InInst), 2, 0x1000000), 0x8000, 0x1000000,
             0x010B0000),
        with("state_past_16_mb", patched(meta_fw(DmubFw::Meta::InInst), 2, 0x1000001), 0, 0, 0,
             orv::DMUB_STATUS_INVALID),
        with("trace_of_128_bytes_is_the_least", patched(meta_fw(DmubFw::Meta::InInst), 1, 128), 128, 0x4000,
             0x010B0000),
        with("trace_of_127_bytes", patched(meta_fw(DmubFw::Meta::InInst), 1, 127), 0, 0, 0, orv::DMUB_STATUS_INVALID),
        with("empty_trace", patched(meta_fw(DmubFw::Meta::InInst), 1, 0), 0, 0, 0, orv::DMUB_STATUS_INVALID)),
    [](const ::testing::TestParamInfo<MetaCase>& i) { return std::string(i.param.name); });

// The counterpart of the metadata test, which clears the version first: here the record still
// holds the value from create when the layout runs, and the layout may only fill in a version of
// 0.
TEST_F(DmubSrv, a_creation_version_is_kept_over_the_metadatas) {
  Rig rig(1);
  rig.file = sim::fixtures::dmub_firmware_file(DmubFw{});
  ASSERT_EQ(rig.create(0x01050000), orv::DMUB_STATUS_OK);
  const orv::dmub_srv_region_params p = rig.region_params();
  orv::dmub_srv_region_info r{};
  ASSERT_EQ(orv::dmub_srv_calc_region_info(&rig.srv, &p, &r), orv::DMUB_STATUS_OK);
  EXPECT_EQ(rig.srv.fw_version, 0x01050000u);
}

TEST_F(DmubSrv, fb_info_places_windows_and_a_separate_inbox) {
  Rig rig(1);
  ASSERT_EQ(rig.create(), orv::DMUB_STATUS_OK);
  orv::dmub_srv_region_info r{};
  orv::dmub_srv_fb_params fp{};
  fp.region_info = &r;
  orv::dmub_srv_fb_info fb{};
  // The region record is still all zero here, which stands for calling the steps in the wrong
  // order. calc_fb_info must see that there are no regions and refuse.
  EXPECT_EQ(orv::dmub_srv_calc_fb_info(&rig.srv, &fp, &fb), orv::DMUB_STATUS_INVALID) << "no regions";
  orv::dmub_srv_region_params p{};
  p.inst_const_size = 0x100;
  p.is_mailbox_in_inbox = true;
  ASSERT_EQ(orv::dmub_srv_calc_region_info(&rig.srv, &p, &r), orv::DMUB_STATUS_OK);
  // Sixteen bytes stand in for windows of many kilobytes, because only the resulting addresses are
  // compared. Nothing may be read or written through them in this test.
  alignas(8) static uint8_t fbmem[16], inbox[16];
  fp.cpu_fb_addr = fbmem;
  fp.gpu_fb_addr = 0x1'0000'0000ull;
  fp.cpu_inbox_addr = inbox;
  fp.gpu_inbox_addr = 0x2'0000'0000ull;
  ASSERT_EQ(orv::dmub_srv_calc_fb_info(&rig.srv, &fp, &fb), orv::DMUB_STATUS_OK);
  EXPECT_EQ(fb.num_fb, 8);
  EXPECT_EQ(fb.fb[4].cpu_addr, inbox);
  EXPECT_EQ(fb.fb[4].gpu_addr, 0x2'0000'0000ull);
  // The other windows stay in the main buffer at their region base. Window 0 takes 0x100 bytes
  // here, so window 2 begins right behind it, at 0x1'0000'0100.
  EXPECT_EQ(fb.fb[2].gpu_addr, 0x1'0000'0000ull + r.regions[2].base);
  EXPECT_EQ(fb.fb[1].size, 0xA0000u);
}

// --- Windows and mailboxes ----------------------------------------------------------

struct InboxCase {
  int asic;
  orv::u32 version;
  bool cached;   // inbox through cache window 4
};

class DmubSrvInbox : public DmubSrv, public ::testing::WithParamInterface<InboxCase> {};

// A version that is not 0 is passed to start, so the metadata in the image cannot replace it and
// the case decides alone. Registers are compared as well as the consumed command, because a
// mailbox set up in one view and used in the other would show in only one of the two checks.
TEST_P(DmubSrvInbox, firmware_version_chooses_the_cached_or_uncached_mailbox) {
  const InboxCase c = GetParam();
  Rig rig(c.asic);
  machine.run_program([&] {
    ASSERT_EQ(rig.start(DmubFw{}, c.version), orv::DMUB_STATUS_OK);
    const orv::dmub_rb_cmd cmd = make_cmd(0x48, 1);
    EXPECT_EQ(orv::dmub_srv_cmd_queue(&rig.srv, &cmd), orv::DMUB_STATUS_OK);
    EXPECT_EQ(orv::dmub_srv_cmd_execute(&rig.srv), orv::DMUB_STATUS_OK);
    EXPECT_EQ(orv::dmub_srv_wait_for_idle(&rig.srv, 100), orv::DMUB_STATUS_OK);
  });
  EXPECT_EQ(rig.reg(h::mmDMCUB_INBOX1_BASE_ADDRESS), c.cached ? 0x64000000u : 0x80000000u);
  // The outbox follows the 8192-byte inbox, hence the 0x2000 between the two bases in either view.
  EXPECT_EQ(rig.reg(h::mmDMCUB_OUTBOX1_BASE_ADDRESS), c.cached ? 0x64002000u : 0x80002000u);
  EXPECT_EQ(rig.reg(h::mmDMCUB_INBOX1_SIZE), 8192u);
  // Bit 31 of a window's top register is its enable bit. Exactly one path to the mailbox is on:
  // cache window 4, or region 4 with its last offset 0x3FFF for the 0x4000 bytes of both rings.
  EXPECT_EQ(rig.reg(cw_top_address(4)) >> 31, c.cached ? 1u : 0u);
  EXPECT_EQ(rig.reg(h::mmDMCUB_REGION4_TOP_ADDRESS), c.cached ? 0u : (0x80000000u | 0x3FFFu));
  EXPECT_EQ(rig.model->commands().size(), 1u) << "consumed through the mailbox it was given";
}

// For generation 1 the uncached mailbox covers versions 0x01000000 to 0x010A0000 with both ends
// included. The cases at 0x00FFFFFF and 0x010A0001 sit one step outside each end and expect the
// cached one. Generation 7 is cached at a version where 1 and 3 are not.
INSTANTIATE_TEST_SUITE_P(Versions, DmubSrvInbox,
                         ::testing::Values(InboxCase{1, 0x01050000, false}, InboxCase{1, 0x01000000, false},
                                           InboxCase{1, 0x010A0000, false}, InboxCase{1, 0x010A0001, true},
                                           InboxCase{1, 0x010B0000, true}, InboxCase{1, 0x00FFFFFF, true},
                                           InboxCase{3, 0x01050000, false}, InboxCase{7, 0x01050000, true}));

struct WindowCase {
  int asic;
  bool translated;   // windows 2 to 6 in the hub's view
  bool cw2;          // window 2 programmed
  bool mem_space;    // memory spaces set for the back door
};

class DmubSrvWindows : public DmubSrv, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(DmubSrvWindows, windows_are_programmed_per_generation) {
  const WindowCase c = GetParam();
  Rig rig(c.asic);
  machine.run_program([&] { ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK); });
  const auto off = [&](int n) { return uint64_t(rig.reg(h::cw_offset_high(n))) << 32 | rig.reg(cw_offset(n)); };
  // The subtraction wraps below zero in unsigned 64-bit arithmetic, and adding it to a GPU address
  // wraps back. For the buffer's start, 0x8000100000 turns into 0x400100000, which is
  // dmubrig::kPhysBase.
  const uint64_t hub = dmubrig::kFbOffset - dmubrig::kFbBase;
  // Windows 0 and 1 always through the hub's view.
  EXPECT_EQ(off(0), rig.fb.fb[0].gpu_addr + hub);
  EXPECT_EQ(rig.reg(cw_base_address(0)), 0x60000000u);
  EXPECT_EQ(rig.reg(cw_top_address(0)), 0x80000000u | (0x60000000u + rig.fb.fb[0].size - 1));
  EXPECT_EQ(rig.reg(cw_base_address(1)), 0x61000000u);
  EXPECT_EQ(off(3), rig.fb.fb[3].gpu_addr + (c.translated ? hub : 0));
  // Window 3's top is base plus size, without the minus one that window 0 has: 0x63000000 + 4096
  // with bit 31 set gives 0xE3001000.
  EXPECT_EQ(rig.reg(cw_top_address(3)), 0x80000000u | (0x63000000u + dmubrig::kVbiosBytes));
  EXPECT_EQ(off(6), rig.fb.fb[6].gpu_addr + (c.translated ? hub : 0));
  // Window 2 continues directly after window 0 in the microcontroller's address space, so its base
  // depends on the size of the instruction image.
  EXPECT_EQ(rig.reg(cw_base_address(2)), c.cw2 ? 0x60000000u + rig.fb.fb[0].size : 0u);
  EXPECT_EQ(rig.reg(h::mmDMCUB_REGION5_TOP_ADDRESS), 0x80000000u | (rig.fb.fb[5].size - 1));
  EXPECT_EQ(rig.reg(h::mmDMCUB_OUTBOX0_BASE_ADDRESS), 0xA0000010u);
  // The trace ring begins 16 bytes into window 5, as its base 0xA0000010 shows, so its size is the
  // window's less the same 16. With the full size the ring would run past the end of the window.
  EXPECT_EQ(rig.reg(h::mmDMCUB_OUTBOX0_SIZE), rig.fb.fb[5].size - 16);
  EXPECT_EQ(rig.writes_of(h::mmDMCUB_MEM_CNTL), c.mem_space ? 1 : 0);
  // The whole register is compared, so any reset bit still set would fail this, not only a wrong
  // unit id.
  EXPECT_EQ(rig.reg(h::mmDMCUB_SEC_CNTL), 0x20u << 8) << "unit id set, security reset released";
}

INSTANTIATE_TEST_SUITE_P(Generations, DmubSrvWindows,
                         ::testing::Values(WindowCase{1, true, true, true}, WindowCase{2, true, true, true},
                                           WindowCase{3, false, true, false}, WindowCase{6, false, true, false},
                                           WindowCase{7, false, false, false}));

TEST_F(DmubSrv, an_empty_bss_window_is_switched_off) {
  Rig rig(1);
  // Plants a stale base without going through Rig::wr, so it does not appear in rig.writes. The 0
  // expected after the start then proves that the register was written and not merely left alone.
  rig.regs.poke(4 * h::abs(cw_base_address(2)), 0x1234);
  DmubFw f;
  f.bss_bytes = 0;
  machine.run_program([&] { ASSERT_EQ(rig.start(f), orv::DMUB_STATUS_OK); });
  EXPECT_EQ(rig.reg(cw_base_address(2)), 0u);
  EXPECT_EQ(rig.reg(cw_top_address(2)), 0u);
  EXPECT_EQ(rig.writes_of(cw_offset(2)), 1);
}

TEST_F(DmubSrv, hardware_start_without_a_window_is_refused_before_any_access) {
  Rig rig(1);
  machine.run_program([&] {
    ASSERT_EQ(rig.create(), orv::DMUB_STATUS_OK);
    orv::dmub_fb fbs[8] = {};
    orv::dmub_srv_hw_params hp{};
    for (int i = 0; i < 8; ++i) hp.fb[i] = &fbs[i];
    // The other seven pointers lead to records that are empty but present, so this null is the one
    // reason for the refusal. The empty write log shows that all windows are checked before the
    // first register write, which keeps the hardware from being left half programmed.
    hp.fb[6] = nullptr;
    EXPECT_EQ(orv::dmub_srv_hw_init(&rig.srv, &hp), orv::DMUB_STATUS_INVALID);
  });
  EXPECT_TRUE(rig.writes.empty());
  EXPECT_FALSE(rig.srv.hw_init);
}

struct BootOptCase {
  int asic;
  bool disable_z10;
  orv::u32 scratch14;
};
class DmubSrvBootOpt : public DmubSrv, public ::testing::WithParamInterface<BootOptCase> {};

TEST_P(DmubSrvBootOpt, boot_options_are_written_before_release) {
  const BootOptCase c = GetParam();
  Rig rig(c.asic);
  machine.run_program([&] { ASSERT_EQ(rig.start(DmubFw{}, 0, true, c.disable_z10), orv::DMUB_STATUS_OK); });
  // The model reports the options it saw, so a value written too late would not show up here. Bit
  // 0x40 appears on generation 7 only; generation 1 ignores the same request.
  EXPECT_EQ(rig.model->boot_options(), c.scratch14);
  // The bit 0x20 is switched by read, change and write back: 0x40 turns into 0x60 and returns to
  // 0x40. Writing the plain flag would lose the option set at the start.
  machine.run_program([&] { rig.srv.hw_funcs.skip_panel_power_sequence(&rig.srv, true); });
  EXPECT_EQ(rig.reg(h::scratch(14)), c.scratch14 | 0x20u);
  machine.run_program([&] { rig.srv.hw_funcs.skip_panel_power_sequence(&rig.srv, false); });
  EXPECT_EQ(rig.reg(h::scratch(14)), c.scratch14);
}

INSTANTIATE_TEST_SUITE_P(Cases, DmubSrvBootOpt,
                         ::testing::Values(BootOptCase{1, true, 0}, BootOptCase{7, false, 0},
                                           BootOptCase{7, true, 0x40}));

TEST_F(DmubSrv, security_processor_loading_skips_the_back_door) {
  Rig rig(1);
  // With the back door off, Rig::start neither copies the instruction image into window 0 nor asks
  // for it to be loaded, and the buffer there keeps its 0xCC filler. The model has to be told
  // beforehand that the image is already in place, or there would be nothing to boot.
  rig.model->set_psp_loaded(true);
  machine.run_program([&] {
    ASSERT_EQ(rig.start(DmubFw{}, 0, false), orv::DMUB_STATUS_OK);
    EXPECT_EQ(orv::dmub_srv_wait_for_auto_load(&rig.srv, 1000), orv::DMUB_STATUS_OK);
  });
  // Window 0 must stay untouched, since its contents were loaded by someone else. The memory
  // control write is skipped too, although generation 1 has that register.
  EXPECT_EQ(rig.writes_of(cw_offset(0)), 0);
  EXPECT_EQ(rig.writes_of(h::mmDMCUB_MEM_CNTL), 0);
  EXPECT_EQ(rig.model->boots(), 1);
}

// --- Start-up waits ---------------------------------------------------------------------

struct LoadCase {
  const char* name;
  bool tag;
  bool never_boots;
  // How many status polls the model lets pass before it shows the boot bits.
  int boot_polls;
  orv::u32 timeout_us;
  orv::dmub_status status;
};
class DmubSrvLoad : public DmubSrv, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(DmubSrvLoad, auto_load_waits_for_both_boot_bits) {
  const LoadCase c = GetParam();
  Rig rig(1);
  rig.model->faults().never_boots = c.never_boots;
  rig.model->faults().boot_polls = c.boot_polls;
  DmubFw f;
  f.tag = c.tag;
  // An ASSERT inside the lambda leaves only the lambda, not the test. Starting from a status that
  // no case expects makes a failed start show up in the comparison at the end.
  orv::dmub_status st = orv::DMUB_STATUS_INVALID;
  machine.run_program([&] {
    ASSERT_EQ(rig.start(f), orv::DMUB_STATUS_OK);
    st = orv::dmub_srv_wait_for_auto_load(&rig.srv, c.timeout_us);
  });
  EXPECT_EQ(st, c.status) << c.name;
}

// The first case shows that a time-out of 0 still looks once. With three polls not ready, 300
// microseconds are enough and 200 are not, which fixes the spacing of the polls. In the last two
// cases hw_init itself still reports OK: a firmware that does not come up is noticed only by this
// wait.
INSTANTIATE_TEST_SUITE_P(
    Cases, DmubSrvLoad,
    ::testing::Values(LoadCase{"ready", true, false, 0, 0, orv::DMUB_STATUS_OK},
                      LoadCase{"after_three_polls", true, false, 3, 300, orv::DMUB_STATUS_OK},
                      LoadCase{"three_polls_in_200us", true, false, 3, 200, orv::DMUB_STATUS_TIMEOUT},
                      LoadCase{"no_model_tag", false, false, 0, 100000, orv::DMUB_STATUS_TIMEOUT},
                      LoadCase{"never_boots", true, true, 0, 100000, orv::DMUB_STATUS_TIMEOUT}),
    [](const ::testing::TestParamInfo<LoadCase>& i) { return std::string(i.param.name); });

TEST_F(DmubSrv, phy_init_wait_only_on_the_generation_that_reports_it) {
  for (int asic : {1, 2}) {
    for (bool pending : {false, true}) {
      Rig rig(asic);
      rig.model->faults().phy_init_pending = pending;
      orv::dmub_status st = orv::DMUB_STATUS_INVALID;
      machine.run_program([&] {
        ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK);
        st = orv::dmub_srv_wait_for_phy_init(&rig.srv, 50);
      });
      // The && binds before the ?:, so only generation 2 with a pending init times out. Generation
      // 1 has no is_phy_init slot, and the wait returns OK there without looking at the fault.
      EXPECT_EQ(st, asic == 2 && pending ? orv::DMUB_STATUS_TIMEOUT : orv::DMUB_STATUS_OK) << asic << pending;
    }
  }
}

TEST_F(DmubSrv, ring_and_wait_operations_need_a_started_service) {
  Rig rig(1);
  machine.run_program([&] {
    ASSERT_EQ(rig.create(), orv::DMUB_STATUS_OK);
    const orv::dmub_rb_cmd cmd = make_cmd(0x40);
    orv::dmub_rb_cmd reply = cmd;
    orv::dmub_notification n{};
    // The record is filled with a plausible old notification, so that the checks below prove it is
    // cleared even when the call is refused. A caller that ignores the status then sees no data
    // instead of a stale reply.
    n.type = orv::DMUB_NOTIFICATION_AUX_REPLY;
    n.pending_notification = true;
    EXPECT_EQ(orv::dmub_srv_cmd_queue(&rig.srv, &cmd), orv::DMUB_STATUS_INVALID);
    EXPECT_EQ(orv::dmub_srv_cmd_execute(&rig.srv), orv::DMUB_STATUS_INVALID);
    EXPECT_EQ(orv::dmub_srv_wait_for_idle(&rig.srv, 10), orv::DMUB_STATUS_INVALID);
    EXPECT_EQ(orv::dmub_srv_cmd_with_reply_data(&rig.srv, &reply), orv::DMUB_STATUS_INVALID);
    EXPECT_EQ(orv::dmub_srv_wait_for_auto_load(&rig.srv, 10), orv::DMUB_STATUS_INVALID);
    EXPECT_EQ(orv::dmub_srv_wait_for_phy_init(&rig.srv, 10), orv::DMUB_STATUS_INVALID);
    EXPECT_EQ(orv::dmub_srv_stat_get_notification(&rig.srv, &n), orv::DMUB_STATUS_INVALID);
    EXPECT_EQ(n.type, orv::DMUB_NOTIFICATION_NO_DATA);
    EXPECT_FALSE(n.pending_notification);
    // Starts as true so that the false below must have been written by the call.
    bool init = true;
    EXPECT_EQ(orv::dmub_srv_is_hw_init(&rig.srv, &init), orv::DMUB_STATUS_OK);
    EXPECT_FALSE(init) << "the hardware is not asked before the start";
    // Queries need only creation.
    orv::u32 v = 1;
    EXPECT_EQ(orv::dmub_srv_get_fw_boot_status(&rig.srv, &v), orv::DMUB_STATUS_OK);
    bool sup = false;
    EXPECT_EQ(orv::dmub_srv_has_hw_support(&rig.srv, &sup), orv::DMUB_STATUS_OK);
    EXPECT_TRUE(sup);
  });
  EXPECT_TRUE(rig.model->commands().empty());
}

TEST_F(DmubSrv, hardware_support_follows_the_pipe_fuse) {
  sim::DmubModel::Config cfg;
  // Rig overwrites the generation and the framebuffer addresses in the configuration but leaves
  // this field as given.
  cfg.present = false;
  Rig rig(1, cfg);
  bool sup = true;
  machine.run_program([&] {
    ASSERT_EQ(rig.create(), orv::DMUB_STATUS_OK);
    EXPECT_EQ(orv::dmub_srv_has_hw_support(&rig.srv, &sup), orv::DMUB_STATUS_OK);
  });
  EXPECT_FALSE(sup);
}

// --- Inbox1 ring --------------------------------------------------------------------

TEST_F(DmubSrv, the_128th_command_into_a_ring_that_did_not_move_is_refused) {
  Rig rig(1);
  rig.model->faults().inbox_stalled = true;
  machine.run_program([&] {
    ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK);
    const orv::dmub_rb_cmd cmd = make_cmd(0x40);
    // The ring has 8192 / 64 = 128 slots, and one stays free, because equal read and write offsets
    // already mean empty. So 127 commands fit while the stalled model consumes none.
    for (int i = 0; i < 127; ++i) ASSERT_EQ(orv::dmub_srv_cmd_queue(&rig.srv, &cmd), orv::DMUB_STATUS_OK) << i;
    EXPECT_EQ(orv::dmub_srv_cmd_queue(&rig.srv, &cmd), orv::DMUB_STATUS_QUEUE_FULL);
    EXPECT_EQ(rig.srv.inbox1_rb.wrpt, 127u * 64);
    // A full ring can still be executed: this publishes the offset 127 * 64 = 8128. Only the wait
    // fails, as the read offset never follows.
    EXPECT_EQ(orv::dmub_srv_cmd_execute(&rig.srv), orv::DMUB_STATUS_OK);
    EXPECT_EQ(orv::dmub_srv_wait_for_idle(&rig.srv, 20), orv::DMUB_STATUS_TIMEOUT);
  });
  EXPECT_EQ(rig.reg(h::mmDMCUB_INBOX1_WPTR), 127u * 64);
}

TEST_F(DmubSrv, a_reply_in_the_last_slot_is_read_back_across_the_wrap) {
  Rig rig(7);
  rig.model->set_backlight(0xABCD);
  orv::dmub_rb_cmd reply{};
  machine.run_program([&] {
    ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK);
    const orv::dmub_rb_cmd nop = make_cmd(0x41);
    // Each command is consumed before the next is queued, so after 127 rounds both offsets stand
    // at 8128, the start of the last slot.
    for (int i = 0; i < 127; ++i) {
      ASSERT_EQ(orv::dmub_srv_cmd_queue(&rig.srv, &nop), orv::DMUB_STATUS_OK);
      ASSERT_EQ(orv::dmub_srv_cmd_execute(&rig.srv), orv::DMUB_STATUS_OK);
      ASSERT_EQ(orv::dmub_srv_wait_for_idle(&rig.srv, 10), orv::DMUB_STATUS_OK);
    }
    reply = make_cmd(0x4A, 1, 21);
    reply.panel_cntl.inst = 0;
    // The command fills bytes 8128 to 8191 and both offsets wrap to 0. The reply lies in the slot
    // before the read offset, so the service has to step back from 0 to 8128. The same record
    // carries the request in and the reply out.
    ASSERT_EQ(orv::dmub_srv_cmd_with_reply_data(&rig.srv, &reply), orv::DMUB_STATUS_OK);
  });
  EXPECT_EQ(rig.srv.inbox1_rb.rptr, 0u) << "the read offset wrapped";
  EXPECT_EQ(reply.panel_cntl.current_backlight, 0xABCDu);
  EXPECT_EQ(reply.panel_cntl.status_flags, 3);
}

TEST_F(DmubSrv, a_reply_command_into_a_full_ring_fails_at_once) {
  Rig rig(1);
  rig.model->faults().inbox_stalled = true;
  orv::dmub_status st = orv::DMUB_STATUS_OK;
  machine.run_program([&] {
    ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK);
    const orv::dmub_rb_cmd cmd = make_cmd(0x40);
    for (int i = 0; i < 127; ++i) ASSERT_EQ(orv::dmub_srv_cmd_queue(&rig.srv, &cmd), orv::DMUB_STATUS_OK);
    orv::dmub_rb_cmd r = make_cmd(0x4A, 1);
    // The 127 commands are queued but not published. The reply command must give up as soon as
    // queueing fails, without an execute that would send them as a side effect.
    const int wptr_writes = rig.writes_of(h::mmDMCUB_INBOX1_WPTR);
    st = orv::dmub_srv_cmd_with_reply_data(&rig.srv, &r);
    EXPECT_EQ(rig.writes_of(h::mmDMCUB_INBOX1_WPTR), wptr_writes) << "nothing executed";
  });
  EXPECT_EQ(st, orv::DMUB_STATUS_QUEUE_FULL);
}

TEST_F(DmubSrv, execute_bounds_a_read_pointer_the_hardware_left_outside_the_ring) {
  Rig rig(1);
  rig.model->faults().inbox_stalled = true;
  machine.run_program([&] {
    ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK);
    const orv::dmub_rb_cmd cmd = make_cmd(0x40);
    ASSERT_EQ(orv::dmub_srv_cmd_queue(&rig.srv, &cmd), orv::DMUB_STATUS_OK);
    // The value lies outside the 8192-byte ring and is not a multiple of 64. A walk from here in
    // 64-byte steps could never meet the write offset 64, so execute has to bring the offset into
    // range before it uses it.
    rig.srv.inbox1_rb.rptr = 0xFFFFFF01u;   // as a broken register read would leave it
    EXPECT_EQ(orv::dmub_srv_cmd_execute(&rig.srv), orv::DMUB_STATUS_OK);
  });
  EXPECT_EQ(rig.reg(h::mmDMCUB_INBOX1_WPTR), 64u);
}

// --- Notifications --------------------------------------------------------------------

TEST_F(DmubSrv, aux_replies_arrive_as_notifications_with_a_pending_flag) {
  Rig rig(1);
  rig.model->set_aux_read_data({0x12, 0x34, 0x56});
  orv::dmub_notification n1{}, n2{}, n3{};
  machine.run_program([&] {
    ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK);
    // Two requests with different instances yield two replies. The instance comes back as
    // link_index, which ties each reply to its request and shows that they arrive in order.
    for (uint8_t inst : {2, 3}) {
      orv::dmub_rb_cmd c = make_cmd(0x46, 0, 28);
      c.dp_aux_access.instance = inst;
      c.dp_aux_access.action = 0x90;
      c.dp_aux_access.length = 3;
      c.dp_aux_access.address = 0x100;
      ASSERT_EQ(orv::dmub_srv_cmd_queue(&rig.srv, &c), orv::DMUB_STATUS_OK);
    }
    ASSERT_EQ(orv::dmub_srv_cmd_execute(&rig.srv), orv::DMUB_STATUS_OK);
    ASSERT_EQ(orv::dmub_srv_wait_for_idle(&rig.srv, 10), orv::DMUB_STATUS_OK);
    EXPECT_EQ(orv::dmub_srv_stat_get_notification(&rig.srv, &n1), orv::DMUB_STATUS_OK);
    EXPECT_EQ(orv::dmub_srv_stat_get_notification(&rig.srv, &n2), orv::DMUB_STATUS_OK);
    EXPECT_EQ(orv::dmub_srv_stat_get_notification(&rig.srv, &n3), orv::DMUB_STATUS_OK);
  });
  EXPECT_EQ(n1.type, orv::DMUB_NOTIFICATION_AUX_REPLY);
  EXPECT_EQ(n1.link_index, 2);
  EXPECT_EQ(n1.result, 0);
  // Set because the second reply was still in the ring when the first was read; it tells the
  // caller to ask again. The second is the last, so its flag is false, and a third call finds no
  // data.
  EXPECT_TRUE(n1.pending_notification);
  EXPECT_EQ(n1.aux_reply.length, 3);
  EXPECT_EQ(n1.aux_reply.data[0], 0x12);
  EXPECT_EQ(n1.aux_reply.data[2], 0x56);
  EXPECT_EQ(n2.link_index, 3);
  EXPECT_FALSE(n2.pending_notification);
  EXPECT_EQ(n3.type, orv::DMUB_NOTIFICATION_NO_DATA);
  EXPECT_EQ(rig.reg(h::mmDMCUB_OUTBOX1_RPTR), 128u) << "the read offset is handed back";
}

TEST_F(DmubSrv, an_unknown_outbox_entry_is_skipped_as_no_data) {
  Rig rig(1);
  orv::dmub_notification n{};
  machine.run_program([&] { ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK); });
  uint8_t e[64] = {};
  e[0] = 9;
  ASSERT_TRUE(rig.model->push_outbox1(e));
  machine.run_program([&] { EXPECT_EQ(orv::dmub_srv_stat_get_notification(&rig.srv, &n), orv::DMUB_STATUS_OK); });
  EXPECT_EQ(n.type, orv::DMUB_NOTIFICATION_NO_DATA);
  // The entry is consumed although its type means nothing to the service. If the read offset
  // stayed at 0, this entry would block every later notification.
  EXPECT_EQ(rig.srv.outbox1_rb.rptr, 64u);
}

TEST_F(DmubSrv, notifications_keep_coming_across_the_outbox_wrap) {
  Rig rig(1);
  int read = 0;
  machine.run_program([&] {
    ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK);
    // The outbox has 128 slots, so 130 entries cross its end. Each one is read at once, which
    // keeps the ring from filling. The offset ends at 130 * 64 - 8192 = 128.
    for (int i = 0; i < 130; ++i) {
      uint8_t e[64] = {};
      e[0] = 1;
      // Byte 8 of the entry is what arrives as link_index, so the loop number identifies each
      // entry and a repeated or skipped slot would be noticed.
      e[8] = uint8_t(i);
      ASSERT_TRUE(rig.model->push_outbox1(e)) << i;
      orv::dmub_notification n{};
      EXPECT_EQ(orv::dmub_srv_stat_get_notification(&rig.srv, &n), orv::DMUB_STATUS_OK);
      EXPECT_EQ(n.type, orv::DMUB_NOTIFICATION_AUX_REPLY) << i;
      EXPECT_EQ(n.link_index, uint8_t(i)) << i;
      read += n.type == orv::DMUB_NOTIFICATION_AUX_REPLY;
    }
  });
  EXPECT_EQ(read, 130);
  EXPECT_EQ(rig.srv.outbox1_rb.rptr, 2u * 64) << "wrapped at 8192";
}

// --- GPINT --------------------------------------------------------------------------

TEST_F(DmubSrv, gpint_commands_wait_for_the_acknowledge) {
  for (bool silent : {false, true}) {
    Rig rig(1);
    rig.model->faults().gpint_silent = silent;
    orv::dmub_status st = orv::DMUB_STATUS_INVALID;
    machine.run_program([&] {
      ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK);
      // The parameter 5 ends up as the model's stream mask, which proves that the command was
      // carried out and not just acknowledged. A silent firmware leaves the mask at 0 and uses up
      // the 30 microseconds.
      st = orv::dmub_srv_send_gpint_command(&rig.srv, 8, 0x5, 30);
    });
    EXPECT_EQ(st, silent ? orv::DMUB_STATUS_TIMEOUT : orv::DMUB_STATUS_OK);
    EXPECT_EQ(rig.model->stream_mask(), silent ? 0u : 5u);
  }
}

TEST_F(DmubSrv, gpint_dataout_is_read_and_cleared_on_the_generation_that_has_it) {
  for (int asic : {1, 7}) {
    Rig rig(asic);
    // Starts at 1 so that the 0 expected on generation 1 proves the output is cleared even where
    // the call is refused for want of the slot.
    orv::u32 out = 1;
    orv::dmub_status st = orv::DMUB_STATUS_OK;
    machine.run_program([&] {
      ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK);
      ASSERT_EQ(orv::dmub_srv_send_gpint_command(&rig.srv, 8, 0x3, 30), orv::DMUB_STATUS_OK);
      st = orv::dmub_srv_get_gpint_dataout(&rig.srv, &out);
    });
    if (asic == 1) {
      EXPECT_EQ(st, orv::DMUB_STATUS_INVALID);
      EXPECT_EQ(out, 0u);
      continue;
    }
    EXPECT_EQ(st, orv::DMUB_STATUS_OK);
    EXPECT_EQ(out, 0xD0000003u);
    // Reading consumes the value: the register is zeroed and one acknowledge counted. The
    // interrupt must end enabled with its acknowledge bit back at 0, as the two register checks
    // below require.
    EXPECT_EQ(rig.reg(h::mmDMCUB_GPINT_DATAOUT), 0u);
    EXPECT_EQ(rig.model->dataout_acks(), 1u);
    EXPECT_EQ(rig.reg(h::mmDMCUB_INTERRUPT_ENABLE), 1u);
    EXPECT_EQ(rig.reg(h::mmDMCUB_INTERRUPT_ACK), 0u);
  }
}

// --- Reset --------------------------------------------------------------------------

struct ResetCase {
  int asic;
  bool running;   // started before the reset
  bool hung;      // the firmware never answers GPINT
};
class DmubSrvReset : public DmubSrv, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(DmubSrvReset, reset_stops_a_running_firmware_and_holds_it) {
  const ResetCase c = GetParam();
  Rig rig(c.asic);
  rig.model->faults().gpint_silent = c.hung;
  machine.run_program([&] {
    if (c.running) {
      ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK);
      ASSERT_EQ(orv::dmub_srv_wait_for_auto_load(&rig.srv, 1000), orv::DMUB_STATUS_OK);
    } else {
      ASSERT_EQ(rig.create(), orv::DMUB_STATUS_OK);
    }
    // Drops the writes made by the start, so the counts below belong to the reset alone.
    rig.writes.clear();
    // A firmware that does not answer the stop must not make the reset fail: after the unanswered
    // request it is put into reset all the same. That is why the hung cases also expect OK but no
    // counted stop.
    EXPECT_EQ(orv::dmub_srv_hw_reset(&rig.srv), orv::DMUB_STATUS_OK);
  });
  EXPECT_FALSE(rig.srv.hw_init);
  EXPECT_FALSE(rig.model->running());
  EXPECT_EQ(rig.model->stops(), c.running && !c.hung ? 1 : 0);
  // The stop is sent only to a running firmware, and the command is
  // cleared afterwards on both sets (DCN 3.1 clears it in every reset).
  EXPECT_EQ(rig.writes_of(h::mmDMCUB_GPINT_DATAIN1), (c.running ? 2 : 0) + (c.asic == 7 && !c.running ? 1 : 0));
  EXPECT_EQ(rig.reg(h::mmDMCUB_GPINT_DATAIN1), 0u);
  // This is the boot status. Left at its old value, it would let the next wait_for_auto_load
  // succeed before the new firmware is up.
  EXPECT_EQ(rig.reg(h::scratch(0)), 0u);
  EXPECT_EQ(rig.reg(h::mmDMCUB_INBOX1_WPTR), 0u);
  EXPECT_EQ(rig.reg(h::mmMMHUBBUB_SOC_RESET_CNTL), 1u);
  EXPECT_EQ(rig.reg(h::mmDMCUB_CNTL) & 1u, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DmubSrvReset,
                         ::testing::Values(ResetCase{1, true, false}, ResetCase{1, false, false},
                                           ResetCase{1, true, true}, ResetCase{7, true, false},
                                           ResetCase{7, false, false}, ResetCase{7, true, true}));

TEST_F(DmubSrv, a_second_start_boots_again_after_reset) {
  Rig rig(3);
  machine.run_program([&] {
    ASSERT_EQ(rig.start(), orv::DMUB_STATUS_OK);
    ASSERT_EQ(orv::dmub_srv_wait_for_auto_load(&rig.srv, 1000), orv::DMUB_STATUS_OK);
    orv::dmub_srv_hw_params hp{};
    for (int i = 0; i < 8; ++i) hp.fb[i] = &rig.fb.fb[i];
    hp.fb_base = dmubrig::kFbBase;
    hp.fb_offset = dmubrig::kFbOffset;
    hp.load_inst_const = true;
    // No hw_reset is called in between: hw_init has to stop the running firmware by itself before
    // it programs the windows again. The window records and the buffer from the first start are
    // reused, so the Rig must still hold them unchanged.
    ASSERT_EQ(orv::dmub_srv_hw_init(&rig.srv, &hp), orv::DMUB_STATUS_OK);
    EXPECT_EQ(orv::dmub_srv_wait_for_auto_load(&rig.srv, 1000), orv::DMUB_STATUS_OK);
  });
  EXPECT_EQ(rig.model->boots(), 2);
  EXPECT_EQ(rig.model->stops(), 1) << "the running firmware was stopped first";
}

// --- Diagnostics --------------------------------------------------------------------

TEST_F(DmubSrv, diagnostic_data_reads_the_state_of_a_running_microcontroller) {
  for (int asic : {1, 7}) {
    Rig rig(asic);
    orv::dmub_diagnostic_data d{};
    bool ok = false;
    machine.run_program([&] {
      // The version is given at creation and so is the one reported below, whatever the image's
      // metadata says.
      ASSERT_EQ(rig.start(DmubFw{}, 0x01020304), orv::DMUB_STATUS_OK);
      ASSERT_EQ(orv::dmub_srv_wait_for_auto_load(&rig.srv, 1000), orv::DMUB_STATUS_OK);
      // Set after the boot, so that a value in the record can only come from reading the register
      // at the time of the call.
      rig.model->set_reg(h::mmDMCUB_INST_FETCH_FAULT_ADDR, 0xBAD0);
      ok = orv::dmub_srv_get_diagnostic_data(&rig.srv, &d);
      EXPECT_FALSE(orv::dmub_srv_get_diagnostic_data(&rig.srv, nullptr)) << "no record to fill";
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(d.dmcub_version, 0x01020304u);
    // Both boot bits, as wait_for_auto_load left them; scratch 15 again shows the PSP version
    // mask.
    EXPECT_EQ(d.scratch[0], 3u);
    EXPECT_EQ(d.scratch[15], 0x001100FFu);
    EXPECT_EQ(d.inst_fetch_fault_addr, 0xBAD0u);
    EXPECT_EQ(d.inbox1_size, 8192u);
    EXPECT_EQ(d.pc, 0u);
    EXPECT_EQ(d.is_dmcub_enabled, 1);
    EXPECT_EQ(d.is_dmcub_soft_reset, 0);
    EXPECT_EQ(d.is_traceport_en, 1);
    EXPECT_EQ(d.is_cw0_enabled, 1);
    EXPECT_EQ(d.is_cw6_enabled, 1);
  }
  EXPECT_FALSE(orv::dmub_srv_get_diagnostic_data(nullptr, nullptr));
}

}  // namespace dmubsrv
