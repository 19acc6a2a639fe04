#include "panel/button.h"

namespace gravbox {

void drawButton() {}

}  // namespace gravbox
