#pragma once
// Cosine and sine in hundredths of a radian: entry k stands for k/100 rad.

namespace gravbox {

inline constexpr int trigTableSize = 628;

struct TrigTables {
  float cosTable[trigTableSize];
  float sinTable[trigTableSize];
};

// Fills every entry with cos(k/100) and sin(k/100); entry 0 is exactly 1 and 0.
void fillTrigTables();

}  // namespace gravbox
