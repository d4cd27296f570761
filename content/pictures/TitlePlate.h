// Where the title stands on the screen: the box, in fractions of the frame from its top left,
// that holds "Tarnquil : Vesperine" as the dusk (segments 1 and 2) shows it, through the band's
// mask drawn full screen. The capture's --palette measures the title's contrast in it; a
// picture that moves the title moves this box with it.
#pragma once

namespace titlePlate {

constexpr double left = 0.12, right = 0.88;
constexpr double top = 0.07, bottom = 0.27;
// The segments whose frames show the title.
constexpr int firstSegment = 1, lastSegment = 2;

}  // namespace titlePlate
