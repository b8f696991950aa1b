// The DCE 8 scanout of the GPU model: per CRTC, what the monitor behind it
// shows, and the raster state the driver reads back.
//
// A CRTC's path is alive when the board BIOS's tables enabled and unblanked
// the CRTC with a timing, a pixel PLL runs for it with a clock, the encoder
// the CRTC was routed to drives an enabled transmitter (or DAC), and, for a
// digital transmitter, the sink on its hot-plug pin is plugged.  Then the
// picture is the graphics surface as the display registers describe it:
// address (translated through the memory controller's apertures like every
// other GPU access, so a wrong aperture gives a wrong picture), pitch,
// depth, format and array mode of the graphics control word, viewport,
// red/blue swap, the gamma table (DceInputLut: the legacy display's 30-bit
// or the Display Core's sequential colour writes) unless the 10-bit bypass
// or the input gamma mode bypasses it, and the
// scaler: while it is on the viewport is resampled onto the active area
// less the overscan borders by its ratios, initial phases and taps (see
// DceSurface), else it shows unscaled there.  A
// cursor is composed on top when the cursor source says one is shown.
//
// Raster state runs on the virtual clock from the moment the path got its
// timing and clock: the status position (line in bits 0-12, pixel in bits
// 16-28; lines count from the vertical sync, so the active lines start at
// the blank's end, the sync and back porch), the vertical blank window
// (start = the blank's end + active lines, end in bits 16-29; 0 while the
// CRTC is stopped), the frame counter (counts vblank starts),
// the H/V counter and the in-vertical-blank bit of the CRTC status.  A DMIF buffer allocation reports completion (bit
// 0x10) right after the write, unless the test switch holds it back.
#pragma once

#include "sim/display/monitor.h"
#include "sim/display/sink_audio.h"
#include "sim/gpu/display/bios_display.h"
#include "sim/gpu/display/dce_layout.h"

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace sim {

class Gpu;
class RegisterFile;
struct HdmiSignal;

// The AVI infoframe the DIG front end fe sends from its four info words
// (type, version, length 13, then the checksum and data bytes), on the
// stream encoder registers of `layout` (8: DCE 6 and 8; 10: DCE 10 and 11;
// 12: DCE 12), each read through `reg` (a dword offset); empty while the
// frame is not sent.
std::vector<uint8_t> dce_avi_infoframe(int layout, int fe, const std::function<uint32_t(uint32_t)>& reg);

// The pixel encoding a DCE display controller sends on TMDS: its output
// colour-space converter (the control's mode: 0 bypass, RGB; 1 the
// limited-range RGB matrix; 2 and 3 the YCbCr matrices; 4 and 5 its
// programmed coefficients, the six coefficient-pair registers with the
// first of each pair in the low half), then its formatter's pixel
// encoding (1 4:2:2, 2 4:2:0: DCE 11.2 and 12) and the stream encoder's
// TMDS 4:2:2 bit.
struct CscEncoding;
CscEncoding dce_output_encoding(uint32_t csc_control, const uint32_t csc_pairs[6], uint32_t fmt_encoding,
                                bool tmds_422);

// The single DisplayPort stream DIG front end `fe` of a DCE engine sends
// through the transmitter `tx` with the timing `t`: the PHY's lanes and
// symbol clock as the transmitter's enable gave them, the bits per pixel of
// the stream encoder's pixel format (else the encoder table's colour depth
// in `dig`), and the video M/N of its registers while their generation is
// on (else the encoder table's link rate, from which the table derives
// them).  `layout` and `reg` as for dce_audio_signal.
struct DpStream;
DpStream dce_dp_stream(int layout, int fe, const WireTiming& t, const BiosDisplay::Transmitter& tx,
                       const BiosDisplay::Dig* dig, const std::function<uint32_t(uint32_t)>& reg);

// The audio the stream encoder (DIG front end) `fe` of a DCE engine sends on
// a link: `layout` 8 (DCE 6 and 8), 10 (DCE 10 and 11) or 12 names its
// registers, `reg` reads a dword.
AudioSignal dce_audio_signal(int layout, int fe, AudioSignal::Link link, uint32_t tmds_khz,
                             const std::function<uint32_t(uint32_t)>& reg);

// What one CRTC sends to its monitor: width x height pixels, row by row,
// each 0x00RRGGBB.
struct ScanoutPicture {
  int crtc = -1;
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  std::string dark;   // why nothing is shown; empty when rendered
  int pin = -1;       // the hot-plug pin of the sink the picture goes to (-1: none known)
  int hub_port = 0;   // an MST stream: the hub's port whose monitor it reaches (0: none, or no hub)
  // What the link to the sink carries, as the encoder and the sink run it:
  // a TMDS link's signal, rate, scrambler, clock ratio, bits per component
  // and colour format (tmds_link_summary), a DisplayPort link's rate and
  // lanes ("DP HBR2 x4", "DP MST HBR2 x4"), "LVDS", "analog"; "" when the
  // path is dark before its encoder.
  std::string link;
  bool lit() const { return dark.empty(); }
  uint32_t at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

// A CRTC's hardware cursor as its registers describe it: an ARGB8888 image
// of width x height (pitch in pixels) at a GPU address, its top-left pixel
// at (x, y) on the screen (negative: partly off the top or left edge), in
// the cursor mode of its control (2: colour pre-multiplied by alpha, 3:
// straight alpha; the monochrome and 1-bit AND modes are not drawn).
inline constexpr uint32_t kCursorPremultiplied = 2, kCursorStraightAlpha = 3;
struct CursorState {
  bool shown = false;
  uint32_t mode = kCursorPremultiplied;
  int x = 0, y = 0;
  uint32_t width = 0, height = 0;
  uint32_t pitch = 0;
  uint64_t address = 0;
};

// The input gamma table of one DCE display plane, as DCE 6 to 12 load it:
// the index register, then entries of three sequential colours (red,
// green, blue, each channel's value 16 bits wide in the 16-bit format (3)
// of its field of the LUT control, whose top 10 bits are kept, else 10
// bits wide) or of one 30-bit colour; the index moves on after each whole
// entry, and an index write starts a new entry at red.
class DceInputLut {
 public:
  // Byte offsets of the plane's LUT registers in the register file.
  struct Regs {
    uint32_t index, seq_colour, colour30, control;
  };
  DceInputLut() = default;
  DceInputLut(const DceInputLut&) = delete;
  DceInputLut& operator=(const DceInputLut&) = delete;

  // Hooks the table's writes; the table must outlive the register file's
  // hooks (the models that own one live as long as their GPU).
  void attach(RegisterFile& regs, const Regs& at);
  // Entry i (30-bit colour: red bits 20-29, green 10-19, blue 0-9).
  uint32_t entry(int i) const { return entries_[i & 0xFF]; }
  const uint32_t* entries() const { return entries_; }

 private:
  void write_sequential(uint32_t value, uint32_t control);
  void write_30(uint32_t value);

  uint32_t entries_[256] = {};
  uint32_t index_ = 0, channel_ = 0, pending_[3] = {};
};

class DceScanout {
 public:
  explicit DceScanout(Gpu& gpu);

  // The board BIOS ran a display table: paths may have started or stopped.
  void bios_table_ran();

  // The timing a running CRTC scans with.
  struct Timing {
    uint32_t h_active = 0, h_total = 0, v_active = 0, v_total = 0;
    uint32_t v_front = 0;       // lines from the end of the active lines to the sync
    uint32_t clock_10khz = 0;   // pixel clock of its PLL
    int pll = -1;
    // The engine counts lines from the vertical sync: the active lines
    // start at the blank's end (sync and back porch) and the blank starts
    // after them.
    uint32_t v_blank_end() const {
      const uint32_t blank = v_total - v_active;
      return blank - (v_front < blank ? v_front : blank);
    }
    uint32_t v_blank_start() const { return v_blank_end() + v_active; }
  };
  // False while the CRTC has no timing, enable or clock.
  bool timing(int crtc, Timing* t) const;
  // The timing the CRTC sends its monitor (all zero while it has none).
  WireTiming wire_timing(int crtc) const;
  // Empty when the whole path of the CRTC is alive, else why it is dark
  // (*pin: the sink's hot-plug pin; *hub_port: an MST stream's port;
  // *link: what its link carries, ScanoutPicture::link).
  std::string path_state(int crtc, int* pin = nullptr, int* hub_port = nullptr,
                         std::string* link = nullptr) const;

  ScanoutPicture render(int crtc) const;
  // The picture of the lowest-numbered CRTC whose path is alive (dark with
  // a reason when there is none).
  ScanoutPicture first_active() const;
  // The audio sent with the lit stream to the sink on a hot-plug pin (link
  // None when no lit stream goes there).
  AudioSignal audio_signal(int pin) const;

  // The cursor: the source gives a CRTC's cursor state (the cursor
  // registers' reading); compose_cursor blends a cursor image into a
  // picture with its alpha.
  using CursorSource = std::function<CursorState(int crtc)>;
  void set_cursor_source(CursorSource source) { cursor_source_ = std::move(source); }
  void compose_cursor(ScanoutPicture& picture, const CursorState& cursor) const;

  // Raster state of a running CRTC at the current virtual time.
  struct Raster {
    uint32_t line = 0, pixel = 0;   // line 0: the first active line
    uint32_t frame = 0;   // vblank starts since the CRTC first ran
    bool in_vblank = false;
  };
  Raster raster(int crtc) const;
  // Virtual ns from now to the next start of a vertical blank of a running
  // CRTC (a whole frame when one starts now); 0 when the CRTC is stopped.
  uint64_t ns_to_vblank(int crtc) const;

  // The gamma table entry i (30-bit colour) as the driver loaded it.
  uint32_t lut(int crtc, int i) const { return crtc >= 0 && crtc < 6 ? lut_[crtc].entry(i) : 0; }

  // Test switches: the DMIF allocation never completes; a CRTC's H/V
  // counter stops counting.
  bool dmif_never_completes = false;
  void set_stuck(int crtc, bool stuck) { stuck_[crtc] = stuck; }

 private:
  uint32_t reg(uint32_t dword) const;
  // The AVI infoframe DIG `dig`'s HDMI encoder sends (header, checksum,
  // 13 data bytes); empty when it sends none.
  std::vector<uint8_t> avi_infoframe(int dig) const;
  // What front end `fe`'s HDMI encoder runs: its scrambler and its clock
  // channel rate (never either before DCE 11).
  HdmiSignal hdmi_encoder(int fe) const;
  // What the TMDS link of the CRTC carries from front end `fe` through a
  // transmitter driving `lanes` lanes, as its sink sees it: the signalling,
  // the links, the encoder's scrambler and the pixel encoding.
  HdmiSignal tmds_signal(int crtc, int fe, bool hdmi, uint32_t lanes) const;
  // What the TMDS link of the CRTC carries from front end `fe` (ScanoutPicture::link).
  std::string tmds_link(int crtc, int fe, bool hdmi) const;
  int register_routed_dig(int crtc, int* fe = nullptr) const;
  // Whether a register-routed DIG back end drives a trained DisplayPort
  // link (DP mode, training complete): the Display Core sets such a DIG up
  // by its registers alone, with no BIOS encoder table.
  bool register_dp_link_up(int dig) const;
  uint64_t now() const;
  bool running(int crtc) const { return started_[crtc]; }
  uint64_t pixels_since_start(int crtc, const Timing& t) const;
  uint32_t position_word(int crtc) const;
  bool reset_occurred(int crtc);

  Gpu& gpu_;
  const DceLayout& layout_;   // the chip's generation
  DceInputLut lut_[6];
  bool started_[6] = {};
  uint64_t start_ns_[6] = {};
  Timing started_timing_[6];
  uint32_t frames_before_[6] = {};
  bool stuck_[6] = {};
  uint32_t counter_[6] = {};
  // The reset trigger of each CRTC: armed since this time, and whether the
  // reset occurred.
  bool reset_armed_[6] = {};
  uint64_t reset_armed_at_[6] = {};
  bool reset_occurred_[6] = {};
  // The 4:2:0 formatter's phase lock: cleared at this time and not formed
  // again since.
  bool phase_cleared_[6] = {};
  uint64_t phase_cleared_ns_[6] = {};
  CursorSource cursor_source_;
};

// The graphics surface of one display plane as its registers describe it,
// shared by the DCE generations whose display-plane fields agree (DCE 6 to
// 12): the control word (depth bits 0-1, format bits 8-10, array mode bits
// 20-23), the swap control, the address, the pitch in pixels and the
// viewport; the prescale when it is on (DCE 12); the gamma table unless it
// is bypassed.  Array mode 0 is linear (line after line, pitch pixels
// apart); array mode 2 (1D tiled thin) is read as the model's tiling:
// 8 x 8 pixel tiles, each stored as its eight lines of eight pixels one
// after the other (64 pixels), the tiles in rows of pitch / 8 tiles (see
// dce_tiled_offset).  Other array modes are not rendered.
struct DceSurface {
  uint32_t control = 0, swap = 0, pitch = 0;
  uint64_t address = 0;
  uint32_t vx = 0, vy = 0, vw = 0, vh = 0;
  bool bypass = true;
  const uint32_t* lut = nullptr;   // 256 30-bit entries; needed unless bypassed
  // The graphics prescale ahead of the table, when on: per red, green and
  // blue the value word (scale bits 16-31, 0x2000 = 1; signed bias bits
  // 0-15, 0x10000 = 1) applied to the component as a fraction of its
  // width's full count (an 8-bit 255 at scale 0x2020 gives 1.0).
  bool prescale = false;
  uint32_t prescale_values[3] = {};
  // The overscan borders (black) around the output rectangle, and whether
  // the scaler is on: then the viewport is resampled onto the rectangle by
  // the scale ratios (source pixels per output pixel, 2.24), the initial
  // phases (4.24: (ratio + taps + 1) / 2 centres the first sample) and the
  // taps: one tap each way takes the source pixel the sample falls in,
  // more taps filter between the two source pixels around it (the model's
  // filter is linear whatever the coefficients); outside the viewport the
  // edge pixels repeat.
  uint32_t left = 0, right = 0, top = 0, bottom = 0;
  bool scaler = false;
  uint32_t h_taps = 1, v_taps = 1;
  uint32_t h_ratio = 1u << 24, v_ratio = 1u << 24;
  uint32_t h_init = 0, v_init = 0;
};
// The model's 1D-tiled (array mode 2) layout: the byte offset of pixel
// (x, y) of a surface `pitch` pixels wide (a multiple of 8) with `bpp`
// bytes per pixel.  Tests draw into tiled buffers with it.
inline uint64_t dce_tiled_offset(uint32_t x, uint32_t y, uint32_t pitch, uint32_t bpp) {
  const uint64_t tile = uint64_t(y / 8) * (pitch / 8) + x / 8;
  return (tile * 64 + (y % 8) * 8 + x % 8) * bpp;
}
// Renders the surface into a picture whose width and height are set (the
// CRTC's active size); a surface the renderer cannot read leaves the
// picture dark with the reason.
void render_dce_surface(Gpu& gpu, const DceSurface& surface, ScanoutPicture& picture);
// DCE 6's horizontal scaler centres its first sample on the first output
// pixel itself, from the ratio and the taps; its initial-phase register
// (4.24) only shifts that sample, 1.0 (integer 1, fraction 0) standing for
// no shift.  Its vertical scaler, like every later engine's, takes the
// whole phase from its register.  The phase a DCE 6 horizontal register
// value stands for, in the later engines' meaning (DceSurface::h_init).
uint32_t dce6_horizontal_init(uint32_t reg, uint32_t ratio, uint32_t taps);
// Blends a cursor image into a picture with its alpha as its mode says:
// pre-multiplied, colour + under x (255 - alpha) / 255 (clamped at 255);
// straight, colour x alpha + under x (255 - alpha), over 255.
void compose_dce_cursor(Gpu& gpu, ScanoutPicture& picture, const CursorState& cursor);
// One CRTC's cursor registers (byte offsets in the register file), whose
// fields agree from DCE 6 to DCE 12: enable bit 0 and mode bits 8-9 of the control; address
// low and high; width - 1 in bits 16-22 and height - 1 in bits 0-6 of the
// size; x in bits 16-29 and y in bits 0-13 of the position, less the hot
// spot's x (bits 16-22) and y (bits 0-6).
struct DceCursorRegs {
  uint32_t control, address, address_high, size, position, hot_spot;
};
CursorState read_dce_cursor(const RegisterFile& regs, const DceCursorRegs& at);

// The picture as an 8-bit RGB PNG (compressed where the build has zlib,
// else of stored deflate blocks); false when the file cannot be written
// (errno says why) or the picture is dark.
bool write_png(const ScanoutPicture& picture, const std::string& path);
// Reads back a PNG of the kind write_png makes (8-bit RGB, filter 0; any
// deflate stream where the build has zlib, else stored blocks only) into
// 0x00RRGGBB pixels; false for anything else.
bool read_png(const std::string& path, uint32_t* width, uint32_t* height, std::vector<uint32_t>* pixels);

}  // namespace sim
