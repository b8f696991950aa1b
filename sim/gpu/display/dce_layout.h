// Where a legacy display generation puts the registers that move between
// generations: CRTC, hot-plug, digital-encoder and audio-pin instances, the
// display interrupt status registers, the hot-plug, endpoint and DMIF
// registers, and the vblank/vline interrupt enables and acknowledges.  The
// values come from each generation's register header (DCE 6 on the SI
// chips, DCE 8 on the CIK chips, DCE 10/11 on the VI chips); the per-CRTC
// registers the header names by their CRTC-0 offset are the same in every
// generation.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/dce_v10_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v6_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/include/dce_v8_0_regs.h"
#include "drivers/gpu/drm/dov/zeduve/zeduve_chip.h"

namespace sim {

struct DceLayout {
  int generation;   // 6, 8 or 10 (DCE 10 and 11 share the layout)
  const uint32_t* crtc_offsets;      // 6
  const uint32_t* disp_status;       // 6
  const uint32_t* hpd_offsets;       // 6
  const uint32_t* dig_offsets;
  int num_dig;
  const uint32_t* audio_pin_offsets;
  int num_audio_pins;
  uint32_t hpd_int_status, hpd_int_control, hpd_control;
  uint32_t hpd_toggle_filter;        // 0: none
  uint32_t endpoint_index, endpoint_data;
  uint32_t dmif_base, dmif_stride;
  uint32_t gpio_hpd;
  // Per-CRTC interrupt enables (dword, bit; vline 0 where there is none),
  // their acknowledges, and the endpoint index's write-enable bit (0: none).
  uint32_t vblank_enable, vblank_bit, vline_enable, vline_bit;
  uint32_t vblank_ack, vline_ack;
  uint32_t index_write_enable;
  uint32_t dmif(int crtc) const { return dmif_base + dmif_stride * uint32_t(crtc); }
};

inline constexpr DceLayout kDce8Layout = {
    8,
    orv::regs::dce8::CRTC_OFFSETS,
    orv::regs::dce8::DISP_INTERRUPT_STATUS,
    orv::regs::dce8::HPD_OFFSETS,
    orv::regs::dce8::DIG_OFFSETS,
    7,
    orv::regs::dce8::AUDIO_PIN_OFFSETS,
    7,
    orv::regs::dce8::mmDC_HPD1_INT_STATUS,
    orv::regs::dce8::mmDC_HPD1_INT_CONTROL,
    orv::regs::dce8::mmDC_HPD1_CONTROL,
    0,
    orv::regs::dce8::mmAUDIO_F0_CODEC_ENDPOINT_INDEX,
    orv::regs::dce8::mmAUDIO_F0_CODEC_ENDPOINT_DATA,
    orv::regs::dce8::mmPIPE0_DMIF_BUFFER_CONTROL,
    orv::regs::dce8::DMIF_BUFFER_CONTROL_STRIDE,
    orv::regs::dce8::mmDC_GPIO_HPD_A,
    orv::regs::dce8::mmLB_INTERRUPT_MASK,
    orv::regs::dce8::VBLANK_INTERRUPT_MASK,
    orv::regs::dce8::mmLB_INTERRUPT_MASK,
    orv::regs::dce8::VLINE_INTERRUPT_MASK,
    orv::regs::dce8::mmLB_VBLANK_STATUS,
    orv::regs::dce8::mmLB_VLINE_STATUS,
    0,
};

// DCE 6 keeps DCE 8's instances with six digital encoders and audio pins; its
// vblank enable is a register of its own, it has no vline enable, and its
// endpoint index carries a write-enable bit above the register number.
inline constexpr DceLayout kDce6Layout = {
    6,
    orv::regs::dce8::CRTC_OFFSETS,
    orv::regs::dce8::DISP_INTERRUPT_STATUS,
    orv::regs::dce8::HPD_OFFSETS,
    orv::regs::dce8::DIG_OFFSETS,
    6,
    orv::regs::dce8::AUDIO_PIN_OFFSETS,
    6,
    orv::regs::dce8::mmDC_HPD1_INT_STATUS,
    orv::regs::dce8::mmDC_HPD1_INT_CONTROL,
    orv::regs::dce8::mmDC_HPD1_CONTROL,
    0,
    orv::regs::dce8::mmAUDIO_F0_CODEC_ENDPOINT_INDEX,
    orv::regs::dce8::mmAUDIO_F0_CODEC_ENDPOINT_DATA,
    orv::regs::dce8::mmPIPE0_DMIF_BUFFER_CONTROL,
    orv::regs::dce8::DMIF_BUFFER_CONTROL_STRIDE,
    orv::regs::dce8::mmDC_GPIO_HPD_A,
    orv::regs::dce6::mmINT_MASK,
    orv::regs::dce6::VBLANK_INT_MASK,
    0,
    0,
    orv::regs::dce6::mmVBLANK_STATUS,
    orv::regs::dce6::mmVLINE_STATUS,
    orv::regs::dce6::AZ_ENDPOINT_REG_WRITE_EN,
};

inline constexpr DceLayout kDce10Layout = {
    10,
    orv::regs::dce10::CRTC_OFFSETS,
    orv::regs::dce10::DISP_INTERRUPT_STATUS,
    orv::regs::dce10::HPD_OFFSETS,
    orv::regs::dce10::DIG_OFFSETS,
    orv::regs::dce10::DCE11_NUM_DIG_MAX,
    orv::regs::dce10::AUDIO_PIN_OFFSETS,
    8,
    orv::regs::dce10::mmDC_HPD1_INT_STATUS,
    orv::regs::dce10::mmDC_HPD1_INT_CONTROL,
    orv::regs::dce10::mmDC_HPD1_CONTROL,
    orv::regs::dce10::mmDC_HPD1_TOGGLE_FILT_CNTL,
    orv::regs::dce10::mmAUDIO_F0_CODEC_ENDPOINT_INDEX,
    orv::regs::dce10::mmAUDIO_F0_CODEC_ENDPOINT_DATA,
    orv::regs::dce10::mmPIPE0_DMIF_BUFFER_CONTROL,
    1,
    orv::regs::dce10::mmDC_GPIO_HPD_A,
    orv::regs::dce8::mmLB_INTERRUPT_MASK,
    orv::regs::dce8::VBLANK_INTERRUPT_MASK,
    orv::regs::dce8::mmLB_INTERRUPT_MASK,
    orv::regs::dce8::VLINE_INTERRUPT_MASK,
    orv::regs::dce8::mmLB_VBLANK_STATUS,
    orv::regs::dce8::mmLB_VLINE_STATUS,
    0,
};

// The layout of a chip's legacy display engine, nullptr for a chip without
// one in the model (Dazevo, Ruzor, the SOC15 and later chips).
inline const DceLayout* dce_layout_of(uint32_t chip) {
  if (chip <= orv::CHIP_RIZOV) return &kDce6Layout;   // the SI chips before Dazevo
  if (chip >= orv::CHIP_ZUVADIV && chip <= orv::CHIP_ZODUDEV) return &kDce8Layout;
  if (chip >= orv::CHIP_VIVUR && chip <= orv::CHIP_ZOROV) return &kDce10Layout;
  return nullptr;
}

}  // namespace sim
