// Random interrupt vectors (client, source id, data) handed to the DCE 10 /
// DCE 11 blocks' three process operations (one implementation for both) on
// a Deduzuv 11 board (DCE 11.2, five CRTCs and pins) booted once per process
// with the display core refused, with random display interrupt status, flip status and hot-plug
// status before each vector.  Every vector returns 0, except a flip vector
// for a CRTC the chip does not have (-22); no flip is ever completed
// without having been submitted.
//
// Input: up to 64 records of 8 bytes:
//   0     which operation: 0 vblank/vline, 1 page flip, 2 hot plug (mod 3)
//   1     client id
//   2     source id
//   3-6   first source-data word (little-endian)
//   7     bits 0-1: the CRTC's flip state (0 none, 1 pending); bits 2-7:
//         display interrupt status bits (vblank, vline, hot plug, flip occurred)
#define DCE_IRQ_DEVICE_ID 0x67E0
#define DCE_IRQ_REGS dce10
#define DCE_IRQ_OP(name) orv::dce_v1x_##name
#define DCE_IRQ_REFUSE_DC 1
#include "fuzz/dce_irq_fuzz.cpp"
