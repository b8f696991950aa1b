// The DCN 2.0 scanout of the GPU model: per OTG, what the monitor behind it
// shows.
//
// An OTG's path is alive when the OTG runs (master enable with its clocks)
// with a timing, is not blanked, a DIG front end takes its pixels and a DIG
// back end that is switched on drives that front end (a DP back end also
// needs the front end's video stream on), and the sink on the back end's
// hot-plug select is plugged.  Then the picture is built from the pipes
// the OTG's OPPs (one, or two in ODM combine) receive through their MPC
// trees: each tree's top MPCC from the OPP's output multiplexer, down the
// bottom selects; an MPCC shows its DPP's plane (HUBP i feeds DPP i) over
// what is below it, at the DPP's output rectangle, scaled from the HUBP's
// viewport by the nearest pixel: in a scaling DSCL mode the pixel that holds
// the scaler's position (its initial phase less the filter's centre offset,
// one ratio per output pixel), so a pipe of a split plane whose viewport
// reaches past its share for the taps shows its share only; in a bypass
// mode the viewport spread over the output rectangle.  A pipe's surface is read at the HUBP's
// in-use address through the display hub's translation: inside the HUBP's
// system aperture (when programmed) the hub's frame-buffer location gives
// VRAM and its AGP aperture system memory; any other address goes through
// the memory controller's view of VMID 0 like every other GPU read.  A
// wrong address therefore gives a wrong picture or a fault (zeros).  Linear
// 32-bit surfaces are rendered (the 8888 and 2101010 classes with either
// channel order); other formats and tiled surfaces are refused with a
// reason.  A blanked pipe or one whose clock is off shows nothing.
//
// A pipe's hardware cursor (HUBP cursor enable and DPP cursor enable both
// set) is drawn over the planes: its 32-bit image at the cursor surface
// address (pitch 64, 128 or 256 pixels), placed at the cursor position less
// the hot spot, in the plane's source space mapped to its output rectangle,
// blended with pre-multiplied (mode 2) or straight (mode 3) alpha; other
// cursor modes are not drawn.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "sim/display/dp_sink.h"
#include "sim/display/hdmi_sink.h"
#include "sim/gpu/display/dce_scanout.h"

namespace sim {

class Gpu;
class Dcn20Model;

class Dcn20Scanout {
 public:
  Dcn20Scanout(Gpu& gpu, Dcn20Model& model, uint32_t seg2);

  // Empty when the whole path of the OTG is alive, else why it is dark
  // (*pin: the sink's hot-plug pin; *hub_port: an MST stream's port;
  // *link: what its link carries, ScanoutPicture::link).
  std::string path_state(int otg, int* pin = nullptr, int* hub_port = nullptr,
                         std::string* link = nullptr) const;
  // The timing the OTG sends its monitor (all zero while it has none).
  WireTiming wire_timing(int otg) const;
  ScanoutPicture render(int otg) const;
  // The picture of the lowest-numbered OTG whose path is alive (dark with a
  // reason when there is none).
  ScanoutPicture first_active() const;
  // The audio sent with the lit stream to the sink on a hot-plug pin (link
  // None when no lit stream goes there).
  AudioSignal audio_signal(int pin) const;

  // One layer of an OPP's tree: the pipe and whether it covers what is
  // below it (false: the tree ends with it).
  struct Layer {
    int pipe = -1;
    bool blends = false;
  };
  // The layers an OPP receives, top first; empty when its multiplexer
  // selects no MPCC.
  std::vector<Layer> tree(int opp) const;
  // The OPPs an OTG takes its segments from, in segment order (DCN 1.0:
  // the one OPP its OPP source select names).
  std::vector<int> opps(int otg) const;

  // The single DisplayPort stream OTG `otg` sends the sink on hot-plug pin
  // `pin` (pin -1: whichever): its timing, its pixel format's bits per
  // pixel and, when its timing generator or stream encoder compresses it,
  // the PPS the stream encoder sends and the one the DSC encoders that take
  // the OTG's OPPs run with, joined over the OPP segments.  The encoders
  // run it only when each OPP segment has one whose clock and forward path
  // are on, whose input, slice counts and slices cover its segment, whose
  // parameter sets agree, and when the timing generator, the stream encoder
  // and the encoders agree on the mode and the slice width; otherwise
  // `engine_problem` says what is wrong.  False when the OTG sends no such
  // stream.
  bool dp_stream(int otg, int pin, DpStream* out) const;

  // Reads bytes of HUBP h's surface at a GPU address as the display hub
  // translates it; false (zeros) when any part faults.
  bool hub_read(int hubp, uint64_t address, void* out, uint64_t bytes) const;

 private:
  uint32_t reg(uint32_t rel) const;
  // The DIG back end and front end that carry the OTG's pixels (false: none).
  bool route(int otg, int* be, int* fe) const;
  void dsc_engines(int otg, uint32_t encoder_slice_width, DpStream* s) const;
  std::string pipe_state(int pipe) const;
  // The pixel encoding OTG `otg` sends through front end `fe`: its first
  // OPP's output colour converter and formatter, the encoder's 4:2:2 bit.
  CscEncoding output_encoding(int otg, int fe) const;
  void draw(ScanoutPicture& pic, int pipe, uint32_t x0, uint32_t width) const;
  void draw_cursor(ScanoutPicture& pic, int pipe, uint32_t x0, uint32_t width) const;

  Gpu& gpu_;
  Dcn20Model& model_;
  uint32_t seg2_;
};

}  // namespace sim
