/*
 * A write to the message register runs take(), which reads the parameter, records the exchange and
 * stores reply and result in the same register file.
 */
#include "sim/gpu/micro/smu_display_mailbox.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_clk_mgr_smu.h"
#include "sim/gpu/register_file.h"

namespace sim {

namespace c = orv::regs::clk;

SmuDisplayMailbox::SmuDisplayMailbox(RegisterFile& regs, uint32_t version_msg, uint32_t version)
    : regs_(regs), version_msg_(version_msg), version_(version) {
  regs_.on_write(4 * c::mmMP1_SMN_C2PMSG_67, [this](uint32_t, uint32_t v, uint32_t) { take(v); });
}

uint32_t SmuDisplayMailbox::last_reply(uint32_t id) const {
  // Searches from the newest message back, so a repeated id gives its latest reply.
  for (auto it = messages_.rbegin(); it != messages_.rend(); ++it)
    if (it->id == id) return it->reply;
  return 0;
}

void SmuDisplayMailbox::take(uint32_t id) {
  // While held busy, the message is not recorded either, and the response register keeps the
  // driver's cleared value.
  if (busy_) return;
  const uint32_t param = regs_.peek(4 * c::mmMP1_SMN_C2PMSG_83);
  uint32_t reply = param;
  if (id == version_msg_) reply = version_;
  messages_.push_back({id, param, reply});
  regs_.poke(4 * c::mmMP1_SMN_C2PMSG_83, reply);
  regs_.poke(4 * c::mmMP1_SMN_C2PMSG_91, fail_ ? fail_ : c::SMU_RESULT_OK);
}

}  // namespace sim
