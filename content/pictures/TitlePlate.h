// Where the title stands on the screen: the box, in fractions of the frame from its top left,
// that the title's mask darkens into a plate and its picture writes the letters into. Both
// are drawn full screen in the dusk (segments 1 and 2), so picture and screen share the
// fractions. The generator paints to it; the capture's --palette measures the title's contrast
// in it.
#pragma once

namespace titlePlate {

constexpr double left = 0.12, right = 0.88;
constexpr double top = 0.07, bottom = 0.27;
// The segments whose frames show the title.
constexpr int firstSegment = 1, lastSegment = 2;

}  // namespace titlePlate
