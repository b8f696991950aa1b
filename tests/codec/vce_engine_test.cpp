// The VCE blocks on boards with the encoder model: software and hardware
// init, ring and IB tests, the kernel's create and destroy messages, power
// use and idle work, suspend and resume, and the engine's refusals.
#include "tests/codec/vce_fixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_vce.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_object.h"
#include "include/kernel/timer.h"
#include "tests/support/start_writes.h"

using namespace orv;
using vcet::Gen;
using vcet::VceBoard;

namespace vce_engine_test {

namespace vr = orv::regs::vce;

// The kernel's create message for handle 1 (major 52 or later: the long
// create record) and its destroy message, up to the zero padding.
std::vector<u32> vce_create_words(bool long_create, u64 buf, u32 handle = 1) {
  // Each record opens with its own length in bytes, counting that word: 0x0c covers the 3 words up
  // to the handle, and 0x30 covers the next 12.
  std::vector<u32> w = {0x0c, 1, handle, long_create ? 0x40u : 0x30u, 0x01000001, 0, 0x42, 0x0a, 1, 0x80, 0x60,
                        0x100, 0x100, 0x0c, 0};
  // The long record is 0x40 bytes, 16 words, so four zeros are added to the 12 words already
  // there. Without them the length word and the words that follow would disagree.
  if (long_create) w.insert(w.end(), 4, 0);
  // The buffer address goes high word first. In the long form it lands at words 21 and 22 of 24 in
  // all; the short form is 20 words.
  w.insert(w.end(), {0x14, 0x05000005, u32(buf >> 32), u32(buf), 1});
  return w;
}
// Three records of 3, 8 and 2 words, as their lengths 0x0c, 0x20 and 8 say. Word 2 is the handle.
const std::vector<u32> kDestroy1 = {0x0c, 1, 1, 0x20, 2, 0xffffffff, 1, 0, 0, 0xffffffff, 0, 8, 0x02000001};

// Puts the handle in word 2 and adds one zero, so a comparison over 14 words also checks that
// padding starts right after the 13 message words.
std::vector<u32> destroy_words(u32 handle) {
  std::vector<u32> d = kDestroy1;
  d[2] = handle;
  d.push_back(0);
  return d;
}

// The clamp to the vector's size means an IB shorter than n gives a shorter result, which then
// fails the comparison instead of reading past the end.
std::vector<u32> head(const std::vector<u32>& w, size_t n) { return {w.begin(), w.begin() + long(std::min(n, w.size()))}; }

// The VCPU buffer as the CPU sees it now: resume maps and unmaps the
// buffer, which ends the mapping it was created with, so a test maps it
// again rather than reading through that first address.
void* vcpu_map(zeduve_device* adev) {
  // Stays null when the reserve or the map fails. On success the mapping outlives the unreserve,
  // so the returned pointer can be used after this function ends.
  void* cpu = nullptr;
  if (zeduve_bo_reserve(adev->vce.vcpu_bo, false) == 0) {
    if (zeduve_bo_kmap(adev->vce.vcpu_bo, &cpu) != 0) cpu = nullptr;
    zeduve_bo_unreserve(adev->vce.vcpu_bo);
  }
  return cpu;
}

// Takes one board row as its parameter, so the test below runs once for each entry of kBoards.
class VceUp : public ::testing::TestWithParam<vcet::BoardRow> {};

TEST_P(VceUp, comes_up_with_ring_and_ib_tests_passing) {
  const vcet::BoardRow& row = GetParam();
  VceBoard vb(row);
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vb.up(adev), 0) << vb.log();
    EXPECT_EQ(vb.lines("VCE initialized successfully."), 1u);
    EXPECT_EQ(vb.lines("Found VCE firmware Version: 52.8 Binary ID: 3"), 1u);
    // Looks for the mode line that fits the row's vm flag. On V2 boards the expected count of that
    // line is 0.
    EXPECT_EQ(vb.lines(row.vm ? "VCE enabled in VM mode" : "VCE enabled in physical mode"), row.gen == Gen::V2 ? 0u : 1u);
    ASSERT_EQ(adev->vce.num_rings, row.rings);
    for (u32 i = 0; i < row.rings; ++i) EXPECT_TRUE(vb.ring(adev, i)->sched.ready) << i;
    // Each present instance's ECPU booted from the VCPU buffer's image.
    for (u32 i = 0; i < 2; ++i) EXPECT_EQ(vb.model->running(i), i == 0 ? !(row.harvest & 1) : row.gen == Gen::V3 && !(row.harvest & 2)) << i;
    EXPECT_EQ(std::memcmp(static_cast<u8*>(vcpu_map(adev)) + sim::fixtures::kVceImageOffset,
                          sim::fixtures::kVceModelTag, sizeof(sim::fixtures::kVceModelTag) - 1), 0);
    // The IB test: create then destroy of session 1, on ring 0 only.
    zeduve_ring* r0 = vb.ring(adev, 0);
    // The IB test is called through the ring's function table and waits for its fence, with 100 as
    // the timeout. When it returns 0 both messages have been run, so the model's list of IBs can
    // be read at once.
    EXPECT_EQ(r0->funcs->test_ib(r0, 100), 0) << vb.log();
    ASSERT_EQ(vb.model->ibs().size(), 2u);
    const auto& c = vb.model->ibs()[0];
    // The address is read back out of the message, because the test has no handle on the buffer
    // the driver used. Words 21 and 22 follow 15 + 4 words of the first two records and 2 words of
    // the third.
    const u64 buf = u64(c.words[21]) << 32 | c.words[22];
    EXPECT_EQ(head(c.words, 24), vce_create_words(true, buf));
    EXPECT_GE(buf, adev->gmc.vram_start);
    EXPECT_LE(buf, adev->gmc.vram_end);
    // The extra zero is the first padding word after the 13 words of the destroy message.
    EXPECT_EQ(head(vb.model->ibs()[1].words, kDestroy1.size() + 1), [] { auto d = kDestroy1; d.push_back(0); return d; }());
    EXPECT_EQ(c.words.size(), 1024u);
    EXPECT_EQ(c.vmid, 0u);
    // The destroy closed the session that the create had opened, so the engine's session table is
    // empty again.
    EXPECT_TRUE(vb.model->sessions().empty());
    EXPECT_EQ(vb.model->malformed_ibs(), 0u);
    EXPECT_GE(vb.model->traps(), 2u);
    zeduve_ring* r1 = vb.ring(adev, 1);
    // Ring 1 reports success without submitting anything, which is why the IB count is still 2
    // afterwards.
    EXPECT_EQ(r1->funcs->test_ib(r1, 100), 0);
    EXPECT_EQ(vb.model->ibs().size(), 2u);   // no IB on the other rings
    EXPECT_TRUE(vb.model->error().empty()) << vb.model->error();
    // The fences came with their interrupts.
    EXPECT_EQ(vb.lines("Fence fallback timer expired"), 0u);
    EXPECT_EQ(vb.lines("ERROR"), 2u) << vb.log();   // the boot's two "disabled ip block" lines
  });
}

// The row's name becomes the end of the test's name, so it has to be unique among the rows and
// valid in a test name.
INSTANTIATE_TEST_SUITE_P(Boards, VceUp, ::testing::ValuesIn(vcet::kBoards),
                         [](const auto& i) { return std::string(i.param.name); });

// --- the engine's refusals ------------------------------------------------------------

TEST(VceRefusals, an_engine_that_cannot_run_answers_no_ring_test) {
  // giving_up and ring_failed are the expected numbers of log lines. The dead ECPU row on V2
  // expects both, so there the ring test still runs after the start has given up; the V4 row
  // expects no ring failure line, since bring-up ends earlier.
  struct Case {
    const char* what;
    u16 device;
    Gen gen;
    u32 ucode_bytes;
    bool dead, stalled, stopped;
    size_t giving_up, ring_failed;
  } cases[] = {
      {"dead ECPU", 0x6640, Gen::V2, 4096, true, false, false, 1, 1},
      {"no image behind window 0", 0x6860, Gen::V4, 260, false, false, false, 1, 0},
      {"rings stalled", 0x6920, Gen::V3, 4096, false, true, false, 0, 1},
      // Stopped while the driver counts it powered (its idle work pending):
      // the ring test's end command is never read.
      {"stopped behind the driver", 0x6640, Gen::V2, 4096, false, false, true, 0, 1},
  };
  for (const Case& c : cases) {
    vcet::Opts o;
    o.device = c.device;
    o.gen = c.gen;
    o.fw.ucode_bytes = c.ucode_bytes;
    VceBoard vb(o);
    vb.run([&](zeduve_device* adev) {
      // The faults are set before bring-up, so that the first start already meets them.
      vb.model->fault().ecpu_dead = c.dead;
      vb.model->fault().rings_stalled = c.stalled;
      int r = 0;
      if (c.stopped) {
        // A failed ASSERT leaves just this lambda, so the loop goes on to the next case.
        ASSERT_EQ(vb.up(adev), 0) << vb.log();
        ASSERT_EQ(vce_v2_0_stop(adev), 0);
        r = zeduve_ring_test_helper(vb.ring(adev, 0));
      } else {
        r = vb.up(adev);
      }
      // Each case ends in the same error, whether it comes from the start or from the ring test;
      // the log counts below tell them apart.
      EXPECT_EQ(r, -ETIMEDOUT) << c.what;
      if (c.ring_failed) EXPECT_FALSE(vb.ring(adev, 0)->sched.ready) << c.what;
      EXPECT_EQ(vb.lines("VCE not responding, giving up!!!"), c.giving_up) << c.what;
      // Ten reset attempts are logged for each start that gives up: 10 * 1 in the first two cases,
      // 10 * 0 in the others.
      EXPECT_EQ(vb.lines("VCE not responding, trying to reset the ECPU!!!"), 10 * c.giving_up) << c.what;
      // The -110 in the text is -ETIMEDOUT as Linux numbers it.
      EXPECT_EQ(vb.lines("ring vce0 test failed (-110)"), c.ring_failed) << c.what << vb.log();
      // The stopped case came up properly before it was stopped, so it alone has logged the
      // success line.
      EXPECT_EQ(vb.lines("VCE initialized successfully."), c.stopped ? 1u : 0u) << c.what;
    });
  }
}

// --- messages ----------------------------------------------------------------------------

TEST(VceMessages, the_create_record_follows_the_firmware_major_and_a_wrong_one_opens_no_session) {
  // file_major is the version in the firmware image, which sets what the engine expects;
  // driver_major is what the driver believes. In the last row the image is 52 and the driver
  // thinks 51, so a short record goes to an engine that wants the long one.
  struct Case {
    u32 file_major, driver_major;
    bool long_create, taken;
  } cases[] = {{52, 52, true, true}, {51, 51, false, true}, {60, 60, true, true}, {52, 51, false, false}};
  for (const Case& c : cases) {
    vcet::Opts o;
    o.fw.ucode_version = sim::fixtures::vce_ucode_version(c.file_major, 4, 1);
    VceBoard vb(o);
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vb.up(adev), 0) << vb.log();
      // The major sits in the top byte: 51 << 24 is 0x33000000. It is overwritten after bring-up,
      // so the boot itself used the image's own version, and it decides the record length of the
      // next create message.
      adev->vce.fw_version = c.driver_major << 24;
      zeduve_ring* r0 = vb.ring(adev, 0);
      zeduve_bo* bo = nullptr;
      // The buffer comes back reserved, so it has to be unreserved before it is freed at the end.
      ASSERT_EQ(zeduve_bo_create_reserved(adev, 512, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &bo, nullptr, nullptr), 0);
      dma_fence* f = nullptr;
      ASSERT_EQ(zeduve_vce_get_create_msg(r0, 9, bo, &f), 0);
      // The wait returns 0 on a timeout and a negative value on an error, so above 0 means
      // signalled. This holds for the mismatched row too: a message the engine rejects still lets
      // the ring reach its fence.
      EXPECT_GT(dma_fence_wait_timeout(f, false, 100), 0);
      // The message call handed over a fence reference, and it is dropped here before f is used
      // again.
      dma_fence_put(f);
      const std::vector<u32> want = vce_create_words(c.long_create, zeduve_bo_gpu_offset(bo), 9);
      EXPECT_EQ(head(vb.model->ibs().back().words, want.size()), want) << c.file_major;
      EXPECT_EQ(vb.model->sessions().count(9), c.taken ? 1u : 0u) << c.file_major;
      f = nullptr;
      ASSERT_EQ(zeduve_vce_get_destroy_msg(r0, 9, true, &f), 0);
      EXPECT_GT(dma_fence_wait_timeout(f, false, 100), 0);
      dma_fence_put(f);
      EXPECT_EQ(head(vb.model->ibs().back().words, 14), destroy_words(9));
      EXPECT_TRUE(vb.model->sessions().empty());
      // In the mismatched row both messages count as malformed, the create for its record and the
      // destroy for a session that was not opened.
      EXPECT_EQ(vb.model->malformed_ibs(), c.taken ? 0u : 2u) << c.file_major;
      zeduve_bo_unreserve(bo);
      zeduve_bo_free_kernel(&bo, nullptr, nullptr);
    });
  }
}

TEST(VceMessages, closing_a_file_destroys_its_sessions_through_the_scheduler) {
  VceBoard vb;
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vb.up(adev), 0) << vb.log();
    zeduve_ring* r0 = vb.ring(adev, 0);
    zeduve_bo* bo = nullptr;
    ASSERT_EQ(zeduve_bo_create_reserved(adev, 512, 4096, ZEDUVE_GEM_DOMAIN_VRAM, &bo, nullptr, nullptr), 0);
    dma_fence* f = nullptr;
    ASSERT_EQ(zeduve_vce_get_create_msg(r0, 7, bo, &f), 0);
    EXPECT_GT(dma_fence_wait_timeout(f, false, 100), 0);
    dma_fence_put(f);
    ASSERT_EQ(vb.model->sessions().count(7), 1u);
    // These two addresses serve as identities. No drm_file lives there, so they can be compared
    // but must not be followed.
    drm_file* mine = reinterpret_cast<drm_file*>(uintptr_t{0x1000});
    drm_file* other = reinterpret_cast<drm_file*>(uintptr_t{0x2000});
    // Session 7 is really open in the engine, while 8 exists just in the driver's table. The slots
    // are filled by hand because the create message was sent directly and not on behalf of a file.
    adev->vce.handles[2] = 7, adev->vce.filp[2] = mine;
    adev->vce.handles[3] = 8, adev->vce.filp[3] = other;
    // Counted before the call, so that the one destroy message can be told from the create already
    // recorded.
    const size_t ibs = vb.model->ibs().size();
    zeduve_vce_free_handles(adev, mine);
    EXPECT_EQ(adev->vce.handles[2], 0);
    EXPECT_EQ(adev->vce.filp[2], nullptr);
    EXPECT_EQ(adev->vce.handles[3], 8);   // another file's session stays
    // The call gives back no fence to wait on, so the test polls for up to 100 sleeps of 1 ms and
    // stops as soon as a new IB shows.
    for (int i = 0; i < 100 && vb.model->ibs().size() == ibs; ++i) msleep(1);
    // Exactly one more: a second IB would mean that the other file's session had been destroyed as
    // well.
    ASSERT_EQ(vb.model->ibs().size(), ibs + 1);
    EXPECT_EQ(head(vb.model->ibs().back().words, 14), destroy_words(7));
    EXPECT_TRUE(vb.model->sessions().empty());
    EXPECT_EQ(vb.model->malformed_ibs(), 0u);
    // The slot is emptied by hand, because suspend returns -EINVAL while a handle is left in the
    // table.
    adev->vce.handles[3] = 0, adev->vce.filp[3] = nullptr;
    zeduve_bo_unreserve(bo);
    zeduve_bo_free_kernel(&bo, nullptr, nullptr);
  });
}

// --- power use, suspend and resume ----------------------------------------------------

class VceLife : public ::testing::TestWithParam<vcet::BoardRow> {};

// Bit 0 of harvest marks instance 0 as absent: harvest 1 gives instance 1, while 0 and 2 give
// instance 0.
u32 first_present(const vcet::BoardRow& row) { return row.harvest & 1 ? 1 : 0; }

TEST_P(VceLife, suspend_refuses_open_sessions_and_resume_boots_the_engine_again) {
  const vcet::BoardRow& row = GetParam();
  VceBoard vb(row);
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vb.up(adev), 0) << vb.log();
    const u32 inst = first_present(row);
    // Kept so that the check after resume can tell a new boot from an engine that had simply gone
    // on running.
    const u32 boots = vb.model->boots(inst);
    // A handle in any slot stands for an open session. The engine knows nothing of 42; the refusal
    // comes from the driver's table alone.
    adev->vce.handles[5] = 42;
    EXPECT_EQ(vb.funcs()->suspend(adev), -EINVAL);
    adev->vce.handles[5] = 0;
    EXPECT_EQ(vb.funcs()->suspend(adev), 0);
    EXPECT_FALSE(vb.model->running(inst));
    // The VCPU buffer's contents do not survive; resume copies the image again.
    std::memset(vcpu_map(adev), 0, zeduve_bo_size(adev->vce.vcpu_bo));
    // The buffer is all zeros at this point, so the engine can run again only if resume has put
    // the image back before the start.
    ASSERT_EQ(vb.funcs()->resume(adev), 0) << vb.log();
    EXPECT_TRUE(vb.model->running(inst));
    EXPECT_GT(vb.model->boots(inst), boots);
    // One line from the first bring-up and one from the resume.
    EXPECT_EQ(vb.lines("VCE initialized successfully."), 2u);
    zeduve_ring* r0 = vb.ring(adev, 0);
    EXPECT_EQ(r0->funcs->test_ib(r0, 100), 0);
    // Teardown gives back the firmware and the buffer.
    EXPECT_EQ(vb.funcs()->suspend(adev), 0);
    EXPECT_EQ(vb.funcs()->sw_fini(adev), 0);
    EXPECT_EQ(adev->vce.fw, nullptr);
    EXPECT_EQ(adev->vce.vcpu_bo, nullptr);
    // With the firmware and the buffer gone there is nothing to resume from, and the call has to
    // say so instead of using the null pointers.
    EXPECT_EQ(zeduve_vce_resume(adev), -EINVAL);
  });
}

// Runs the whole cycle with dpm_off both false and true, because powering down and up has to work
// either way.
TEST_P(VceLife, idle_work_powers_down_once_no_fence_is_outstanding_and_use_powers_up) {
  const vcet::BoardRow& row = GetParam();
  for (bool dpm_off : {false, true}) {
    vcet::Opts o{.device = row.device, .gen = row.gen, .harvest = row.harvest};
    o.dpm_off = dpm_off;
    VceBoard vb(o);
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vb.up(adev), 0) << vb.log();
      const u32 inst = first_present(row);
      EXPECT_TRUE(vb.model->running(inst));
      // The sleep has to outlast the delay of the idle work, since the check that follows expects
      // the engine to be down already.
      msleep(1200);
      EXPECT_FALSE(vb.model->running(inst)) << dpm_off;
      zeduve_ring* r0 = vb.ring(adev, 0);
      EXPECT_EQ(r0->funcs->test_ring(r0), 0) << dpm_off;   // its begin_use powers the engine up
      EXPECT_TRUE(vb.model->running(inst));
      // A fence the engine has not written yet keeps it powered.
      vb.model->fault().rings_stalled = true;
      // The short timeout of 5 is enough, as the stalled ring cannot finish. What matters is the
      // fence left outstanding, which the next sleep must not power down over.
      EXPECT_EQ(r0->funcs->test_ib(r0, 5), -ETIMEDOUT);
      msleep(1200);
      EXPECT_TRUE(vb.model->running(inst)) << dpm_off;
      // Clearing the fault does not by itself make the engine look at the ring; the write pointer
      // has to be written again.
      vb.model->fault().rings_stalled = false;
      r0->funcs->set_wptr(r0);   // the engine takes the ring up again
      // The late fences are written now, so the idle work finds none outstanding and powers the
      // engine down after all.
      msleep(1200);
      EXPECT_FALSE(vb.model->running(inst)) << dpm_off;
      EXPECT_TRUE(vb.model->sessions().empty());
      EXPECT_EQ(vb.lines("ERROR"), 2u) << vb.log();
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, VceLife, ::testing::ValuesIn(vcet::kBoards),
                         [](const auto& i) { return std::string(i.param.name); });

// --- VCE 2.0's stop ---------------------------------------------------------------------

TEST(VceV20Stop, stops_only_a_clean_idle_engine) {
  // stops says whether the engine should be down afterwards, and line is the log text expected
  // when it is not.
  struct Case {
    bool dirty, busy, stops;
    const char* line;
  } cases[] = {{false, false, true, nullptr},
               {true, false, false, "VCE is not idle "},
               {false, true, false, "VCE is busy, Can't set clock gating"}};
  for (const Case& c : cases) {
    VceBoard vb;
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vb.up(adev), 0) << vb.log();
      vb.model->fault().lmi_dirty = c.dirty;
      vb.model->set_busy(0, c.busy);
      // The return value is 0 in all three cases, even when the stop is declined, so the engine's
      // state and the log have to show what happened.
      EXPECT_EQ(vce_v2_0_stop(adev), 0);
      EXPECT_EQ(vb.model->running(0), !c.stops) << (c.line ? c.line : "");
      if (c.line) EXPECT_EQ(vb.lines(c.line), 1u) << vb.log();
      // A stopped engine was stalled at its memory interface first, and its
      // clock is off (bits 0 and 19 of the VCPU control).
      EXPECT_EQ(vb.model->reg(0, vr::mmVCE_LMI_CTRL2) & 0x100, c.stops ? 0x100u : 0u);
      // The mask 0x80001 is bits 19 and 0. A stopped engine shows both clear; one that was left
      // alone shows 1, its clock still on.
      EXPECT_EQ(vb.model->reg(0, vr::mmVCE_VCPU_CNTL) & 0x80001, c.stops ? 0u : 1u);
      // Busy is taken back so that whatever runs after this lambda finds an engine that can be
      // stopped.
      vb.model->set_busy(0, false);
    });
  }
}

// --- VCE 3.x: instances, gating, reset -------------------------------------------------

TEST(VceV3Instances, each_instance_has_its_windows_and_the_rings_live_in_the_first_present_one) {
  // With harvest 0 the rings belong to instance 0; with harvest 1 that instance is absent and they
  // move to instance 1.
  struct Case {
    u32 harvest, ring_inst;
  } cases[] = {{0, 0}, {1, 1}};
  for (const Case& c : cases) {
    VceBoard vb(vcet::Opts{.device = 0x6920, .gen = Gen::V3, .harvest = c.harvest});
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vb.up(adev), 0) << vb.log();
      EXPECT_EQ(adev->vce.harvest_config, c.harvest);
      const u32 other = c.ring_inst ^ 1;
      // The register holds the size in 32-bit words, hence the division of the byte size by 4. The
      // other instance keeps 0 because no ring is set up there.
      EXPECT_EQ(vb.model->reg(c.ring_inst, vr::mmVCE_RB_SIZE3), vb.ring(adev, 2)->ring_size / 4);
      EXPECT_EQ(vb.model->reg(other, vr::mmVCE_RB_SIZE3), 0u);
      // Instance 1's stack and data follow instance 0's in the shared buffer.
      EXPECT_EQ(vb.model->reg(1, vr::mmVCE_VCPU_CACHE_OFFSET1), 0xbd100u);
      // The two offsets are 0x5d000 apart, the stack and data of one instance: 0x60100 + 0x5d000 =
      // 0xbd100. Instance 1 keeps its place even when instance 0 is absent.
      if (!c.harvest) EXPECT_EQ(vb.model->reg(0, vr::mmVCE_VCPU_CACHE_OFFSET1), 0x60100u);
      EXPECT_EQ(vb.model->running(0), c.harvest == 0);
      EXPECT_TRUE(vb.model->running(1));
    });
  }
}

TEST(VceV3Gating, medium_grain_gating_reaches_every_present_instance_and_is_reported_while_powered) {
  VceBoard vb(vcet::Opts{.device = 0x6920, .gen = Gen::V3});
  vb.run([&](zeduve_device* adev) {
    // Set ahead of bring-up, so that the engine is initialised with gating already allowed.
    adev->cg_flags |= ZEDUVE_CG_SUPPORT_VCE_MGCG;
    ASSERT_EQ(vb.up(adev), 0) << vb.log();
    u32 flags = 0;
    vb.funcs()->get_clockgating_state(adev, &flags);
    EXPECT_EQ(flags & ZEDUVE_CG_SUPPORT_VCE_MGCG, ZEDUVE_CG_SUPPORT_VCE_MGCG);
    EXPECT_EQ(vb.funcs()->hw_fini(adev), 0);
    for (u32 i = 0; i < 2; ++i) {
      EXPECT_FALSE(vb.model->running(i));
      // The mask covers bits 16 to 18, 21 to 23, 3 and 4. All of them must be set except bit 4.
      // Reading each instance separately catches gating that reached just the selected one.
      EXPECT_EQ(vb.model->reg(i, vr::mmVCE_CLOCK_GATING_B) & 0xe70018, 0xe70008u) << i;
      EXPECT_EQ(vb.model->reg(i, vr::mmVCE_UENC_DMA_DCLK_CTRL) & 0xf, 0u) << i;
      EXPECT_EQ(vb.model->reg(i, vr::mmVCE_UENC_REG_CLOCK_GATING) & 0x3ff, 0u) << i;
      EXPECT_EQ(vb.model->reg(i, vr::mmVCE_RB_ARB_CTRL) & 0x10000, 0u) << i;   // override off again
    }
    // While the block is power-gated nothing is reported.
    vb.board.gpu->smc().poke(vr::ixVCE_PG_STATUS, 2);
    // Cleared first, or the bit from the earlier call would still be there and hide a call that
    // reports nothing.
    flags = 0;
    vb.funcs()->get_clockgating_state(adev, &flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(vb.lines("Cannot get clockgating state when VCE is powergated."), 1u);
    vb.board.gpu->smc().poke(vr::ixVCE_PG_STATUS, 0);
  });
}

TEST(VceV3Reset, a_hung_engine_is_reset_through_the_srbm_and_comes_back) {
  VceBoard vb(vcet::Opts{.device = 0x6920, .gen = Gen::V3});
  vb.run([&](zeduve_device* adev) {
    ASSERT_EQ(vb.up(adev), 0) << vb.log();
    // A healthy engine needs no reset and leaves the mask at 0, which gives the later value
    // something to differ from.
    EXPECT_FALSE(vb.funcs()->check_soft_reset(adev));
    EXPECT_EQ(adev->vce.srbm_soft_reset, 0u);
    vb.model->fault().hung = true;
    ASSERT_TRUE(vb.funcs()->check_soft_reset(adev));
    // The check stores the mask, and soft_reset works from what was stored: the same value appears
    // in its log line. So the check has to come before the three reset steps.
    EXPECT_EQ(adev->vce.srbm_soft_reset, 0x81000000u);
    EXPECT_EQ(vb.funcs()->pre_soft_reset(adev), 0);
    EXPECT_EQ(vb.funcs()->soft_reset(adev), 0);
    EXPECT_EQ(vb.lines("SRBM_SOFT_RESET=0x81000000"), 1u) << vb.log();
    // Both instances' registers went back to their reset values.
    EXPECT_EQ(vb.model->reg(0, vr::mmVCE_VCPU_CACHE_OFFSET1), 0u);
    EXPECT_EQ(vb.model->reg(1, vr::mmVCE_VCPU_CACHE_OFFSET1), 0u);
    // The registers were just wiped, so this step has to set up the windows and rings again and
    // start both instances.
    EXPECT_EQ(vb.funcs()->post_soft_reset(adev), 0) << vb.log();
    EXPECT_TRUE(vb.model->running(0));
    EXPECT_TRUE(vb.model->running(1));
    EXPECT_TRUE(vb.ring(adev, 0)->sched.ready);
    // The test never clears the hung fault itself, so a false answer here shows that the reset
    // ended it.
    EXPECT_FALSE(vb.funcs()->check_soft_reset(adev));
  });
}

TEST(VceV3Idle, a_busy_present_instance_fails_teardown_and_an_absent_one_does_not_count) {
  // The first two rows make each instance busy in turn, so waiting on just one of them would not
  // pass. In the last row harvest 2 removes instance 1, and its busy state must not hold up
  // teardown.
  struct Case {
    u16 device;
    u32 harvest, busy_inst;
    int want;
  } cases[] = {{0x6920, 0, 1, -ETIMEDOUT}, {0x6920, 0, 0, -ETIMEDOUT}, {0x98E4, 2, 1, 0}};
  for (const Case& c : cases) {
    VceBoard vb(vcet::Opts{.device = c.device, .gen = Gen::V3, .harvest = c.harvest});
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vb.up(adev), 0) << vb.log();
      vb.model->set_busy(c.busy_inst, true);
      // The device is printed in decimal on failure: 0x6920 shows as 26912 and 0x98E4 as 39140.
      EXPECT_EQ(vb.funcs()->hw_fini(adev), c.want) << c.device << " " << c.busy_inst;
      vb.model->set_busy(c.busy_inst, false);
    });
  }
}

// --- VM-mode ring commands --------------------------------------------------------------

TEST(VceVmRing, flush_and_sync_commands_run_and_an_unmet_wait_stops_the_ring) {
  for (const vcet::BoardRow& row : vcet::kBoards) {
    // The VM commands are tried just on boards that run in VM mode.
    if (!row.vm) continue;
    VceBoard vb(row);
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vb.up(adev), 0) << vb.log();
      zeduve_ring* r = vb.ring(adev, 0);
      // Room is claimed before the commands are written, and the engine is told of them at the
      // commit.
      ASSERT_EQ(zeduve_ring_alloc(r, 64), 0);
      // This hook may be null in a ring's function table, so it is checked before the call.
      if (r->funcs->emit_pipeline_sync) r->funcs->emit_pipeline_sync(r);
      r->funcs->emit_vm_flush(r, 3, 0x0000000123456000ull);
      r->funcs->insert_end(r);
      zeduve_ring_commit(r);
      // wptr keeps counting past the ring's size, so it is masked to a position in the ring before
      // the comparison. Equality means the engine has read everything up to the end command.
      EXPECT_EQ(r->funcs->get_rptr(r), r->wptr & r->ptr_mask) << row.name << vb.model->error();
      if (row.gen == Gen::V3) EXPECT_EQ(vb.model->page_dir(3), 0x0000000123456000ull);
      EXPECT_TRUE(vb.model->error().empty()) << vb.model->error();
      // A wait for a sequence the ring has not reached holds the ring there.
      ASSERT_EQ(zeduve_ring_alloc(r, 16), 0);
      // Taken before the first word is written, so it is the position of the wait command itself.
      // The engine must stay there, not behind it.
      const u64 stop_at = r->wptr & r->ptr_mask;
      // The wait is four words: the command, the low and high halves of the fence address, and the
      // value to wait for.
      zeduve_ring_write(r, 0x106);
      zeduve_ring_write(r, u32(r->fence_drv.gpu_addr));
      zeduve_ring_write(r, u32(r->fence_drv.gpu_addr >> 32));
      // Five past the ring's current sequence, a value nothing submitted here will write, so the
      // wait cannot end.
      zeduve_ring_write(r, r->fence_drv.sync_seq + 5);
      r->funcs->insert_end(r);
      zeduve_ring_commit(r);
      EXPECT_EQ(r->funcs->get_rptr(r), stop_at) << row.name;
    });
  }
}

// --- VCE 4.0 with the security processor loading the image ------------------------------

TEST(VceV40Psp, the_buffer_keeps_stack_and_data_only_and_a_saved_copy_carries_it_over_suspend) {
  vcet::Opts o{.device = 0x6860, .gen = Gen::V4};
  o.load_type = ZEDUVE_FW_LOAD_PSP;
  VceBoard vb(o);
  vb.run([&](zeduve_device* adev) {
    // Read before init, so that the later comparison measures just what this firmware adds.
    const u32 fw_size = adev->firmware.fw_size;
    ASSERT_EQ(vb.funcs()->early_init(adev), 0);
    // Init is called step by step and stops here, before any hardware start: the test is about the
    // buffer and its saved copy, not a running engine.
    ASSERT_EQ(vb.funcs()->sw_init(adev), 0) << vb.log();
    // The same 0x5d000 that separates the two instances' windows on V3: stack and data, with no
    // room for an image.
    EXPECT_EQ(zeduve_bo_size(adev->vce.vcpu_bo), 0x5d000u);
    EXPECT_EQ(adev->firmware.ucode[ZEDUVE_UCODE_ID_VCE].fw, adev->vce.fw);
    EXPECT_EQ(adev->firmware.fw_size, fw_size + 4096);
    EXPECT_EQ(vb.lines("PSP loading VCE firmware"), 1u);
    // The image is not the driver's to copy: the buffer holds none.
    EXPECT_NE(std::memcmp(static_cast<u8*>(adev->vce.cpu_addr) + sim::fixtures::kVceImageOffset,
                          sim::fixtures::kVceModelTag, sizeof(sim::fixtures::kVceModelTag) - 1), 0);
    ASSERT_NE(adev->vce.saved_bo, nullptr);
    static_cast<u8*>(adev->vce.cpu_addr)[0x1234] = 0xA5;   // state the engine left in its data window
    EXPECT_EQ(vb.funcs()->suspend(adev), 0);
    // suspend has copied the buffer into the saved copy, so the marker is found at the same
    // offset.
    EXPECT_EQ(static_cast<const u8*>(adev->vce.saved_bo)[0x1234], 0xA5);
    EXPECT_EQ(vb.funcs()->sw_fini(adev), 0);
    EXPECT_EQ(adev->vce.saved_bo, nullptr);
    EXPECT_EQ(adev->vce.vcpu_bo, nullptr);
  });
}

// --- what the engine judges ------------------------------------------------------------

using start_writes::find;
using start_writes::find_last;
using start_writes::move_after;
using start_writes::Writes;

// A start the driver ran and the engine accepted, replayed with one write
// moved, dropped or changed: the ECPU stays down and the engine says why;
// the start as it was brings it up again.
TEST(VceEngineStart, a_start_out_of_order_stalled_or_with_windows_not_given_leaves_the_ecpu_down) {
  // Each row names one change to a good start and the beginning of the error it must cause. inst
  // is the instance whose start is replayed.
  struct Row {
    const char* name;
    u16 device;
    Gen gen;
    u32 inst;
    // Gets the model (for the register addresses) and the writes to change.
    std::function<void(const sim::VceModel&, Writes&)> change;
    const char* error;
  };
  const Row rows[] = {
      {"memory interface left stalled", 0x6640, Gen::V2, 0,
       [](const sim::VceModel&, Writes& w) { w.erase(w.begin() + long(find_last(w, vr::mmVCE_LMI_CTRL2, 0x100, 0))); },
       "VCE(0) start refused: the memory interface is stalled (LMI_CTRL2 bit 8)"},
      {"clock after the reset is set", 0x6640, Gen::V2, 0,
       [](const sim::VceModel&, Writes& w) {
         // The two numbers after the register act as mask and value: 1, 1 finds a write with bit 0
         // set, 0x100, 0 one with bit 8 clear, and 0, 0 the first write of whatever value.
         const size_t clock = find(w, vr::mmVCE_VCPU_CNTL, 1, 1);
         // The search for the reset starts at the clock write, so the clock ends up behind the
         // reset pulse that should follow it.
         move_after(w, clock, find(w, vr::mmVCE_SOFT_RESET, 1, 1, clock));
       },
       "VCE(0) start refused: VCPU_CNTL bit 0 set after SOFT_RESET bit 0 set"},
      {"reset pulse dropped", 0x6640, Gen::V2, 0,
       [](const sim::VceModel&, Writes& w) {
         // The stop before the replay has already set the reset bit. With this later pulse gone,
         // the clock comes on after the last reset, which is why the error matches the row above.
         w.erase(w.begin() + long(find(w, vr::mmVCE_SOFT_RESET, 1, 1, find(w, vr::mmVCE_VCPU_CNTL, 1, 1))));
       },
       "VCE(0) start refused: VCPU_CNTL bit 0 set after SOFT_RESET bit 0 set"},
      {"trap enabled after the release", 0x6860, Gen::V4, 0,
       [](const sim::VceModel& m, Writes& w) {
         // The enable is moved behind the last write that clears reset bit 0, the one that lets
         // the ECPU go. V4 register addresses come from the model, so this change needs its first
         // argument.
         move_after(w, find(w, m.v4(vr::v4::SYS_INT_EN), 8, 8), find_last(w, m.v4(vr::v4::SOFT_RESET), 1, 0));
       },
       "VCE(0) start refused: no SYS_INT_EN bit 3 set before STATUS bit 0 set"},
      {"stack window over the data window", 0x6860, Gen::V4, 0,
       [](const sim::VceModel& m, Writes& w) { w[find(w, m.v4(vr::v4::VCPU_CACHE_SIZE1), 0, 0)].value = 0x100000; },
       "VCE(0) start refused: windows 1 and 2 overlap"},
      {"window 0 at the image's start", 0x6860, Gen::V4, 0,
       [](const sim::VceModel& m, Writes& w) { w[find(w, m.v4(vr::v4::VCPU_CACHE_OFFSET0), 0, 0)].value = 0; },
       "VCE(0) start refused: no firmware image at window 0"},
      {"data window without a size", 0x6640, Gen::V2, 0,
       [](const sim::VceModel&, Writes& w) { w[find(w, vr::mmVCE_VCPU_CACHE_SIZE2, 0, 0)].value = 0; },
       "VCE(0) start refused: window 2 has no size"},
      {"second instance's stack on the first's", 0x6920, Gen::V3, 1,
       [](const sim::VceModel&, Writes& w) {
         // 0x60100 is where instance 0 has its stack; instance 1 normally starts at 0xbd100. The
         // data window moves along, so the clash reported is with the other instance and not
         // within this one.
         w[find(w, vr::mmVCE_VCPU_CACHE_OFFSET1, 0, 0)].value = 0x60100;
         w[find(w, vr::mmVCE_VCPU_CACHE_OFFSET2, 0, 0)].value = 0x70100;
       },
       "VCE(1) start refused: window 1 overlaps window 1 of VCE(0)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VceBoard vb(vcet::Opts{.device = row.device, .gen = row.gen});
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vb.up(adev), 0) << vb.log();
      ASSERT_TRUE(vb.model->running(row.inst));
      // A copy, because the replays below are starts too and could replace what the model
      // remembers.
      const Writes started = vb.model->last_start(row.inst);
      ASSERT_FALSE(started.empty());
      Writes changed = started;
      row.change(*vb.model, changed);
      const bool select = row.gen == Gen::V3;
      // On V3 the two instances share register addresses, so the instance has to be selected
      // first: for instance 1 the value is 1 << 4 | 7, or 0x17.
      if (select) WREG32(vr::mmGRBM_GFX_INDEX, (row.inst << 4) | 7);
      // The stop of the generation, for this instance only.
      const u32 vcpu = row.gen == Gen::V4 ? vb.model->v4(vr::v4::VCPU_CNTL) : vr::mmVCE_VCPU_CNTL;
      const u32 reset = row.gen == Gen::V4 ? vb.model->v4(vr::v4::SOFT_RESET) : vr::mmVCE_SOFT_RESET;
      auto stop = [&] {
        // On V2 the stop also stalls the memory interface. The first row depends on it: without
        // the write that clears bit 8, the stall set here remains.
        if (row.gen == Gen::V2) WREG32(vr::mmVCE_LMI_CTRL2, RREG32(vr::mmVCE_LMI_CTRL2) | 0x100);
        WREG32(vcpu, RREG32(vcpu) & ~1u);
        WREG32(reset, RREG32(reset) | 1);
      };
      stop();
      // The engine must be down before the replay, or a refused start could not be told from one
      // that never took place.
      ASSERT_FALSE(vb.model->running(row.inst));
      for (const auto& x : changed) WREG32(x.reg, x.value);
      EXPECT_FALSE(vb.model->running(row.inst));
      // Just the beginning is compared, so the model may add details after the expected text.
      EXPECT_EQ(vb.model->error().substr(0, std::string(row.error).size()), row.error);
      // The refused start has left registers changed, so the engine is stopped again before the
      // unchanged writes are replayed. Their success shows that the one change caused the refusal.
      stop();
      for (const auto& x : started) WREG32(x.reg, x.value);
      EXPECT_TRUE(vb.model->running(row.inst)) << vb.model->error();
      // The instance selection is put back, so that later register writes do not go to instance 1
      // alone.
      if (select) WREG32(vr::mmGRBM_GFX_INDEX, 0xe0000000);
      // Instance 0 was not selected during the replays, so it must have kept running.
      if (row.gen == Gen::V3) EXPECT_TRUE(vb.model->running(0));
    });
  }
}

// The trap reaches the interrupt handler only while its enable is on; the
// driver's interrupt-state slot switches it.
TEST(VceEngineIrq, no_trap_while_its_enable_is_off) {
  for (const vcet::BoardRow& row : {vcet::kBoards[0], vcet::kBoards[4]}) {
    SCOPED_TRACE(row.name);
    VceBoard vb(row);
    vb.run([&](zeduve_device* adev) {
      ASSERT_EQ(vb.up(adev), 0) << vb.log();
      zeduve_ring* r = vb.ring(adev, 0);
      // Off comes first, then on, so the interrupt is enabled again when the loop ends.
      for (u32 state : {0u, 1u}) {
        zeduve_irq_src* irq = &adev->vce.rings->irq;
        ASSERT_EQ(irq->funcs->set(adev, irq, 0, state), 0);
        // The model counts traps from its start, so each pass compares against the count just
        // before its own command.
        const u32 before = vb.model->traps();
        ASSERT_EQ(zeduve_ring_alloc(r, 16), 0);
        zeduve_ring_write(r, 4);   // trap
        zeduve_ring_write(r, 1);   // end
        zeduve_ring_commit(r);
        // The ring runs to its end in both states: the enable holds back the interrupt, not the
        // command.
        EXPECT_EQ(r->funcs->get_rptr(r), r->wptr & r->ptr_mask) << state;
        // state doubles as the expected increase: none when off, exactly one when on.
        EXPECT_EQ(vb.model->traps(), before + state) << state;
      }
      EXPECT_TRUE(vb.model->error().empty()) << vb.model->error();
    });
  }
}

}  // namespace vce_engine_test
