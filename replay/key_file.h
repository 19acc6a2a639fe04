#pragma once
// The text of a --keys file, from a file or the standard input.

#include <cstddef>
#include <string>

namespace gravbox::replay {

// The most a key file may hold: a million keys take some 8 MB, and a name
// like /dev/zero must not take all the memory there is.
inline constexpr std::size_t keyFileLimit = std::size_t{256} << 20U;

// Reads `name` whole ("-": the standard input). False, with why it failed.
bool readKeyFile(const std::string& name, std::string& text, std::string& why);

}  // namespace gravbox::replay
