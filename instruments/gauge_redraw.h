#pragma once

namespace gravbox {

// Body i's gauge as drawGauge draws it, but not drawn again while the screen
// still shows exactly that drawing: nothing has changed a pixel of the cell
// since it was last drawn here, and the needle would cover the same pixels in
// the same colour. The screen afterwards is the same as after drawGauge.
void redrawGauge(int i);

}  // namespace gravbox
