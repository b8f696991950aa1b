// The DCE 6 block's interrupt process operations on a Vezizu board (DCE
// 6.0, six CRTCs): the vblank and vline acknowledges of the DCE 6
// registers, flips and hot plug, with the inputs and checks of dce_irq.
#define DCE_IRQ_DEVICE_ID 0x6798
#include "fuzz/dce_irq_fuzz.cpp"
