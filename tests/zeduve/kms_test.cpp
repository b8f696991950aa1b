// Device load, the GPU instance table, per-file state and the INFO request,
// driven through the request entry of a file opened by a program.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "include/kernel/rcupdate.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_kms.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ttm.h"
#include "include/drm/drm_print.h"
#include "include/kernel/printk.h"
#include "include/kernel/slab.h"
#include "tests/zeduve/zeduve_fixture.h"

using zt::Board;

namespace {

struct Info {
  uint32_t query;
  uint32_t w[4];
};

// Runs one INFO request with a result buffer of `size` bytes (filled with
// 0xAB first) and returns the answer; `out` gets the buffer.
int info(orv::drm_file* f, sim::Machine& m, const Info& q, uint32_t size, std::vector<uint8_t>* out,
         uint64_t result_addr = ~0ull) {
  auto* arg = static_cast<uint8_t*>(m.user_alloc(32));
  auto* buf = static_cast<uint8_t*>(m.user_alloc(512));
  std::memset(buf, 0xAB, 512);
  orv::drm_zeduve_info a{};
  a.return_pointer = result_addr == ~0ull ? reinterpret_cast<uintptr_t>(buf) : result_addr;
  a.return_size = size;
  a.query = q.query;
  std::memcpy(&a.read_mmr_reg, q.w, 16);
  std::memcpy(arg, &a, 32);
  const int r = int(orv::zeduve_file_ioctl(f, orv::zeduve_ioctls[5].cmd,
                                           orv::user_ptr<void>(reinterpret_cast<uintptr_t>(arg))));
  if (out) out->assign(buf, buf + 512);
  return r;
}

struct KmsInfoCase {
  const char* name;
  Info q;
  int ret;
  uint32_t len;   // bytes written on success
};

const KmsInfoCase kKmsInfoCases[] = {
    {"accel", {0x00, {}}, 0, 4},
    {"unknown_crtc", {0x01, {0x7fff}}, -22, 0},
    {"ip_info_gfx", {0x02, {0, 0}}, 0, 32},
    {"ip_info_instance_1", {0x02, {0, 1}}, -22, 0},
    {"ip_info_type_9", {0x02, {9, 0}}, -22, 0},
    {"ip_count_dma", {0x03, {2}}, 0, 4},
    {"ip_count_type_9", {0x03, {9}}, -22, 0},
    {"query_04", {0x04, {}}, -22, 0},
    {"timestamp", {0x05, {}}, 0, 8},
    {"fw_me", {0x0e, {4, 0, 0}}, 0, 8},
    {"fw_instance_1", {0x0e, {4, 1, 0}}, -22, 0},
    {"fw_mec_index_2", {0x0e, {8, 0, 2}}, -22, 0},
    {"fw_type_9", {0x0e, {9, 0, 0}}, -22, 0},
    {"fw_sdma_past_instances", {0x0e, {11, 0, 0}}, -22, 0},
    {"fw_ta_index_4", {0x0e, {19, 0, 4}}, -22, 0},
    {"fw_type_22", {0x0e, {22, 0, 0}}, -22, 0},
    {"bytes_moved", {0x0f, {}}, 0, 8},
    {"vram_usage", {0x10, {}}, 0, 8},
    {"gtt_usage", {0x11, {}}, 0, 8},
    {"query_12", {0x12, {}}, -22, 0},
    {"gds", {0x13, {}}, 0, 32},
    {"vram_gtt", {0x14, {}}, 0, 24},
    {"mmr_count_129", {0x15, {0, 129, 0xffff, 0}}, -22, 0},
    {"mmr_se_4", {0x15, {0, 1, 0xff04, 0}}, -22, 0},
    {"mmr_sh_2", {0x15, {0, 1, 0x02ff, 0}}, -22, 0},
    {"mmr_refused", {0x15, {0, 1, 0xffff, 0}}, -14, 0},
    {"dev_info", {0x16, {}}, 0, 368},
    {"vis_vram_usage", {0x17, {}}, 0, 8},
    {"evictions", {0x18, {}}, 0, 8},
    {"memory", {0x19, {}}, 0, 96},
    {"vce_clocks", {0x1a, {}}, 0, 104},
    {"vbios_size", {0x1b, {1}}, 0, 4},
    {"vbios_image_past_end", {0x1b, {2, 262144}}, -22, 0},   // the 256 KB VRAM copy
    {"vbios_info", {0x1b, {3}}, 0, 200},
    {"vbios_type_4", {0x1b, {4}}, -22, 0},
    {"handles_not_uvd", {0x1c, {0}}, -22, 0},
    {"handles_chip_above_14", {0x1c, {3}}, -61, 0},
    {"sensor_without_dpm", {0x1d, {1}}, -2, 0},
    {"page_faults", {0x1e, {}}, 0, 8},
    {"vram_lost", {0x1f, {}}, 0, 4},
    {"ras_without_context", {0x20, {}}, -22, 0},
    {"video_caps_direction_2", {0x21, {2}}, -22, 0},
    {"video_caps_decode", {0x21, {0}}, 0, 192},   // the SOC15 board's codec table
    {"query_22", {0x22, {}}, -22, 0},
};

// Every query answers with its result size (bytes past it untouched) or
// its refusal with nothing written.
TEST(Info, query_table) {
  Board b;
  b.run();
  b.run([] { orv::console_set_level(8); });
  orv::drm_debug_mask = ~0u;
  ASSERT_NE(Board::adev(), nullptr);
  const int minor = orv::adev_to_drm(Board::adev())->primary->index;
  b.machine->run_program([&] {
    orv::drm_file* f = orv::drm_open_minor(unsigned(minor));
    ASSERT_FALSE(IS_ERR_OR_NULL(f));
    for (const KmsInfoCase& c : kKmsInfoCases) {
      std::vector<uint8_t> buf;
      EXPECT_EQ(info(f, *b.machine, c.q, 512, &buf), c.ret) << c.name;
      for (uint32_t i = c.len; i < 512; i++)
        if (buf[i] != 0xAB) {
          ADD_FAILURE() << c.name << ": byte " << i << " written";
          break;
        }
    }
    EXPECT_EQ(orv::drm_release_file(f), 0);
  });
  orv::drm_debug_mask = 0;
  EXPECT_EQ(b.lines_with("Invalid request").size(), 4u) << b.machine->board();
  EXPECT_EQ(b.lines_with("unknown crtc id 32767").size(), 1u);
}

// Values that come from the device record land at their offsets, a short
// result size truncates, and a bad address is refused with nothing written.
TEST(Info, values_truncation_and_bad_address) {
  Board b;
  b.run();
  orv::zeduve_device* adev = Board::adev();
  ASSERT_NE(adev, nullptr);
  adev->real_vram_size = 64ull << 20;
  adev->vram_pin_size = 4ull << 20;
  adev->visible_vram_size = 256ull << 20;
  adev->gtt_pages = 1000;
  adev->gart_pin_size = 4096;
  const orv::u64 saved_usage = adev->mman.vram_mgr.usage;
  adev->mman.vram_mgr.usage = 0x1234;   // the VRAM manager's count
  adev->fw.mec[1] = {0x11, 0x22};
  adev->fw.sdma_instances = 2;
  adev->fw.sdma[1] = {0x33, 0x44};
  adev->vm_max_pfn = (1ull << 48) >> 12;
  adev->ras_context = true;
  adev->ras_features = 0x5;
  adev->ras_enabled = 0x7;
  const int minor = orv::adev_to_drm(adev)->primary->index;
  auto u32at = [](const std::vector<uint8_t>& v, size_t o) { uint32_t x; std::memcpy(&x, &v[o], 4); return x; };
  auto u64at = [](const std::vector<uint8_t>& v, size_t o) { uint64_t x; std::memcpy(&x, &v[o], 8); return x; };
  b.machine->run_program([&] {
    orv::drm_file* f = orv::drm_open_minor(unsigned(minor));
    ASSERT_FALSE(IS_ERR_OR_NULL(f));
    std::vector<uint8_t> v;
    ASSERT_EQ(info(f, *b.machine, {0x14, {}}, 512, &v), 0);
    EXPECT_EQ(u64at(v, 0), (64ull - 4 - 8) << 20);
    EXPECT_EQ(u64at(v, 8), (64ull - 4 - 8) << 20);   // visible at most usable
    EXPECT_EQ(u64at(v, 16), 1000ull * 4096 - 4096);
    ASSERT_EQ(info(f, *b.machine, {0x19, {}}, 512, &v), 0);
    EXPECT_EQ(u64at(v, 0), 64ull << 20);
    // The VRAM manager's count: the test's value and the file's page directory.
    EXPECT_EQ(u64at(v, 16), orv::zeduve_vram_mgr_usage(&adev->mman.vram_mgr));
    EXPECT_GE(u64at(v, 16), 0x1234u);
    EXPECT_EQ(u64at(v, 24), ((64ull - 12) << 20) * 3 / 4);
    EXPECT_EQ(u64at(v, 64), 1000ull * 4096);
    ASSERT_EQ(info(f, *b.machine, {0x0e, {8, 0, 1}}, 512, &v), 0);
    EXPECT_EQ(u32at(v, 0), 0x11u);
    EXPECT_EQ(u32at(v, 4), 0x22u);
    ASSERT_EQ(info(f, *b.machine, {0x0e, {11, 0, 1}}, 512, &v), 0);
    EXPECT_EQ(u32at(v, 0), 0x33u);
    ASSERT_EQ(info(f, *b.machine, {0x20, {}}, 512, &v), 0);
    EXPECT_EQ(u64at(v, 0), 0x0000000700000005ull);
    ASSERT_EQ(info(f, *b.machine, {0x16, {}}, 512, &v), 0);
    EXPECT_EQ(u32at(v, 0), uint32_t(Board::pdev()->device));
    EXPECT_EQ(u32at(v, 16), adev->family);
    EXPECT_EQ(u64at(v, 144), 0x200000u);
    EXPECT_EQ(u64at(v, 152), 0x800000000000ull);   // VM size minus 2 MB, below the hole
    EXPECT_EQ(u32at(v, 160), 4096u);
    EXPECT_EQ(u64at(v, 336), 0xffff800000000000ull);   // the VM reaches past the hole
    EXPECT_EQ(u64at(v, 344), 0xffff800000000000ull | ((1ull << 48) - 0x200000));
    // Truncation: a result size of 10 writes 10 bytes.
    ASSERT_EQ(info(f, *b.machine, {0x16, {}}, 10, &v), 0);
    EXPECT_EQ(u32at(v, 0), uint32_t(Board::pdev()->device));
    EXPECT_EQ(v[9], uint8_t(adev->rev_id >> 8));
    EXPECT_EQ(v[10], 0xAB);
    ASSERT_EQ(info(f, *b.machine, {0x19, {}}, 8, &v), 0);
    EXPECT_EQ(u64at(v, 0), 64ull << 20);
    EXPECT_EQ(v[8], 0xAB);
    // Video BIOS image from an offset, at most what is left.
    ASSERT_EQ(info(f, *b.machine, {0x1b, {2, adev->bios_size - 3}}, 512, &v), 0);
    EXPECT_EQ(std::memcmp(v.data(), adev->bios + adev->bios_size - 3, 3), 0);
    EXPECT_EQ(v[3], 0xAB);
    // Zero size or address: -22.
    EXPECT_EQ(info(f, *b.machine, {0x00, {}}, 0, &v), -22);
    EXPECT_EQ(info(f, *b.machine, {0x00, {}}, 4, nullptr, 0), -22);
    // A kernel address is refused without being written.
    auto* victim = static_cast<uint32_t*>(orv::kzalloc(512, orv::GFP_KERNEL));
    for (uint32_t q : {0x00u, 0x16u, 0x19u}) {
      EXPECT_EQ(info(f, *b.machine, {q, {}}, 512, nullptr, reinterpret_cast<uintptr_t>(victim)), -14) << q;
      for (int i = 0; i < 128; i++) ASSERT_EQ(victim[i], 0u) << q;
    }
    orv::kfree(victim);
    EXPECT_EQ(orv::drm_release_file(f), 0);
  });
  adev->mman.vram_mgr.usage = saved_usage;
}

// The register query reads through the SoC funcs' allow-list, a dword per
// register, truncated to the result size.
int allow_two(orv::zeduve_device*, uint32_t, uint32_t, uint32_t reg, uint32_t* v) {
  if (reg != 0x10 && reg != 0x11) return -22;
  *v = 0xC0DE0000u | reg;
  return 0;
}
TEST(Info, register_query_uses_allow_list) {
  Board b;
  b.run();
  orv::zeduve_device* adev = Board::adev();
  ASSERT_NE(adev, nullptr);
  orv::zeduve_asic_funcs funcs = *adev->asic_funcs;
  funcs.read_register = allow_two;
  const orv::zeduve_asic_funcs* saved = adev->asic_funcs;
  adev->asic_funcs = &funcs;
  b.run([] { orv::console_set_level(8); });
  orv::drm_debug_mask = ~0u;
  const int minor = orv::adev_to_drm(adev)->primary->index;
  b.machine->run_program([&] {
    orv::drm_file* f = orv::drm_open_minor(unsigned(minor));
    std::vector<uint8_t> v;
    ASSERT_EQ(info(f, *b.machine, {0x15, {0x10, 2, 0xffff, 0}}, 512, &v), 0);
    uint32_t r[3];
    std::memcpy(r, v.data(), 12);
    EXPECT_EQ(r[0], 0xC0DE0010u);
    EXPECT_EQ(r[1], 0xC0DE0011u);
    EXPECT_EQ(r[2], 0xABABABABu);
    EXPECT_EQ(info(f, *b.machine, {0x15, {0x10, 3, 0x0101, 0}}, 512, &v), -14);
    EXPECT_EQ(v[0], 0xAB);
    EXPECT_EQ(orv::drm_release_file(f), 0);
  });
  adev->asic_funcs = saved;
  orv::drm_debug_mask = 0;
  EXPECT_EQ(b.lines_with("unallowed offset 0x12").size(), 1u) << b.machine->board();
}

// With every PASID taken a file still opens, with PASID 0 and a warning;
// closing files gives back what opening took.
TEST(Kms, pasid_exhaustion_and_open_close_balance) {
  Board b;
  b.run();
  orv::zeduve_device* adev = Board::adev();
  ASSERT_NE(adev, nullptr);
  const int minor = orv::adev_to_drm(adev)->primary->index;
  auto open_close = [&](uint32_t* pasid) {
    b.machine->run_program([&] {
      orv::drm_file* f = orv::drm_open_minor(unsigned(minor));
      ASSERT_FALSE(IS_ERR_OR_NULL(f));
      orv::zeduve_fpriv* fp = nullptr;
      ASSERT_EQ(orv::zeduve_file_priv_get(f, &fp), 0);
      ASSERT_NE(fp, nullptr);
      *pasid = fp->vm.pasid;
      EXPECT_EQ(orv::drm_release_file(f), 0);
    });
  };
  uint32_t p1 = 0, p2 = 0;
  // The PASID table's nodes go back after a grace period.
  auto settle = [&] { b.run([] { orv::rcu_barrier(); }); };
  open_close(&p1);
  EXPECT_NE(p1, 0u);
  settle();
  const uint64_t pages = b.pages();
  open_close(&p2);
  EXPECT_EQ(p2, p1);   // freed at post-close, so handed out again
  settle();
  EXPECT_EQ(b.pages(), pages);

  std::vector<int> taken;
  b.run([&] {
    for (;;) {
      const int id = orv::zeduve_pasid_alloc(16);
      if (id < 0) {
        EXPECT_EQ(id, -28);
        break;
      }
      taken.push_back(id);
    }
  });
  EXPECT_EQ(taken.size(), 65535u);
  uint32_t p3 = 1;
  open_close(&p3);
  EXPECT_EQ(p3, 0u);
  EXPECT_EQ(b.lines_with("zeduve: No more PASIDs available!").size(), 1u);
  b.run([&] {
    for (int id : taken) orv::zeduve_pasid_free(uint32_t(id));
  });
}

// A 17th GPU is not registered; removing one moves the last into its place;
// removing the device takes it out of the table.
TEST(Kms, gpu_instance_table) {
  Board b;
  b.run([&] {
    orv::zeduve_device* adev = Board::adev();
    ASSERT_NE(adev, nullptr);
    EXPECT_EQ(orv::mgpu_info.num_gpu, 1u);
    EXPECT_EQ(orv::mgpu_info.gpu_ins[0].adev, adev);
    static orv::zeduve_device fakes[16];
    for (auto& d : fakes) d.flags = 0;
    fakes[3].flags = orv::ZEDUVE_IS_APU;
    for (int i = 0; i < 16; i++) orv::zeduve_register_gpu_instance(&fakes[i]);
    EXPECT_EQ(orv::mgpu_info.num_gpu, 16u);
    EXPECT_EQ(orv::mgpu_info.gpu_ins[15].adev, &fakes[14]);
    EXPECT_EQ(orv::mgpu_info.num_apu, 1u);
    EXPECT_EQ(orv::mgpu_info.num_dgpu, 15u);
    orv::zeduve_unregister_gpu_instance(&fakes[0]);
    EXPECT_EQ(orv::mgpu_info.gpu_ins[1].adev, &fakes[14]);
    EXPECT_EQ(orv::mgpu_info.num_gpu, 15u);
    for (int i = 1; i < 15; i++) orv::zeduve_unregister_gpu_instance(&fakes[i]);
    EXPECT_EQ(orv::mgpu_info.num_gpu, 1u);
    EXPECT_EQ(orv::mgpu_info.num_apu, 0u);
    orv::zeduve_pci_remove(Board::pdev());
    EXPECT_EQ(orv::mgpu_info.num_gpu, 0u);
  });
  EXPECT_EQ(b.lines_with("Cannot register more gpu instance").size(), 1u) << b.machine->board();
}

}  // namespace
