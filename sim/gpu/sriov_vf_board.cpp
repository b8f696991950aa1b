// The host's half of a virtual-function board.
#include "sim/gpu/sriov_vf_board.h"

#include "sim/fixtures/vi_power_tables.h"
#include "sim/gpu/engines/gc_v10_model.h"
#include "sim/gpu/micro/smu7_smc_model.h"
#include "sim/gpu/engines/sdma_model.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_gmc9.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"
#include "sim/gpu/gpu.h"
#include "sim/gpu/memory/soc15_hub_model.h"

namespace sim {

namespace {

void put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}
void put64(std::vector<uint8_t>& b, uint32_t at, uint64_t v) {
  put32(b, at, uint32_t(v));
  put32(b, at + 4, uint32_t(v >> 32));
}

}  // namespace

SriovVfBoard::SriovVfBoard(Gpu& gpu, SriovHostModel::Gen gen, uint32_t base)
    : gpu_(gpu), host_(&SriovHostModel::attach(gpu, gen, base)) {
  gpu_.set_iov_identifier(1);
  // The host loaded the copy engines' firmware.
  // On the SDMA 5.0 chips (Ziza 10, 14, 12) the host also owns the copy
  // engines' trap enables, which their guests do not set.
  const uint32_t chip = gpu_.profile().chip;
  const bool host_traps = chip >= orv::CHIP_ZIZA10 && chip <= orv::CHIP_ZIZA12;
  if (SdmaModel* sdma = gpu_.sdma())
    for (size_t i = 0; i < sdma->count(); ++i) {
      sdma->engine(i).set_firmware_by_host(true);
      if (host_traps) sdma->engine(i).enable_trap_by_host();
    }
  // And the RLC's of the GFX 10 chips, which their guests do not load.
  if (Gc10Model* gc = gpu_.gc10()) gc->set_rlc_by_host(true);
  // A VI function's SMC runs the host's firmware from the start: the guest
  // never starts it, it only has the SMC load the other engines' images.
  if (Smu7SmcModel* smc = gen == SriovHostModel::Gen::Vi ? gpu_.smu7_smc() : nullptr) {
    const auto files = fixtures::vi_smc_chip_files(chip);
    if (!files.empty() && files[0].second.size() > fixtures::kCiSmcImageOffset) {
      const std::string& f = files[0].second;
      smc->start_by_host(std::vector<uint8_t>(f.begin() + fixtures::kCiSmcImageOffset, f.end()),
                         fixtures::vi_smc_file(chip).start_address);
    }
  }
  // The host owns the GFX hub's system aperture: on a board that has not
  // started yet, it covers the VF's VRAM, the AGP aperture is closed and
  // the L1 TLB on before the guest starts.
  Soc15HubModel* hubs = gen != SriovHostModel::Gen::Vi ? gpu_.hubs() : nullptr;
  if (hubs && !gpu_.mc_apertures().programmed) hubs->host_system_aperture();
}

uint32_t SriovVfBoard::byte_sum(const std::vector<uint8_t>& bytes) {
  uint32_t s = 0;
  for (uint8_t b : bytes) s += b;
  return s;
}

void SriovVfBoard::write_pf2vf(uint64_t area, const Pf2vf& m) {
  std::vector<uint8_t> msg(kMsgBytes, 0);
  const uint32_t size = m.size ? m.size : m.version == 1 ? 44 : 172;
  put32(msg, 0, size);
  put32(msg, 4, m.version);
  uint32_t checksum_at;
  uint32_t key = 0;
  if (m.version == 1) {
    put32(msg, 36, m.feature_flags);
    checksum_at = 40;
    key = m.key;
  } else {
    const uint64_t block = m.block_offset ? m.block_offset : kDefaultBlockOffset;
    const uint32_t bytes = m.block_bytes >= 0 ? uint32_t(m.block_bytes) : uint32_t(8 * m.retired_pages.size());
    put32(msg, 20, m.feature_flags);
    put64(msg, 76, m.retired_pages.empty() && m.block_bytes < 0 ? 0 : block);
    put32(msg, 84, m.retired_pages.empty() && m.block_bytes < 0 ? 0 : bytes);
    put32(msg, 88, m.interval_ms);
    put64(msg, 92, m.uniq_id);
    put32(msg, 104, m.reg_access);
    for (int r = 0; r < 4; r++)
      for (int f = 0; f < 4; f++) put32(msg, 108 + 16 * r + 4 * f, m.mm_bw[r][f]);
    checksum_at = 16;
    std::vector<uint8_t> pages(8 * m.retired_pages.size());
    for (size_t i = 0; i < m.retired_pages.size(); i++) put64(pages, uint32_t(8 * i), m.retired_pages[i]);
    if (!pages.empty()) gpu_.vram_file().write(area + block, pages.data(), pages.size());
  }
  // The checksum covers the message's first `size` bytes with the field 0.
  uint32_t sum = key;
  for (uint32_t i = 0; i < size && i < kMsgBytes; i++) sum += msg[i];
  put32(msg, checksum_at, m.bad_checksum ? sum + 1 : sum);
  gpu_.vram_file().write(area + kPf2vfOffset, msg.data(), msg.size());
}

std::vector<uint8_t> SriovVfBoard::read_vf2pf(uint64_t area) const {
  std::vector<uint8_t> msg(kMsgBytes);
  gpu_.vram_file().read(area + kVf2pfOffset, msg.data(), msg.size());
  return msg;
}

}  // namespace sim
