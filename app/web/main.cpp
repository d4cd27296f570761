// Entry of the web program. The page has put the show's data into the program's file system
// (data/, gfx/, res/ in the working directory) before it starts; the shell does the rest.
#include "app/Shell.h"
#include "app/web/WebBackend.h"

int main() {
    webBackendStart();
    return WinMain();
}
