#pragma once

namespace gravbox {

// Draws body i's heading gauge afresh: outline, face, needle.
void drawGauge(int i);

}  // namespace gravbox
