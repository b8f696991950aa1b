// The MP1 mailbox against the model: response codes found before and
// answering after a message, texts and their rate limit, map lookups, the
// lock around one exchange, and sends where the caller cannot sleep.
#include <gtest/gtest.h>

#include "include/kernel/preempt.h"
#include "include/kernel/sched.h"
#include "include/kernel/timer.h"
#include "runtime/os/cpu.h"
#include "tests/swsmu/swsmu_fixture.h"

namespace mailbox_test {

using namespace swt;
using sim::Mp1Model;

// Both texts are compared as whole lines in the response code table, so a change to the wording,
// the prefix or the punctuation on either side makes the test fail.
constexpr const char* kNotDone = "zeduve: SMU: I'm not done with your previous command!";
constexpr const char* kDebug = "zeduve: SMU: I'm debugging!";

// One row of the response code test. With `before` set, the code is placed in the response
// register and the send meets it there; otherwise the model gives it as the answer to the message.
// `text` is the one expected log line, and empty means that no line containing "SMU:" may appear.
struct CodeCase {
  u32 code;
  bool before;      // found in the response register before sending
  int result;
  bool sent;        // the mailbox was written
  std::string text;
};

TEST(SmuMailbox, response_codes_before_and_after_sending) {
  const std::string m = "message:TestMessage";
  // The same code means different things on the two sides of a send. Found beforehand, 0xFD, 0xFE
  // and 0xFF are leftovers of a finished message and let the next one out with result 0; as an
  // answer they become -EINVAL, -EOPNOTSUPP and -EIO. 0x00, 0xFB, 0xFC and unknown codes found
  // beforehand stop the send before the mailbox is written.
  const CodeCase cases[] = {
      {0x00, true, -ETIME, false, kNotDone},
      {0x01, true, 0, true, ""},
      {0xFB, true, -EREMOTEIO, false, kDebug},
      {0xFC, true, -EBUSY, false, "zeduve: SMU: I'm very busy for your command: index:64 param:0x00000007 " + m},
      {0xFD, true, 0, true, ""},
      {0xFE, true, 0, true, ""},
      {0xFF, true, 0, true, ""},
      {0x42, true, -EREMOTEIO, false, "zeduve: SMU: response:0x00000042 for index:64 param:0x00000007 " + m + "?"},
      {0x100, true, -EREMOTEIO, false, "zeduve: SMU: response:0x00000100 for index:64 param:0x00000007 " + m + "?"},
      {0x00, false, -ETIME, true, ""},
      {0x01, false, 0, true, ""},
      {0xFB, false, -EREMOTEIO, true, kDebug},
      {0xFC, false, -EBUSY, true, ""},
      {0xFD, false, -EINVAL, true, ""},
      {0xFE, false, -EOPNOTSUPP, true, ""},
      {0xFF, false, -EIO, true, ""},
      {0x42, false, -EREMOTEIO, true, "zeduve: SMU: response:0x00000042 for index:64 param:0x00000007 " + m + "?"},
  };
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    // The context is filled by hand with a device, a message map and a lock instead of going
    // through init_sw. The lock has to be initialised before the first send, which takes it.
    smu->adev = adev;
    smu->message_map = kMaps.msg;
    mutex_init(&smu->message_lock);
    adev->usec_timeout = 10;   // a response of 0 ends the poll soon
    for (const CodeCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code << (c.before ? " before" : " after"));
      // The texts are rate limited, so the limiters are reset for each row. Without this, texts
      // printed by earlier rows would count against later ones.
      smu_cmn_reset_print_limits();
      b.mp1.clear_faults();
      b.mp1.clear_trace();
      // The board keeps the lines of all rows in one growing list. Remembering its length lets the
      // check below look at this row's lines alone.
      const size_t lines_before = b.board.machine->board_lines().size();
      // There are three ways to stage a code. A 0 as an answer cannot be sent as a response,
      // because 0 in the register means that nothing has answered yet, so the model is told to
      // stay silent and the poll runs into its timeout.
      if (c.before) b.board.gpu->regs().poke(b.mp1.mmio(regs::mmMP1_SMN_C2PMSG_90), c.code);
      else if (c.code == 0) b.mp1.fault_message(SMU_MSG_TestMessage, {Mp1Model::Fault::NoAnswer});
      else b.mp1.fault_message(SMU_MSG_TestMessage, {Mp1Model::Fault::Respond, c.code});
      // This marker must survive a send that is refused before the mailbox is written. After a
      // sent message the model answers parameter 7 with 8; if it stays silent, the argument
      // register still holds the 7 just written, and that is what comes back.
      u32 reply = 0xDEAD;
      EXPECT_EQ(smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_TestMessage, 7, &reply), c.result);
      EXPECT_EQ(!b.mp1.writes().empty(), c.sent);
      // The reply is read whenever the message went out, failed or not.
      if (c.sent) EXPECT_EQ(reply, c.code == 0 && !c.before ? 7u : 8u);
      else EXPECT_EQ(reply, 0xDEADu);
      std::vector<std::string> texts;
      const auto& all = b.board.machine->board_lines();
      for (size_t i = lines_before; i < all.size(); i++)
        if (all[i].find("SMU:") != std::string::npos) texts.push_back(all[i]);
      // The streamed `texts[0]` is evaluated only when the expectation fails, which means the
      // vector has an element by then.
      if (c.text.empty()) EXPECT_TRUE(texts.empty()) << texts[0];
      else EXPECT_EQ(texts, std::vector<std::string>{c.text});
      // The register is put back to done so that the next row starts from a finished mailbox. A
      // leftover 0x42 would stop the following send with -EREMOTEIO before it wrote anything.
      b.board.gpu->regs().poke(b.mp1.mmio(regs::mmMP1_SMN_C2PMSG_90), regs::SMU_RESP_OK);
    }
  });
}

TEST(SmuMailbox, sequence_writes_clear_argument_message_in_order) {
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    SmuBoard::init_sw(adev);
    // init_sw may have used the mailbox already, so the trace is emptied and the counts below
    // cover just the sends of this test.
    b.mp1.clear_trace();
    u32 v = 0;
    ASSERT_EQ(smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetSmuVersion, 0x1234, &v), 0);
    EXPECT_EQ(v, b.mp1.smu_version);
    const std::vector<sim::Mp1Access> w = b.mp1.writes();
    // The order matters. The response is zeroed first, so that an old 1 cannot pass for the new
    // answer; the argument comes next, and the message number goes last, when the argument it
    // refers to is in place.
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].reg, regs::mmMP1_SMN_C2PMSG_90);
    EXPECT_EQ(w[0].value, 0u);
    EXPECT_EQ(w[1].reg, regs::mmMP1_SMN_C2PMSG_82);
    EXPECT_EQ(w[1].value, 0x1234u);
    EXPECT_EQ(w[2].reg, regs::mmMP1_SMN_C2PMSG_66);
    // The register gets the chip's number from the message map, while the trace entry also keeps
    // the generic number that the caller used.
    EXPECT_EQ(w[2].value, chip_msg(SMU_MSG_GetSmuVersion));
    ASSERT_EQ(b.mp1.trace().size(), 1u);
    EXPECT_EQ(b.mp1.trace()[0].name, "GetSmuVersion");
    // A previous 0xFE does not block the next message.
    b.mp1.fault_message(SMU_MSG_TestMessage, {Mp1Model::Fault::Respond, 0xFE});
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_TestMessage, nullptr), -EOPNOTSUPP);
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_GetSmuVersion, nullptr), 0);
    EXPECT_EQ(b.mp1.trace().back().generic, u32(SMU_MSG_GetSmuVersion));
    // A late answer is waited for.
    b.mp1.fault_message(SMU_MSG_GetSmuVersion, {Mp1Model::Fault::Late, 0, 500});
    // Clearing `v` makes the comparison below prove that this late answer delivered the version,
    // not the earlier send.
    v = 0;
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_GetSmuVersion, &v), 0);
    EXPECT_EQ(v, b.mp1.smu_version);
    EXPECT_EQ(b.mp1.trace().back().response, regs::SMU_RESP_OK);
    // From the n-th message on (counted from the model's first), every answer fails.
    b.mp1.clear_faults();
    // The trace holds four messages here, so the fault is set to begin at 5. The first send below
    // still succeeds, and the second and third get 0xFF. The third is not blocked by the 0xFF it
    // finds; it goes out and fails with its own answer.
    const size_t n = b.mp1.trace().size();
    b.mp1.fault_from(n + 1, {Mp1Model::Fault::Respond, 0xFF});
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_TestMessage, nullptr), 0);
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_TestMessage, nullptr), -EIO);
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_GetSmuVersion, nullptr), -EIO);
    b.mp1.clear_faults();
    ASSERT_EQ(smu_sw_fini(adev), 0);
  });
}

TEST(SmuMailbox, unexpected_texts_are_rate_limited_per_kind) {
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    SmuBoard::init_sw(adev);
    b.mp1.clear_trace();
    b.mp1.fault_message(SMU_MSG_TestMessage, {Mp1Model::Fault::Respond, 0x42});
    // Fifteen failures are more than the limiter lets through in one interval: 10 texts appear and
    // 5 are held back. Those 5 are accounted for at the end of this test.
    for (int i = 0; i < 15; i++) EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_TestMessage, nullptr), -EREMOTEIO);
    // The first message got 0x42; the others found it and were not sent.
    EXPECT_EQ(b.mp1.trace().size(), 1u);
    EXPECT_EQ(b.board.lines_with("SMU: response:0x00000042").size(), 10u);
    // Another kind has a limiter of its own.
    b.board.gpu->regs().poke(b.mp1.mmio(regs::mmMP1_SMN_C2PMSG_90), regs::SMU_RESP_OK);
    b.mp1.fault_message(SMU_MSG_TestMessage, {Mp1Model::Fault::Respond, 0xFB});
    // The unknown-response limiter is used up at this point, so the debugging text can appear only
    // if it is counted separately.
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_TestMessage, nullptr), -EREMOTEIO);
    EXPECT_EQ(b.lines(kDebug), 1u);
    // After 5 s the next interval lets texts through again.
    msleep(5100);
    b.board.gpu->regs().poke(b.mp1.mmio(regs::mmMP1_SMN_C2PMSG_90), regs::SMU_RESP_OK);
    b.mp1.fault_message(SMU_MSG_TestMessage, {Mp1Model::Fault::Respond, 0x42});
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_TestMessage, nullptr), -EREMOTEIO);
    // One more text on top of the first 10 makes 11. The suppressed count is reported when the new
    // interval starts: 15 - 10 = 5.
    EXPECT_EQ(b.board.lines_with("SMU: response:0x00000042").size(), 11u);
    EXPECT_EQ(b.board.lines_with("__smu_cmn_reg_print_error: 5 callbacks suppressed").size(), 1u);
    b.mp1.clear_faults();
    ASSERT_EQ(smu_sw_fini(adev), 0);
  });
}

TEST(SmuMailbox, refused_numbers_touch_no_register) {
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    SmuBoard::init_sw(adev);
    // The count is taken after init_sw, whose own accesses do not matter here. It must not move
    // during the refused sends, so the number has to be checked before the mailbox is touched.
    const uint64_t before = b.board.gpu->register_accesses();
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_MAX_COUNT, nullptr), -EINVAL);
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, 1000, nullptr), -EINVAL);
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, kUnmappedMsg, nullptr), -EINVAL);
    EXPECT_EQ(b.board.gpu->register_accesses(), before);
    // An unknown number yields a fixed text, not a null pointer, so the result can go straight
    // into a log line.
    EXPECT_STREQ(smu_get_message_name(smu, SMU_MSG_MAX_COUNT), "unknown smu message");
    EXPECT_STREQ(smu_get_message_name(smu, SMU_MSG_UnforceGfxVid), "UnforceGfxVid");
    EXPECT_STREQ(smu_get_message_name(smu, SMU_MSG_DAL_DISABLE_DUMMY_PSTATE_CHANGE), "DAL_DISABLE_DUMMY_PSTATE_CHANGE");
    // A message a virtual function may not send: success, nothing sent.
    adev->virt.caps |= ZEDUVE_SRIOV_CAPS_IS_VF;
    // The map lookup answers -EACCES for this message on a virtual function, as the index_lookup
    // test shows. The send turns that into success, so callers need no special case for virtual
    // functions.
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, kVfForbiddenMsg, nullptr), 0);
    EXPECT_EQ(b.board.gpu->register_accesses(), before);
    adev->virt.caps &= ~ZEDUVE_SRIOV_CAPS_IS_VF;
    ASSERT_EQ(smu_sw_fini(adev), 0);
  });
}

TEST(SmuMailbox, index_lookup) {
  struct Case {
    u32 kind, index;
    bool vf;
    int result;
  };
  // The result shares one int between a chip index and a negative error. Chip numbers differ from
  // generic ones, so returning the input unchanged would fail: SMU_OD_VDDGFX_OFFSET is 22 and maps
  // to 23, SMU_FEATURE_BACO_BIT is 42 and maps to 21. Each map is also asked for its own end
  // value, which must be refused and not read past the table.
  const Case cases[] = {
      {CMN2ASIC_MAPPING_MSG, SMU_MSG_GetSmuVersion, false, int(chip_msg(SMU_MSG_GetSmuVersion))},
      {CMN2ASIC_MAPPING_MSG, SMU_MSG_UnforceGfxVid, false, int(chip_msg(SMU_MSG_UnforceGfxVid))},
      {CMN2ASIC_MAPPING_MSG, SMU_MSG_MAX_COUNT, false, -EINVAL},
      {CMN2ASIC_MAPPING_MSG, kUnmappedMsg, false, -EINVAL},
      {CMN2ASIC_MAPPING_MSG, kVfForbiddenMsg, true, -EACCES},
      {CMN2ASIC_MAPPING_MSG, kVfForbiddenMsg, false, int(chip_msg(kVfForbiddenMsg))},
      {CMN2ASIC_MAPPING_CLK, SMU_GFXCLK, false, 1},
      {CMN2ASIC_MAPPING_CLK, SMU_OD_VDDGFX_OFFSET, false, 23},
      {CMN2ASIC_MAPPING_CLK, SMU_CLK_COUNT, false, -EINVAL},
      {CMN2ASIC_MAPPING_CLK, SMU_SCLK, false, -EINVAL},
      {CMN2ASIC_MAPPING_FEATURE, SMU_FEATURE_BACO_BIT, false, 21},
      {CMN2ASIC_MAPPING_FEATURE, 94, false, -EINVAL},
      {CMN2ASIC_MAPPING_FEATURE, SMU_FEATURE_COUNT, false, -EINVAL},
      {CMN2ASIC_MAPPING_TABLE, SMU_TABLE_SMU_METRICS, false, 9},
      {CMN2ASIC_MAPPING_TABLE, SMU_TABLE_COUNT, false, -EINVAL},
      {CMN2ASIC_MAPPING_PWR, 0, false, -EINVAL},   // no map of the kind
      {CMN2ASIC_MAPPING_WORKLOAD, 0, false, -EINVAL},
      {6, 0, false, -EINVAL},
  };
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    smu->adev = adev;
    stub_setup(smu);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "kind " << c.kind << " index " << c.index);
      if (c.vf) adev->virt.caps |= ZEDUVE_SRIOV_CAPS_IS_VF;
      EXPECT_EQ(smu_cmn_to_asic_specific_index(smu, c.kind, c.index), c.result);
      // The bit is cleared after every row, so a virtual function row does not affect the one
      // after it.
      adev->virt.caps &= ~ZEDUVE_SRIOV_CAPS_IS_VF;
    }
  });
}

// A second sender waits on message_lock while the first polls for its
// late answer: the mailbox sees one whole exchange, then the other.
int second_sender(void* p) {
  // The parameter 0x22 differs from the 0x11 of the first sender, which lets the recorded writes
  // be told apart.
  smu_context* smu = static_cast<smu_context*>(p);
  u32 v = 0;
  return smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetDriverIfVersion, 0x22, &v);
}

TEST(SmuMailbox, a_second_message_waits_for_the_first) {
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    SmuBoard::init_sw(adev);
    b.mp1.clear_trace();
    b.mp1.fault_message(SMU_MSG_GetSmuVersion, {Mp1Model::Fault::Late, 0, 200000});
    task_record* t = kthread_create(second_sender, smu, -1, "smu_second");
    // kthread_create leaves the new thread stopped, so it needs this wake-up to run. The expected
    // order relies on the current thread taking the lock first, which it does by going on to its
    // own send without sleeping.
    wake_up_process(t);
    EXPECT_EQ(smu_cmn_send_smc_msg_with_param(smu, SMU_MSG_GetSmuVersion, 0x11, nullptr), 0);
    // This gives the second sender time to finish its exchange before the writes are read and
    // before smu_sw_fini takes the context down.
    msleep(50);
    const std::vector<sim::Mp1Access> w = b.mp1.writes();
    ASSERT_EQ(w.size(), 6u);
    // Two complete groups of clear, argument and message. Without the lock, the second sender
    // could clear the response or replace the argument while the first is still polling.
    const u32 expect[6][2] = {{regs::mmMP1_SMN_C2PMSG_90, 0}, {regs::mmMP1_SMN_C2PMSG_82, 0x11},
                              {regs::mmMP1_SMN_C2PMSG_66, chip_msg(SMU_MSG_GetSmuVersion)},
                              {regs::mmMP1_SMN_C2PMSG_90, 0}, {regs::mmMP1_SMN_C2PMSG_82, 0x22},
                              {regs::mmMP1_SMN_C2PMSG_66, chip_msg(SMU_MSG_GetDriverIfVersion)}};
    for (int i = 0; i < 6; i++) {
      EXPECT_EQ(w[i].reg, expect[i][0]) << i;
      EXPECT_EQ(w[i].value, expect[i][1]) << i;
    }
    ASSERT_EQ(smu_sw_fini(adev), 0);
  });
}

TEST(SmuMailbox, no_send_where_the_caller_cannot_sleep) {
  SmuBoard b;
  b.run([&](zeduve_device* adev, smu_context* smu) {
    SmuBoard::init_sw(adev);
    const uint64_t before = b.board.gpu->register_accesses();
    // Taking a mutex and polling may both sleep, so the send must check for this state first and
    // give up with -EBUSY.
    cpu::irq_disable();
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_GetSmuVersion, nullptr), -EBUSY);
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_GetSmuVersion, nullptr), -EBUSY);
    cpu::irq_enable();
    // Raising the count makes the code believe it runs inside an interrupt handler although
    // interrupts are enabled, which tests the second condition separately. It has to be lowered
    // again before anything that sleeps.
    context_count += HARDIRQ_OFFSET;
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_GetSmuVersion, nullptr), -EBUSY);
    context_count -= HARDIRQ_OFFSET;
    EXPECT_EQ(b.board.gpu->register_accesses(), before);
    // Three sends were refused but the warning appears once, so it is not repeated for each
    // refusal.
    EXPECT_EQ(b.board.lines_with("sent where the caller cannot sleep").size(), 1u);
    // An ordinary send works again, which shows that the refused ones did not leave message_lock
    // held.
    EXPECT_EQ(smu_cmn_send_smc_msg(smu, SMU_MSG_GetSmuVersion, nullptr), 0);
    ASSERT_EQ(smu_sw_fini(adev), 0);
  });
}

}  // namespace mailbox_test
