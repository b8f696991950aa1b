// Memory and string functions of the driver.
#include "include/kernel/string.h"

#include "include/kernel/ctype.h"

namespace orv {

namespace {
// Folds ASCII letters only; bytes above 127 compare as they are.
inline int lower(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
}  // namespace

void* memcpy(void* dst, const void* src, size_t n) { return __builtin_memcpy(dst, src, n); }
void* memmove(void* dst, const void* src, size_t n) { return __builtin_memmove(dst, src, n); }
void* memset(void* dst, int c, size_t n) { return __builtin_memset(dst, c, n); }
int memcmp(const void* a, const void* b, size_t n) { return __builtin_memcmp(a, b, n); }

void* memchr(const void* s, int c, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(s);
  for (; n; --n, ++p)
    if (*p == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(p);
  return nullptr;
}

// Unlike memchr, a miss gives the address just past the range, s + n, and never null.
void* memscan(void* s, int c, size_t n) {
  unsigned char* p = static_cast<unsigned char*>(s);
  while (n && *p != static_cast<unsigned char>(c)) ++p, --n;
  return p;
}

size_t strlen(const char* s) {
  const char* p = s;
  while (*p) ++p;
  return static_cast<size_t>(p - s);
}

size_t strnlen(const char* s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

int strcmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is signed.
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

int strncmp(const char* a, const char* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
  return 0;
}

int strcasecmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = lower(static_cast<unsigned char>(*a)), y = lower(static_cast<unsigned char>(*b));
    // Equal bytes that are both zero end the loop here with a result of 0.
    if (x != y || !x) return x - y;
  }
}

int strncasecmp(const char* a, const char* b, size_t n) {
  for (; n; --n, ++a, ++b) {
    int x = lower(static_cast<unsigned char>(*a)), y = lower(static_cast<unsigned char>(*b));
    if (x != y || !x) return x - y;
  }
  return 0;
}

char* strcpy(char* dst, const char* src) {
  char* d = dst;
  while ((*d++ = *src++)) {
  }
  return dst;
}

// A src of n or more characters leaves dst without a terminator; a shorter one has the rest of dst
// filled with zeros.
char* strncpy(char* dst, const char* src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = 0;
  return dst;
}

// Returns the full length of src, so a result of size or more means the copy was cut. src must be
// terminated, even when size is small, because all of it is measured.
size_t strlcpy(char* dst, const char* src, size_t size) {
  size_t len = strlen(src);
  if (size) {
    size_t n = len >= size ? size - 1 : len;
    memcpy(dst, src, n);
    dst[n] = 0;
  }
  return len;
}

// Reads at most size bytes of src. "abc" with size 4 gives 3; with size 3, dst holds "ab" and the
// result is -E2BIG.
long strscpy(char* dst, const char* src, size_t size) {
  if (!size) return -E2BIG;
  size_t i = 0;
  for (; i < size; ++i) {
    dst[i] = src[i];
    if (!src[i]) return static_cast<long>(i);
  }
  dst[size - 1] = 0;
  return -E2BIG;
}

char* strcat(char* dst, const char* src) {
  strcpy(dst + strlen(dst), src);
  return dst;
}

size_t strlcat(char* dst, const char* src, size_t size) {
  size_t dlen = strnlen(dst, size);
  // No terminator within size: dst is left alone. Otherwise the result is the length that was
  // wanted: "ab" plus "cde" in 4 bytes stores "abc" and returns 5.
  if (dlen == size) return size + strlen(src);
  return dlen + strlcpy(dst + dlen, src, size - dlen);
}

char* strchr(const char* s, int c) {
  for (;; ++s) {
    // Tested before the end check, so searching for 0 finds the terminator. strnchr checks for the
    // end first and gives null in that case.
    if (*s == static_cast<char>(c)) return const_cast<char*>(s);
    if (!*s) return nullptr;
  }
}

char* strrchr(const char* s, int c) {
  const char* last = nullptr;
  for (;; ++s) {
    if (*s == static_cast<char>(c)) last = s;
    if (!*s) return const_cast<char*>(last);
  }
}

char* strnchr(const char* s, size_t n, int c) {
  for (; n && *s; --n, ++s)
    if (*s == static_cast<char>(c)) return const_cast<char*>(s);
  return nullptr;
}

// Compares only while both strings last: the text may end anywhere, even
// well before the needle would.
char* strstr(const char* hay, const char* needle) {
  if (!*needle) return const_cast<char*>(hay);
  for (; *hay; ++hay) {
    size_t i = 0;
    while (needle[i] && hay[i] == needle[i]) ++i;
    if (!needle[i]) return const_cast<char*>(hay);
    if (!hay[i]) break;  // the rest of the text is shorter than the needle
  }
  return nullptr;
}

char* strpbrk(const char* s, const char* accept) {
  for (; *s; ++s)
    if (strchr(accept, *s)) return const_cast<char*>(s);
  return nullptr;
}

// The s[n] test is needed because strchr would match a zero byte with the terminator of accept and
// run past the end.
size_t strspn(const char* s, const char* accept) {
  size_t n = 0;
  while (s[n] && strchr(accept, s[n])) ++n;
  return n;
}

size_t strcspn(const char* s, const char* reject) {
  size_t n = 0;
  while (s[n] && !strchr(reject, s[n])) ++n;
  return n;
}

// Writes a zero over the delimiter, so the text must be writable. "a,,b" split at commas yields
// "a", an empty string and "b", then null.
char* strsep(char** s, const char* delim) {
  char* start = *s;
  if (!start) return nullptr;
  char* end = strpbrk(start, delim);
  if (end) *end++ = 0;
  *s = end;
  return start;
}

char* skip_spaces(const char* s) {
  while (isspace(*s)) ++s;
  return const_cast<char*>(s);
}

// Trailing spaces are overwritten in place, while leading ones are only stepped over. The result
// may point inside s, so an allocated string must be freed through the original pointer.
char* strim(char* s) {
  size_t len = strlen(s);
  while (len && isspace(s[len - 1])) s[--len] = 0;
  return skip_spaces(s);
}

// Equal apart from one final newline on either side: "on\n" matches "on", but "on\n\n" does not.
bool sysfs_streq(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  if (*a == *b) return true;
  if (!*a && *b == '\n' && !b[1]) return true;
  if (*a == '\n' && !a[1] && !*b) return true;
  return false;
}

int match_string(const char* const* array, size_t n, const char* s) {
  for (size_t i = 0; i < n; ++i) {
    // A null entry ends the list early, so n may exceed the number of names in a null-terminated
    // array.
    if (!array[i]) break;
    if (!strcmp(array[i], s)) return static_cast<int>(i);
  }
  return -EINVAL;
}

}  // namespace orv
