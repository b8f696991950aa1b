// The SI SMC as the driver reaches it: the SRAM window (index 0x80, data
// 0x81, auto-increment in 0x8A) with its big-endian byte copy, the message
// and response registers, the SMC's reset and clock controls, the choice of
// the firmware file and the upload of its image.
//
// The window shares its index register with the device's SMC-space
// accessors, so every index/data sequence runs under the SMC index lock.
#include "drivers/gpu/drm/dov/pm/si_dpm.h"

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_common.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_ucode.h"
#include "include/drm/drm_print.h"
#include "include/kernel/firmware.h"
#include "include/kernel/printk.h"
#include "include/kernel/spinlock.h"
#include "include/kernel/string.h"
#include "include/kernel/timer.h"
#include "include/kernel/poll_bound.h"

namespace orv {

using namespace regs;

namespace {

// Caller holds the SMC index lock.  The whole access [address, address +
// bytes) must end at or below the limit.
int set_smc_sram_address(zeduve_device* adev, u32 address, u32 limit) {
  // The window moves whole 32-bit words, so an address with either low bit set is refused before a
  // register is touched.
  if (address & 3) return -EINVAL;
  // Testing address > limit first keeps limit - address from wrapping. With a limit of 0x100,
  // address 0xFC leaves 4 and passes, while 0x100 leaves 0 and is refused.
  if (address > limit || limit - address < 3) return -EINVAL;
  WREG32(si_mmSMC_IND_INDEX, address);
  // Auto-increment is switched off so that the index stays on this word. The tail code of
  // zeduve_si_copy_bytes_to_smc reads and then writes the same word and depends on that.
  WREG32(si_mmSMC_IND_ACCESS_CNTL, RREG32(si_mmSMC_IND_ACCESS_CNTL) & ~SI_AUTO_INCREMENT_IND_0);
  return 0;
}

}  // namespace

int zeduve_si_copy_bytes_to_smc(zeduve_device* adev, u32 smc_start_address, const u8* src, u32 byte_count,
                                u32 limit) {
  if (smc_start_address & 3) return -EINVAL;
  // Written as a subtraction because smc_start_address + byte_count could overflow 32 bits and
  // slip past the limit.
  if (smc_start_address > limit || byte_count > limit - smc_start_address) return -EINVAL;
  unsigned long flags;
  spin_lock_irqsave(&adev->smc_idx_lock, flags);
  int r = 0;
  u32 addr = smc_start_address;
  while (byte_count >= 4) {
    // Bytes are packed most significant first whatever the host's byte order: 11 22 33 44 in src
    // becomes the word 0x11223344.
    const u32 data = static_cast<u32>(src[0]) << 24 | static_cast<u32>(src[1]) << 16 |
                     static_cast<u32>(src[2]) << 8 | src[3];
    r = set_smc_sram_address(adev, addr, limit);
    // An error ends the copy, but the words written before it stay in SRAM; nothing is rolled
    // back.
    if (r) break;
    WREG32(si_mmSMC_IND_DATA, data);
    src += 4;
    byte_count -= 4;
    addr += 4;
  }
  // A tail of 1 to 3 bytes goes into the most significant bytes of the next
  // word; its low bytes stay as they are.
  if (!r && byte_count > 0) {
    r = set_smc_sram_address(adev, addr, limit);
    if (!r) {
      u32 original = RREG32(si_mmSMC_IND_DATA);
      // For a tail of 3 bytes AA BB CC the shift is 8, the loop builds 0x00AABBCC, the shift makes
      // it 0xAABBCC00, and the mask 0xFF brings back the lowest byte of the old word. The tail is
      // 1 to 3 bytes, so the shift is 8, 16 or 24 and never reaches 32.
      u32 extra_shift = 8 * (4 - byte_count);
      u32 data = 0;
      for (u32 i = 0; i < byte_count; ++i) data = data << 8 | *src++;
      data <<= extra_shift;
      data |= original & ~(~0u << extra_shift);
      r = set_smc_sram_address(adev, addr, limit);
      if (!r) WREG32(si_mmSMC_IND_DATA, data);
    }
  }
  spin_unlock_irqrestore(&adev->smc_idx_lock, flags);
  return r;
}

int zeduve_si_read_smc_sram_dword(zeduve_device* adev, u32 smc_address, u32* value, u32 limit) {
  unsigned long flags;
  spin_lock_irqsave(&adev->smc_idx_lock, flags);
  const int r = set_smc_sram_address(adev, smc_address, limit);
  // The caller's value is written only on success and keeps its old content when the address is
  // refused.
  if (!r) *value = RREG32(si_mmSMC_IND_DATA);
  spin_unlock_irqrestore(&adev->smc_idx_lock, flags);
  return r;
}

int zeduve_si_write_smc_sram_dword(zeduve_device* adev, u32 smc_address, u32 value, u32 limit) {
  unsigned long flags;
  spin_lock_irqsave(&adev->smc_idx_lock, flags);
  const int r = set_smc_sram_address(adev, smc_address, limit);
  if (!r) WREG32(si_mmSMC_IND_DATA, value);
  spin_unlock_irqrestore(&adev->smc_idx_lock, flags);
  return r;
}

bool zeduve_si_is_smc_running(zeduve_device* adev) {
  const u32 rst = adev->smc_rreg(adev, si_ixSMC_SYSCON_RESET_CNTL);
  const u32 clk = adev->smc_rreg(adev, si_ixSMC_SYSCON_CLOCK_CNTL_0);
  // Both conditions must hold: out of reset and clock not disabled. Messages and the idle wait
  // depend on this test, as a stopped SMC would not answer and the poll would run to its end.
  return !(rst & SI_RST_REG) && !(clk & SI_CK_DISABLE);
}

u32 zeduve_si_send_msg_to_smc(zeduve_device* adev, u8 msg) {
  if (!zeduve_si_is_smc_running(adev)) return SI_SMC_RESULT_FAILED;
  WREG32(si_mmSMC_MESSAGE_0, msg);
  // The wait takes up to usec_timeout rounds with a delay of one microsecond each. Any nonzero
  // response ends it, success or not.
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (RREG32(si_mmSMC_RESP_0) != 0) break;
    udelay(1);
  }
  // The register is read again and returned raw, so a result of 0 means that no answer was seen
  // before the poll ended.
  return RREG32(si_mmSMC_RESP_0);
}

u32 si_send_msg_to_smc_with_parameter(zeduve_device* adev, u8 msg, u32 parameter) {
  // The parameter has to be in the scratch register before the message is written, because the SMC
  // may act on the message at once.
  WREG32(si_mmSMC_SCRATCH0, parameter);
  return zeduve_si_send_msg_to_smc(adev, msg);
}

// Returns 1 whether the SMC was already stopped, went idle or stayed busy until the poll ended.
u32 zeduve_si_wait_for_smc_inactive(zeduve_device* adev) {
  if (!zeduve_si_is_smc_running(adev)) return 1;
  for (u32 i = 0; poll_more(i, adev->usec_timeout, __func__); ++i) {
    if (!(adev->smc_rreg(adev, si_ixSMC_SYSCON_CLOCK_CNTL_0) & SI_CKEN)) break;
    udelay(1);
  }
  return 1;
}

void zeduve_si_start_smc(zeduve_device* adev) {
  const u32 v = adev->smc_rreg(adev, si_ixSMC_SYSCON_RESET_CNTL);
  adev->smc_wreg(adev, si_ixSMC_SYSCON_RESET_CNTL, v & ~SI_RST_REG);
}

void zeduve_si_reset_smc(zeduve_device* adev) {
  // The values read are thrown away; the four reads are there for their effect on the bus and must
  // come before the reset bit is set.
  for (int i = 0; i < 4; ++i) (void)RREG32(si_mmCB_CGTT_SCLK_CTRL);
  const u32 v = adev->smc_rreg(adev, si_ixSMC_SYSCON_RESET_CNTL);
  adev->smc_wreg(adev, si_ixSMC_SYSCON_RESET_CNTL, v | SI_RST_REG);
}

void zeduve_si_smc_clock(zeduve_device* adev, bool enable) {
  const u32 v = adev->smc_rreg(adev, si_ixSMC_SYSCON_CLOCK_CNTL_0);
  // The register bit disables the clock, so enabling clears it and disabling sets it. The
  // read-modify-write keeps the other bits.
  adev->smc_wreg(adev, si_ixSMC_SYSCON_CLOCK_CNTL_0, enable ? v & ~SI_CK_DISABLE : v | SI_CK_DISABLE);
}

void zeduve_si_program_jump_on_start(zeduve_device* adev) {
  // The limit passed is 5, which admits the single word at address 0: a next word at 4 would leave
  // only 1 and be refused.
  static constexpr u8 data[4] = {0x0E, 0x00, 0x40, 0x40};
  (void)zeduve_si_copy_bytes_to_smc(adev, 0x0, data, 4, sizeof(data) + 1);
}

int zeduve_si_load_smc_ucode(zeduve_device* adev, u32 limit) {
  const firmware* fw = adev->pm.fw;
  if (!fw) return -EINVAL;
  // The header fields are read through a cast, so the file must hold at least the whole header
  // first.
  if (fw->size < sizeof(smc_firmware_header_v1_0)) return -EINVAL;
  const auto* hdr = reinterpret_cast<const smc_firmware_header_v1_0*>(fw->data);
  zeduve_ucode_print_smc_hdr(&hdr->header);
  adev->pm.fw_version = hdr->header.ucode_version;
  const u32 ucode_start_address = hdr->ucode_start_addr;
  u32 ucode_size = hdr->header.ucode_size_bytes;
  const u32 offset = hdr->header.ucode_array_offset_bytes;
  // The upload loop below takes only whole words, so a size that is not a multiple of 4 would lose
  // its last bytes.
  if (ucode_size & 3) return -EINVAL;
  // The image comes from a file: it must lie inside the file and fit below
  // the SRAM limit before a word is written.
  if (offset > fw->size || ucode_size > fw->size - offset) return -EINVAL;
  if (ucode_start_address & 3) return -EINVAL;
  if (ucode_start_address > limit || ucode_size > limit - ucode_start_address) return -EINVAL;
  const u8* src = fw->data + offset;
  unsigned long flags;
  spin_lock_irqsave(&adev->smc_idx_lock, flags);
  // The start address is set once and auto-increment moves the index after each data write. The
  // lock is held for the whole image, since another user of the index would send the remaining
  // words elsewhere.
  WREG32(si_mmSMC_IND_INDEX, ucode_start_address);
  WREG32(si_mmSMC_IND_ACCESS_CNTL, RREG32(si_mmSMC_IND_ACCESS_CNTL) | SI_AUTO_INCREMENT_IND_0);
  while (ucode_size >= 4) {
    const u32 data = static_cast<u32>(src[0]) << 24 | static_cast<u32>(src[1]) << 16 |
                     static_cast<u32>(src[2]) << 8 | src[3];
    WREG32(si_mmSMC_IND_DATA, data);
    src += 4;
    ucode_size -= 4;
  }
  // Auto-increment goes off before the lock is released, so that the next index/data user finds an
  // index that stays where it was put.
  WREG32(si_mmSMC_IND_ACCESS_CNTL, RREG32(si_mmSMC_IND_ACCESS_CNTL) & ~SI_AUTO_INCREMENT_IND_0);
  spin_unlock_irqrestore(&adev->smc_idx_lock, flags);
  return 0;
}

// Picks the file by chip type, and within a type by PCI device and revision. For CHIP_DAZEVO,
// device 0x6665 gives dazevo_k at revision 0x83, ruvo_k_2 at 0xc3 and plain dazevo at other
// revisions.
void si_smc_firmware_name(zeduve_device* adev, char* buf, u32 size) {
  const u32 dev = adev->pdev->device;
  const u32 rev = adev->pdev->revision;
  const char* chip = nullptr;
  switch (adev->asic_type) {
    case CHIP_VEZIZU: chip = "vezizu"; break;
    case CHIP_ROVAZAZI:
      chip = rev == 0x81 && (dev == 0x6810 || dev == 0x6811) ? "rovazazi_k" : "rovazazi";
      break;
    case CHIP_VODEZ:
      if ((dev == 0x6820 && (rev == 0x81 || rev == 0x83)) || (dev == 0x6821 && (rev == 0x83 || rev == 0x87)) ||
          (rev == 0x87 && (dev == 0x6823 || dev == 0x682b)))
        chip = "vodez_k";
      else
        chip = "vodez";
      break;
    case CHIP_RIZOV:
      if ((rev == 0x81 && (dev == 0x6600 || dev == 0x6604 || dev == 0x6605 || dev == 0x6610)) ||
          (rev == 0x83 && dev == 0x6610))
        chip = "rizov_k";
      else
        chip = "rizov";
      break;
    case CHIP_DAZEVO:
      if ((rev == 0x81 && dev == 0x6660) ||
          (rev == 0x83 && (dev == 0x6660 || dev == 0x6663 || dev == 0x6665 || dev == 0x6667)))
        chip = "dazevo_k";
      else if (rev == 0xc3 && dev == 0x6665)
        chip = "ruvo_k_2";
      else
        chip = "dazevo";
      break;
    default: BUG();
  }
  snprintf(buf, size, "zeduve/%s_smc.bin", chip);
}

int si_init_microcode(zeduve_device* adev) {
  // The longest name built, zeduve/rovazazi_k_smc.bin, takes 25 characters and the terminator, so
  // 30 bytes are enough.
  char fw_name[30];
  si_smc_firmware_name(adev, fw_name, sizeof(fw_name));
  int err = request_firmware(&adev->pm.fw, fw_name, &adev->pdev->dev);
  if (!err) err = zeduve_ucode_validate(adev->pm.fw);
  if (err) {
    DRM_ERROR("si_smc: Failed to load firmware. err = %d\"%s\"\n", err, fw_name);
    release_firmware(adev->pm.fw);
    // The pointer is cleared after the release so that a later zeduve_si_load_smc_ucode returns
    // -EINVAL instead of reading freed memory.
    adev->pm.fw = nullptr;
  }
  return err;
}

}  // namespace orv
