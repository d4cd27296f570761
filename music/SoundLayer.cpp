// Placeholder sound layer until streaming lands.
#include "music/SoundLayer.h"
