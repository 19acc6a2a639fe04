#pragma once
// A fingerprint of the screen, so that two runs can be compared by one line.

#include <cstdint>
#include <span>

#include "platform/framebuffer.h"
#include "platform/platform_state.h"

namespace gravbox::replay {

// FNV-1a, 64 bits.
std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes);

// FNV-1a 64 of the 640 x 480 colour indices, one byte each, row by row from the top left.
std::uint64_t screenHash(const Framebuffer& framebuffer);

}  // namespace gravbox::replay
