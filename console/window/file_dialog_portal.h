// Open and Save As through the desktop portal (FileChooser on the session
// bus), where one answers: the dialog of the user's desktop, sandbox or not.
#pragma once

#include <string>

#include "console/window/file_dialog.h"

// Asks the portal for the dialog over the window parent ("x11:<id>" or "")
// and waits, on the calling thread, for its answer. True once the portal
// answered: path is the chosen file, "" when it was cancelled or failed
// (a line on stderr then says why). False when no portal answers in a
// moment: the caller shows a dialog of its own.
bool portalFileDialog(FileDialogKind kind, const std::string& title, const std::string& parent,
                      const std::string& folder, const std::string& name, std::string& path);
// The window goes: the portal's dialog shown goes with it.
void portalFileDialogEnd();
// The local path of a file:// URI (percent-decoded); "" for any other.
std::string portalUriPath(const std::string& uri);
