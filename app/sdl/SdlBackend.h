// What the Linux program's entry needs from its backend beyond the platform layer.
#pragma once

// Closes the video subsystem if it was started (after the shell has torn its window down).
void sdlBackendShutdown();
