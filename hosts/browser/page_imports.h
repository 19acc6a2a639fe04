#pragma once
// What the page's script gives the module: the two calls by which the program
// reaches the page. Both are imports of the WebAssembly module ("env").

namespace gravbox {

extern "C" {

// The program ended with this status (a report line when it failed). The page
// throws from it, so it never returns into the program.
[[noreturn]] __attribute__((import_module("env"), import_name("ended"))) void pageEnded(int status,
                                                                                       const char* line);

// A key went into the keyboard buffer and will be taken in pass `pass`
// (a whole number, as a double: JavaScript has no 64-bit integers here).
__attribute__((import_module("env"), import_name("keyQueued"))) void pageKeyQueued(double pass, int first,
                                                                                  int second);
}

}  // namespace gravbox
