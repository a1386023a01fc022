// pinyin: the process-wide table of Mandarin readings of the common Chinese
// characters, and the walk that turns a UTF-8 text into full pinyin and
// initials. The table is filled once per process by xxInitPinyinDB before
// any reader runs, and is read-only afterwards.
#ifndef IMSDK_COMMON_PINYIN_H
#define IMSDK_COMMON_PINYIN_H

#include <string>

#include "common/imTypes.h"

// Most readings stored per character; a character may have more (its count
// says how many), but only these enter the table.
#define XX_PINYIN_READINGS 3
// Longest reading stored, in ASCII letters.
#define XX_PINYIN_READING_LEN 7

// One character of the table.
struct xxPinyinEntry {
  uint8 ch[3];                                             // UTF-8 bytes
  int32 count;                                             // readings, 1..4
  char py[XX_PINYIN_READINGS][XX_PINYIN_READING_LEN + 1];  // "" when absent
  char initial[XX_PINYIN_READINGS];                        // 0 when absent
};

// One row of the generated table source (pinyinTable.cpp).
struct xxPinyinRow {
  uint8 b0, b1, b2;
  int32 count;
  const char* py0;
  const char* py1;
  const char* py2;
};

extern const xxPinyinRow kPinyinRows[];
extern const int32 kPinyinRowCount;

// Lead bytes with a table, and so the number of tables.
#define XX_PINYIN_LEAD_FIRST 0xE4
#define XX_PINYIN_LEAD_LAST 0xE9
#define XX_PINYIN_TABLES (XX_PINYIN_LEAD_LAST - XX_PINYIN_LEAD_FIRST + 1)

extern "C" {

// Empties the tables and inserts every row of kPinyinRows. Not thread-safe:
// the caller runs it once, before any lookup.
void xxInitPinyinDB();

// Appends one character to the table of its lead byte and advances that
// table's entry in counters (XX_PINYIN_TABLES counters, one per lead byte).
// A lead byte without a table, a count outside 1..4 or a reading that is
// empty or too long leaves everything unchanged.
void xxInsertPinyin(uint8 b0, uint8 b1, uint8 b2, int32 count, const char* py0,
                    const char* py1, const char* py2, int32* counters);

// The entry of the UTF-8 character starting at ch, or null when the table
// has none (also for a lead byte outside 0xE4..0xE9).
const xxPinyinEntry* xxGetCharPinyin(const char* ch);

// Appends to full the first reading, and to initials its first letter, of
// each known three-byte character of text; printable ASCII is lower-cased
// and appended to both; every other byte is skipped.
void xxGetPinyin(const char* text, std::string& full, std::string& initials);

// Entries in the table of a lead byte (0 for a lead byte without a table).
int32 xxPinyinTableSize(uint8 lead);

}  // extern "C"

#endif
