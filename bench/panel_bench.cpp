// Painting the widest button picture, pixel by pixel through setPixel.
#include <benchmark/benchmark.h>

#include "panel/draw_picture.h"
#include "panel/picture_catalogue.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "state/program_state.h"

namespace gravbox {
namespace {

// over 0: frictionLit over itself, nothing changes on the screen.
// over 1: frictionLit and frictionNormal in turns, as the "f" key redraws them.
void BM_DrawPictureFriction(benchmark::State& state) {
  resetProgramState();
  const bool alternate = state.range(0) != 0;
  bool lit = true;
  for (auto _ : state) {
    drawPicture(lit ? frictionLit : frictionNormal, 464, 354);
    if (alternate) lit = !lit;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frictionLit.width * pictureHeight);
}
BENCHMARK(BM_DrawPictureFriction)->ArgName("over")->Arg(0)->Arg(1);

}  // namespace
}  // namespace gravbox
