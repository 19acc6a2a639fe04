#pragma once

namespace gravbox {

// Replaces captured body i by a fresh light body: erases its pixel, places it
// at a random point outside the world on both axes, sends it to the right at
// speed 1 and gives it a random mass below 1 / (1 + i).
void respawnBody(int i);

}  // namespace gravbox
