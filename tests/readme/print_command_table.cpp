// Prints the program's command table, as the page's command_table export
// gives it, for the check of the documents' key tables.
#include <cstdio>

#include "state/commands.h"

int main() {
  char text[4096];
  const std::size_t length = gravbox::writeCommandTable(text);
  if (length == sizeof text) return 1;  // cut short: the check must not read part of a table
  return std::fwrite(text, 1, length, stdout) == length ? 0 : 1;
}
