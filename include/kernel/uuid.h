// UUIDs and GUIDs: 16 bytes; text form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
// A UUID keeps its bytes in text order; a GUID stores its first three groups
// little-endian.
#pragma once

#include "include/kernel/types.h"

namespace orv {

inline constexpr int UUID_SIZE = 16;
inline constexpr int UUID_STRING_LEN = 36;

struct uuid_t {
  u8 b[UUID_SIZE];
};
struct guid_t {
  u8 b[UUID_SIZE];
};

// For each of the 16 two-digit slots of the text form, left to right, the
// stored byte it shows; and where each slot starts in the text.
extern const u8 uuid_index[UUID_SIZE];
extern const u8 guid_index[UUID_SIZE];
inline constexpr u8 uuid_text_pos[UUID_SIZE] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

void generate_random_uuid(unsigned char uuid[16]);
void generate_random_guid(unsigned char guid[16]);
void uuid_gen(uuid_t* u);
void guid_gen(guid_t* g);
bool uuid_is_valid(const char* uuid);
int uuid_parse(const char* uuid, uuid_t* u);
int guid_parse(const char* uuid, guid_t* g);

}  // namespace orv
