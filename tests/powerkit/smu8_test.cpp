// The SMU8 SMU manager on a booted Zozedez board whose SMU8 model answers
// the mailbox and runs the jobs of the driver's TOC: the TOC's tasks per
// chip, the firmware-load check, the MEC microcode address, the clock-table
// transfers and the mailbox's time-outs.
#include <gtest/gtest.h>

#include <functional>

#include "drivers/gpu/drm/dov/pm/powerkit/hardwaremanager.h"
#include "drivers/gpu/drm/dov/pm/powerkit/smu8_smumgr.h"
#include "drivers/gpu/drm/dov/pm/powerkit/zeda10_smumgr.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gfx8.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_smu8.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cgs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/kernel/mutex.h"
#include "include/kernel/slab.h"
#include "include/kernel/timer.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/micro/smu8_model.h"
#include "tests/zeduve/zeduve_fixture.h"
#include "tests/support/call_ref.h"

namespace pk_smu8_test {

namespace pk = orv::pk;
namespace g8 = orv::regs::gfx8;
using orv::u32;
using orv::u64;

// A CGS device that passes everything to the device's own, except the
// firmware types it is told to refuse.
struct FilteredCgs {
  // The forwarders below ignore the device they are handed and go through this pointer instead, so
  // it must be set before a FilteredCgs device is used; Manager::refuse() does that. Being static,
  // it serves one manager at a time.
  static inline orv::zeduve_cgs_device* real = nullptr;
  // A set bit n makes the query for type n fail. With 32 bits, types from 32 up cannot be refused.
  static inline u32 refused = 0;   // bit per CGS firmware type
  static inline u64 mec_addr = 0;  // when set, the MEC image's GPU address
  static u32 rd(orv::zeduve_cgs_device*, u32 r) { return real->ops->read_register(real, r); }
  static void wr(orv::zeduve_cgs_device*, u32 r, u32 v) { real->ops->write_register(real, r, v); }
  static u32 rdi(orv::zeduve_cgs_device*, u32 s, u32 a) { return real->ops->read_ind_register(real, s, a); }
  static void wri(orv::zeduve_cgs_device*, u32 s, u32 a, u32 v) { real->ops->write_ind_register(real, s, a, v); }
  static int fw(orv::zeduve_cgs_device*, u32 type, orv::cgs_firmware_info* info) {
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined in
    // C++. The shift binds tighter than the &, so this tests bit number type. The result is
    // -EINVAL.
    if (type < 32 && (refused >> type & 1)) return -22;
    const int r = real->ops->get_firmware_info(real, type, info);
    // Only a successful query is altered, and only its address: image size and the rest stay those
    // of the real image. Zero means no override, so an address of 0 cannot be forced.
    if (!r && type == orv::CGS_UCODE_ID_CP_MEC && mec_addr) info->mc_addr = mec_addr;
    return r;
  }
  // Filled by position: direct read and write, indirect read and write, then the firmware query.
  // The order must match the members of zeduve_cgs_ops.
  static constexpr orv::zeduve_cgs_ops ops = {rd, wr, rdi, wri, fw};
};

// A hardware manager filled in by hand with the fields these tests rely on, without a powerkit
// start-up around it. It owns the CGS device in own, while h.device may point at own, at filtered
// or at null during a test. Initialisation of the SMU backend is left to the test, so its return
// code can be checked.
struct Manager {
  pk::pp_hwmgr h{};
  orv::zeduve_cgs_device* own;
  orv::zeduve_cgs_device filtered{};
  Manager(orv::zeduve_device* adev, u32 chip) {
    h.adev = adev;
    own = orv::zeduve_cgs_create_device(adev);
    h.device = own;
    h.not_vf = true;
    h.chip_id = chip;
    h.chip_family = orv::ZEDUVE_FAMILY_CZ;
    // Microseconds. Tests that expect a time-out lower it after init so that the failing wait
    // stays short.
    h.usec_timeout = 2000;
    h.smumgr_funcs = &pk::smu8_smu_funcs;
    orv::mutex_init(&h.msg_lock, "&hwmgr->msg_lock");
    orv::mutex_init(&h.smu_lock, "&hwmgr->smu_lock");
  }
  // Firmware queries of these CGS types fail from now on.
  void refuse(u32 types, u64 mec_addr = 0) {
    // The real device stays in use behind the filter, so own must outlive every call through
    // h.device. The tests call this after init, so the buffers are set up through the real device
    // and the filter affects the start.
    FilteredCgs::real = own;
    FilteredCgs::refused = types;
    FilteredCgs::mec_addr = mec_addr;
    filtered = {&FilteredCgs::ops, h.adev};
    h.device = &filtered;
  }
  // The real device goes back in first: smu8_smumgr_fini() returns -22 without a device and leaves
  // the record in place, so a test that ended with a null device would leak it. The CGS device
  // goes last, since the teardown still needs it. A test that has already torn down may run this
  // too, as a second fini returns 0.
  ~Manager() {
    h.device = own;
    pk::smu8_smumgr_fini(&h);
    orv::zeduve_cgs_destroy_device(own);
  }
  // Null before a successful init and again after fini, so toc() may be called only in between.
  pk::smu8_smumgr* priv() { return static_cast<pk::smu8_smumgr*>(h.smu_backend); }
  const pk::smu8_toc* toc() { return static_cast<const pk::smu8_toc*>(priv()->toc_buffer.kaddr); }
  // Asks own and not h.device, so expectations see the true address and size even while refuse()
  // is in force. A failed query is reported but does not stop the test; the zeroed struct is
  // returned.
  orv::cgs_firmware_info info(u32 type) {
    orv::cgs_firmware_info i{};
    EXPECT_EQ(own->ops->get_firmware_info(own, type, &i), 0) << type;
    return i;
  }
};

zt::BoardConfig apu_board() {
  zt::BoardConfig c;
  // The PCI device id decides which chip the board boots as.
  c.device = 0x9870;   // Zozedez
  return c;
}

struct Smu8Board {
  zt::Board board{apu_board()};
  // Built on the board's GPU, so it must be declared after board: members are constructed in this
  // order and destroyed in reverse.
  sim::Smu8Model smu{*board.gpu};
  // One byte per part in the log line: 0x19, 0x0A, 0x05 prints as 25.10.05.
  Smu8Board() { smu.set_version(0x00190A05); }
  // An ASSERT inside fn leaves fn alone, not the whole test: the checks after run() still execute
  // and may report follow-on failures.
  void run(orvtest::CallRef<void(orv::zeduve_device*)> fn) {
    board.run([&] {
      orv::zeduve_device* adev = zt::Board::adev();
      ASSERT_NE(adev, nullptr);
      fn(adev);
    });
  }
  size_t count(const std::string& needle) const {
    size_t n = 0;
    // Counts lines, not occurrences: a line that holds the needle twice adds 1.
    for (const auto& l : board.machine->board_lines()) n += l.find(needle) != std::string::npos;
    return n;
  }
  // Register constants are dword indices while the register file is addressed in bytes, hence the
  // factor 4: index 0x10 is byte 0x40. set_reg() converts the same way.
  u32 reg(u32 dword) { return board.gpu->regs().peek(4 * dword); }
  void set_reg(u32 dword, u32 v) { board.gpu->regs().poke(4 * dword, v); }
};

TEST(PkSmu8, the_manager_is_found_by_name_with_its_slots) {
  EXPECT_EQ(pk::pp_smumgr_by_name("smu8_smu"), &pk::smu8_smu_funcs);
  EXPECT_EQ(pk::pp_smumgr_by_name("smu9_smu"), nullptr);
  const pk::pp_smumgr_funcs& f = pk::smu8_smu_funcs;
  EXPECT_STREQ(f.name, "smu8_smu");
  EXPECT_EQ(f.smu_init, &pk::smu8_smumgr_init);
  EXPECT_EQ(f.smu_fini, &pk::smu8_smumgr_fini);
  EXPECT_EQ(f.start_smu, &pk::smu8_start_smu);
  EXPECT_EQ(f.check_fw_load_finish, &pk::smu8_check_fw_load_finish);
  EXPECT_EQ(f.get_argument, &pk::smu8_get_argument);
  EXPECT_EQ(f.send_msg_to_smc, &pk::smu8_send_msg_to_smc);
  EXPECT_EQ(f.send_msg_to_smc_with_parameter, &pk::smu8_send_msg_to_smc_with_parameter);
  EXPECT_EQ(f.download_pptable_settings, &pk::smu8_download_pptable_settings);
  EXPECT_EQ(f.upload_pptable_settings, &pk::smu8_upload_pptable_settings);
  EXPECT_EQ(f.is_dpm_running, &pk::smu8_smumgr_is_dpm_running);
  // These slots are pinned as null, so a caller has to test them before calling through the table.
  EXPECT_EQ(f.request_smu_load_fw, nullptr);
  EXPECT_EQ(f.smc_table_manager, nullptr);
  EXPECT_EQ(f.update_smc_table, nullptr);
}

TEST(PkSmu8, task_arguments_per_chip) {
  // No device or backend is needed here: the translation is exercised with nothing but the chip id
  // set.
  pk::pp_hwmgr z{}, r{};
  z.chip_id = orv::CHIP_ZOZEDEZ;
  r.chip_id = orv::CHIP_RERADO;
  for (u32 id = 0; id < 24; id++) {
    // Ids 0 to 13 are their own argument, 15 to 21 share argument 1, and 14, 22 and 23 give 0. The
    // loop runs past 21 to pin the result for ids beyond the scratch areas.
    const u32 want = id <= 13 ? id : (id >= 15 && id <= 21) ? 1 : 0;
    EXPECT_EQ(pk::smu8_translate_firmware_enum_to_arg(&z, id), want) << id;
    // Rerado folds id 1 onto argument 0 and id 6 onto 5; the other ids translate as on Zozedez.
    const u32 want_r = id == 1 ? 0 : id == 6 ? 5 : want;
    EXPECT_EQ(pk::smu8_translate_firmware_enum_to_arg(&r, id), want_r) << id;
  }
}

TEST(PkSmu8, init_lays_out_the_scratch_areas) {
  Smu8Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev, orv::CHIP_ZOZEDEZ);
    ASSERT_EQ(pk::smu8_smumgr_init(&m.h), 0);
    pk::smu8_smumgr* p = m.priv();
    EXPECT_EQ(p->toc_buffer.data_size, 4096u);
    EXPECT_EQ(p->smu_buffer.data_size, 13280u);
    EXPECT_EQ(p->toc_buffer.mc_addr % 4096, 0u);
    EXPECT_EQ(p->smu_buffer.mc_addr % 4096, 0u);
    ASSERT_EQ(p->scratch_buffer_length, 5u);
    // Each area starts at the next multiple of 32 after the one before. 132 bytes round up to 160,
    // 160 + 8192 = 8352, 8352 + 4096 = 12448, then 12448 + 48 = 12496 rounds up to 12512. The last
    // area ends at 13256, which rounds up to the 13280 bytes of the whole buffer.
    const u32 ids[] = {9, 10, 11, 14, 21}, sizes[] = {132, 8192, 4096, 48, 744}, offsets[] = {0, 160, 8352, 12448, 12512};
    for (u32 i = 0; i < 5; i++) {
      const pk::smu8_buffer_entry& e = p->scratch_buffer[i];
      EXPECT_EQ(e.firmware_ID, ids[i]) << i;
      // The entry keeps the unrounded size, 132 and not 160; the padding shows up only in the
      // offsets.
      EXPECT_EQ(e.data_size, sizes[i]) << i;
      // The GPU address and the CPU pointer must advance by the same offset, or the firmware and
      // the driver would look at different bytes of one area.
      EXPECT_EQ(e.mc_addr, p->smu_buffer.mc_addr + offsets[i]) << i;
      EXPECT_EQ(e.kaddr, static_cast<uint8_t*>(p->smu_buffer.kaddr) + offsets[i]) << i;
    }
    EXPECT_EQ(p->smu_buffer_used_bytes, 13280u);
    // Without a CGS device neither start nor teardown touches anything.
    m.h.device = nullptr;
    EXPECT_EQ(pk::smu8_start_smu(&m.h), -22);
    EXPECT_EQ(pk::smu8_smumgr_fini(&m.h), -22);
    // The refused teardown keeps the record, so it can still be released once the device is back.
    EXPECT_EQ(m.h.smu_backend, p);
    m.h.device = m.own;
  });
}

// One expected TOC task: type, firmware id (for its argument and address),
// whether the address is a scratch area, next.
struct Want {
  // Three values occur in the expected lists: 1 for loads, 2 for saves and 5 for the initialise
  // tasks (power profiling and the clock table).
  uint8_t type;
  u32 id;
  bool scratch;
  // Index of the following task in the TOC's task array, not a distance; SMU8_TASK_END closes the
  // chain.
  uint16_t next;
};

// The CGS firmware type of a load task's firmware on a chip.
u32 cgs_type(u32 id, bool rerado) {
  // On Rerado the second SDMA and the second MEC_JT firmware resolve to the first one's type, in
  // step with the chip's argument translation.
  switch (id) {
    case pk::SMU8_FW_SDMA0: return orv::CGS_UCODE_ID_SDMA0;
    case pk::SMU8_FW_SDMA1: return rerado ? orv::CGS_UCODE_ID_SDMA0 : orv::CGS_UCODE_ID_SDMA1;
    case pk::SMU8_FW_CP_CE: return orv::CGS_UCODE_ID_CP_CE;
    case pk::SMU8_FW_CP_PFP: return orv::CGS_UCODE_ID_CP_PFP;
    case pk::SMU8_FW_CP_ME: return orv::CGS_UCODE_ID_CP_ME;
    case pk::SMU8_FW_CP_MEC_JT1: return orv::CGS_UCODE_ID_CP_MEC_JT1;
    case pk::SMU8_FW_CP_MEC_JT2: return rerado ? orv::CGS_UCODE_ID_CP_MEC_JT1 : orv::CGS_UCODE_ID_CP_MEC_JT2;
    // RLC_G is the one remaining load id in the expected lists. Any other id would silently be
    // checked against the RLC_G image, so a new load task needs its own case here.
    default: return orv::CGS_UCODE_ID_RLC_G;
  }
}

void expect_toc(Manager& m, bool rerado, const std::vector<Want>& want) {
  pk::smu8_smumgr* p = m.priv();
  const pk::smu8_toc* toc = m.toc();
  // Fatal, because the loop below would otherwise compare tasks the driver never wrote.
  ASSERT_EQ(p->toc_entry_used_count, want.size());
  for (size_t i = 0; i < want.size(); i++) {
    const pk::smu8_task& t = toc->tasks[i];
    const Want& w = want[i];
    EXPECT_EQ(t.type, w.type) << i;
    // The expected argument comes from the driver's own translation, so this shows that the TOC
    // uses it. Whether the translation is right is pinned by task_arguments_per_chip.
    EXPECT_EQ(t.arg, pk::smu8_translate_firmware_enum_to_arg(&m.h, w.id)) << i;
    EXPECT_EQ(t.next, w.next) << i;
    uint64_t addr = 0;
    u32 size = 0;
    if (w.scratch) {
      // An id with no matching area leaves addr at 0, which the non-zero check further down turns
      // into a failure.
      for (u32 k = 0; k < p->scratch_buffer_length; k++)
        if (p->scratch_buffer[k].firmware_ID == w.id) {
          addr = p->scratch_buffer[k].mc_addr;
          size = p->scratch_buffer[k].data_size;
        }
    } else {
      const orv::cgs_firmware_info fi = m.info(cgs_type(w.id, rerado));
      addr = fi.mc_addr;
      size = fi.image_size;
    }
    // A task whose image was not found holds zeros. Without this check, a missing address on both
    // sides would compare equal and pass.
    EXPECT_NE(addr, 0u) << i;
    // The high half is widened before the shift; shifting a 32-bit value by 32 would be undefined.
    EXPECT_EQ(uint64_t(t.addr_hi) << 32 | t.addr_lo, addr) << i;
    EXPECT_EQ(t.size_bytes, size) << i;
  }
}

// The start on both chips: the version, the TOC, the messages, the jobs the
// firmware ran, the load check and the MEC registers.
TEST(PkSmu8, start_builds_the_toc_and_loads_the_microcode) {
  using namespace pk;
  constexpr uint16_t E = SMU8_TASK_END;
  for (bool rerado : {false, true}) {
    SCOPED_TRACE(rerado ? "rerado" : "zozedez");
    Smu8Board b;
    b.run([&](orv::zeduve_device* adev) {
      Manager m(adev, rerado ? orv::CHIP_RERADO : orv::CHIP_ZOZEDEZ);
      ASSERT_EQ(smu8_smumgr_init(&m.h), 0);
      // Starting from all ones makes cleared bits visible. The value expected after the start,
      // 0xEE7FFFF0, differs in 0x1180000F: bits 0 to 3, 23, 24 and 28 go to 0 and the rest must
      // survive.
      b.set_reg(g8::mmCP_CPC_IC_BASE_CNTL, 0xFFFFFFFFu);
      // The two low bits are a marker. The start must add bits 28 and 30 without dropping them,
      // which gives 0x50000003.
      b.set_reg(g8::mmCP_MEC_CNTL, 0x00000003u);
      // Drops what the model recorded so far, so the exact message and job lists below hold the
      // start's traffic alone.
      b.smu.clear_traces();
      ASSERT_EQ(smu8_start_smu(&m.h), 0);
      EXPECT_EQ(m.h.smu_version, 0x00190A05u);
      // The version without its lowest byte: 0x00190A05 >> 8 = 0x190A.
      EXPECT_EQ(adev->pm.fw_version, 0x190Au);

      // The position in this list is the task's index, and each next refers to it. The restore
      // chain runs from 3 to 11 on both chips: Rerado repeats MEC_JT1 at index 7 instead of
      // leaving the slot out, so everything behind it keeps its number.
      std::vector<Want> want = {
          {2, SMU8_FW_RLC_SRM_ARAM, true, E},                                          // 0 ARAM save
          {2, SMU8_FW_RLC_SCRATCH, true, 2},     {2, SMU8_FW_RLC_SRM_DRAM, true, E},   // 1 GFX save
          {1, SMU8_FW_CP_CE, false, 4},          {1, SMU8_FW_CP_PFP, false, 5},        // 3 GFX restore
          {1, SMU8_FW_CP_ME, false, 6},          {1, SMU8_FW_CP_MEC_JT1, false, 7},
          {1, rerado ? SMU8_FW_CP_MEC_JT1 : SMU8_FW_CP_MEC_JT2, false, 8},
          {1, SMU8_FW_RLC_G, false, 9},          {1, SMU8_FW_RLC_SCRATCH, true, 10},
          {1, SMU8_FW_RLC_SRM_ARAM, true, 11},   {1, SMU8_FW_RLC_SRM_DRAM, true, E},
          {5, SMU8_FW_POWER_PROFILING, true, E},                                        // 12 profiling
      };
      const u32 boot_ids[] = {SMU8_FW_SDMA0, SMU8_FW_SDMA1, SMU8_FW_CP_CE,      SMU8_FW_CP_PFP,
                              SMU8_FW_CP_ME, SMU8_FW_CP_MEC_JT1, SMU8_FW_CP_MEC_JT2, SMU8_FW_RLC_G};
      for (u32 id : boot_ids) {
        // Unlike the restore chain, the boot chain leaves the doubles out on Rerado, so it has 6
        // tasks instead of 8.
        if (rerado && (id == SMU8_FW_SDMA1 || id == SMU8_FW_CP_MEC_JT2)) continue;
        // The argument is built before the push, so size() is still this task's own index and
        // size() + 1 the one after it: the first boot task is 13 and points at 14.
        want.push_back({1, id, false, uint16_t(want.size() + 1)});
      }
      // The last boot task has to end the chain; its provisional next would run on into the
      // clock-table task that follows.
      want.back().next = E;
      // 13 + 8 = 21 on Zozedez and 13 + 6 = 19 on Rerado; with the clock-table task itself the TOC
      // holds 22 or 20.
      const uint16_t clock = uint16_t(want.size());
      want.push_back({5, SMU8_FW_CLOCK_TABLE, true, E});
      expect_toc(m, rerado, want);
      EXPECT_EQ(want.size(), rerado ? 20u : 22u);

      const smu8_smumgr* p = m.priv();
      EXPECT_EQ(p->toc_entry_aram, 0u);
      EXPECT_EQ(p->toc_entry_power_profiling_index, 12u);
      EXPECT_EQ(p->toc_entry_initialize_index, 13u);
      EXPECT_EQ(p->toc_entry_clock_table, clock);
      // A job list entry names a chain's first task: job 0 is the save chain at 1 and job 1 the
      // restore chain at 3. Entries not in use hold 0xFF.
      EXPECT_EQ(m.toc()->job_list[0], 1u);
      EXPECT_EQ(m.toc()->job_list[1], 3u);
      for (u32 j = 2; j < SMU8_TOC_JOBS; j++) EXPECT_EQ(m.toc()->job_list[j], 0xFFu) << j;
      EXPECT_EQ(b.smu.job_list(1), 3u);   // the firmware reads the same bytes

      const u64 toc = p->toc_buffer.mc_addr;
      // The TOC address has to be known before InitTocJobs, and that before any job runs. The
      // argument of ExecuteTocJob is the index of the chain's first task: 0 for the ARAM save, 12
      // for profiling, 13 for the boot loads. The clock-table chain is not run at start.
      const std::vector<std::pair<uint16_t, u32>> msgs = {
          {SMU8_MSG_SetTocAddrHigh, u32(toc >> 32)}, {SMU8_MSG_SetTocAddrLow, u32(toc)}, {SMU8_MSG_InitTocJobs, 0},
          {SMU8_MSG_ExecuteTocJob, 0},               {SMU8_MSG_ExecuteTocJob, 12},       {SMU8_MSG_ExecuteTocJob, 13}};
      ASSERT_EQ(b.smu.messages().size(), msgs.size());
      for (size_t i = 0; i < msgs.size(); i++) {
        EXPECT_EQ(b.smu.messages()[i].id, msgs[i].first) << i;
        EXPECT_EQ(b.smu.messages()[i].arg, msgs[i].second) << i;
      }
      ASSERT_EQ(b.smu.jobs().size(), 3u);
      EXPECT_EQ(b.smu.jobs()[0].size(), 1u);
      EXPECT_EQ(b.smu.jobs()[1].size(), 1u);
      EXPECT_EQ(b.smu.jobs()[2].size(), rerado ? 6u : 8u);
      // One status bit per loaded firmware argument: 0x17F is bits 0 to 6 and 8. Rerado lacks bits
      // 1 and 6, the two arguments it folds onto others, which leaves 0x13D.
      EXPECT_EQ(b.smu.load_status(), rerado ? 0x13Du : 0x17Fu);

      const orv::cgs_firmware_info mec = m.info(orv::CGS_UCODE_ID_CP_MEC);
      EXPECT_EQ(b.reg(g8::mmCP_MEC_CNTL), 0x50000003u);
      EXPECT_EQ(b.reg(g8::mmCP_CPC_IC_BASE_CNTL), 0xEE7FFFF0u);
      // The image address is split over two registers: the low one drops the 12 bits inside a
      // page, the high one takes 16 bits.
      EXPECT_EQ(b.reg(g8::mmCP_CPC_IC_BASE_LO), u32(mec.mc_addr) & 0xFFFFF000u);
      EXPECT_EQ(b.reg(g8::mmCP_CPC_IC_BASE_HI), u32(mec.mc_addr >> 32) & 0xFFFFu);
    });
    EXPECT_EQ(b.count("zeduve: smu version 25.10.05"), 1u);
    EXPECT_EQ(b.count("Invalid Firmware Type"), 0u);
  }
}

// A firmware image the device does not have leaves its tasks without
// address ("Invalid Firmware Type"), and every image after it still has its
// own; the load check then fails the start.
TEST(PkSmu8, a_missing_image_leaves_only_its_own_tasks_empty) {
  Smu8Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev, orv::CHIP_ZOZEDEZ);
    ASSERT_EQ(pk::smu8_smumgr_init(&m.h), 0);
    // The load check must run out of time here, so the wait is cut to 20 microseconds.
    m.h.usec_timeout = 20;
    m.refuse(1u << orv::CGS_UCODE_ID_SDMA1);
    EXPECT_EQ(pk::smu8_start_smu(&m.h), -22);
    // The refused image gets no entry in the driver's list, so seven of the eight remain and the
    // later ones move up. Lookups therefore have to go by firmware id and not by position.
    EXPECT_EQ(m.priv()->driver_buffer_length, 7u);
    const pk::smu8_toc* toc = m.toc();
    // The boot chain starts at 13 with SDMA0, so 14 is SDMA1. The task is still there with its
    // argument, only without address and size.
    const pk::smu8_task& sdma1 = toc->tasks[14];
    EXPECT_EQ(sdma1.arg, 1u);
    EXPECT_EQ(sdma1.addr_lo | sdma1.addr_hi | sdma1.size_bytes, 0u);
    const orv::cgs_firmware_info rlc = m.info(orv::CGS_UCODE_ID_RLC_G);
    // RLC_G is loaded twice: at 8 in the restore chain and at 20 as the last boot task (13 + 7).
    for (u32 i : {8u, 20u}) {
      EXPECT_EQ(toc->tasks[i].arg, u32(pk::SMU8_FW_RLC_G)) << i;
      EXPECT_EQ(uint64_t(toc->tasks[i].addr_hi) << 32 | toc->tasks[i].addr_lo, rlc.mc_addr) << i;
      EXPECT_EQ(toc->tasks[i].size_bytes, rlc.image_size) << i;
    }
    EXPECT_EQ(b.smu.load_status(), 0x17Du);   // all but SDMA1
  });
  // Once, because SDMA1 occurs in the boot chain alone; the RLC_G case in the restart test prints
  // it twice.
  EXPECT_EQ(b.count("zeduve: Invalid Firmware Type"), 1u);
  EXPECT_EQ(b.count("zeduve: SMU check loaded firmware failed."), 1u);
  EXPECT_EQ(b.count("zeduve: SMU firmware load failed"), 1u);
}

// The compute engines' base keeps bits 12-47 of the image's address.
TEST(PkSmu8, the_mec_base_takes_the_address_bits_the_registers_hold) {
  Smu8Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev, orv::CHIP_ZOZEDEZ);
    ASSERT_EQ(pk::smu8_smumgr_init(&m.h), 0);
    // Nothing is refused; only the address is replaced. Its low half 0x56789FFF loses 12 bits and
    // becomes 0x56789000, and of its high half 0xABCD1234 the low 16 bits 0x1234 remain. The TOC
    // is unaffected, since no task loads the CP_MEC type.
    m.refuse(0, 0xABCD123456789FFFull);
    ASSERT_EQ(pk::smu8_start_smu(&m.h), 0);
    EXPECT_EQ(b.reg(g8::mmCP_CPC_IC_BASE_LO), 0x56789000u);
    EXPECT_EQ(b.reg(g8::mmCP_CPC_IC_BASE_HI), 0x1234u);
  });
}

// Each start rebuilds the entries: an image gone since the last start is
// not found among the entries left from it.
TEST(PkSmu8, a_restart_sees_only_the_images_there_now) {
  Smu8Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev, orv::CHIP_ZOZEDEZ);
    ASSERT_EQ(pk::smu8_smumgr_init(&m.h), 0);
    // The first start runs unfiltered and leaves eight entries behind, RLC_G among them. The
    // second one must not fall back on that entry.
    ASSERT_EQ(pk::smu8_start_smu(&m.h), 0);
    EXPECT_EQ(m.priv()->driver_buffer_length, 8u);
    m.h.usec_timeout = 20;
    m.refuse(1u << orv::CGS_UCODE_ID_RLC_G);
    EXPECT_EQ(pk::smu8_start_smu(&m.h), -22);
    EXPECT_EQ(m.priv()->driver_buffer_length, 7u);
    for (u32 i : {8u, 20u}) {
      const pk::smu8_task& t = m.toc()->tasks[i];
      EXPECT_EQ(t.arg, u32(pk::SMU8_FW_RLC_G)) << i;
      EXPECT_EQ(t.addr_lo | t.addr_hi | t.size_bytes, 0u) << i;
    }
  });
  EXPECT_EQ(b.count("zeduve: Invalid Firmware Type"), 2u);
}

TEST(PkSmu8, start_fails_when_the_load_or_the_mec_image_fails) {
  {
    // A load status left from an earlier start does not count.
    Smu8Board b;
    b.smu.loads_fail = true;
    b.run([&](orv::zeduve_device* adev) {
      Manager m(adev, orv::CHIP_ZOZEDEZ);
      ASSERT_EQ(pk::smu8_smumgr_init(&m.h), 0);
      m.h.usec_timeout = 30;
      // Looks like a finished load of all eight images. The start has to clear it before running
      // the jobs, or the check would pass although nothing was loaded; the 0 read afterwards shows
      // that it did.
      b.board.gpu->smc().poke(orv::regs::ixSMU8_UCODE_LOAD_STATUS, 0x17F);
      EXPECT_EQ(pk::smu8_start_smu(&m.h), -22);
      EXPECT_EQ(b.smu.load_status(), 0u);
    });
  }
  {
    Smu8Board b;
    b.smu.loads_fail = true;
    b.run([&](orv::zeduve_device* adev) {
      Manager m(adev, orv::CHIP_ZOZEDEZ);
      // A known value, so that any write to the register by the start would show.
      b.set_reg(g8::mmCP_MEC_CNTL, 0);
      ASSERT_EQ(pk::smu8_smumgr_init(&m.h), 0);
      m.h.usec_timeout = 30;
      EXPECT_EQ(pk::smu8_start_smu(&m.h), -22);
      EXPECT_EQ(b.reg(g8::mmCP_MEC_CNTL), 0u);   // the MEC is left alone
    });
    // The two log lines tell the stages apart: the load check comes first, and its failure ends
    // the start before the MEC image is even asked for.
    EXPECT_EQ(b.count("zeduve: SMU firmware load failed"), 1u);
    EXPECT_EQ(b.count("Mec Firmware load failed"), 0u);
  }
  {
    Smu8Board b;
    b.run([&](orv::zeduve_device* adev) {
      Manager m(adev, orv::CHIP_ZOZEDEZ);
      b.set_reg(g8::mmCP_MEC_CNTL, 0);
      ASSERT_EQ(pk::smu8_smumgr_init(&m.h), 0);
      // The TOC has no task for this type, so the loads succeed and the start gets as far as the
      // MEC stage. It must fail there before MEC_CNTL is touched.
      m.refuse(1u << orv::CGS_UCODE_ID_CP_MEC);
      EXPECT_EQ(pk::smu8_start_smu(&m.h), -22);
      EXPECT_EQ(b.reg(g8::mmCP_MEC_CNTL), 0u);
    });
    EXPECT_EQ(b.count("zeduve: Mec Firmware load failed"), 1u);
    EXPECT_EQ(b.count("SMU firmware load failed"), 0u);
  }
}

TEST(PkSmu8, the_load_check_waits_for_every_bit_of_the_mask) {
  Smu8Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev, orv::CHIP_ZOZEDEZ);
    // No start and no init: the check needs just the device and the status register, which is set
    // by hand to bits 0, 2 to 5 and 8.
    b.board.gpu->smc().poke(orv::regs::ixSMU8_UCODE_LOAD_STATUS, 0x13D);
    EXPECT_EQ(pk::smu8_check_fw_load_finish(&m.h, 0x13D), 0);
    // Extra bits in the status do no harm: 0x13D & 0x100 is 0x100, the whole mask.
    EXPECT_EQ(pk::smu8_check_fw_load_finish(&m.h, 0x100), 0);
    m.h.usec_timeout = 500;
    const orv::s64 t0 = orv::ktime_get();
    EXPECT_EQ(pk::smu8_check_fw_load_finish(&m.h, 0x17F), -22);   // bits 1 and 6 missing
    // ktime_get() counts nanoseconds, so 500 microseconds are 500 * 1000.
    EXPECT_GE(orv::ktime_get() - t0, 500 * 1000);                 // a microsecond between reads
    m.h.usec_timeout = 0;
    // Any status would satisfy an empty mask, so this failure shows that a zero time-out means
    // zero tries.
    EXPECT_EQ(pk::smu8_check_fw_load_finish(&m.h, 0), -22);       // no read at all
    EXPECT_EQ(pk::smu8_check_fw_load_finish(nullptr, 0), -22);
  });
  // From the 0x17F mask and the zero time-out; the null manager is turned away without a log line.
  EXPECT_EQ(b.count("zeduve: SMU check loaded firmware failed."), 2u);
}

// The mailbox writes the argument, clears the response and writes the
// message; a busy SMU aborts the send, an unanswered one warns.
TEST(PkSmu8, the_mailbox_and_its_time_outs) {
  Smu8Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev, orv::CHIP_ZOZEDEZ);
    m.h.usec_timeout = 40;
    // Bit 21 is the one the DPM check looks at. Further down its complement, with the other 31
    // bits set, must read as not running.
    b.smu.feature_status = 0x00200000u;
    EXPECT_TRUE(pk::smu8_smumgr_is_dpm_running(&m.h));
    // The answer comes back through the argument register, so it can still be read after the query
    // returned.
    EXPECT_EQ(pk::smu8_get_argument(&m.h), 0x00200000u);
    ASSERT_EQ(b.smu.messages().size(), 1u);
    EXPECT_EQ(b.smu.messages()[0].id, pk::SMU8_MSG_GetFeatureStatus);
    EXPECT_EQ(b.smu.messages()[0].arg, 0u);
    b.smu.feature_status = ~0x00200000u;
    EXPECT_FALSE(pk::smu8_smumgr_is_dpm_running(&m.h));

    // The SMU never answers ExecuteTocJob: the send times out and warns.
    b.smu.never_answer.insert(pk::SMU8_MSG_ExecuteTocJob);
    // -62 is -ETIME. The model keeps this message pending, which leaves the mailbox busy for the
    // sends that follow.
    EXPECT_EQ(pk::smu8_send_msg_to_smc_with_parameter(&m.h, pk::SMU8_MSG_ExecuteTocJob, 0x13), -62);
    // The next message finds it still busy: nothing is written.
    b.smu.clear_traces();
    // A marker in the argument register: the send must give up before writing its own argument,
    // which the pending message may still be using.
    b.set_reg(orv::regs::mmSMU_MP1_SRBM2P_ARG_0, 0x5A5A);
    EXPECT_EQ(pk::smu8_send_msg_to_smc(&m.h, pk::SMU8_MSG_InitTocJobs), -62);
    EXPECT_TRUE(b.smu.messages().empty());
    EXPECT_EQ(b.reg(orv::regs::mmSMU_MP1_SRBM2P_ARG_0), 0x5A5Au);
    // A failed send answers "not running".
    b.smu.feature_status = 0x00200000u;
    // The feature bit is on again, so this false comes from the failed send and not from the
    // status.
    EXPECT_FALSE(pk::smu8_smumgr_is_dpm_running(&m.h));
    // The caller's output must stay as it was when the send fails.
    u32 out = 7;
    EXPECT_EQ(pk::smum_send_msg_to_smc(&m.h, pk::SMU8_MSG_GetFeatureStatus, &out), -62);
    EXPECT_EQ(out, 7u);

    EXPECT_EQ(pk::smu8_send_msg_to_smc(nullptr, 1), -22);
    // A manager without a device: the calls return -22, or 0 where an argument is returned,
    // instead of using the null pointer.
    pk::pp_hwmgr none{};
    EXPECT_EQ(pk::smu8_send_msg_to_smc_with_parameter(&none, 1, 2), -22);
    EXPECT_EQ(pk::smu8_get_argument(&none), 0u);
    EXPECT_EQ(pk::smu8_get_argument(nullptr), 0u);
    EXPECT_EQ(pk::smu8_start_smu(&none), -22);
    EXPECT_EQ(pk::smu8_smumgr_fini(&none), -22);
  });
  EXPECT_EQ(b.count("smu8_send_msg_to_smc_with_parameter(0x0254, 0x13) timed out after"), 1u);
  // The time-out alone raises a warning; the three aborted sends just print a line.
  EXPECT_EQ(b.count("WARNING: at drivers/gpu/drm/dov/pm/powerkit/smu8_smumgr.cpp:"), 1u);
  EXPECT_EQ(b.count("zeduve: smu8_send_msg_to_smc_with_parameter(0x0252) aborted; SMU still servicing msg (0x0254)"),
            1u);
  // InitTocJobs, the DPM check's query and the query through smum_send_msg_to_smc().
  EXPECT_EQ(b.count("aborted; SMU still servicing msg"), 3u);
}

TEST(PkSmu8, the_clock_table_goes_through_its_scratch_area) {
  Smu8Board b;
  // Byte i is 3 * i + 1 modulo 256. As 3 is odd, 256 neighbouring bytes all differ, so a shifted
  // or cut transfer shows.
  for (size_t i = 0; i < b.smu.clock_table.size(); i++) b.smu.clock_table[i] = uint8_t(i * 3 + 1);
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev, orv::CHIP_ZOZEDEZ);
    ASSERT_EQ(pk::smu8_smumgr_init(&m.h), 0);
    ASSERT_EQ(pk::smu8_start_smu(&m.h), 0);
    const pk::smu8_buffer_entry& area = m.priv()->scratch_buffer[4];
    ASSERT_EQ(area.firmware_ID, u32(pk::SMU8_FW_CLOCK_TABLE));
    const u32 clock_job = m.priv()->toc_entry_clock_table;
    b.smu.clear_traces();
    void* table = nullptr;
    ASSERT_EQ(pk::smu8_download_pptable_settings(&m.h, &table), 0);
    // The caller gets a pointer into the scratch area and not a copy. Changes made through it are
    // what the upload sends, and it must not be used after fini.
    EXPECT_EQ(table, area.kaddr);
    auto* bytes = static_cast<uint8_t*>(table);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 744), b.smu.clock_table);
    // The address goes first, then the clock-table task runs, and the transfer message comes last.
    // The upload takes the same route with ClkTableToSmu at the end.
    const std::vector<std::pair<uint16_t, u32>> down = {{pk::SMU8_MSG_SetClkTableAddrHigh, u32(area.mc_addr >> 32)},
                                                        {pk::SMU8_MSG_SetClkTableAddrLow, u32(area.mc_addr)},
                                                        {pk::SMU8_MSG_ExecuteTocJob, clock_job},
                                                        {pk::SMU8_MSG_ClkTableToDram, 0}};
    ASSERT_EQ(b.smu.messages().size(), down.size());
    for (size_t i = 0; i < down.size(); i++) {
      EXPECT_EQ(b.smu.messages()[i].id, down[i].first) << i;
      EXPECT_EQ(b.smu.messages()[i].arg, down[i].second) << i;
    }
    ASSERT_EQ(b.smu.jobs().size(), 1u);
    ASSERT_EQ(b.smu.jobs()[0].size(), 1u);
    EXPECT_EQ(b.smu.jobs()[0][0].type, pk::SMU8_TASK_TYPE_INITIALIZE);
    EXPECT_EQ(b.smu.jobs()[0][0].addr, area.mc_addr);

    // The first and the last of the 744 bytes change, so an upload that misses either end is
    // noticed.
    bytes[0] = 0xAB;
    bytes[743] = 0xCD;
    b.smu.clear_traces();
    ASSERT_EQ(pk::smu8_upload_pptable_settings(&m.h), 0);
    ASSERT_EQ(b.smu.messages().size(), 4u);
    EXPECT_EQ(b.smu.messages()[2].id, pk::SMU8_MSG_ExecuteTocJob);
    EXPECT_EQ(b.smu.messages()[3].id, pk::SMU8_MSG_ClkTableToSmu);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 744), b.smu.received_clock_table);

    // Without a record there is no area: nothing is sent.
    pk::smu8_smumgr_fini(&m.h);
    b.smu.clear_traces();
    EXPECT_EQ(pk::smu8_download_pptable_settings(&m.h, &table), -22);
    EXPECT_EQ(pk::smu8_upload_pptable_settings(&m.h), -22);
    EXPECT_TRUE(b.smu.messages().empty());
  });
}

TEST(PkSmu8, every_failed_allocation_fails_init_cleanly) {
  Smu8Board b;
  b.run([&](orv::zeduve_device* adev) {
    Manager m(adev, orv::CHIP_ZOZEDEZ);
    const uint64_t vram = orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr);
    int rc = -1;
    uint64_t k = 1;
    for (; k < 200 && rc; k++) {
      // The counter is absolute, so adding k makes the k-th allocation from now fail. It is set
      // back to 0 right after init, so that the checks and the teardown allocate normally.
      orv::slab_fail_at = orv::slab_allocations + k;
      rc = pk::smu8_smumgr_init(&m.h);
      orv::slab_fail_at = 0;
      if (rc) {
        // -12 is -ENOMEM and -22 is -EINVAL.
        EXPECT_TRUE(rc == -12 || rc == -22) << k << " " << rc;
        EXPECT_EQ(m.h.smu_backend, nullptr) << k;
        // Back to the level before init: buffers obtained ahead of the failing allocation must
        // have been given back.
        EXPECT_EQ(orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr), vram) << k;
      }
    }
    EXPECT_EQ(rc, 0);
    ASSERT_NE(m.h.smu_backend, nullptr);   // success means a record with its buffers
    // k is raised once more after the successful round: with two failing allocations, init
    // succeeds at k = 3 and the loop leaves k at 4.
    EXPECT_GT(k, 3u);   // the record and at least one buffer failed once
    EXPECT_EQ(pk::smu8_smumgr_fini(&m.h), 0);
    EXPECT_EQ(m.h.smu_backend, nullptr);
    // Without a record, fini has nothing to do and reports success; the Manager's destructor
    // relies on this.
    EXPECT_EQ(pk::smu8_smumgr_fini(&m.h), 0);
    EXPECT_EQ(orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr), vram);
  });
}

}  // namespace pk_smu8_test
