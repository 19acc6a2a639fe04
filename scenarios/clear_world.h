#pragma once

namespace gravbox {

// Fills the inside of the world frame, (23, 23) to (456, 456), with colour 0.
void clearWorld();

}  // namespace gravbox
