// The file layer: what the editor needs of a DOS-style, case-blind file
// system, on top of a case-sensitive one. It knows nothing of the editor.
#pragma once

#include <sys/types.h>

#include <string>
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

// A text file read by DOS line rules: a carriage return ends a line and a line
// feed right after it belongs to that line end; any other line feed is an
// ordinary character, and so is a carriage return right after such a line
// feed; NUL bytes are dropped; Ctrl-Z ends the file; a line has no length limit.
struct TextInput {
    int fd = -1;
    std::vector<char> buffer;
    size_t position = 0;  // next unread byte of buffer
    size_t filled = 0;    // bytes of buffer that hold file data
    bool ended = false;   // end of data or Ctrl-Z reached
    std::string error;    // first failure, as fileErrorMessage gives it
};

// "" on success, else the message.
std::string openTextFile(TextInput& file, const std::string& path);
// True when no further line is to come (also after a failure: see file.error).
bool textFileEnded(TextInput& file);
// The next line, without its line end. False at the end or on a failure.
bool readTextLine(TextInput& file, std::string& line);
void closeTextFile(TextInput& file);

// A text file written safely: the lines go to a temporary file in the target's
// directory, which replaces the target only once it is complete and on disk.
// Until then, and after any failure, the previous file is untouched.
struct TextOutput {
    int fd = -1;
    std::string target;      // the file that the finished output replaces
    std::string temporary;   // where the lines go meanwhile
    std::string buffer;      // lines not yet written out
    bool replacing = false;  // the target exists: keep its permissions and owner
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::string error;  // first failure
};

// Resolves the target for a save: the existing file whose name matches the
// path without regard to case (directories the same way), or else the path as
// given. "" on success, else the message; nothing is left behind on failure.
std::string createTextFile(TextOutput& file, const std::string& path);
// Appends the line and CR LF.
void writeTextLine(TextOutput& file, const std::string& line);
// Writes out, syncs and puts the file in place. "" on success, else the
// message; on failure the temporary file is removed.
std::string finishTextFile(TextOutput& file);
// Drops an unfinished output, removing its temporary file.
void abandonTextFile(TextOutput& file);
