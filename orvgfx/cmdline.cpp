// The driver's command line.
//
// Tokens are separated by blanks (0x20 only).  A token is cut after 255
// characters; the rest of it is parsed as the next token.  Tokens without a
// leading dash are ignored.  "-force", "-selftest" and "-modetest..." are
// matched first, so "-force" is never read as option f; otherwise the second
// character names the option and the rest of the token is its value.
#include "include/kernel/kstrtox.h"
#include "include/kernel/string.h"
#include "orvgfx/startup.h"

namespace orv {

constinit driver_options display_options = kDefaultOptions;

namespace {

constexpr size_t kMaxToken = 255;

// Copies a value of at most size - 1 characters.
void copy_value(char* dst, size_t size, const char* value) { strlcpy(dst, value, size); }

// width[x height][x|@ refresh], each a decimal number (0 without digits).
void parse_mode(driver_options* opts, const char* value) {
  char* end;
  opts->mode_width = static_cast<int32_t>(simple_strtol(value, &end, 10));
  if (*end == 'x') opts->mode_height = static_cast<int32_t>(simple_strtol(end + 1, &end, 10));
  if (*end == 'x' || *end == '@') opts->mode_refresh = static_cast<int32_t>(simple_strtol(end + 1, &end, 10));
}

void parse_token(driver_options* opts, const char* tok) {
  if (tok[0] != '-') return;
  if (strcmp(tok, "-force") == 0) {
    opts->force = true;
    return;
  }
  if (strcmp(tok, "-selftest") == 0) {
    opts->selftest = true;
    return;
  }
  if (strncmp(tok, "-modetest", 9) == 0) {
    copy_value(opts->modetest, sizeof(opts->modetest), tok + 9);
    return;
  }
  if (tok[1] == '\0') return;
  const char* value = tok + 2;
  switch (tok[1]) {
    case 'd': opts->drm_debug = static_cast<uint32_t>(simple_strtoul(value, nullptr, 16)); break;
    case 'f': copy_value(opts->firmware_dir, sizeof(opts->firmware_dir), value); break;
    case 'l': copy_value(opts->log_path, sizeof(opts->log_path), value); break;
    case 'v': opts->console_level = static_cast<int32_t>(simple_strtol(value, nullptr, 10)); break;
    case 'm': parse_mode(opts, value); break;
    case 'b': opts->file_budget_mb = static_cast<uint32_t>(simple_strtoul(value, nullptr, 10)); break;
    default: break;
  }
}

}  // namespace

void driver_parse_cmdline(driver_options* opts, const char* cmdline) {
  if (!cmdline) return;
  const char* p = cmdline;
  char tok[kMaxToken + 1];
  for (;;) {
    while (*p == ' ') ++p;
    if (!*p) return;
    size_t n = 0;
    while (p[n] && p[n] != ' ' && n < kMaxToken) ++n;
    memcpy(tok, p, n);
    tok[n] = '\0';
    p += n;
    parse_token(opts, tok);
  }
}

}  // namespace orv
