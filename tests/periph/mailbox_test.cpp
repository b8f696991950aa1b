// The SR-IOV guest mailboxes of the three generations against the host
// model: the messages each operation sends, what the answers store, the
// receive interrupt per generation, the FLR work, and the host's faults
// with their time-outs in virtual time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gpu/drm/dov/zeduve/zeduve_mailbox.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_drv.h"
#include "include/kernel/timer.h"
#include "include/kernel/workqueue.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/sriov_host_model.h"
#include "tests/periph/periph_fixture.h"

namespace mailbox_test {

using namespace orv;
using Gen = sim::SriovHostModel::Gen;

struct Vf {
  zeduve_device* a;
  sim::SriovHostModel* host;
  const zeduve_virt_ops* ops;
  zeduve_mailbox* mb;
  ~Vf() {
    zeduve_mailbox_release(a);
    st::drop(a);
  }
};

// A virtual function of the generation's first chip with its operations
// installed as the device core's detection does.
Vf make(zt::Board& b, Gen g) {
  const u32 chip = g == Gen::Vi ? CHIP_VIVUR : g == Gen::Ai ? CHIP_ZEDA20 : CHIP_ZIZA10;
  zeduve_device* a = pt::chip(g == Gen::Ai ? CHIP_ZEDA20 : CHIP_ZEDA10);
  a->asic_type = chip;
  a->virt.caps = ZEDUVE_SRIOV_CAPS_IS_VF | ZEDUVE_SRIOV_CAPS_RUNTIME;
  zeduve_mailbox* mb = zeduve_mailbox_of(a);
  mb->ops = xgpu_virt_ops_of_chip(chip);
  memset(a->irq.client, 0, sizeof(a->irq.client));   // its own source tables
  const u32 base = a->reg_offset[NBIO_HWIP][0] ? a->reg_offset[NBIO_HWIP][0][2] : 0;
  return {a, &sim::SriovHostModel::attach(*b.gpu, g, base), mb->ops, mb};
}

std::vector<u32> requests(const sim::SriovHostModel& h) {
  std::vector<u32> out;
  for (const auto& m : h.messages()) out.push_back(m.words[0]);
  return out;
}

void set_irq_funcs(Vf& v, Gen g) {
  if (g == Gen::Vi) xgpu_vi_mailbox_set_irq_funcs(v.a);
  else if (g == Gen::Ai) xgpu_ai_mailbox_set_irq_funcs(v.a);
  else xgpu_nv_mailbox_set_irq_funcs(v.a);
}

// Early, software and late init of the generation's sources.
int bring_up(Vf& v, Gen g) {
  set_irq_funcs(v, g);
  int r = g == Gen::Vi ? xgpu_vi_mailbox_add_irq_id(v.a) : g == Gen::Ai ? xgpu_ai_mailbox_add_irq_id(v.a)
                                                                          : xgpu_nv_mailbox_add_irq_id(v.a);
  if (r) return r;
  return g == Gen::Vi ? xgpu_vi_mailbox_get_irq(v.a) : g == Gen::Ai ? xgpu_ai_mailbox_get_irq(v.a)
                                                                      : xgpu_nv_mailbox_get_irq(v.a);
}
void put(Vf& v, Gen g) {
  if (g == Gen::Vi) xgpu_vi_mailbox_put_irq(v.a);
  else if (g == Gen::Ai) xgpu_ai_mailbox_put_irq(v.a);
  else xgpu_nv_mailbox_put_irq(v.a);
}

s64 ms_since(s64 t0) { return (ktime_get_ns() - t0) / 1000000; }

}  // namespace mailbox_test

using namespace mailbox_test;

TEST(Mailbox, tables_follow_the_generation_of_the_chip) {
  struct Case {
    u32 chip;
    const zeduve_virt_ops* ops;
  };
  const Case cases[] = {{CHIP_VIVUR, &xgpu_vi_virt_ops},      {CHIP_DUVA, &xgpu_vi_virt_ops},
                        {CHIP_ZEDA10, &xgpu_ai_virt_ops},     {CHIP_ZEDA20, &xgpu_ai_virt_ops},
                        {CHIP_VOVUDARU, &xgpu_ai_virt_ops},   {CHIP_DERARERIZ, &xgpu_ai_virt_ops},
                        {CHIP_ZIZA10, &xgpu_nv_virt_ops},     {CHIP_ZIZA12, &xgpu_nv_virt_ops},
                        {CHIP_ROROZE_ZARUZOR, &xgpu_nv_virt_ops}, {CHIP_ZEDA12, nullptr},
                        {CHIP_ZIZA14, nullptr},               {CHIP_ZUVADIV, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(xgpu_virt_ops_of_chip(c.chip), c.ops) << c.chip;
  // The slots each generation offers.
  EXPECT_EQ(xgpu_vi_virt_ops.req_init_data, nullptr);
  EXPECT_EQ(xgpu_vi_virt_ops.trans_msg, nullptr);
  EXPECT_NE(xgpu_vi_virt_ops.wait_reset, nullptr);
  EXPECT_EQ(xgpu_ai_virt_ops.req_init_data, nullptr);
  EXPECT_EQ(xgpu_ai_virt_ops.wait_reset, nullptr);
  EXPECT_NE(xgpu_nv_virt_ops.req_init_data, nullptr);
  EXPECT_EQ(xgpu_nv_virt_ops.wait_reset, nullptr);
}

// Each access operation against an answering host: the request sent, the
// result, and the checksum key stored only after init and reset requests.
TEST(Mailbox, access_requests_send_their_codes_and_keep_the_key_of_init_and_reset) {
  zt::Board b;
  b.run([&] {
    struct Case {
      const char* op;
      u32 request;
      bool key;
    };
    const Case cases[] = {{"req init", 1, true}, {"rel init", 2, false}, {"req fini", 3, false},
                          {"rel fini", 4, false}, {"reset", 5, true}};
    for (Gen g : {Gen::Vi, Gen::Ai, Gen::Nv}) {
      for (const Case& c : cases) {
        Vf v = make(b, g);
        v.host->checksum_key = 0xC0FFEE00 + c.request;
        const std::string op = c.op;
        int r;
        if (op == "req init") r = v.ops->req_full_gpu(v.a, true);
        else if (op == "rel init") r = v.ops->rel_full_gpu(v.a, true);
        else if (op == "req fini") r = v.ops->req_full_gpu(v.a, false);
        else if (op == "rel fini") r = v.ops->rel_full_gpu(v.a, false);
        else r = v.ops->reset_gpu(v.a);
        const std::string at = std::to_string(int(g)) + " " + op;
        EXPECT_EQ(r, 0) << at;
        EXPECT_EQ(requests(*v.host), std::vector<u32>{c.request}) << at;
        // VI has no key word; AI and NV keep it only where the table says.
        EXPECT_EQ(v.mb->checksum_key, g != Gen::Vi && c.key ? v.host->checksum_key : 0u) << at;
        // Every event that came was acknowledged.
        EXPECT_EQ(v.host->receive_acks(), c.request % 2 ? 1 : 0) << at;
      }
    }
  });
}

TEST(Mailbox, ai_and_nv_transmit_all_four_words) {
  zt::Board b;
  b.run([&] {
    for (Gen g : {Gen::Ai, Gen::Nv}) {
      Vf v = make(b, g);
      v.ops->trans_msg(v.a, 201, 0x11, 0x22, 0x33);
      ASSERT_EQ(v.host->messages().size(), 1u);
      const auto& m = v.host->messages()[0];
      EXPECT_EQ(m.words[0], 201u);
      EXPECT_EQ(m.words[1], 0x11u);
      EXPECT_EQ(m.words[2], 0x22u);
      EXPECT_EQ(m.words[3], 0x33u);
    }
  });
}

// The NV init-data handshake: the host's version is kept (at least 1);
// a silent host gets two transmissions and leaves version 0 with success.
TEST(Mailbox, nv_init_data_version_from_the_host_or_zero_when_it_is_silent) {
  zt::Board b;
  b.run([&] {
    struct Case {
      u32 host_version;
      bool silent;
      u32 want;
      size_t transmissions;
    };
    const Case cases[] = {{2, false, 2, 1}, {0, false, 1, 1}, {0xFFFFFFFF, false, 0xFFFFFFFF, 1}, {2, true, 0, 2}};
    for (const Case& c : cases) {
      Vf v = make(b, Gen::Nv);
      v.mb->init_data_ver = 9;
      v.host->init_data_ver = c.host_version;
      v.host->checksum_key = 0xAB;
      if (c.silent) v.host->silence();
      const s64 t0 = ktime_get_ns();
      EXPECT_EQ(v.ops->req_init_data(v.a), 0);
      EXPECT_EQ(v.mb->init_data_ver, c.want) << c.host_version;
      EXPECT_EQ(v.host->messages().size(), c.transmissions);
      for (u32 r : requests(*v.host)) EXPECT_EQ(r, 6u);
      EXPECT_EQ(v.mb->checksum_key, 0u) << "request 6 keeps no key";
      // Two event waits of 6 s, each behind a 500 ms acknowledge wait.
      if (c.silent) EXPECT_NEAR(ms_since(t0), 2 * (6000 + 500), 60);
    }
  });
}

// Time-outs against a host that never acknowledges or never answers, in
// virtual time, with the generation's lines and results.
TEST(Mailbox, timeouts_against_a_quiet_host_in_virtual_time) {
  zt::Board b;
  b.run([&] {
    struct Case {
      Gen g;
      bool no_ack, no_answer;
      int want;
      s64 ms;
      std::vector<std::string> lines;
    };
    const Case cases[] = {
        // VI: a missing acknowledge is fatal after 12 s.
        {Gen::Vi, true, true, -62, 12000, {"zeduve: Doesn't get ack from pf."}},
        // VI: acknowledged, no event: 12 s more.
        {Gen::Vi, false, true, -62, 12000,
         {"zeduve: Doesn't get ack from pf.", "zeduve: Doesn't get ack from pf, give up"}},
        // AI: the acknowledge wait (500 ms) only logs; then 6 s for the event.
        {Gen::Ai, true, true, -62, 6500,
         {"zeduve: Doesn't get TRN_MSG_ACK from pf in 500 msec", "zeduve: Doesn't get ack from pf, continue",
          "zeduve: Doesn't get msg:1 from pf, error=-2", "zeduve: Doesn't get READY_TO_ACCESS_GPU from pf, give up"}},
        {Gen::Ai, false, true, -62, 6000,
         {"zeduve: Doesn't get msg:1 from pf, error=-2", "zeduve: Doesn't get READY_TO_ACCESS_GPU from pf, give up"}},
        // NV: the request is repeated once, then -62.
        {Gen::Nv, false, true, -62, 12000, {"zeduve: Doesn't get msg:1 from pf, error=-62"}},
    };
    for (const Case& c : cases) {
      Vf v = make(b, c.g);
      v.host->faults().no_ack = c.no_ack;
      v.host->faults().no_answer = c.no_answer;
      const size_t from = b.machine->board_lines().size();
      const s64 t0 = ktime_get_ns();
      EXPECT_EQ(v.ops->req_full_gpu(v.a, true), c.want);
      EXPECT_NEAR(ms_since(t0), c.ms, 60) << int(c.g);
      EXPECT_EQ(pt::lines_since(b, from, "zeduve: "), c.lines) << int(c.g);
      EXPECT_EQ(v.host->messages().size(), c.g == Gen::Nv ? 2u : 1u);
    }
  });
}

TEST(Mailbox, ai_reset_against_a_silent_host_makes_eleven_attempts) {
  zt::Board b;
  b.run([&] {
    for (Gen g : {Gen::Ai, Gen::Nv}) {
      Vf v = make(b, g);
      v.host->silence();
      const s64 t0 = ktime_get_ns();
      EXPECT_EQ(v.ops->reset_gpu(v.a), -62);
      // AI: 11 requests; NV: 11 requests of two transmissions each.
      EXPECT_EQ(requests(*v.host), std::vector<u32>(g == Gen::Ai ? 11 : 22, 5u));
      // Each attempt may end up to one 20 ms sleep late.
      if (g == Gen::Ai) {
        EXPECT_GE(ms_since(t0), 11 * 6500);
        EXPECT_LE(ms_since(t0), 11 * (6500 + 20));
      }
    }
  });
}

// An acknowledge still set before a transmit: one "wait again" line per
// 1 ms pass until it clears; one that never clears gives the message up.
TEST(Mailbox, ai_transmit_waits_once_per_pass_for_a_stuck_acknowledge) {
  zt::Board b;
  b.run([&] {
    for (u32 stuck : {1u, 3u, 7u}) {
      Vf v = make(b, Gen::Ai);
      v.host->faults().ack_stuck_reads = stuck;
      v.ops->trans_msg(v.a, 2, 0, 0, 0);   // acknowledged; the clear then sticks
      const size_t from = b.machine->board_lines().size();
      const s64 t0 = ktime_get_ns();
      v.ops->trans_msg(v.a, 4, 0, 0, 0);
      EXPECT_EQ(pt::lines_since(b, from, "zeduve: "),
                std::vector<std::string>(stuck, "zeduve: trn=2 ACK should not assert! wait again !"));
      EXPECT_GE(ms_since(t0), s64(stuck));
      EXPECT_LE(ms_since(t0), s64(stuck) + 10);
      EXPECT_EQ(requests(*v.host), (std::vector<u32>{2, 4})) << "sent once the bit cleared";
    }
    Vf v = make(b, Gen::Nv);
    v.host->faults().ack_stuck_reads = sim::SriovHostModel::kForever;
    v.ops->trans_msg(v.a, 2, 0, 0, 0);
    const size_t from = b.machine->board_lines().size();
    v.ops->trans_msg(v.a, 4, 0, 0, 0);
    const auto lines = pt::lines_since(b, from, "zeduve: ");
    ASSERT_EQ(lines.size(), MB_ACK_CLEAR_PASSES + 1);
    EXPECT_EQ(lines.back(), "zeduve: trn=2 ACK still asserted, message 4 not sent");
    EXPECT_EQ(requests(*v.host), std::vector<u32>{2}) << "never sent against an acknowledge that stays";
  });
}

// The receive interrupt of each generation on each event word.
TEST(Mailbox, receive_interrupt_per_generation_and_event) {
  zt::Board b;
  b.run([&] {
    const int32_t saved = zeduve_gpu_recovery;
    struct Case {
      Gen g;
      int32_t recovery;
      u32 event;
      bool runtime;
      int acks;
      bool queued;
    };
    const Case cases[] = {
        {Gen::Vi, -1, 2, true, 0, false},   // default recovery: the handler does nothing
        {Gen::Vi, 0, 2, true, 1, true},
        {Gen::Vi, 0, 6, true, 0, false},
        {Gen::Ai, -1, 2, true, 0, true},
        {Gen::Ai, -1, 2, false, 0, false},  // not in runtime: no FLR work
        {Gen::Ai, -1, 6, true, 1, false},   // query alive: an acknowledge byte, nothing queued
        {Gen::Ai, -1, 7, true, 0, false},
        {Gen::Ai, -1, 0xDEADBEEF, true, 0, false},
        {Gen::Nv, -1, 2, true, 0, true},
        {Gen::Nv, -1, 6, true, 0, false},   // NV has no query-alive answer
    };
    for (const Case& c : cases) {
      Vf v = make(b, c.g);
      zeduve_gpu_recovery = c.recovery;
      if (!c.runtime) v.a->virt.caps &= ~ZEDUVE_SRIOV_CAPS_RUNTIME;
      set_irq_funcs(v, c.g);
      INIT_WORK(&v.mb->flr_work, [](work_struct*) {});
      v.host->post(c.event);
      const uint64_t before = b.gpu->regs().accesses();
      EXPECT_EQ(v.mb->rcv_irq.funcs->process(v.a, &v.mb->rcv_irq, nullptr), 0);
      const std::string at = std::to_string(int(c.g)) + " event " + std::to_string(c.event);
      if (c.g == Gen::Vi && c.recovery == -1) EXPECT_EQ(b.gpu->regs().accesses(), before) << "mailbox read";
      EXPECT_EQ(v.host->receive_acks(), c.acks) << at;
      EXPECT_EQ(work_pending(&v.mb->flr_work), c.queued) << at;
      flush_work(&v.mb->flr_work);
    }
    zeduve_gpu_recovery = saved;
  });
}

// The set hooks switch their own enable bit with a read-modify-write.
TEST(Mailbox, set_hooks_switch_their_enable_bit) {
  zt::Board b;
  b.run([&] {
    for (Gen g : {Gen::Vi, Gen::Ai, Gen::Nv}) {
      Vf v = make(b, g);
      set_irq_funcs(v, g);
      const u32 reg = g == Gen::Vi ? VI_MAILBOX_INT_CNTL
                      : g == Gen::Nv ? NV_MAILBOX_INT_CNTL
                                     : v.a->reg_offset[NBIO_HWIP][0][2] + AI_MAILBOX_INT_CNTL;
      b.gpu->regs().poke(4 * reg, 0xF0);
      zeduve_irq_src* rcv = &v.mb->rcv_irq;
      zeduve_irq_src* ack = &v.mb->ack_irq;
      EXPECT_EQ(rcv->num_types, 1u);
      EXPECT_EQ(ack->num_types, 1u);
      rcv->funcs->set(v.a, rcv, 0, 1);
      EXPECT_EQ(b.gpu->regs().peek(4 * reg), 0xF1u);
      ack->funcs->set(v.a, ack, 0, 1);
      EXPECT_EQ(b.gpu->regs().peek(4 * reg), 0xF3u);
      rcv->funcs->set(v.a, rcv, 0, 0);
      EXPECT_EQ(b.gpu->regs().peek(4 * reg), 0xF2u);
      ack->funcs->set(v.a, ack, 0, 2);   // only state 1 enables
      EXPECT_EQ(b.gpu->regs().peek(4 * reg), 0xF0u);
      EXPECT_EQ(ack->funcs->process(v.a, ack, nullptr), 0);
      // With the enables on, the host's acknowledge and event raise 138 and 135.
      std::vector<uint32_t> raised;
      v.host->raise = [&](uint32_t s) { raised.push_back(s); };
      rcv->funcs->set(v.a, rcv, 0, 1);
      ack->funcs->set(v.a, ack, 0, 1);
      EXPECT_EQ(v.ops->req_full_gpu(v.a, true), 0);
      EXPECT_EQ(raised, (std::vector<uint32_t>{138, 135}));
    }
  });
}

// The AI and NV FLR work: "ready to reset" under the reset semaphore, the
// wait for "reset done" (5 s against a silent host), the flag cleared.
TEST(Mailbox, flr_work_sends_ready_to_reset_and_waits_for_the_host) {
  zt::Board b;
  b.run([&] {
    struct Case {
      Gen g;
      bool silent, sem_held;
      std::vector<u32> sent;
      s64 ms;
    };
    const Case cases[] = {{Gen::Ai, false, false, {201}, 0},
                          {Gen::Nv, false, false, {201}, 0},
                          {Gen::Ai, true, false, {201}, 5500},   // ack wait, then 500 polls of 10 ms
                          {Gen::Nv, true, false, {201}, 5500},
                          {Gen::Ai, false, true, {}, 0}};         // a recovery holds the semaphore
    // The recovery the work starts afterwards sends requests of its own.
    const int recovery = zeduve_gpu_recovery;
    zeduve_gpu_recovery = 0;
    for (const Case& c : cases) {
      Vf v = make(b, c.g);
      init_rwsem(&v.a->reset_sem);
      if (c.silent) v.host->silence();
      if (c.sem_held) down_read(&v.a->reset_sem);
      ASSERT_EQ(bring_up(v, c.g), 0);
      const s64 t0 = ktime_get_ns();
      v.mb->flr_work.func(&v.mb->flr_work);
      EXPECT_NEAR(ms_since(t0), c.ms, 60);
      EXPECT_EQ(requests(*v.host), c.sent);
      EXPECT_EQ(v.a->in_gpu_reset, 0);
      if (c.sem_held) up_read(&v.a->reset_sem);
      EXPECT_TRUE(down_write_trylock(&v.a->reset_sem)) << "released";
      up_write(&v.a->reset_sem);
      put(v, c.g);
    }
    zeduve_gpu_recovery = recovery;
  });
}

// VI: wait_reset and the FLR work wait for "reset done" without a valid bit.
TEST(Mailbox, vi_waits_for_reset_done) {
  zt::Board b;
  b.run([&] {
    Vf v = make(b, Gen::Vi);
    v.host->post(3);
    EXPECT_EQ(v.ops->wait_reset(v.a), 0);
    EXPECT_EQ(v.host->receive_acks(), 1);
    const size_t from = b.machine->board_lines().size();
    const s64 t0 = ktime_get_ns();
    EXPECT_EQ(v.ops->wait_reset(v.a), -62);
    EXPECT_NEAR(ms_since(t0), 12000, 60);
    ASSERT_EQ(bring_up(v, Gen::Vi), 0);
    v.mb->flr_work.func(&v.mb->flr_work);
    EXPECT_EQ(pt::lines_since(b, from, "zeduve: "),
              (std::vector<std::string>{"zeduve: Doesn't get ack from pf.", "zeduve: Doesn't get ack from pf.",
                                        "zeduve: failed to receive FLR_CMPL"}));
    put(v, Gen::Vi);
  });
}

// Software init registers 135 then 138 under the generation's client; late
// init enables both; hardware fini drops both.
TEST(Mailbox, sources_are_registered_enabled_and_dropped) {
  zt::Board b;
  b.run([&] {
    for (Gen g : {Gen::Vi, Gen::Ai, Gen::Nv}) {
      Vf v = make(b, g);
      const u32 client = g == Gen::Vi ? 0 : 3;
      const u32 reg = g == Gen::Vi ? VI_MAILBOX_INT_CNTL
                      : g == Gen::Nv ? NV_MAILBOX_INT_CNTL
                                     : v.a->reg_offset[NBIO_HWIP][0][2] + AI_MAILBOX_INT_CNTL;
      ASSERT_EQ(bring_up(v, g), 0);
      ASSERT_NE(v.a->irq.client[client], nullptr);
      EXPECT_EQ(v.a->irq.client[client][135], &v.mb->rcv_irq);
      EXPECT_EQ(v.a->irq.client[client][138], &v.mb->ack_irq);
      EXPECT_EQ(b.gpu->regs().peek(4 * reg) & 3, 3u);
      EXPECT_NE(v.mb->flr_work.func, nullptr);
      put(v, g);
      EXPECT_EQ(b.gpu->regs().peek(4 * reg) & 3, 0u);
      // A second registration of the same ids is refused.
      EXPECT_EQ(g == Gen::Vi ? xgpu_vi_mailbox_add_irq_id(v.a) : xgpu_ai_mailbox_add_irq_id(v.a), -EINVAL);
    }
  });
}
