// The file layer: what the editor needs of a DOS-style, case-blind file
// system, on top of a case-sensitive one. It knows nothing of the editor.
// Two kinds of argument, named so throughout:
// - a name (name, path, pattern) is the editor's: code page 437 bytes, as
//   the screen shows them, relative to the current folder unless it begins
//   at the top; it may carry folders of its own as the user typed them. The
//   layer converts it to the system's name at its edge (names.cpp; on
//   Windows windows.cpp, to UTF-16), and the names it gives back the other
//   way.
// - a folder is the system's: a path as the system spells it (the locale's
//   bytes; on Windows UTF-8, the program's code page), never converted. The
//   current folder, the state folder and the folder a mission was opened in
//   are folders; "" is the current one.
//
// What every function below promises, unless it says otherwise:
// - Names in: as the user typed them, in any letter case, folders of their
//   own joined by "/" (on Windows also "\"). A name that the system cannot
//   have fails ("Bad file name"); it never reaches another file.
// - Names out: as they are spelt on disk, folders too, in code page 437. A
//   name that has no such spelling is not given out.
// - Errors: nothing throws for a file's sake. A failure is a message of the
//   fileErrorMessage table or an empty answer, and changes nothing on disk.
// - A kill (the process ended at any instant, or its machine stopped) never
//   leaves a file half-written under its own name; saveTextFile says what it
//   leaves beside it.
// tests/file_contract_test.cpp holds these promises as one table that runs
// on Linux and under wine.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where the file's own name begins in a path: after the last directory
// separator, "/" (on Windows also "\" and a drive's colon, as in "C:x").
size_t fileNameStart(std::string_view path);

// What separates folders in a path that the layer gives to be shown.
extern const char pathSeparator;

// Whether a path names its place from the top ("/x"; on Windows also "\x",
// "C:\x" and "C:/x"), not from the current directory.
bool pathIsAbsolute(std::string_view path);

// Names between code page 437 and the system's character set, the locale's:
// under UTF-8 each byte as the glyph the screen shows for it (0x01-0x1F and
// 0x7F as their pictures, the upper half as its letters and lines), so that
// a system's name never holds a control code; under any other locale (C,
// POSIX) the bytes as they are. False, and no name, where one side has no
// form of a character (a NUL; on the system's side bytes that are not
// UTF-8, a control code, or a character outside the code page).
// On Windows the system's character set is UTF-8, the program's active code
// page by its manifest (the file layer itself speaks UTF-16 to the system).
// Elsewhere it is the environment's locale (LC_ALL, LC_CTYPE, LANG), looked
// up at the first conversion (setNameLocale in posix.h names another).
bool systemName(std::string_view name, std::string& system);
bool editorName(std::string_view system, std::string& name);
// A path of the system as a message shows it: the editor's text, with "?"
// for each character that has no code page 437 form.
std::string shownSystemPath(std::string_view system);
// Where a name is, as a message shows it: the folder's shown path (the
// current folder's for "") joined by pathSeparator to the name, or the name
// alone where it begins at the top.
std::string shownPath(const std::string& folder, const std::string& name);

// Directory search in the current folder: names matching the pattern
// ("*" and "?" wildcards, letter case ignored), ordinary files only (no
// directories, no hidden files), sorted by name. First, then next, one name
// per call; "" when none is left, and for a folder that cannot be read. A
// name that has no code page 437 form is not listed.
std::string findFirstFile(const std::string& pattern);
// The same in a folder: the names without it.
std::string findFirstFile(const std::string& folder, const std::string& pattern);
std::string findNextFile();

// While held, each folder that the layer looks in (by searches, look-ups,
// copies and temporary files) is read once and answered from that reading,
// less the files the layer removes meanwhile; a folder that is not there is
// looked for once. For a stretch in which nothing else is expected to
// change the folders, as start-up; ending the hold forgets the readings.
void holdFolderListings(bool hold);

// The ordinary file that a name names, found without regard to letter case,
// component by component; a component that matches exactly wins. "*" and "?"
// are ordinary characters here. The name as found, as spelt on disk (on
// Windows with "\" between folders); "" when there is none.
std::string findFileCaseBlind(const std::string& path);
// The same for an entry of any kind: a directory, a device, a dangling link.
std::string findAnyCaseBlind(const std::string& path);
// The same in a folder, for a name without folders of its own; the name as
// found there (without the folder).
std::string findFileCaseBlind(const std::string& folder, const std::string& name);
std::string findAnyCaseBlind(const std::string& folder, const std::string& name);
// The directory that a name names, found the same way; "." for the empty
// path, "" when there is none.
std::string findDirectoryCaseBlind(const std::string& path);
// Whether the folder is one: a directory, also through links.
bool isFolder(const std::string& folder);

// The cause of a failed file operation, kept with the system it came from:
// errno on POSIX systems, a Windows error code (GetLastError) on Windows.
// 0 is no failure. The causes that callers test for are named below, in the
// system's own code, so that no number of one system is read as another's
// (17, EEXIST, is ERROR_NOT_SAME_DEVICE on Windows).
#ifdef _WIN32
using SystemErrorCode = unsigned long;  // DWORD
#else
using SystemErrorCode = int;
#endif
struct FileError {
    SystemErrorCode code = 0;
    FileError() = default;
    FileError(SystemErrorCode from) : code(from) {}  // NOLINT: the system's own code
    explicit operator bool() const { return code != 0; }
};
// A name that is taken (writeNewFile), and a path that leads nowhere.
FileError fileExistsError();
FileError pathNotFoundError();
bool isFileExistsError(FileError error);

// The message a user sees for a failed file operation, from the system's
// table: "Path not found", "Bad file name", "Permission denied", "Disk
// full", "File exists", or else the system's own words.
std::string fileErrorMessage(FileError error);

// What a file was when the editor last read or wrote it, so that a change by
// another program can be noticed: the same file (device and inode), the same
// size, modification time and change time (on Windows the last write time and
// the change time), and a hash of the bytes read or written.
struct FileIdentity {
    bool known = false;   // false: nothing recorded, nothing to compare with
    bool exists = false;  // the name named a file
    uint64_t device = 0;  // on Windows the volume's serial number
    uint64_t inode = 0;   // on Windows the file index
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    // The inode's change time, which no program can set: it moves with
    // every write, and with a change of mode, owner, links or attributes.
    int64_t changedSeconds = 0;
    long changedNanoseconds = 0;
    bool hashed = false;  // contentHash holds the hash of all size bytes
    uint64_t contentHash = 0;
    // Who may read it (POSIX): its permission bits and group.
    uint32_t mode = 0;
    uint32_t group = 0;
};
// Whether two states of a file are the same as far as the recorded facts
// tell: identity, size and times.
bool sameIdentity(const FileIdentity& a, const FileIdentity& b);

// How a line read ended; a save ends every line with CR LF.
enum class LineEnd : uint8_t { none, crLf, cr, lf, ctrlZ };

// Where the hash of a file's bytes starts (FNV-1a, 64 bits).
inline constexpr uint64_t hashStart = 14695981039346656037ull;

// A text file read line by line: a carriage return, a line feed, or the two
// as a pair (CR LF) end a line, so that DOS, Linux and mixed files all read
// as their lines; NUL bytes are dropped; Ctrl-Z ends the file; a line has no
// length limit, and a long line of a regular file takes its memory at once,
// not by doubling.
struct TextInput {
    int fd = -1;                 // -1 for bytes given in memory
    void* handle = nullptr;      // on Windows, the file's handle instead of fd
    std::vector<char> chunk;     // file data as read
    const char* data = nullptr;  // the bytes at hand: chunk's, or the caller's
    size_t position = 0;         // next unread byte of data
    size_t filled = 0;           // bytes of data that hold file data
    bool ended = false;          // end of data or Ctrl-Z reached
    off_t offset = 0;            // file bytes read so far
    bool regular = false;        // a regular file: a long line's length can be looked up first
    std::string error;           // first failure, as fileErrorMessage gives it
    FileIdentity identity;       // the file as opened; hashed once read to its end
    uint64_t hash = hashStart;   // of the bytes read so far

    // What the last line read showed of the file, for a check of it.
    LineEnd lineEnd = LineEnd::none;  // how it ended (none: the data did)
    bool bytesAfterCtrlZ = false;     // a Ctrl-Z ended the file before its last byte
};

// Opens the file of that name. "" on success, else the message: "Path not
// found" for a name that names nothing, "Permission denied" for a folder,
// "Bad file name" for a name that the system cannot have. The file as opened
// is in file.identity.
std::string openTextFile(TextInput& file, const std::string& path);
// The same for a name in a folder.
std::string openTextFile(TextInput& file, const std::string& folder, const std::string& name);
// The same rules over bytes in memory, which must outlive the reading.
void openTextBytes(TextInput& file, std::string_view bytes);
// True when no further line is to come (also after a failure: see file.error).
bool textFileEnded(TextInput& file);
// The next line, without its line end. False at the end or on a failure.
// Between chunks and after an interrupted read, an end signal that has come
// ends the program (checkInterrupt).
bool readTextLine(TextInput& file, std::string& line);
void closeTextFile(TextInput& file);

// Saves the bytes as the file that the name names: the existing file whose
// name matches without regard to case (directories the same way), through
// any symbolic link to the file it names (the kernel follows the links, with
// its rules: a save never writes where an open of the same name would be
// refused), or else a new file as the path gives it. The file keeps its
// owner, group, mode, links, place, ACLs and extended attributes. Where a
// replacement by rename keeps all of these (a writable directory, the saver's
// own file or root, a single link), the bytes go to a private temporary file
// that replaces the old one once complete and on disk; otherwise the file is
// rewritten in place, after a copy of its old bytes is on disk (beside the
// file, or else in the state folder, see stateFolder), and the copy is
// removed once the file is whole again. On Windows a replacement also needs
// a file without named streams, whose access list and attributes the new
// file can take; its temporary file is named for the file it replaces
// ("~msnedit-PID-N-NAME.tmp"). The replacement is one rename: at no instant
// does the name name nothing. A killed save thus leaves the old or the new
// content complete: under the file's name, or in that copy. A new file's save
// cut short leaves the name naming nothing, as it did; on Windows what it was
// writing stays beside it (unfinishedSaves). The file is locked during the
// save; another save of it waits a moment, then fails with fileInUse. "" on
// success, else the message; the previous file is then as it was and no
// temporary file is left.
std::string saveTextFile(const std::string& path, std::string_view bytes);

// Where another program's lock keeps a save out, the message names it where
// it can ("File is in use by NAME (process N)"), else it is this one.
inline constexpr const char* fileInUse = "File is in use by another program";
inline constexpr const char* fileChanged = "File changed on disk since it was loaded";

// What a save is told and tells beyond its message.
struct SaveRecord {
    // In: the file as last seen; when known, a save that finds a different
    // file (or none, or one where none was) fails with fileChanged and gives
    // what it found. Out: the file as saved.
    FileIdentity identity;
    // Out: copies of the old bytes that a failed in-place save could not
    // remove, its file not being whole again; as messages show them.
    std::vector<std::string> keptCopies;
};
std::string saveTextFile(const std::string& path, std::string_view bytes, SaveRecord& record);

// The copies of the previous content of the file that the name names, left
// by in-place saves that were cut short (killed, or their machine stopped):
// beside it and in the state folder, as messages show them (shownPath).
// Only the save that makes a copy removes it.
std::vector<std::string> previousContentCopies(const std::string& path);
// The temporary files of saves of that name cut short while the name named
// no file (a new file's first save): the bytes that the save was writing,
// whole or not, beside where the file would be. Only while the name names
// nothing; the sweep removes them once it names a file again. On POSIX
// systems none are kept: such a save leaves the name as it was, with no file.
std::vector<std::string> unfinishedSaves(const std::string& path);
// Removes the temporary files of saves that ended without removing them,
// beside the file that the name names and in the state folder: a temporary
// file that no running save holds (locked on POSIX systems, where only a
// file of the sweeping user's own under a name of the form the editor makes
// is one; on Windows of a process that has ended), and on Windows only once
// the name it was to take names a file. Never a copy of old bytes.
void removeStaleTemporaryFiles(const std::string& path);
// The state folder: the one place for what the editor keeps beyond a run
// (copies of old bytes whose file's folder takes no new file, recovery
// files, and whatever else outlives a run). $XDG_STATE_HOME/msnedit/ when
// that is an absolute path, else HOME/.local/state/msnedit/, HOME being the
// passwd entry's home where the variable is unset or not absolute; on
// Windows %LOCALAPPDATA%\msnedit\. A system path ending in its separator;
// "" where there is none. Not made here (makeDirectoryTree makes it).
std::string stateFolder();

// Writes the bytes to a new file of this name (in the folder), created here
// and now: never over a file that exists (fileExistsError then, whatever it
// is), and no part of a file is left after a failure; the file and its name
// are on disk after success. It stands for the files given (as last seen):
// it is created private and is then no more readable than any of them
// (POSIX: their narrowest mode, their group); with none, a new file's 0666
// less the umask. No error on success.
FileError writeNewFile(const std::string& path, std::string_view bytes);
FileError writeNewFile(const std::string& folder, const std::string& name, std::string_view bytes,
                       const std::vector<FileIdentity>& readableAs = {});
// A file that an abort writes, made ready in advance (the crash path may
// only make it and write): the bytes, and the places to try in turn, each
// a path as writeNewFile takes it, the folder to make first if it is
// missing ("" for none) and the line for standard error once it is
// written there. Taken as the places are given; none: nothing is written.
// Readable as writeNewFile's new file would be, and its folder synced after.
// POSIX only: elsewhere nothing is written.
struct CrashFilePlace {
    std::string path;
    std::string folder;
    std::string line;
};
void setCrashFile(const std::vector<CrashFilePlace>& places, const std::string& bytes,
                  const std::vector<FileIdentity>& readableAs = {});
// Makes the folder and those above it that are missing, private to the
// user; true when it is there in the end (false when a file stands there).
bool makeDirectoryTree(const std::string& folder);
// Makes the folder the current one, found without regard to letter case as
// findDirectoryCaseBlind finds a name; true when it is, else the current one
// stays.
bool changeDirectory(const std::string& folder);
// The current folder as an absolute path; "" when it cannot be named.
std::string currentDirectory();

// Where a desktop program started with nothing to open works. Whether the
// current folder is the one the program's own file lies in; whether a new
// file can be made in it; and the user's own folder for documents
// (Documents on Windows, the home folder elsewhere) made the current one,
// true when it is.
bool inProgramFolder();
bool currentFolderTakesNewFiles();
bool enterUserDocuments();

// Removes the file that the name names in the folder (not a link's target);
// 0, else the error.
FileError removeFile(const std::string& folder, const std::string& name);
