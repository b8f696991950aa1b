// The SMU's display mailbox of the APUs (zeduve_regs_clk_mgr.h): the
// display clock manager writes the parameter, clears the response and
// writes the message id, which starts the transaction; the firmware answers
// at once with "OK" in the response register and its reply in the
// parameter register.  The version query answers the firmware's version;
// every other message answers its parameter (a clock request is granted
// as asked: the reply is the clock in MHz).  A test can hold the firmware
// busy or make it fail.
#pragma once

#include <stdint.h>

#include <vector>

namespace sim {

class RegisterFile;

class SmuDisplayMailbox {
 public:
  struct Message {
    uint32_t id, param, reply;
  };
  // `version_msg` (none: ~0u) answers `version`.
  SmuDisplayMailbox(RegisterFile& regs, uint32_t version_msg, uint32_t version);
  SmuDisplayMailbox(const SmuDisplayMailbox&) = delete;
  SmuDisplayMailbox& operator=(const SmuDisplayMailbox&) = delete;

  const std::vector<Message>& messages() const { return messages_; }
  // The reply to the last message of this id (0: none came).
  uint32_t last_reply(uint32_t id) const;
  // Test switches: never answer (the response stays busy), or answer every
  // message with this result code (0: answer normally).
  void hold_busy(bool hold) { busy_ = hold; }
  void fail_with(uint32_t result) { fail_ = result; }

 private:
  void take(uint32_t id);
  RegisterFile& regs_;
  uint32_t version_msg_;
  uint32_t version_;
  bool busy_ = false;
  uint32_t fail_ = 0;
  std::vector<Message> messages_;
};

}  // namespace sim
