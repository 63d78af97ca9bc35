/*
 * Fixes the material colours as five-step Ramps listed from dark to light, plus single colours for
 * flower details and a filler. Painters choose a step by level, and masonry joints take step 0, so
 * the order within each list matters.
 */
#pragma once

#include "tools/make_assets/shading.h"

// The colours of the world. Shadows lean towards blue and violet, lights towards
// yellow, so all materials sit in one light.
namespace palette {

// Code elsewhere compares pixels against exact leaf steps, so changing these values changes which
// pixels count as leaves.
constexpr Ramp grass{{{40, 86, 62}, {58, 114, 64}, {82, 140, 66}, {112, 164, 72}, {150, 190, 92}}};
constexpr Ramp leaf{{{18, 50, 50}, {28, 76, 56}, {44, 104, 58}, {74, 136, 62}, {122, 170, 78}}};
constexpr Ramp pine{{{20, 48, 54}, {28, 72, 64}, {42, 98, 70}, {66, 128, 78}, {106, 160, 92}}};
constexpr Ramp bark{{{52, 36, 40}, {76, 52, 46}, {104, 72, 54}, {134, 96, 66}, {164, 124, 84}}};
constexpr Ramp dirt{{{108, 80, 64}, {140, 106, 76}, {170, 136, 94}, {196, 164, 116}, {220, 192, 144}}};
constexpr Ramp cobble{{{92, 86, 96}, {128, 120, 122}, {160, 150, 142}, {190, 180, 164}, {216, 208, 188}}};
constexpr Ramp flagstone{{{96, 90, 102}, {132, 126, 130}, {164, 158, 154}, {192, 186, 174}, {218, 212, 196}}};
constexpr Ramp wallStone{{{56, 58, 78}, {82, 84, 104}, {110, 112, 128}, {142, 142, 152}, {176, 174, 178}}};
constexpr Ramp plaster{{{132, 116, 112}, {176, 160, 144}, {208, 194, 170}, {230, 220, 196}, {244, 238, 218}}};
constexpr Ramp timber{{{56, 38, 42}, {82, 54, 48}, {110, 74, 56}, {140, 98, 68}, {170, 126, 86}}};
constexpr Ramp roofRed{{{88, 32, 44}, {128, 46, 48}, {166, 70, 56}, {198, 102, 70}, {226, 142, 96}}};
constexpr Ramp roofSlate{{{36, 48, 78}, {50, 70, 104}, {66, 98, 130}, {94, 130, 154}, {138, 168, 180}}};
constexpr Ramp water{{{30, 56, 104}, {38, 84, 142}, {52, 116, 176}, {88, 156, 204}, {168, 212, 234}}};
constexpr Ramp iron{{{34, 34, 48}, {54, 56, 70}, {80, 82, 96}, {112, 114, 126}, {156, 158, 166}}};
constexpr Ramp glass{{{30, 36, 62}, {44, 58, 92}, {70, 94, 128}, {118, 150, 176}, {190, 216, 226}}};
constexpr Ramp rock{{{64, 62, 76}, {92, 90, 100}, {124, 120, 124}, {156, 152, 150}, {190, 186, 178}}};

// Single colours rather than ramps, so they carry no shading levels.
constexpr Rgb petalWhite{238, 236, 220};
constexpr Rgb petalYellow{246, 210, 84};
constexpr Rgb petalPink{236, 140, 164};
constexpr Rgb petalBlue{136, 160, 230};
constexpr Rgb flowerEye{226, 160, 60};

// The neutral picture of ids the map never uses.
constexpr Rgb filler{96, 92, 104};

}  // namespace palette
