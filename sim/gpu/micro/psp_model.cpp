// Security processor model.  The bootloader answers its stage commands once
// the private buffer holds the stage's model tag; the SOS executes the
// frames of its ring at each write-pointer write and writes the fence.
#include "sim/gpu/micro/psp_model.h"

#include "sim/gpu/display/dce_dmcu_model.h"
#include "sim/gpu/display/dmub_model.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dce11_dmcu.h"
#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_soc15.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_discovery.h"
#include "sim/fixtures/firmware.h"
#include "sim/gpu/gpu.h"

namespace sim {

namespace {
// Bit 31 marks a message register as ready; the bootloader answers in 35 and the ring replies in
// 64 or 101 carry it.
constexpr uint32_t kReady = 0x80000000u;
// Writes to these registers are traced. Just 35, 64, 67 and 101 also start work; the rest hold
// parameters or status that the handlers peek at or poke.
constexpr uint32_t kUsed[] = {33, 35, 36, 64, 67, 69, 70, 71, 101, 102, 103};
// Message register n at dword 0x40 + n of the MP0 segment.
constexpr uint32_t msg(uint32_t n) { return 0x40 + n; }
static_assert(msg(35) == orv::regs::mp0_mmMP0_SMN_C2PMSG_35 && msg(81) == orv::regs::mp0_mmMP0_SMN_C2PMSG_81);

std::string hex(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "0x%x", v);
  return b;
}

// A null result means the command loads no tagged stage, and bootloader() then tries its other
// commands.
const char* stage_tag(uint32_t cmd) {
  switch (cmd) {
    case 0x10000: return "PSP-SYSDRV";
    case 0x20000: return "PSP-SOS";
    case 0x80000: return "PSP-KDB";
    case 0xB0000: return "PSP-SOCDRV";
    case 0xC0000: return "PSP-INTFDRV";
    case 0xD0000: return "PSP-DBGDRV";
    case 0x10000000: return "PSP-SPL";
    default: return nullptr;
  }
}
}  // namespace

// The register hooks capture `this`, so the model must stay at its address for as long as the
// register file can call them.
PspModel::PspModel(Gpu& gpu) : gpu_(gpu) {
  mp0_ = gpu.profile().base(orv::MP0_HWIP, 0, 0);
  RegisterFile& r = gpu_.regs();
  r.set_reset(reg(35), kReady);
  r.set_reset(reg(64), kReady);
  for (uint32_t n : kUsed)
    r.on_write(reg(n), [this, n](uint32_t, uint32_t v, uint32_t) {
      trace_.push_back("w" + std::to_string(n) + "=" + hex(v));
      if (n == 35) bootloader(v);
      else if (n == 64) ring_command(v, false);
      else if (n == 101) ring_command(v, true);
      else if (n == 67) consume(v);
    });
  // With the counter at 2, the first read still returns the stored value; the second brings it to
  // 0, stores 1 and returns 1. The literal is needed because `stored` was fetched before the poke.
  r.on_read(reg(81), [this](uint32_t, uint32_t stored) {
    if (sos_starting_ && --sos_starting_ == 0) {
      poke(81, 1);
      return 1u;
    }
    return stored;
  });
  // The fault hides bit 31 at read time and leaves the stored value alone, so switching it off
  // makes the register show ready again.
  r.on_read(reg(35), [this](uint32_t, uint32_t stored) { return faults_.never_ready ? stored & ~kReady : stored; });
}

uint32_t PspModel::reg(uint32_t n) const { return 4 * (mp0_ + msg(n)); }
uint32_t PspModel::peek(uint32_t n) const { return gpu_.regs().peek(reg(n)); }
void PspModel::poke(uint32_t n, uint32_t v) { gpu_.regs().poke(reg(n), v); }

// The reset value is set along with the current one, so that a register reset keeps the chosen
// state.
void PspModel::set_sos_running(bool on) {
  gpu_.regs().set_reset(reg(81), on ? 1 : 0);
  poke(81, on ? 1 : 0);
}

uint32_t PspModel::rd(uint64_t a) const {
  uint32_t v = 0;
  gpu_.read_back32(a, &v);
  return v;
}
void PspModel::wr(uint64_t a, uint32_t v) { gpu_.write_back32(a, v); }

const std::vector<FwCatalogueEntry>& PspModel::catalogue() const { return gpu_.fw_catalogue().entries(); }

// Reads 64 bytes as 16 dwords and forces a final NUL, so the string calls stay inside the buffer.
// Without the model's prefix it returns false and leaves `*tag` untouched.
bool PspModel::read_tag(uint64_t addr, std::string* tag) const {
  char buf[64];
  for (int i = 0; i < 16; ++i) {
    const uint32_t w = rd(addr + 4 * i);
    memcpy(buf + 4 * i, &w, 4);
  }
  buf[63] = 0;
  const size_t n = strlen(fixtures::kFwModelTag);
  if (memcmp(buf, fixtures::kFwModelTag, n) != 0) return false;
  *tag = std::string(buf + n, strnlen(buf + n, 63 - n));
  return true;
}

void PspModel::bootloader(uint32_t cmd) {
  // Register 36 holds the private buffer's address in 1 MB units: 0x12 means 0x1200000.
  const uint64_t buf = uint64_t(peek(36)) << 20;
  uint32_t answer = ready_value_ | faults_.bl_error;
  if (const char* want = stage_tag(cmd)) {
    std::string tag;
    if (!read_tag(buf, &tag) || tag != want) answer = kReady | 0x1;   // the stage's signature check failed
    else stages_.push_back(want);
    // The SOS shows its sign of life a moment after the command.
    if (cmd == 0x20000 && !(answer & 0xFFFF)) sos_starting_ = 2;
  } else if (cmd == 0x4800000) {
    answer = kReady | faults_.usbc_status;
  } else if (cmd == 0x2000000) {
    poke(36, 0x00010002);   // the USB-C PD firmware version
  }
  // poke must not run the write hook, or the answer would be taken for a new bootloader command.
  poke(35, answer);
}

// The physical function uses 64 for commands, 69 to 71 for address and size, and 67 as write
// pointer. A virtual function uses 101 for commands, 102 and 103 for the address, and a fixed 4 KB
// ring.
void PspModel::ring_command(uint32_t cmd, bool vf) {
  const uint32_t reply = vf ? 101 : 64;
  switch (cmd) {
    case 0x20000:
      ring_addr_ = vf ? (uint64_t(peek(103)) << 32 | peek(102)) : (uint64_t(peek(70)) << 32 | peek(69));
      ring_size_ = vf ? 0x1000 : peek(71);
      rptr_ = 0;
      // For a virtual function, 102 first carries the low address half and then serves as write
      // pointer, so the address has to be read before this zero is stored.
      poke(vf ? 102 : 67, 0);   // a new ring starts empty
      break;
    // Size 0 is the mark of a ring that is not live; consume() then ignores write pointers.
    case 0x30000: case 0xC0000: ring_size_ = 0; break;
    case 0x70000:
      // The mode-1 reset restarts the chip: the SOS is gone until the
      // bootloader starts it again.
      set_sos_running(false);
      // Cancels a pending start; otherwise later reads of register 81 would bring the SOS back
      // without a bootloader command.
      sos_starting_ = 0;
      poke(33, kReady);
      break;
    case 0x80000: break;   // interrupt routing: parameters in 69 and 70
    case 0x90000: consume(peek(102)); break;
    default: break;
  }
  poke(reply, kReady);
}

// Pointers count dwords and a frame takes 16 of them. A 4 KB ring has 1024 dwords, or 64 frames,
// so a write pointer of 1024 wraps to 0. The guard ends the loop when the pointer is not a
// multiple of 16 and could never be met.
void PspModel::consume(uint32_t wptr) {
  if (!ring_size_) return;
  const uint32_t ring_dw = ring_size_ / 4;
  for (int guard = 0; rptr_ != wptr % ring_dw && guard < 64; ++guard) {
    // Dwords 0 and 1 of a frame give the command buffer, 3 and 4 the fence address, and 5 the
    // fence value.
    const uint64_t f = ring_addr_ + 4ull * rptr_;
    execute(uint64_t(rd(f + 4)) << 32 | rd(f), uint64_t(rd(f + 16)) << 32 | rd(f + 12), rd(f + 20));
    rptr_ = (rptr_ + 16) % ring_dw;
  }
}

// Word 2 of the command buffer is the id and parameters start at word 7. The response starts at
// byte 864 with the status, and the cases fill in their own fields after it.
void PspModel::execute(uint64_t c, uint64_t fence_addr, uint32_t fence_value) {
  auto word = [&](uint32_t n) { return rd(c + 4ull * n); };
  const uint32_t id = word(2);
  uint32_t status = 0;
  std::string line = "cmd " + std::to_string(id);
  std::string tag;
  // Formed for all ids, but it is an address just for commands that pass one; INVOKE_CMD, for
  // example, has its session and command in these words.
  const uint64_t img = uint64_t(word(8)) << 32 | word(7);
  switch (id) {
    case 6: {   // LOAD_IP_FW
      line += " " + std::to_string(word(10));
      // A refused image is not placed and not recorded.
      if (!read_tag(img, &tag) || (faults_.status_cmd == id && faults_.status)) {
        status = 0xA;
        break;
      }
      {
        // The catalogue entry records the full size from word 9, while the copied bytes stop at
        // kKeptBytes.
        std::vector<uint8_t> kept(std::min<size_t>(word(9), FwCatalogue::kKeptBytes));
        gpu_.gpu_read(img, kept.data(), kept.size());
        gpu_.fw_catalogue().add({word(10), word(9), tag, std::move(kept)});
      }
      // The display microcontroller's image: the instructions after the
      // 256-byte PSP header must be the model's.
      if (tag == "DMCUB" && gpu_.dmub()) {
        std::string inst;
        gpu_.dmub()->set_psp_loaded(read_tag(img + 256, &inst) && inst == "DMCUB");
      }
      // The APU's DMCU image: the microcontroller then reports itself
      // loaded and waits for the driver's initialisation command.
      if (tag == "DMCU" && gpu_.dcn_apu_display() && gpu_.dmcu())
        gpu_.dmcu()->set_state(orv::regs::dce11_dmcu::DMCU_LOADED_UNINITIALIZED);
      // Images are laid one after another, rounded up to 4 KB: after one of 0x1234 bytes the next
      // starts 0x2000 further on. SETUP_TMR starts over at offset 0.
      const uint64_t at = tmr_addr_ + tmr_next_;
      tmr_next_ += (word(9) + 0xFFF) & ~0xFFFu;
      wr(c + 872, uint32_t(at));
      wr(c + 876, uint32_t(at >> 32));
      break;
    }
    case 5: case 9:   // SETUP_TMR / SETUP_VMR
      tmr_addr_ = img;
      tmr_size_ = word(9);
      tmr_next_ = 0;
      line += " " + hex(word(9));
      break;
    case 7: case 10: tmr_size_ = 0; tmr_addr_ = 0; break;
    case 32:   // ID_LOAD_TOC: the TOC names the TMR size after its tag
      if (!read_tag(img, &tag) || tag != "PSP-TOC") {
        status = 0xA;
        break;
      }
      wr(c + 880, rd(img + 32));
      break;
    case 4: case 1:   // LOAD_ASD / LOAD_TA
      if (!read_tag(img, &tag)) {
        status = 0xA;
        break;
      }
      line += " " + tag;
      // Ids count up from 1 and are not reused after an unload. LOAD_ASD gets an id too but no
      // entry in ta_sessions_, so invoking it traces "no-session".
      wr(c + 868, ++session_);
      if (id == 1) {
        const std::string name = tag.rfind("PSP-", 0) == 0 ? tag.substr(4) : tag;
        const uint64_t shared = uint64_t(word(11)) << 32 | word(10);
        ta_sessions_[session_] = {name, shared};
        if (name == "TA-RAS") wr(shared + 8, ta_.ras_load_status);
      }
      break;
    case 3: ta_invoke(word(7), word(8), &line); break;   // INVOKE_CMD
    case 11: {   // PROG_REG: a control register the host owns, for a virtual function
      line += " " + std::to_string(word(8)) + " " + hex(word(7));
      static const char* const kRegs[] = {"IH_RB_CNTL", "IH_RB_CNTL_RING1", "IH_RB_CNTL_RING2"};
      const uint32_t which = word(8);
      const NamedReg* target = nullptr;
      if (which < 3)
        for (const NamedReg& r : gpu_.profile().regs)
          if (std::string(r.name) == kRegs[which]) target = &r;
      if (!target) {
        status = 0xA;
        break;
      }
      // Written as the host writes it: whatever watches the register sees it.
      gpu_.regs().mmio_write(4 * target->dword, 4, word(7));
      break;
    }
    case 34:   // BOOT_CFG
      // Word 8 equal to 1 stores the configuration; other values read it back into the output
      // word.
      if (word(8) == 1) boot_cfg_ = word(9);
      else wr(c + 928, boot_cfg_);
      line += " " + std::to_string(word(8));
      break;
    case 2: {   // UNLOAD_TA
      auto it = ta_sessions_.find(word(7));
      if (it != ta_sessions_.end()) {
        line += " " + it->second.name;
        ta_sessions_.erase(it);
      }
      break;
    }
    case 15:   // GET_FW_ATTESTATION: the database address in the output words
      wr(c + 928, uint32_t(attestation_db));
      wr(c + 932, uint32_t(attestation_db >> 32));
      break;
    case 33: break;
    default: status = 0x100; break;
  }
  // The scripted status replaces the real one after the command has taken effect; LOAD_IP_FW alone
  // checks it beforehand and refuses the image.
  if (faults_.status_cmd == id) status = faults_.status;
  wr(c + 864, status);
  // Copies whole dwords, at most 96 bytes, and can overwrite the status just written; one to three
  // leftover bytes are dropped.
  for (size_t i = 0; i + 4 <= faults_.response.size() && i < 96; i += 4) {
    uint32_t w;
    memcpy(&w, &faults_.response[i], 4);
    wr(c + 864 + i, w);
  }
  trace_.push_back(line);
  if (faults_.silent_cmd == id) return;
  // The fence comes last, so a driver that sees it finds the response complete.
  wr(fence_addr, fence_value ^ faults_.fence_xor);
}

std::vector<std::string> PspModel::ta_sessions() const {
  std::vector<std::string> out;
  for (const auto& [id, s] : ta_sessions_) out.push_back(s.name);
  return out;
}

void PspModel::ta_invoke(uint32_t session, uint32_t command, std::string* line) {
  auto it = ta_sessions_.find(session);
  if (it == ta_sessions_.end()) {
    *line += " no-session";
    return;
  }
  const std::string& name = it->second.name;
  const uint64_t b = it->second.shared;
  *line += " " + name + " " + std::to_string(command);
  // The XGMI application's initialize and topology queries name the data
  // partition they ask for (flag byte 12).
  if (name == "TA-XGMI" && (command == 0 || command == 3) && (rd(b + 12) & 0xFF)) *line += " extended";
  // Memory is accessed by dword, so a byte is merged into its aligned dword: for an address ending
  // in 1 the shift is 8 and the other three bytes are kept.
  auto put8 = [&](uint64_t at, uint8_t v) {
    const uint64_t w = at & ~3ull;
    const uint32_t shift = 8 * uint32_t(at & 3);
    wr(w, (rd(w) & ~(0xFFu << shift)) | uint32_t(v) << shift);
  };
  if (name == "TA-XGMI") {
    switch (command) {
      case 1: case 2: {
        const uint64_t v = command == 1 ? ta_.node_id : ta_.hive_id;
        wr(b + 1048, uint32_t(v));
        wr(b + 1052, uint32_t(v >> 32));
        break;
      }
      case 3: case 11: {
        const uint32_t asked = rd(b + 16);
        const bool extended = command == 3 && (rd(b + 12) & 0xFF);
        const int32_t answer = extended && ta_.extended_topology_nodes >= 0 ? ta_.extended_topology_nodes : ta_.topology_nodes;
        const uint32_t n = answer >= 0 ? uint32_t(answer) : asked;
        wr(b + 1048, n);
        // The nodes the record has room for; a larger count is the fault.
        for (uint32_t i = 0; i < n && i < 64; ++i) {
          // Input records start at byte 24 and answers at 1056, 16 bytes apiece; node 2 is read at
          // 56 and written at 1088. The 64 input records end at 1048, just where the answer's
          // count lies.
          const uint64_t in = b + 24 + 16 * i, out = b + 1056 + 16 * i;
          wr(out, i < asked ? rd(in) : 0x2000 + i);
          wr(out + 4, i < asked ? rd(in + 4) : 0);
          wr(out + 8, 0);
          // Read back from the answer, so that invented nodes (0x2000 + i, past those asked for)
          // can also match a scripted peer.
          const uint64_t node = uint64_t(rd(out)) | uint64_t(rd(out + 4)) << 32;
          const auto peer = ta_.peers.find(node);
          const uint8_t hops = peer != ta_.peers.end() ? peer->second.hops : ta_.hops;
          const uint8_t links = peer != ta_.peers.end() ? peer->second.links : ta_.links;
          put8(out + 8, command == 3 ? hops : links);
          if (command == 3) put8(out + 9, 1);
          wr(out + 12, i < asked ? rd(in + 12) : 0);
        }
        break;
      }
      default: break;
    }
  } else if (name == "TA-RAS") {
    wr(b + 8, ta_.ras_status);
    wr(b + 12, ta_.ras_if_version);
    put8(b + 1041, ta_.ras_ecc_switch_disabled);
    put8(b + 1042, ta_.ras_reg_access_blocked);
  } else if (name == "TA-RAP") {
    wr(b + 12, ta_.rap_status);
  } else if (name.rfind("TA-SECUREDIS", 0) == 0) {   // the tag may be cut to its field
    wr(b + 4, ta_.securedisplay_status);
    wr(b + 32, ta_.securedisplay_query);
  }
  // Runs after the application's own answer so that scripted bytes win, and stops at the end of
  // the 16 KB buffer.
  for (size_t i = 0; i < ta_.reply.size() && ta_.reply_at + i < 0x4000; ++i) put8(b + ta_.reply_at + i, ta_.reply[i]);
}

// A non-negative `count` goes into the header in place of the real number of entries, which lets
// the two disagree. The directory has room for 64 entries, so callers should pass no more.
void PspModel::write_runtime_db(const std::vector<DbEntry>& entries, uint16_t cookie, int count) {
  Vram& v = gpu_.vram_file();
  const uint64_t base = gpu_.vram_size() - (1u << 20);
  const uint32_t n = count >= 0 ? uint32_t(count) : uint32_t(entries.size());
  v.write32(base, cookie);
  v.write32(base + 4, n);
  uint32_t rec = 8 + 8 * 64;
  for (size_t i = 0; i < entries.size(); ++i) {
    v.write32(base + 8 + 8 * i, entries[i].type);
    // The low half is the record's offset and the high half its size. A first record of 20 bytes
    // gives 520 | 20 << 16, or 0x140208; rounding up to 8 puts the next one at 544.
    v.write32(base + 12 + 8 * i, rec | uint32_t(entries[i].record.size()) << 16);
    v.write(base + rec, entries[i].record.data(), entries[i].record.size());
    rec += (uint32_t(entries[i].record.size()) + 7) & ~7u;
  }
}

}  // namespace sim
