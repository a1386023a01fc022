// pinyin: the per-lead-byte reading tables and the text walk over them.
#include "common/pinyin.h"

#include <cstring>
#include <vector>

#include "common/processWide.h"

namespace {

// One table per lead byte 0xE4..0xE9, in insertion order. Written only by
// xxInitPinyinDB; lookups are linear, as no table exceeds a few thousand rows.
// Process-wide: workers a stop has not ended yet may look up while the
// process exits.
struct pinyinTables {
  std::vector<xxPinyinEntry> byLead[XX_PINYIN_TABLES];
};
std::vector<xxPinyinEntry>* const g_tables = imsdk::processWide<pinyinTables>().byLead;
int32 g_counters[XX_PINYIN_TABLES];

bool hasTable(uint8 lead) {
  return lead >= XX_PINYIN_LEAD_FIRST && lead <= XX_PINYIN_LEAD_LAST;
}

bool isContinuation(uint8 b) { return (b & 0xC0) == 0x80; }

// Copies one reading into its slot; null or "" leaves the slot empty.
bool storeReading(xxPinyinEntry& e, int slot, const char* py) {
  if (py == nullptr || py[0] == '\0') return true;
  size_t n = strlen(py);
  if (n > XX_PINYIN_READING_LEN) return false;
  memcpy(e.py[slot], py, n + 1);
  e.initial[slot] = py[0];
  return true;
}

}  // namespace

extern "C" {

void xxInitPinyinDB() {
  for (int i = 0; i < XX_PINYIN_TABLES; i++) {
    g_tables[i].clear();
    g_counters[i] = 0;
  }
  for (int32 i = 0; i < kPinyinRowCount; i++) {
    const xxPinyinRow& r = kPinyinRows[i];
    xxInsertPinyin(r.b0, r.b1, r.b2, r.count, r.py0, r.py1, r.py2, g_counters);
  }
}

void xxInsertPinyin(uint8 b0, uint8 b1, uint8 b2, int32 count, const char* py0,
                    const char* py1, const char* py2, int32* counters) {
  if (!hasTable(b0) || count < 1 || count > 4 || py0 == nullptr || py0[0] == '\0') return;
  xxPinyinEntry e;
  memset(&e, 0, sizeof(e));
  e.ch[0] = b0;
  e.ch[1] = b1;
  e.ch[2] = b2;
  e.count = count;
  if (!storeReading(e, 0, py0) || !storeReading(e, 1, py1) || !storeReading(e, 2, py2)) return;
  int idx = b0 - XX_PINYIN_LEAD_FIRST;
  g_tables[idx].push_back(e);
  if (counters != nullptr) counters[idx]++;
}

const xxPinyinEntry* xxGetCharPinyin(const char* ch) {
  if (ch == nullptr) return nullptr;
  const uint8* b = reinterpret_cast<const uint8*>(ch);
  if (!hasTable(b[0])) return nullptr;
  for (const xxPinyinEntry& e : g_tables[b[0] - XX_PINYIN_LEAD_FIRST]) {
    if (e.ch[1] == b[1] && e.ch[2] == b[2]) return &e;
  }
  return nullptr;
}

void xxGetPinyin(const char* text, std::string& full, std::string& initials) {
  if (text == nullptr) return;
  const uint8* p = reinterpret_cast<const uint8*>(text);
  while (*p != 0) {
    uint8 b = *p;
    if (b >= 0xE0 && b <= 0xEF) {
      // Only a well-formed three-byte sequence is looked up; the check also
      // keeps the lookup from reading past a terminator.
      const xxPinyinEntry* e = nullptr;
      if (isContinuation(p[1]) && isContinuation(p[2]))
        e = xxGetCharPinyin(reinterpret_cast<const char*>(p));
      if (e != nullptr) {
        full += e->py[0];
        initials += e->initial[0];
        p += 3;
        continue;
      }
    } else if (b >= 0x20 && b <= 0x7E) {
      char c = static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
      full += c;
      initials += c;
    }
    p++;
  }
}

int32 xxPinyinTableSize(uint8 lead) {
  if (!hasTable(lead)) return 0;
  return static_cast<int32>(g_tables[lead - XX_PINYIN_LEAD_FIRST].size());
}

}  // extern "C"
