// The mouse as the editor's own keys: a held button selects the pane row
// under the pointer and leaves the key of the action or command there.
#pragma once

void pollMouse();
