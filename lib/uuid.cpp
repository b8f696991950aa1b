// UUIDs and GUIDs: generation from the driver's random generator, validation
// and parsing of the 36-character text form.
#include "include/kernel/uuid.h"

#include "include/kernel/random.h"
#include "include/kernel/string_helpers.h"

namespace orv {

// Entry i is the place in b where parse() stores byte i of the text. The first 4, 2 and 2 bytes of
// a GUID are stored in reverse, so text starting 00112233-4455-6677 is stored as 33 22 11 00 55 44
// 77 66.
constinit const u8 guid_index[UUID_SIZE] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
constinit const u8 uuid_index[UUID_SIZE] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

void generate_random_uuid(unsigned char uuid[16]) {
  get_random_bytes(uuid, 16);
  uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0f) | 0x40);  // version 4
  // The top two bits become binary 10 and the other six stay random: 0xff turns into 0xbf.
  uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3f) | 0x80);  // variant
}

void generate_random_guid(unsigned char guid[16]) {
  get_random_bytes(guid, 16);
  // The version digit goes into byte 7, not 6, because guid_index swaps that pair.
  guid[7] = static_cast<unsigned char>((guid[7] & 0x0f) | 0x40);
  guid[8] = static_cast<unsigned char>((guid[8] & 0x3f) | 0x80);
}

void uuid_gen(uuid_t* u) {
  prandom_bytes(u->b, 16);
  u->b[6] = static_cast<u8>((u->b[6] & 0x0f) | 0x40);
  u->b[8] = static_cast<u8>((u->b[8] & 0x3f) | 0x80);
}

void guid_gen(guid_t* g) {
  prandom_bytes(g->b, 16);
  g->b[7] = static_cast<u8>((g->b[7] & 0x0f) | 0x40);
  g->b[8] = static_cast<u8>((g->b[8] & 0x3f) | 0x80);
}

// Stops at the first mismatch, so the NUL of a short string ends the scan. Characters after the
// 36th are not looked at.
bool uuid_is_valid(const char* uuid) {
  for (int i = 0; i < UUID_STRING_LEN; ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (uuid[i] != '-') return false;
    } else if (hex_to_bin(static_cast<unsigned char>(uuid[i])) < 0) {
      return false;
    }
  }
  return true;
}

namespace {
int parse(const char* text, u8* b, const u8* index) {
  // Checking first leaves b untouched on failure and lets the loop use the hex_to_bin() results
  // unchecked.
  if (!uuid_is_valid(text)) return -EINVAL;
  for (int i = 0; i < UUID_SIZE; ++i) {
    int hi = hex_to_bin(static_cast<unsigned char>(text[uuid_text_pos[i]]));
    int lo = hex_to_bin(static_cast<unsigned char>(text[uuid_text_pos[i] + 1]));
    b[index[i]] = static_cast<u8>((hi << 4) | lo);
  }
  return 0;
}
}  // namespace

int uuid_parse(const char* uuid, uuid_t* u) { return parse(uuid, u->b, uuid_index); }
int guid_parse(const char* uuid, guid_t* g) { return parse(uuid, g->b, guid_index); }

}  // namespace orv
