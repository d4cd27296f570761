// Entry of the native Linux program.
#include "app/Shell.h"

int main() { return WinMain(); }
