// Every message box is also written to standard error, so a run without a display (or one
// started from a console) still tells why it stopped. Shared by the backends that show real boxes.
#pragma once

// Writes "caption: text" and a line end to standard error, the text's own trailing line breaks
// dropped, and flushes.
void echoMessageBox(const char* caption, const char* text);
