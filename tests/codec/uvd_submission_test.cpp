// A program's decode work on the UVD 4.2 ring of a booted Zuvadiv board,
// through the "DISPLAY" service: the submission's IB passes the command
// checks (the message buffer found in the program's VM, moved into the
// engine's 256 MB segment, read for its handle), is relocated and runs on
// the UVD model; what the checks refuse never reaches the engine; the
// program's end destroys the handles it still owns.
#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_uvd.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_uvd.h"
#include "include/kernel/workqueue.h"
#include "sim/fixtures/uvd_firmware.h"
#include "sim/gpu/engines/uvd_model.h"
#include "tests/programs/program_board.h"

namespace uvd_submission_test {

using namespace orv;
namespace ur = orv::regs::uvd;

constexpr u64 kIbVa = 0x400000, kMsgVa = 0x500000;

// The IB of one message command: the message's address in the data words,
// command 0, no-op pairs to 16 dwords (or `dwords` of them).
std::vector<u32> msg_ib(u64 va, u32 dwords = 16) {
  std::vector<u32> ib = {ur::legacy(ur::GPCOM_VCPU_DATA0), u32(va), ur::legacy(ur::GPCOM_VCPU_DATA1), u32(va >> 32),
                         ur::legacy(ur::GPCOM_VCPU_CMD), 0};
  while (ib.size() < dwords) ib.insert(ib.end(), {ur::legacy(ur::NO_OP), 0});
  ib.resize(dwords);
  return ib;
}

TEST(UvdSubmission, a_programs_create_message_is_checked_relocated_run_and_its_handle_freed_at_its_end) {
  programs::ProgramBoard b;
  b.boot(0x6640);
  const uint32_t chip = b.gpu->profile().chip;
  ASSERT_EQ(chip, CHIP_ZUVADIV);
  b.machine->write_file(std::string("/orvaleos/drivers/gpu/firmware/") + zeduve_uvd_fw_name(chip),
                        sim::fixtures::uvd_firmware_file());
  std::unique_ptr<sim::UvdModel> model;
  zeduve_device* adev = nullptr;
  const zeduve_ip_funcs* f = uvd_v4_2_ip_block.funcs;
  b.machine->run_kernel([&] {
    adev = programs::ProgramBoard::adev();
    ASSERT_NE(adev, nullptr);
    for (int i = 0; i < adev->num_ip_blocks; ++i)
      if (adev->ip_blocks[i].version == &uvd_v4_2_ip_block) adev->ip_blocks[i].status.valid = true;
    adev->dpm_enabled = false;
    adev->pg_flags &= ~ZEDUVE_PG_SUPPORT_UVD;
    model = std::make_unique<sim::UvdModel>(*b.gpu, sim::UvdModel::Gen::V4_2);
    int r = f->early_init(adev);
    if (!r) r = f->sw_init(adev);
    if (!r) r = f->hw_init(adev);
    ASSERT_EQ(r, 0) << b.machine->board();
  });
  ASSERT_NE(adev, nullptr);

  struct Row {
    const char* what;
    u32 handle, dwords;
    int ret;
    const char* line;
  };
  const Row rows[] = {
      {"create", 0x42, 16, 0, nullptr},
      {"the same handle again", 0x42, 16, -EINVAL, ")Handle 0x42 already in use!"},
      {"handle 0", 0, 16, -EINVAL, "Invalid UVD handle!"},
      {"an IB of 15 dwords", 0x43, 15, -EINVAL, "UVD IB length (15) not 16 dwords aligned!"},
  };
  u64 msg_gpu = 0;
  b.machine->run_program([&] {
    sim::fixtures::ProgramGpu g(*b.machine);
    sim::fixtures::ProgramBuffer ibb, msgb;
    ASSERT_EQ(g.create(4096, ZEDUVE_GEM_DOMAIN_GTT, &ibb), 0);
    ASSERT_EQ(g.create(4096, ZEDUVE_GEM_DOMAIN_GTT, &msgb), 0);
    ASSERT_EQ(g.unmap_cpu(&msgb), 0);
    ASSERT_EQ(g.map_va(ibb.handle, kIbVa, 4096), 0);
    ASSERT_EQ(g.map_va(msgb.handle, kMsgVa, 4096), 0);
    u32 ctx = 0;
    ASSERT_EQ(g.ctx_alloc(&ctx), 0);
    for (const Row& row : rows) {
      const size_t before = model->messages().size();
      const std::vector<u32> ib = msg_ib(kMsgVa, row.dwords);
      std::memcpy(ibb.cpu, ib.data(), ib.size() * 4);
      // The checks move the message into the engine's segment: the program
      // lets go of its CPU mapping (which keeps a buffer in place) first.
      ASSERT_EQ(g.map_cpu(&msgb), 0);
      std::memset(msgb.cpu, 0, 4096);
      zeduve_uvd_fill_msg(msgb.cpu, row.handle, true);
      ASSERT_EQ(g.unmap_cpu(&msgb), 0);
      u64 seq = 0;
      const int r = g.submit(ctx, ZEDUVE_HW_IP_UVD, 0, kIbVa, row.dwords * 4, &seq, {ibb.handle, msgb.handle});
      EXPECT_EQ(r, row.ret) << row.what;
      if (row.line) EXPECT_EQ(b.lines_with(row.line).size(), 1u) << row.what << "\n" << b.machine->board();
      if (r) {
        EXPECT_EQ(model->messages().size(), before) << row.what;
        continue;
      }
      bool done = false;
      ASSERT_EQ(g.wait(ctx, ZEDUVE_HW_IP_UVD, 0, seq, 3000, &done), 0);
      EXPECT_TRUE(done) << row.what;
      ASSERT_EQ(model->messages().size(), before + 1) << row.what;
      // The engine read the program's message at the buffer's GPU address
      // (the checks put it there in place of the program's VA), in the
      // VCPU buffer's 256 MB segment.
      const sim::UvdModel::Msg& m = model->messages().back();
      EXPECT_EQ(m.words[0], UVD_MSG_MAGIC);
      EXPECT_EQ(m.words[2], row.handle);
      EXPECT_NE(m.addr, kMsgVa);
      EXPECT_EQ(m.addr >> 28, adev->uvd.inst[0].gpu_addr >> 28);
      msg_gpu = m.addr;
    }
    EXPECT_EQ(zeduve_uvd_used_handles(adev), 1u);
    (void)g.ctx_free(ctx);
    // The program's end destroys the handle it still owns.
    EXPECT_EQ(g.release(), 0);
  });
  ASSERT_NE(msg_gpu, 0u);
  EXPECT_EQ(zeduve_uvd_used_handles(adev), 0u);
  ASSERT_FALSE(model->messages().empty());
  EXPECT_EQ(model->messages().back().words[1], UVD_MSG_DESTROY);
  EXPECT_EQ(model->messages().back().words[2], 0x42u);
  b.machine->run_kernel([&] {
    cancel_delayed_work_sync(&adev->uvd.idle_work);
    EXPECT_EQ(f->hw_fini(adev), 0);
  });
}

}  // namespace uvd_submission_test
