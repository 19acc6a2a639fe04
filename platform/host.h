#pragma once
// The host behind the platform services: a real window (SDL), the headless
// framebuffer of the tests, benchmarks and replays, or the web page's canvas.
// The program's own code never knows which one it runs on.

namespace gravbox {

class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  // A host that goes away stops being the current one.
  virtual ~Host();

  // Makes the 640 x 480 screen visible; ends the program with a report when it cannot.
  virtual void openScreen() = 0;

  // Runs once per keyboard poll, so once per pass of the main loop: the host
  // takes in its events and shows the framebuffer when it is due. It returns
  // at once while the simulation runs; a host may wait for its next event
  // while the simulation is halted and no key waits (the window does).
  virtual void service() = 0;

  // The time of day in seconds, as the clock service gives it.
  virtual float secondsSinceMidnight() = 0;

  // Restores the display and ends the program with this status.
  [[noreturn]] void end(int status);

  // Restores the display, writes the one line to stderr and ends with status 1.
  [[noreturn]] void fail(const char* line);

 protected:
  // What end and fail do on this host; neither may return.
  virtual void endHere(int status) = 0;
  virtual void failHere(const char* line) = 0;
};

void useHost(Host& host);
Host& host();

// The display back to its mode before start; the program ends with status 0.
[[noreturn]] void endProgram();

}  // namespace gravbox
