// The display interrupt enable and acknowledge registers of each display
// generation (dword offsets), shared by the Display Core's interrupt
// service and the GPU model.  Per-pipe registers add the pipe's instance
// offset, hot-plug registers the connector's.
#pragma once

#include <stdint.h>

#include "drivers/gpu/drm/dov/zeduve/include/zeduve_regs_dc_gpio.h"

namespace orv::regs::dc_irq {

// Field masks shared by the generations that have the source.
inline constexpr uint32_t HPD_INT_EN = 0x10000;       // bit 16
inline constexpr uint32_t HPD_INT_ACK = 0x1;          // bit 0
inline constexpr uint32_t HPD_RX_INT_EN = 0x1000000;  // bit 24
inline constexpr uint32_t HPD_RX_INT_ACK = 0x100000;  // bit 20
inline constexpr uint32_t HPD_SENSE_DELAYED = 0x10;   // status bit 4
inline constexpr uint32_t HPD_INT_POLARITY = 0x100;   // control bit 8
inline constexpr uint32_t PFLIP_INT_EN = 0x1;
inline constexpr uint32_t PFLIP_INT_ACK = 0x100;
inline constexpr uint32_t DCE_VUPDATE_INT_EN = 0x10;
inline constexpr uint32_t DCE_VUPDATE_INT_ACK = 0x100;
inline constexpr uint32_t DCN_VUPDATE_INT_EN = 0x1000;
inline constexpr uint32_t DCN_VUPDATE_INT_ACK = 0x10000;
inline constexpr uint32_t DCN_VBLANK_INT_EN = 0x1;
inline constexpr uint32_t DCN_VBLANK_INT_ACK = 0x10;
inline constexpr uint32_t DCE6_VBLANK_INT_EN = 0x1;
inline constexpr uint32_t DCE6_VBLANK_INT_ACK = 0x10;
inline constexpr uint32_t DCE8_VBLANK_INT_EN = 0x100;  // DCE 8, 11 and 12
inline constexpr uint32_t DCE8_VBLANK_INT_ACK = 0x100000;
inline constexpr uint32_t VLINE0_INT_EN = 0x100;
inline constexpr uint32_t VLINE0_INT_ACK = 0x100000;

// CRTC instance offsets: DCE 6 and 8, DCE 11.
inline constexpr uint32_t DCE8_CRTC_OFFSETS[6] = {0x0, 0x300, 0x2600, 0x2900, 0x2C00, 0x2F00};
inline constexpr uint32_t DCE11_CRTC_OFFSETS[6] = {0x0, 0x200, 0x400, 0x2600, 0x2800, 0x2A00};

}  // namespace orv::regs::dc_irq

namespace orv::regs::dce60_irq {
inline constexpr uint32_t mmDC_HPD1_INT_STATUS = 0x1807;  // + 3 k
inline constexpr uint32_t mmDC_HPD1_INT_CONTROL = 0x1808;
inline constexpr uint32_t HPD_STRIDE = 3;
inline constexpr uint32_t mmGRPH_INTERRUPT_STATUS = 0x1A16;   // pflip ack and status, + c(k)
inline constexpr uint32_t mmGRPH_INTERRUPT_CONTROL = 0x1A17;  // pflip enable
inline constexpr uint32_t mmCRTC_VUPDATE_INT_CONTROL = 0x1BB4;
inline constexpr uint32_t mmCRTC_VUPDATE_INT_STATUS = 0x1BC4;
inline constexpr uint32_t mmCRTC_VBLANK_INT_CONTROL = 0x1AD0;  // DCE 6
inline constexpr uint32_t mmCRTC_VBLANK_INT_STATUS = 0x1AEF;
}  // namespace orv::regs::dce60_irq

namespace orv::regs::dce80_irq {
using namespace dce60_irq;
inline constexpr uint32_t mmCRTC_V_UPDATE_INT_STATUS = 0x1BCF;  // VBLANK enable and ack (DCE 8 and 11)
}  // namespace orv::regs::dce80_irq

namespace orv::regs::dce110_irq {
inline constexpr uint32_t mmDC_HPD1_INT_STATUS = 0x1898;  // + 8 k
inline constexpr uint32_t mmDC_HPD1_INT_CONTROL = 0x1899;
inline constexpr uint32_t HPD_STRIDE = 8;
using dce80_irq::mmCRTC_V_UPDATE_INT_STATUS;
using dce80_irq::mmCRTC_VUPDATE_INT_CONTROL;
using dce80_irq::mmCRTC_VUPDATE_INT_STATUS;
using dce80_irq::mmGRPH_INTERRUPT_CONTROL;
using dce80_irq::mmGRPH_INTERRUPT_STATUS;
}  // namespace orv::regs::dce110_irq

namespace orv::regs::dce120_irq {
inline constexpr uint32_t mmDC_HPD1_INT_STATUS = 0x4AC0;
inline constexpr uint32_t mmDC_HPD1_INT_CONTROL = 0x4AC1;
inline constexpr uint32_t HPD_STRIDE = 8;
inline constexpr uint32_t PIPE_STRIDE = 0x200;
inline constexpr uint32_t mmGRPH_INTERRUPT_STATUS = 0x3A2F;
inline constexpr uint32_t mmGRPH_INTERRUPT_CONTROL = 0x3A30;
inline constexpr uint32_t mmCRTC_VUPDATE_INT_CONTROL = 0x3BC7;
inline constexpr uint32_t mmCRTC_VUPDATE_INT_STATUS = 0x3BD5;
inline constexpr uint32_t mmCRTC_V_UPDATE_INT_STATUS = 0x3BDE;
}  // namespace orv::regs::dce120_irq

namespace orv::regs::dcn10_irq {
inline constexpr uint32_t mmDC_HPD1_INT_STATUS = 0x53D4;
inline constexpr uint32_t mmDC_HPD1_INT_CONTROL = 0x53D5;
inline constexpr uint32_t HPD_STRIDE = 8;
inline constexpr uint32_t mmHUBPREQ0_DCSURF_SURFACE_FLIP_INTERRUPT = 0x3A52;
inline constexpr uint32_t HUBP_STRIDE = 0xC4;
inline constexpr uint32_t mmOTG0_OTG_GLOBAL_SYNC_STATUS = 0x504C;  // VUPDATE and VBLANK
inline constexpr uint32_t mmOTG0_OTG_VERTICAL_INTERRUPT0_CONTROL = 0x5026;
inline constexpr uint32_t OTG_STRIDE = 0x80;
}  // namespace orv::regs::dcn10_irq

// DCN 2.1 and later keep these; DCN 2.0 has its own offsets below.  Their
// hot-plug registers are the DCN 2.0 ones (in the display segment, where
// the link encoder's hot-plug enable sits): the DCN 1.0 place lies inside
// these engines' output pixel processors (segment 2 + 0x1F10 on).
namespace orv::regs::dcn21_irq {
inline constexpr uint32_t mmDC_HPD1_INT_STATUS = dcn20_gpio::mmDC_HPD1_INT_STATUS;
inline constexpr uint32_t mmDC_HPD1_INT_CONTROL = dcn20_gpio::mmDC_HPD1_INT_CONTROL;
inline constexpr uint32_t HPD_STRIDE = 8;
inline constexpr uint32_t mmHUBPREQ0_DCSURF_SURFACE_FLIP_INTERRUPT = 0x3AE0;
inline constexpr uint32_t HUBP_STRIDE = 0xDC;
inline constexpr uint32_t mmOTG0_OTG_GLOBAL_SYNC_STATUS = 0x504A;
inline constexpr uint32_t mmOTG0_OTG_VERTICAL_INTERRUPT0_CONTROL = 0x5023;
inline constexpr uint32_t OTG_STRIDE = 0x80;
inline constexpr uint32_t mmDMCUB_INTERRUPT_ENABLE = 0x672F;  // DCN 2.1
inline constexpr uint32_t mmDMCUB_INTERRUPT_ACK = 0x6730;
inline constexpr uint32_t DMCUB_OUTBOX_INT = 0x100;  // bit 8
}  // namespace orv::regs::dcn21_irq

namespace orv::regs::dcn30_irq {
inline constexpr uint32_t mmDMCUB_INTERRUPT_ENABLE = 0x3685;  // DCN 3.0, 3.02 and 3.1
inline constexpr uint32_t mmDMCUB_INTERRUPT_ACK = 0x3686;
inline constexpr uint32_t DMCUB_OUTBOX0_INT = 0x40;   // bit 6 (DCN 3.0, 3.02)
inline constexpr uint32_t DMCUB_OUTBOX1_INT = 0x100;  // bit 8 (DCN 3.1)
}  // namespace orv::regs::dcn30_irq

// DCN 2.0: in the display segment (DCE_HWIP segment 2, base 0x34C0) at
// relative 0x2500-0x26FF; the hot-plug registers beside the GPIO block.
namespace orv::regs::dcn20_irq {
using dcn20_gpio::mmDC_HPD1_INT_CONTROL;
using dcn20_gpio::mmDC_HPD1_INT_STATUS;
inline constexpr uint32_t HPD_STRIDE = 8;
inline constexpr uint32_t mmHUBPREQ0_DCSURF_SURFACE_FLIP_INTERRUPT = dcn20_gpio::SEG2_BASE + 0x2500;
inline constexpr uint32_t HUBP_STRIDE = 0x10;
inline constexpr uint32_t mmOTG0_OTG_GLOBAL_SYNC_STATUS = dcn20_gpio::SEG2_BASE + 0x2580;
inline constexpr uint32_t mmOTG0_OTG_VERTICAL_INTERRUPT0_CONTROL = dcn20_gpio::SEG2_BASE + 0x2600;
inline constexpr uint32_t OTG_STRIDE = 0x10;
}  // namespace orv::regs::dcn20_irq
