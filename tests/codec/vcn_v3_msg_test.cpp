// The VCN 3.0 decode-message check: the IB walk that finds the messages,
// the bounds of every field read from a message, the codecs that only the
// first instance serves, and the pinning of a submission to that instance.
#include "tests/codec/vcn_fixture.h"

#include <cstring>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/vcn_v3_0.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_cs.h"

using namespace orv;
using vcnt::CodecBoard;

namespace {

struct Limits {
  int calls = 0;
  int answer = 0;
};
int count_limit(void* c) {
  auto* l = static_cast<Limits*>(c);
  ++l->calls;
  return l->answer;
}

// A create message of `n` descriptors (size 16 + 16 n + 8 bytes) with one
// creation-parameters buffer at `off`, `len` bytes, holding `codec`.
std::vector<u8> create_msg(u32 codec, u32 n = 1, u32 off = 0x28, u32 len = 0x10, u32 bytes = 4096) {
  std::vector<u32> w(bytes / 4, 0);
  w[0] = 0x28;
  w[1] = 4 * (4 * n + 6) > 0x38 ? 4 * (4 * n + 6) : 0x38;
  w[2] = n;
  w[3] = 0;
  w[4] = 1;
  w[6] = 1;
  w[7] = off;
  w[8] = len;
  if (off / 4 < w.size()) w[off / 4] = codec;
  std::vector<u8> b(bytes);
  std::memcpy(b.data(), w.data(), bytes);
  return b;
}

}  // namespace

TEST(Vcn3Msg, codecs_7_16_17_pass_and_others_ask_for_the_first_instance) {
  CodecBoard cb;
  cb.run([&](zeduve_device*) {
    struct Case {
      u32 codec;
      int limits;
    } cases[] = {{7, 0}, {16, 0}, {17, 0}, {8, 1}, {0, 1}, {18, 1}};
    for (const Case& c : cases) {
      Limits l;
      const auto m = create_msg(c.codec);
      EXPECT_EQ(vcn_v3_0_dec_msg_check(m.data(), m.size(), count_limit, &l), 0) << c.codec;
      EXPECT_EQ(l.calls, c.limits) << c.codec;
    }
    // The limit's refusal fails the check without a message of its own.
    Limits l{0, -EINVAL};
    const auto m = create_msg(8);
    EXPECT_EQ(vcn_v3_0_dec_msg_check(m.data(), m.size(), count_limit, &l), -EINVAL);
    EXPECT_TRUE(cb.board.lines_with("VCN message").empty());
  });
}

TEST(Vcn3Msg, malformed_messages_are_refused_with_their_reason) {
  CodecBoard cb;
  cb.run([&](zeduve_device*) {
    struct Case {
      const char* what;
      std::vector<u8> msg;
      u64 avail;
      const char* line;
    };
    std::vector<Case> cases;
    cases.push_back({"short", create_msg(8), 12, "VCN messages must be at least 4 DWORDs!"});
    auto big = create_msg(8);
    std::memcpy(&big[4], "\x01\x10\x00\x00", 4);   // size 0x1001 > 4096
    cases.push_back({"size past the buffer", big, 4096, "VCN message header does not fit in BO!"});
    auto many = create_msg(8);
    many[8] = 13;   // 13 descriptors in a 56-byte message
    cases.push_back({"too many buffers", many, 4096, "VCN message has too many buffers!"});
    auto huge = create_msg(8);
    std::memcpy(&huge[8], "\xFF\xFF\xFF\x3F", 4);   // more descriptors than the size holds
    std::memcpy(&huge[4], "\x00\x10\x00\x00", 4);
    cases.push_back({"descriptor count above the size", huge, 4096, "VCN message has too many buffers!"});
    auto short_one = create_msg(8, 2);
    short_one[4] = 4 * (4 * 2 + 5);   // two descriptors need 4n + 6 dwords: one short
    cases.push_back({"one dword short of its descriptors", short_one, 4096, "VCN message has too many buffers!"});
    cases.push_back({"tiny buffer", create_msg(8, 1, 0x28, 3), 4096, "VCN message buffer exceeds BO bounds!"});
    cases.push_back({"buffer past the end", create_msg(8, 1, 4094, 4), 4096, "VCN message buffer exceeds BO bounds!"});
    cases.push_back({"offset that wraps", create_msg(8, 1, 0xFFFFFFFC, 8), 4096,
                     "VCN message buffer exceeds BO bounds!"});
    for (const Case& c : cases) {
      Limits l;
      const size_t before = cb.lines(c.line);
      EXPECT_EQ(vcn_v3_0_dec_msg_check(c.msg.data(), c.avail, count_limit, &l), -EINVAL) << c.what;
      EXPECT_EQ(cb.lines(c.line), before + 1) << c.what;
      EXPECT_EQ(l.calls, 0) << c.what;
    }
    // A message that is not a create message is not read further.
    auto destroy = create_msg(8, 200);
    destroy[12] = 2;
    Limits l;
    EXPECT_EQ(vcn_v3_0_dec_msg_check(destroy.data(), 4096, count_limit, &l), 0);
    // Four dwords are enough for a header that fits them.
    std::memcpy(&destroy[4], "\x10\x00\x00\x00", 4);
    EXPECT_EQ(vcn_v3_0_dec_msg_check(destroy.data(), 16, count_limit, &l), 0);
    // A message whose last buffer ends exactly at the end still passes.
    auto edge = create_msg(8, 1, 4092, 4);
    EXPECT_EQ(vcn_v3_0_dec_msg_check(edge.data(), 4096, count_limit, &l), 0);
    // Two descriptors in exactly the 4n + 6 dwords they need pass too.
    const auto exact = create_msg(8, 2);
    ASSERT_EQ(exact[4], 4 * (4 * 2 + 6));
    EXPECT_EQ(vcn_v3_0_dec_msg_check(exact.data(), 4096, count_limit, &l), 0);
  });
}

TEST(Vcn3Msg, the_ib_walk_finds_each_message_and_stops_at_the_first_error) {
  struct Seen {
    std::vector<u64> addrs;
    int fail_at = -1;
  };
  auto msg = [](void* c, u64 a) {
    auto* s = static_cast<Seen*>(c);
    s->addrs.push_back(a);
    return int(s->addrs.size()) - 1 == s->fail_at ? -EINVAL : 0;
  };
  constexpr u32 D0 = 0x504, D1 = 0x505, CMD = 0x503;
  // Two messages; data1 keeps only its low 16 bits; a command with a
  // non-zero value is no message; an odd last dword is ignored.
  const u32 ib[] = {D0, 0x1000, D1, 0xABCD0012, CMD, 0, D0, 0x2000, CMD, 4, CMD, 0, 0x1FD, 9, CMD};
  Seen s;
  EXPECT_EQ(vcn_v3_0_dec_walk_ib(ib, 15, D0, D1, CMD, msg, &s), 0);
  EXPECT_EQ(s.addrs, (std::vector<u64>{0x0012'0000'1000ull, 0x0012'0000'2000ull}));
  Seen f;
  f.fail_at = 0;
  EXPECT_EQ(vcn_v3_0_dec_walk_ib(ib, 15, D0, D1, CMD, msg, &f), -EINVAL);
  EXPECT_EQ(f.addrs.size(), 1u);
  // The length bounds the walk: the command at dword 4 is never seen.
  Seen g;
  EXPECT_EQ(vcn_v3_0_dec_walk_ib(ib, 5, D0, D1, CMD, msg, &g), 0);
  EXPECT_TRUE(g.addrs.empty());
}

TEST(Vcn3Msg, pinning_moves_a_first_submission_and_refuses_a_later_one) {
  CodecBoard cb;
  cb.run([&](zeduve_device* adev) {
    ASSERT_EQ(CodecBoard::vcn_up(adev), 0);
    zeduve_gpu_sched_list& list = adev->gpu_sched[ZEDUVE_RING_TYPE_VCN_DEC][1];
    ASSERT_GE(list.num_scheds, 1u);
    drm_gpu_scheduler* scheds[1] = {list.sched[0]};
    drm_sched_entity e{};
    ASSERT_EQ(drm_sched_entity_init(&e, DRM_SCHED_PRIORITY_NORMAL, scheds, 1, nullptr), 0);
    zeduve_cs_parser p{};
    p.adev = adev;
    p.entity = &e;
    EXPECT_EQ(vcn_v3_0_limit_sched(&p), 0);
    EXPECT_EQ(e.sched_list, list.sched);
    EXPECT_EQ(e.num_sched_list, 1u);
    drm_sched_atomic_set(&e.fence_seq, 1);
    EXPECT_EQ(vcn_v3_0_limit_sched(&p), -EINVAL);
    // The first instance's ring is never inspected.
    zeduve_ib ib{};
    ib.ptr = nullptr;
    ib.length_dw = 1000;
    e.rq = nullptr;
    drm_sched_rq rq{};
    rq.sched = &adev->vcn.inst[0].ring_dec()->sched;
    e.rq = &rq;
    EXPECT_EQ(vcn_v3_0_dec_ring_patch_cs_in_place(&p, nullptr, &ib), 0);
    e.rq = nullptr;
    drm_sched_entity_destroy(&e);
  });
}
