#pragma once
// The thirteen pictures of the seven buttons. Normal pictures (switch off)
// have a raised frame and a green word, lit ones (switch on) a sunken frame
// and a light-green word.

#include "panel/picture.h"

namespace gravbox {

extern const Picture gaugesNormal;
extern const Picture gaugesLit;
extern const Picture trailsNormal;
extern const Picture trailsLit;
extern const Picture colorsNormal;
extern const Picture colorsLit;
extern const Picture frictionNormal;
extern const Picture frictionLit;
extern const Picture eraseFlash;   // ERASE with its word left out, while the world is cleared
extern const Picture eraseNormal;  // ERASE at rest
extern const Picture exitPicture;
extern const Picture haltNormal;
extern const Picture haltLit;

}  // namespace gravbox
