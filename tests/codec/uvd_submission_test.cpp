// A program's decode work on the UVD rings of booted boards, through the
// "DISPLAY" service: on the physical-mode rings (Zuvadiv's 4.2, Duva's 6.0)
// the submission's IB passes the command checks (the message buffer found
// in the program's VM, on 4.2 moved into the engine's 256 MB segment, read
// for its handle), is relocated and runs on the UVD model; what the checks
// refuse never reaches the engine; the program's end destroys the handles
// it still owns.  On the VM-mode rings (Deduzuv 10's 6.3, Zeda 10's 7.0)
// the IBs run in the program's VM.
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

// Switches the listed UVD block of a booted board on (direct firmware
// loading, no DPM), puts the model behind it and brings it up.
void bring_up(programs::ProgramBoard& b, const zeduve_ip_block_version* block, sim::UvdModel::Gen gen,
              std::unique_ptr<sim::UvdModel>* model, zeduve_device** out) {
  b.machine->write_file(std::string("/orvaleos/drivers/gpu/firmware/") + zeduve_uvd_fw_name(b.gpu->profile().chip),
                        sim::fixtures::uvd_firmware_file());
  b.machine->run_kernel([&] {
    zeduve_device* adev = programs::ProgramBoard::adev();
    ASSERT_NE(adev, nullptr);
    for (int i = 0; i < adev->num_ip_blocks; ++i)
      if (adev->ip_blocks[i].version == block) adev->ip_blocks[i].status.valid = true;
    adev->dpm_enabled = false;
    adev->firmware.load_type = ZEDUVE_FW_LOAD_DIRECT;
    adev->pg_flags &= ~ZEDUVE_PG_SUPPORT_UVD;
    *model = std::make_unique<sim::UvdModel>(*b.gpu, gen);
    const zeduve_ip_funcs* f = block->funcs;
    int r = f->early_init(adev);
    if (!r) r = f->sw_init(adev);
    if (!r) r = f->hw_init(adev);
    ASSERT_EQ(r, 0) << b.machine->board();
    *out = adev;
  });
}

void bring_down(programs::ProgramBoard& b, const zeduve_ip_block_version* block, zeduve_device* adev) {
  b.machine->run_kernel([&] {
    cancel_delayed_work_sync(&adev->uvd.idle_work);
    EXPECT_EQ(block->funcs->hw_fini(adev), 0);
  });
}

// The physical-mode rings: 4.2 (32-bit addressing: the checks move the
// message into the VCPU's 256 MB segment) and 6.0 (64-bit).
struct PhysBoard {
  const char* name;
  uint16_t device;
  u32 chip;
  const zeduve_ip_block_version* block;
  sim::UvdModel::Gen gen;
};
class UvdSubmission : public ::testing::TestWithParam<PhysBoard> {};

TEST_P(UvdSubmission, a_programs_create_message_is_checked_relocated_run_and_its_handle_freed_at_its_end) {
  const PhysBoard& pb = GetParam();
  programs::ProgramBoard b;
  b.boot(pb.device);
  ASSERT_EQ(b.gpu->profile().chip, pb.chip);
  std::unique_ptr<sim::UvdModel> model;
  zeduve_device* adev = nullptr;
  bring_up(b, pb.block, pb.gen, &model, &adev);
  ASSERT_NE(adev, nullptr);
  const bool segment = pb.gen == sim::UvdModel::Gen::V4_2;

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
      EXPECT_EQ(m.vmid, 0u);
      if (segment) EXPECT_EQ(m.addr >> 28, adev->uvd.inst[0].gpu_addr >> 28);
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
  bring_down(b, pb.block, adev);
}

const PhysBoard kPhysBoards[] = {
    {"zuvadiv", 0x6640, CHIP_ZUVADIV, &uvd_v4_2_ip_block, sim::UvdModel::Gen::V4_2},
    {"duva", 0x7300, CHIP_DUVA, &uvd_v6_0_ip_block, sim::UvdModel::Gen::V6},
};
INSTANTIATE_TEST_SUITE_P(boards, UvdSubmission, ::testing::ValuesIn(kPhysBoards),
                         [](const ::testing::TestParamInfo<PhysBoard>& i) { return std::string(i.param.name); });

// On the VM-mode rings (6.3 and 7.0) a program's IBs run in its own VM:
// the engine reads the IB and the message it names by the job's VMID.
struct VmBoard {
  const char* name;
  uint16_t device;
  const zeduve_ip_block_version* block;
  sim::UvdModel::Gen gen;
};
class UvdVmSubmission : public ::testing::TestWithParam<VmBoard> {};

TEST_P(UvdVmSubmission, decode_and_encode_ibs_run_in_the_programs_vm) {
  const VmBoard& vb = GetParam();
  programs::ProgramBoard b;
  b.boot(vb.device);
  std::unique_ptr<sim::UvdModel> model;
  zeduve_device* adev = nullptr;
  bring_up(b, vb.block, vb.gen, &model, &adev);
  ASSERT_NE(adev, nullptr);
  const u32 base = model->base(0);
  auto H = [&](u32 off) { return (base + off) & 0xFFFF; };
  // Two programs, each with its own VM: the first submits decode then
  // encode work, the second encode first, so that each ring kind's job
  // is once the one that flushes its VM.
  for (const bool encode_first : {false, true}) b.machine->run_program([&] {
    sim::fixtures::ProgramGpu g(*b.machine);
    sim::fixtures::ProgramBuffer ibb, msgb;
    ASSERT_EQ(g.create(4096, ZEDUVE_GEM_DOMAIN_GTT, &ibb), 0);
    ASSERT_EQ(g.create(4096, ZEDUVE_GEM_DOMAIN_GTT, &msgb), 0);
    ASSERT_EQ(g.map_va(ibb.handle, kIbVa, 4096), 0);
    ASSERT_EQ(g.map_va(msgb.handle, kMsgVa, 4096), 0);
    std::vector<u32> ib = {H(ur::GPCOM_VCPU_DATA0), u32(kMsgVa), H(ur::GPCOM_VCPU_DATA1), u32(kMsgVa >> 32),
                           H(ur::GPCOM_VCPU_CMD), 0};
    while (ib.size() < 16) ib.insert(ib.end(), {H(ur::NO_OP), 0});
    std::memcpy(ibb.cpu, ib.data(), ib.size() * 4);
    // The encode IB at 0x800 of the same buffer: words the engine reads as they are.
    for (u32 k = 0; k < 16; ++k) ibb.cpu[0x200 + k] = 0xE0C0DE00u + k;
    for (u32 k = 0; k < 16; ++k) msgb.cpu[k] = 0xA5000000u + k;
    u32 ctx = 0;
    ASSERT_EQ(g.ctx_alloc(&ctx), 0);
    struct Job {
      u32 ip;
      u64 va;
    };
    const Job dec{ZEDUVE_HW_IP_UVD, kIbVa}, enc{ZEDUVE_HW_IP_UVD_ENC, kIbVa + 0x800};
    const Job order[] = {encode_first ? enc : dec, encode_first ? dec : enc};
    for (const Job& j : order) {
      u64 seq = 0;
      ASSERT_EQ(g.submit(ctx, j.ip, 0, j.va, 64, &seq, {ibb.handle, msgb.handle}), 0) << j.ip << b.machine->board();
      bool done = false;
      ASSERT_EQ(g.wait(ctx, j.ip, 0, seq, 3000, &done), 0);
      EXPECT_TRUE(done) << j.ip;
    }
    (void)g.ctx_free(ctx);
    EXPECT_EQ(g.release(), 0);
  });
  ASSERT_EQ(model->messages().size(), 2u);
  for (const sim::UvdModel::Msg& m : model->messages()) {
    EXPECT_NE(m.vmid, 0u);
    EXPECT_EQ(m.addr, kMsgVa);
    for (u32 k = 0; k < 16; ++k) EXPECT_EQ(m.words[k], 0xA5000000u + k) << k;
  }
  ASSERT_EQ(model->enc_ibs().size(), 2u);
  for (const sim::UvdModel::EncIb& e : model->enc_ibs()) {
    EXPECT_NE(e.vmid, 0u);
    for (u32 k = 0; k < 16; ++k) EXPECT_EQ(e.words[k], 0xE0C0DE00u + k) << k;
  }
  EXPECT_EQ(model->unmet_waits(), 0u);
  // 6.x's decode job flushed its VM and waited for the invalidation.
  if (vb.gen == sim::UvdModel::Gen::V6) EXPECT_GE(model->invalidation_waits(), 1u);
  bring_down(b, vb.block, adev);
}

const VmBoard kVmBoards[] = {
    {"deduzuv10", 0x67DF, &uvd_v6_3_ip_block, sim::UvdModel::Gen::V6},
    {"zeda10", 0x6860, &uvd_v7_0_ip_block, sim::UvdModel::Gen::V7_0},
};
INSTANTIATE_TEST_SUITE_P(boards, UvdVmSubmission, ::testing::ValuesIn(kVmBoards),
                         [](const ::testing::TestParamInfo<VmBoard>& i) { return std::string(i.param.name); });

}  // namespace uvd_submission_test
