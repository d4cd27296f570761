// What the web program's entry needs from its backend beyond the platform layer.
#pragma once

// Reads the page's test parameters (a stepped clock for frame-exact test runs).
void webBackendStart();
