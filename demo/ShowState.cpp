// The one show state and the shared pseudo-random sequence that lives in it.
#include "demo/ShowState.h"

ShowState showState;

namespace vesperine {

int rand() {
    showState.randState = showState.randState * 214013u + 2531011u;
    return static_cast<int>((showState.randState >> 16) & 0x7fffu);
}

}  // namespace vesperine
