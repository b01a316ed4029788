// Inside the file layer: how each system's file layer and the line reader
// that all of them share (text_lines.cpp) meet. The editor uses files.h.
#pragma once

#include <cstddef>
#include <string>

#include "files/files.h"

inline constexpr size_t chunkSize = 64 * 1024;
// Shorter lines grow by doubling, which costs little at their size; a longer
// one has the rest of its length looked up (read twice) and is reserved once.
inline constexpr size_t lookAheadFrom = 1024 * 1024;

// Given by each system's file layer. The next chunk of the file into
// file.chunk: the bytes read, 0 at the end, or -1 with file.error set; an end
// signal that has come ends the program.
long long readNextChunk(TextInput& file);
// A long line that runs on past the buffer: where the file is a regular one,
// the rest of its length is looked up and reserved in line, the file left
// where it was.
void reserveRestOfLine(TextInput& file, std::string& line);

// Adds to length the line text among these bytes (NULs not counted); true
// when the line ends among them (a line end or Ctrl-Z).
bool countRestOfLine(const char* bytes, size_t size, size_t& length);
