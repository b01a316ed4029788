// The file layer: what the editor needs of a DOS-style, case-blind file
// system, on top of a case-sensitive one. It knows nothing of the editor.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

// Directory search in the current directory: names matching the pattern
// ("*" and "?" wildcards, letter case ignored), ordinary files only (no
// directories, no hidden files), sorted by name. First, then next, one name
// per call; "" when none is left.
std::string findFirstFile(const std::string& pattern);
std::string findNextFile();

// The ordinary file that a path names, found without regard to letter case,
// component by component; a component that matches exactly wins. "*" and "?"
// are ordinary characters here. "" when there is none.
std::string findFileCaseBlind(const std::string& path);
// The same for an entry of any kind: a directory, a device, a dangling link.
std::string findAnyCaseBlind(const std::string& path);
// The directory that a path names, found the same way; "." for the empty
// path, "" when there is none.
std::string findDirectoryCaseBlind(const std::string& path);

// The message a user sees for a failed file operation: "Path not found",
// "Bad file name", "Permission denied", "Disk full", or the system's own.
std::string fileErrorMessage(int error);

// A text file read line by line: a carriage return, a line feed, or the two
// as a pair (CR LF) end a line, so that DOS, Linux and mixed files all read
// as their lines; NUL bytes are dropped; Ctrl-Z ends the file; a line has no
// length limit, and a long line of a regular file takes its memory at once,
// not by doubling.
struct TextInput {
    int fd = -1;                 // -1 for bytes given in memory
    std::vector<char> chunk;     // file data as read
    const char* data = nullptr;  // the bytes at hand: chunk's, or the caller's
    size_t position = 0;         // next unread byte of data
    size_t filled = 0;           // bytes of data that hold file data
    bool ended = false;          // end of data or Ctrl-Z reached
    off_t offset = 0;            // file bytes read so far
    bool regular = false;        // a regular file: a long line's length can be looked up first
    std::string error;           // first failure, as fileErrorMessage gives it
};

// "" on success, else the message.
std::string openTextFile(TextInput& file, const std::string& path);
// The same rules over bytes in memory, which must outlive the reading.
void openTextBytes(TextInput& file, std::string_view bytes);
// True when no further line is to come (also after a failure: see file.error).
bool textFileEnded(TextInput& file);
// The next line, without its line end. False at the end or on a failure.
// Between chunks and after an interrupted read, an end signal that has come
// ends the program (checkInterrupt).
bool readTextLine(TextInput& file, std::string& line);
void closeTextFile(TextInput& file);

// Saves the bytes as the file that the path names: the existing file whose
// name matches without regard to case (directories the same way), through
// any symbolic link to the file it names, or else a new file as the path
// gives it. The file keeps its owner, group, mode, links and place. Where a
// replacement by rename keeps all of these (a writable directory, the
// saver's own file or root, a single link), the bytes go to a temporary file
// that replaces the old one once complete and on disk; otherwise the file is
// rewritten in place, its old bytes kept in memory and written back after any
// failure. "" on success, else the message; the previous file is then as it
// was and no temporary file is left.
std::string saveTextFile(const std::string& path, std::string_view bytes);

// Writes the bytes to a new file of this name, created here and now: never
// over a file that exists (EEXIST then, whatever it is), and no part of a
// file is left after a failure. 0 on success, else the error.
int writeNewFile(const std::string& path, std::string_view bytes);
// Makes the directory and those above it that are missing, private to the
// user; true when it is there in the end.
bool makeDirectoryTree(const std::string& path);
// Makes the directory the current one, found as findDirectoryCaseBlind finds
// it; true when it is.
bool changeDirectory(const std::string& path);
// Where a program keeps state that outlives a run: $XDG_STATE_HOME when it
// is an absolute path, else ~/.local/state; "" when there is no home.
std::string userStateDirectory();
// The current directory as an absolute path; "" when it cannot be named.
std::string currentDirectory();
