// Frames as pictures a person can look at.
#pragma once

#include <string>

#include "console/window/framebuffer.h"

// Writes the frame as a binary PPM (P6) at the given scale; false on failure.
bool writeFramePpm(const Frame& frame, const std::string& path, int scale = 1);
