// The rows of a table of figures by segment: one per segment, then "all", their sum.
#pragma once

#include <string>

// Calls `row(name, figures)` for segments 1 to `segmentCount` (`figures[s]`, named by number),
// then for "all", the sum of them (Figures::add).
template <typename Figures, typename Row>
void forEachSegmentRow(const Figures* figures, int segmentCount, Row row) {
    Figures all;
    for (int s = 1; s <= segmentCount; ++s) {
        all.add(figures[s]);
        row(std::to_string(s), figures[s]);
    }
    row(std::string("all"), all);
}
