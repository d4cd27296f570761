// SDL2 backend of the platform layer (window, GL context, messages, audio); GTK 3 dialog.
#include "app/Platform.h"
