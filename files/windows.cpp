// The file layer on Windows, on the wide API: the C runtime's calls open in
// text mode (CR LF written as CR CR LF, Ctrl-Z ending a read), cannot rename
// onto an existing file, and pass names through the ANSI code page. Names are
// the editor's CP437 bytes here and UTF-16 on disk; a name that does not
// convert is left out of listings and refused as a bad file name. Every
// system call for files on Windows is here.
#include <windows.h>
// after windows.h
#include <aclapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include "console/cp437.h"
#include "console/process_windows.h"
#include "console/utf8.h"
#include "files/common.h"
#include "files/files.h"
#include "files/text_lines.h"

// ---- Names -----------------------------------------------------------------------

extern const char pathSeparator = '\\';

size_t fileNameStart(std::string_view path) {
    size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    size_t last = path.find_last_of("/\\");
    return last == std::string_view::npos || last < start ? start : last + 1;
}

bool pathIsAbsolute(std::string_view path) {
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
    return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

namespace {

// CP437 to UTF-16: each byte as the glyph the screen shows for it. False
// for a NUL, which no name can hold.
bool toWide(std::string_view name, std::wstring& wide) {
    wide.clear();
    wide.reserve(name.size());
    for (char ch : name) {
        char32_t glyph = cp437NameCharacter(static_cast<unsigned char>(ch));
        if (glyph == 0) return false;
        wide += static_cast<wchar_t>(glyph);
    }
    return true;
}

// UTF-16 to CP437; false where a character has no byte (a control code, and
// a surrogate pair: CP437 has nothing outside the first plane).
bool fromWide(const wchar_t* wide, std::string& name) {
    name.clear();
    for (; *wide; ++wide) {
        int byte = cp437NameByte(static_cast<char32_t>(*wide));
        if (byte < 0) return false;
        name += static_cast<char>(byte);
    }
    return true;
}

// A path to show: what has no CP437 byte shows as "?".
std::string shownName(const wchar_t* wide) {
    std::string name;
    for (; *wide; ++wide) {
        int byte = cp437NameByte(static_cast<char32_t>(*wide));
        name += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return name;
}

// A folder of the system's (UTF-8) as UTF-16 and back; false for bytes that
// are not UTF-8.
bool wideFolder(const std::string& folder, std::wstring& wide) {
    wide.clear();
    if (folder.empty()) return true;
    int size =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, folder.data(), static_cast<int>(folder.size()), nullptr, 0);
    if (size <= 0) return false;
    wide.resize(static_cast<size_t>(size));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, folder.data(), static_cast<int>(folder.size()), wide.data(),
                        size);
    return wide.find(L'\0') == std::wstring::npos;
}

std::string systemFolder(const wchar_t* wide) {
    int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return "";
    std::string folder(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, folder.data(), size, nullptr, nullptr);
    folder.pop_back();
    return folder;
}

bool isSeparator(char ch) { return ch == '/' || ch == '\\'; }

// A directory as the start of a path: "" for the current one, else with a
// separator after it unless it is a drive's own ("C:").
std::string asPrefix(const std::string& dir) {
    if (dir.empty() || dir == ".") return "";
    if (isSeparator(dir.back()) || (dir.size() == 2 && dir[1] == ':')) return dir;
    return dir + '\\';
}

// A name that Windows refuses or takes for a device: longer than its 255
// characters, a character it does not allow, a control byte, or a device's
// name, whatever its extension ("con.msn" is the console). A whole path may
// be longer than 260 characters (the manifest declares it long-path aware).
bool badComponent(std::string_view name) {
    if (name.size() > 255) return true;
    // The bytes below 32 are the pictures the screen shows, no control codes.
    for (char ch : name)
        if (ch == 0 || std::strchr("<>:\"|?*", ch)) return true;
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    for (const char* device : {"CON", "PRN", "AUX", "NUL"})
        if (sameIgnoringCase(stem, device)) return true;
    // COM1 to COM9, LPT1 to LPT9, and with a superscript digit (of which
    // code page 437 has 0xFD, the 2).
    if (stem.size() == 4 && ((stem[3] >= '1' && stem[3] <= '9') || stem[3] == '\xFD'))
        for (const char* device : {"COM", "LPT"})
            if (sameIgnoringCase(stem.substr(0, 3), device)) return true;
    return false;
}

// A path every part of which Windows takes for a name of a file or directory.
bool goodPath(std::string_view path) {
    size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    if (start == 2 && !std::isalpha(static_cast<unsigned char>(path[0]))) return false;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        std::string_view component = path.substr(start, end - start);
        if (component != "." && component != ".." && badComponent(component)) return false;
        start = end + 1;
    }
    return true;
}

// Hidden and system entries are not the user's files; a directory or a
// device is no file at all.
bool ordinaryFile(DWORD attributes) {
    return !(attributes &
             (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

}  // namespace

// The narrow text of the system (the command line) is UTF-8: the manifest's
// active code page.
bool systemName(std::string_view name, std::string& system) {
    system.clear();
    for (char byte : name) {
        char32_t glyph = cp437NameCharacter(static_cast<unsigned char>(byte));
        if (glyph == 0) return false;
        appendUtf8(system, glyph);
    }
    return true;
}

bool editorName(std::string_view system, std::string& name) {
    name.clear();
    for (size_t at = 0; at < system.size();) {
        char32_t ch = 0;
        int byte = nextUtf8(system, at, ch) ? cp437NameByte(ch) : -1;
        if (byte < 0) {
            name.clear();
            return false;
        }
        name += static_cast<char>(byte);
    }
    return true;
}

std::string shownSystemPath(std::string_view system) {
    std::string shown;
    for (size_t at = 0; at < system.size();) {
        char32_t ch = 0;
        int byte = nextUtf8(system, at, ch) ? cp437NameByte(ch) : (++at, -1);
        shown += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return shown;
}

// ---- Directory search and lookup ----------------------------------------------

namespace {

enum class Kind { directory, file, any };

bool isKind(DWORD attributes, Kind kind) {
    if (kind == Kind::any) return true;
    bool directory = attributes & FILE_ATTRIBUTE_DIRECTORY;
    return kind == Kind::directory ? directory : !directory && !(attributes & FILE_ATTRIBUTE_DEVICE);
}

// The entry of dir of that kind called name, as it is spelt on disk (the
// file system ignores case itself). "" when there is none.
std::string findEntry(const std::string& dir, const std::string& name, Kind kind) {
    std::wstring wide;
    if (badComponent(name) || !toWide(dir + name, wide)) return "";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return "";
    FindClose(search);
    std::string onDisk;
    if (!isKind(found.dwFileAttributes, kind) || !fromWide(found.cFileName, onDisk)) return "";
    return onDisk;
}

std::string findCaseBlind(const std::string& path, Kind kind) {
    size_t start = fileNameStart(path);
    std::string name = path.substr(start);
    if (name.empty() || name == "." || name == ".." || path.find('\0') != std::string::npos) return "";
    std::string dir = start == 0 ? "" : findDirectoryCaseBlind(path.substr(0, start));
    if (start != 0 && dir.empty()) return "";
    dir = asPrefix(dir);
    std::string found = findEntry(dir, name, kind);
    return found.empty() ? "" : dir + found;
}

}  // namespace

// Each look-up asks the system for one name's matches alone.
void holdFolderListings(bool) {}

std::string findFirstFile(const std::string& pattern) { return findFirstFile("", pattern); }

std::string findFirstFile(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    std::wstring all;
    if (!wideFolder(folder, all)) return startListing({});
    if (!all.empty() && all.back() != L'\\' && all.back() != L'/' && all.back() != L':') all += L'\\';
    all += L'*';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(all.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return startListing({});
    std::string name;
    do {
        if (ordinaryFile(found.dwFileAttributes) && fromWide(found.cFileName, name) && matchesPattern(pattern, name))
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return startListing(std::move(names));
}

std::string findDirectoryCaseBlind(const std::string& path) {
    if (path.find('\0') != std::string::npos) return "";
    // The drive and the root stand as they are typed; so does a share's
    // root (\\server\share\), which no directory search lists.
    size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        size_t server = path.find_first_of("\\/", 2);
        size_t share = server == std::string::npos ? server : path.find_first_of("\\/", server + 1);
        start = share == std::string::npos ? path.size() : share;
    }
    if (start < path.size() && isSeparator(path[start])) ++start;
    std::string resolved = path.substr(0, start);
    for (char& ch : resolved)
        if (ch == '/') ch = '\\';
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) ++end;
        std::string component = path.substr(start, end - start);
        if (component == "." || component == "..") {
            resolved += component + '\\';
        } else if (!component.empty()) {
            std::string name = findEntry(resolved, component, Kind::directory);
            if (name.empty()) return "";
            resolved += name + '\\';
        }
        start = end + 1;
    }
    // No separator after the last directory, as the POSIX layer gives it.
    if (!resolved.empty() && resolved.back() == '\\' && resolved.size() > 1 &&
        !(resolved.size() == 3 && resolved[1] == ':'))
        resolved.pop_back();
    return resolved.empty() ? "." : resolved;
}

std::string findFileCaseBlind(const std::string& path) { return findCaseBlind(path, Kind::file); }

std::string findAnyCaseBlind(const std::string& path) { return findCaseBlind(path, Kind::any); }

namespace {

// The entry of a folder of the system's, as it is spelt on disk (the file
// system ignores case itself).
std::string findInFolder(const std::string& folder, const std::string& name, Kind kind) {
    std::wstring dir, wide;
    if (name.empty() || name.find_first_of("\\/:") != std::string::npos || badComponent(name) ||
        !wideFolder(folder, dir) || !toWide(name, wide))
        return "";
    if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((dir + wide).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return "";
    FindClose(search);
    std::string onDisk;
    if (!isKind(found.dwFileAttributes, kind) || !fromWide(found.cFileName, onDisk)) return "";
    return onDisk;
}

}  // namespace

std::string findFileCaseBlind(const std::string& folder, const std::string& name) {
    return findInFolder(folder, name, Kind::file);
}

std::string findAnyCaseBlind(const std::string& folder, const std::string& name) {
    return findInFolder(folder, name, Kind::any);
}

bool isFolder(const std::string& folder) {
    std::wstring wide;
    if (!wideFolder(folder, wide)) return false;
    DWORD attributes = GetFileAttributesW(folder.empty() ? L"." : wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// Windows' causes that the editor words itself; the rest as Windows words
// them, in English.
constexpr struct {
    DWORD code;
    const char* message;
} windowsMessages[] = {
    {ERROR_FILE_NOT_FOUND, "Path not found"},
    {ERROR_PATH_NOT_FOUND, "Path not found"},
    {ERROR_INVALID_DRIVE, "Path not found"},
    {ERROR_BAD_NETPATH, "Path not found"},
    {ERROR_BAD_NET_NAME, "Path not found"},
    {ERROR_INVALID_NAME, "Bad file name"},
    {ERROR_BAD_PATHNAME, "Bad file name"},
    {ERROR_FILENAME_EXCED_RANGE, "Bad file name"},
    {ERROR_DIRECTORY, "Bad file name"},
    {ERROR_NO_UNICODE_TRANSLATION, "Bad file name"},
    {ERROR_ACCESS_DENIED, "Permission denied"},
    {ERROR_SHARING_VIOLATION, "Permission denied"},
    {ERROR_LOCK_VIOLATION, "Permission denied"},
    {ERROR_WRITE_PROTECT, "Permission denied"},
    {ERROR_DISK_FULL, "Disk full"},
    {ERROR_HANDLE_DISK_FULL, "Disk full"},
    {ERROR_FILE_EXISTS, "File exists"},
    {ERROR_ALREADY_EXISTS, "File exists"},
};

}  // namespace

FileError fileExistsError() { return ERROR_FILE_EXISTS; }
FileError pathNotFoundError() { return ERROR_PATH_NOT_FOUND; }
bool isFileExistsError(FileError error) {
    return error.code == ERROR_FILE_EXISTS || error.code == ERROR_ALREADY_EXISTS;
}

std::string fileErrorMessage(FileError error) {
    for (const auto& known : windowsMessages)
        if (known.code == error.code) return known.message;
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error.code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    for (DWORD i = 0; i < length; ++i) {
        auto ch = static_cast<char32_t>(text[i]);
        int byte = ch < 0x80 ? static_cast<int>(ch) : unicodeToCp437(ch);
        message += byte >= 32 && byte != 0x7F ? static_cast<char>(byte) : ' ';
    }
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == ' ' || message.back() == '.')) message.pop_back();
    return message.empty() ? "Error " + std::to_string(error.code) : message;
}

// ---- Reading text files ----------------------------------------------------------

namespace {

FileIdentity identityOf(HANDLE handle) {
    FileIdentity identity;
    identity.known = true;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return identity;
    identity.exists = true;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    identity.size = static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    uint64_t ticks =
        static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime;
    identity.modifiedSeconds = static_cast<int64_t>(ticks / 10000000);
    identity.modifiedNanoseconds = static_cast<long>(ticks % 10000000 * 100);
    FILE_BASIC_INFO basic;
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        uint64_t change = static_cast<uint64_t>(basic.ChangeTime.QuadPart);
        identity.changedSeconds = static_cast<int64_t>(change / 10000000);
        identity.changedNanoseconds = static_cast<long>(change % 10000000 * 100);
    }
    return identity;
}

// All of a file's bytes, read from its start.
bool readWhole(HANDLE handle, std::string& bytes) {
    bytes.clear();
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return false;
    for (char chunk[65536];;) {
        DWORD got = 0;
        if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr)) return false;
        if (got == 0) return true;
        bytes.append(chunk, got);
    }
}

// The file that a full path names as it is now: not there (known, not
// existing), or its identity.
FileIdentity identityOfPath(const std::wstring& path) {
    HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        FileIdentity none;
        none.known = true;
        return none;
    }
    FileIdentity identity = identityOf(handle);
    CloseHandle(handle);
    return identity;
}

// A read of up to size bytes at the file's position; the byte count, or -1
// with the error in error. An end signal that has come ends the program.
long long readChunk(HANDLE handle, char* into, size_t size, DWORD& error) {
    checkInterrupt();
    DWORD got = 0;
    if (!ReadFile(handle, into, static_cast<DWORD>(size), &got, nullptr)) {
        error = GetLastError();
        return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return got;
}

}  // namespace

// A long line's remaining length, looked up ahead so that its memory is
// taken once; the file's position is put back afterwards.
void reserveRestOfLine(TextInput& file, std::string& line) {
    if (!file.regular) return;
    std::vector<char> ahead(chunkSize);
    size_t length = 0;
    for (;;) {
        DWORD error = 0;
        long long got = readChunk(file.handle, ahead.data(), ahead.size(), error);
        if (got <= 0 || countRestOfLine(ahead.data(), static_cast<size_t>(got), length)) break;
    }
    LARGE_INTEGER back;
    back.QuadPart = file.offset;
    SetFilePointerEx(file.handle, back, nullptr, FILE_BEGIN);
    line.reserve(line.size() + length);
}

long long readNextChunk(TextInput& file) {
    if (!file.handle) return 0;
    DWORD error = 0;
    long long got = readChunk(file.handle, file.chunk.data(), file.chunk.size(), error);
    if (got < 0) file.error = fileErrorMessage(error);
    return got;
}

namespace {

HANDLE openExisting(const std::string& folder, const std::string& path, DWORD access, DWORD& error) {
    std::wstring dir, wide;
    if (!goodPath(path) || !toWide(path, wide) || !wideFolder(folder, dir)) {
        error = ERROR_INVALID_NAME;
        return INVALID_HANDLE_VALUE;
    }
    if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
    wide = dir + wide;
    HANDLE handle = CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    return handle;
}

}  // namespace

std::string openTextFile(TextInput& file, const std::string& path) { return openTextFile(file, "", path); }

std::string openTextFile(TextInput& file, const std::string& folder, const std::string& path) {
    file = TextInput{};
    checkInterrupt();
    DWORD error = 0;
    HANDLE handle = openExisting(folder, path, GENERIC_READ, error);
    if (handle == INVALID_HANDLE_VALUE) return fileErrorMessage(error);
    file.handle = handle;
    // A directory cannot be opened this way at all; a device can.
    file.regular = GetFileType(handle) == FILE_TYPE_DISK;
    if (file.regular) file.identity = identityOf(handle);
    file.chunk.resize(chunkSize);
    file.data = file.chunk.data();
    return "";
}

void closeTextFile(TextInput& file) {
    if (file.handle) CloseHandle(file.handle);
    file.handle = nullptr;
    file.chunk = {};
    file.data = nullptr;
    file.position = file.filled = 0;
    file.ended = true;
}

// ---- Saving ----------------------------------------------------------------------

namespace {

constexpr int temporaryAttempts = 100;

// Writes all of the bytes at the handle's position; 0 or the error.
DWORD writeAll(HANDLE handle, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 30));
        DWORD wrote = 0;
        if (!WriteFile(handle, bytes.data() + done, part, &wrote, nullptr)) return GetLastError();
        if (wrote == 0) return ERROR_DISK_FULL;
        done += wrote;
    }
    return 0;
}

std::wstring fullPath(const std::wstring& path) {
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    full.resize(size);
    return full;
}

std::wstring directoryOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
}

// How much of a mission's name a temporary file's name carries: with the
// rest of it, the whole stays within the 255 characters of a name.
constexpr size_t namePartLength = 200;

// The name part of a save's temporary file for the file of that name.
std::wstring namePart(const std::wstring& name) { return name.substr(0, namePartLength); }

// A new file of our own in the folder, with ordinary attributes (a hidden one
// would make the saved file hidden); its name goes to temporary. A save's
// new bytes are named for the file that they are to replace
// ("~msnedit-PID-N-NAME.tmp"), so that a save cut short while that name names
// no file is found and kept; a copy's bytes are not ("~msnedit-PID-N.tmp").
HANDLE createTemporary(const std::wstring& dir, const std::wstring& forName, std::wstring& temporary, DWORD& error) {
    static unsigned serial = 0;
    std::wstring tail = forName.empty() ? L".tmp" : L"-" + namePart(forName) + L".tmp";
    for (int attempt = 0; attempt < temporaryAttempts; ++attempt) {
        temporary =
            dir + L"~msnedit-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(serial++) + tail;
        HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

// The bytes in a complete temporary file in the folder, on disk; 0 or the
// error, and then no temporary file is left. The handle stays open for the
// caller when it asks for it, else it is closed.
DWORD writeTemporary(const std::wstring& dir, const std::wstring& forName, std::string_view bytes,
                     std::wstring& temporary, HANDLE* keep = nullptr) {
    DWORD error = 0;
    HANDLE handle = createTemporary(dir, forName, temporary, error);
    if (handle == INVALID_HANDLE_VALUE) return error;
    // Until the save ends, a crash removes it (the caller clears this).
    setCrashRemoval(temporary.c_str());
    error = writeAll(handle, bytes);
    if (!error && !FlushFileBuffers(handle)) error = GetLastError();
    if (!error && keep) {
        *keep = handle;
        return 0;
    }
    if (!CloseHandle(handle) && !error) error = GetLastError();
    if (error) DeleteFileW(temporary.c_str());
    return error;
}

DWORD writeTemporary(const std::wstring& dir, std::string_view bytes, std::wstring& temporary) {
    return writeTemporary(dir, L"", bytes, temporary);
}

// The start of the names of the copies of one file's old bytes: its volume
// and index, which no rename changes.
std::wstring copyPrefix(const FileIdentity& of) {
    return L"~msnedit-" + std::to_wstring(of.device) + L"-" + std::to_wstring(of.inode) + L"-";
}

// The state folder as a wide path with its separator, made when asked; ""
// where there is none.
std::wstring wideStateFolder(bool make) {
    std::string folder = stateFolder();
    std::wstring wide;
    if (folder.empty() || (make && !makeDirectoryTree(folder.substr(0, folder.size() - 1))) ||
        !wideFolder(folder, wide))
        return L"";
    return wide;
}

// A complete copy of the old bytes on disk in the folder, under a name that
// tells whose they are: its path in copy. Written first under a temporary
// name, so that a copy cut short is never taken for one.
DWORD writeCopy(const std::wstring& dir, const FileIdentity& of, std::string_view old, std::wstring& copy) {
    static unsigned serial = 0;
    std::wstring temporary;
    DWORD error = writeTemporary(dir, old, temporary);
    // Never over a copy that a killed save left under the same name (its
    // process number may come again): the next number instead.
    for (int attempt = 0; !error; ++attempt) {
        copy =
            dir + copyPrefix(of) + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(serial++) + L".old";
        if (MoveFileExW(temporary.c_str(), copy.c_str(), MOVEFILE_WRITE_THROUGH)) break;
        error = GetLastError();
        bool taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
        if (taken && attempt + 1 < temporaryAttempts) error = 0;
    }
    if (error) DeleteFileW(temporary.c_str());
    // The crash path removes temporary files, never a copy of old bytes.
    setCrashRemoval(nullptr);
    return error;
}

// The copy beside the file, where its folder takes a new file; else in the
// state folder. 0 or the error (the first place's, unless it only refused).
DWORD makeCopy(const std::wstring& target, const FileIdentity& of, std::string_view old, std::wstring& copy) {
    DWORD error = writeCopy(directoryOf(target), of, old, copy);
    if (!error) return 0;
    std::wstring state = wideStateFolder(true);
    if (state.empty()) return error;
    DWORD second = writeCopy(state, of, old, copy);
    if (!second) return 0;
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ? second : error;
}

// The same file takes the new bytes, so that whatever else it is (links,
// attributes, streams) stays. A copy of its old bytes is on disk first; after
// any failure they are written back over the part already overwritten, and
// the copy stays only when that too fails. 0 or the first error.
DWORD saveInPlace(HANDLE handle, const std::wstring& target, std::string_view bytes, SaveRecord& record) {
    std::string old;
    DWORD error = 0;
    LARGE_INTEGER start{};
    SetFilePointerEx(handle, start, nullptr, FILE_BEGIN);
    for (char chunk[65536];;) {
        DWORD got = 0;
        if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr)) error = GetLastError();
        if (error || got == 0) break;
        old.append(chunk, got);
    }
    if (error) return error;
    std::wstring copy;
    error = makeCopy(target, identityOf(handle), old, copy);
    if (error) return error;
    auto rewrite = [&](std::string_view with) -> DWORD {
        if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return GetLastError();
        if (DWORD failure = writeAll(handle, with)) return failure;
        if (!SetEndOfFile(handle) || !FlushFileBuffers(handle)) return GetLastError();
        return 0;
    };
    error = rewrite(bytes);
    if (error && rewrite(old) != 0)
        record.keptCopies.push_back(shownName(copy.c_str()));
    else
        DeleteFileW(copy.c_str());
    return error;
}

// Another save of the same file by another editor waits for this one: a
// lock on one byte far past the end, which no reader of the file meets.
bool lockForSave(HANDLE handle, OVERLAPPED& place) {
    place = OVERLAPPED{};
    place.Offset = 0xFFFFFFF0;
    place.OffsetHigh = 0x7FFFFFFF;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) return true;
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) return false;
        Sleep(20);
    }
    SetLastError(ERROR_LOCK_VIOLATION);
    return false;
}

// What a save step can end with beyond an error of the system's: the name
// turned out to name another file than the one opened (another save put its
// own there), and the file is not the one last seen.
constexpr DWORD startAgain = 0xE0000001;
constexpr DWORD changedOnDisk = 0xE0000002;
constexpr int saveAttempts = 20;

// The file's own name in a full path.
std::wstring nameOf(const std::wstring& path) { return path.substr(directoryOf(path).size()); }

// Whether the file has streams besides its data (a downloaded file's zone,
// a program's notes): a new file would not have them, so the file is
// written in place instead.
bool hasNamedStreams(const std::wstring& path) {
    WIN32_FIND_STREAM_DATA stream;
    HANDLE search = FindFirstStreamW(path.c_str(), FindStreamInfoStandard, &stream, 0);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool named = false;
    do {
        named = std::wcscmp(stream.cStreamName, L"::$DATA") != 0;
    } while (!named && FindNextStreamW(search, &stream));
    FindClose(search);
    return named;
}

// What makes a file the user's beyond its bytes, given to the new file
// before it takes the old one's name: its access list (explicit entries and
// whether it inherits), its creation time and its attributes. 0, or the
// error when the new file cannot take them: the old one is then written in
// place.
DWORD keepWhatTheFileWas(HANDLE old, HANDLE fresh, DWORD attributes) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // A file system without access lists has none to keep.
    if (GetSecurityInfo(old, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                        &descriptor) == ERROR_SUCCESS) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        GetSecurityDescriptorControl(descriptor, &control, &revision);
        SECURITY_INFORMATION which =
            DACL_SECURITY_INFORMATION |
            (control & SE_DACL_PROTECTED ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
        DWORD error = dacl ? SetSecurityInfo(fresh, SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr) : 0;
        LocalFree(descriptor);
        if (error) return error;
    }
    FILE_BASIC_INFO was{}, now{};
    if (GetFileInformationByHandleEx(old, FileBasicInfo, &was, sizeof was)) now.CreationTime = was.CreationTime;
    now.FileAttributes = attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (now.FileAttributes == 0) now.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(fresh, FileBasicInfo, &now, sizeof now)) return GetLastError();
    return 0;
}

#ifndef FILE_RENAME_FLAG_REPLACE_IF_EXISTS
#define FILE_RENAME_FLAG_REPLACE_IF_EXISTS 0x00000001
#define FILE_RENAME_FLAG_POSIX_SEMANTICS 0x00000002
#endif
constexpr auto fileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// The open temporary file takes the target's name in one step, over the
// file that stands there: by POSIX rules where the system has them, which
// let the old file stay open (this save's lock, a reader's handle); else the
// plain rename, which an open target refuses. 0 or the error; the old file
// is then as it was.
DWORD renameOver(HANDLE handle, const std::wstring& target) {
    size_t size = offsetof(FILE_RENAME_INFO, FileName) + (target.size() + 1) * sizeof(wchar_t);
    std::vector<uint64_t> buffer((size + 7) / 8);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    DWORD flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    std::memcpy(info, &flags, sizeof flags);
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, target.c_str(), (target.size() + 1) * sizeof(wchar_t));
    if (SetFileInformationByHandle(handle, fileRenameInfoEx, info, static_cast<DWORD>(size))) return 0;
    DWORD error = GetLastError();
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED)
        return error;
    flags = TRUE;  // ReplaceIfExists, in the same place
    std::memcpy(info, &flags, sizeof flags);
    return SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(size)) ? 0 : GetLastError();
}

// The failures of a rename that leave writing in place to do the save.
bool renameRefused(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SAME_DEVICE;
}

// The file under the name, opened and locked for this save, once it is the
// file it was last seen as. 0, startAgain, changedOnDisk (with what was
// found in the record) or the error; the handle is open only after 0.
DWORD openForSave(const std::wstring& target, SaveRecord& record, HANDLE& handle, OVERLAPPED& place) {
    handle = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? startAgain : error;
    }
    DWORD error = lockForSave(handle, place) ? 0 : GetLastError();
    if (!error) {
        // Another save may have put a new file under the name while this
        // one waited for the lock.
        FileIdentity mine = identityOf(handle), named = identityOfPath(target);
        if (!named.exists || named.device != mine.device || named.inode != mine.inode) {
            error = startAgain;
        } else if (record.identity.known && !unchangedSince(record.identity, mine, [handle](std::string& bytes) {
                       return readWhole(handle, bytes);
                   })) {
            record.identity = mine;
            error = changedOnDisk;
        }
        if (error) UnlockFileEx(handle, 0, 1, 0, &place);
    }
    if (error) {
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    return error;
}

DWORD saveExisting(const std::wstring& target, std::string_view bytes, DWORD attributes, SaveRecord& record) {
    HANDLE handle;
    OVERLAPPED place;
    DWORD error = openForSave(target, record, handle, place);
    if (error) return error;
    auto release = [&] {
        UnlockFileEx(handle, 0, 1, 0, &place);
        CloseHandle(handle);
    };
    BY_HANDLE_FILE_INFORMATION info;
    bool oneLink = GetFileInformationByHandle(handle, &info) && info.nNumberOfLinks == 1;
    // A compressed or encrypted file is so by its own attributes, which no
    // new file can be given by handle: in place, as a file with streams.
    bool ownAttributes = attributes & (FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED);
    if (oneLink && !ownAttributes && !hasNamedStreams(target)) {
        std::wstring temporary;
        HANDLE fresh = INVALID_HANDLE_VALUE;
        error = writeTemporary(directoryOf(target), nameOf(target), bytes, temporary, &fresh);
        if (!error && keepWhatTheFileWas(handle, fresh, attributes) != 0) {
            // What the file was cannot be given to a new one: in place.
            CloseHandle(fresh);
            DeleteFileW(temporary.c_str());
        } else if (!error) {
            // Renamed while the lock holds, where the system allows it with
            // the file open here: a save that waits for the lock then finds
            // a new file under the name, and starts again.
            error = renameOver(fresh, target);
            if (!error && !FlushFileBuffers(fresh)) error = GetLastError();
            CloseHandle(fresh);
            release();
            // Refused with the file open: once more by name, without it.
            if (error && renameRefused(error))
                error =
                    MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                        ? 0
                        : GetLastError();
            if (!error) return 0;
            DeleteFileW(temporary.c_str());
            if (!renameRefused(error)) return error;
            error = openForSave(target, record, handle, place);
            if (error) return error;
        } else if (error != ERROR_ACCESS_DENIED) {
            release();
            return error;
        }
    }
    // More than one link, or a directory that takes no new file: in place.
    error = saveInPlace(handle, target, bytes, record);
    release();
    return error;
}

// Never over a file that another has made meanwhile: that one is for the
// next try to find.
DWORD saveNew(const std::wstring& target, std::string_view bytes) {
    std::wstring temporary;
    if (DWORD error = writeTemporary(directoryOf(target), nameOf(target), bytes, temporary)) return error;
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? startAgain : error;
}

}  // namespace

std::string saveTextFile(const std::string& path, std::string_view bytes, SaveRecord& record) {
    size_t start = fileNameStart(path);
    std::string name = path.substr(start);
    std::wstring wide;
    if (name.empty() || name == "." || name == ".." || !goodPath(path) || !toWide(path, wide)) return "Bad file name";
    // The existing file of that name as it is spelt on disk, or a new one in
    // the directory as it is spelt.
    std::string target = findAnyCaseBlind(path);
    if (target.empty()) {
        std::string dir = start == 0 ? "." : findDirectoryCaseBlind(path.substr(0, start));
        if (dir.empty()) return "Path not found";
        target = asPrefix(dir) + name;
    }
    if (!toWide(target, wide)) return "Bad file name";
    std::wstring full = fullPath(wide);
    DWORD error = startAgain;
    for (int attempt = 0; attempt < saveAttempts && error == startAgain; ++attempt) {
        DWORD attributes = GetFileAttributesW(full.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND) break;
            if (record.identity.known && record.identity.exists) {
                record.identity = identityOfPath(full);
                error = changedOnDisk;
            } else {
                error = saveNew(full, bytes);
            }
        } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY)) {
            // A read-only file is for no way of saving to get round.
            error = ERROR_ACCESS_DENIED;
        } else {
            error = saveExisting(full, bytes, attributes, record);
        }
    }
    setCrashRemoval(nullptr);
    if (error == changedOnDisk) return fileChanged;
    if (error == startAgain || error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION) return fileInUse;
    if (error) return fileErrorMessage(error);
    record.identity = identityOfPath(full);
    record.identity.hashed = record.identity.size == static_cast<int64_t>(bytes.size());
    record.identity.contentHash = hashBytes(bytes);
    return "";
}

std::vector<std::string> previousContentCopies(const std::string& path) {
    std::vector<std::string> copies;
    std::string found = findAnyCaseBlind(path);
    std::wstring wide;
    if (found.empty() || !toWide(found, wide)) return copies;
    std::wstring full = fullPath(wide);
    FileIdentity of = identityOfPath(full);
    if (!of.exists) return copies;
    std::wstring here = directoryOf(full), state = wideStateFolder(false);
    for (const std::wstring& folder : {here, state}) {
        if (folder.empty()) continue;
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW((folder + copyPrefix(of) + L"*.old").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                copies.push_back(shownName((folder + entry.cFileName).c_str()));
        } while (FindNextFileW(search, &entry));
        FindClose(search);
        // The file's own folder may be the state folder.
        if (_wcsicmp(folder.c_str(), state.c_str()) == 0) break;
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

namespace {

// Whether the process that a temporary file's name tells ("~msnedit-PID-N")
// still runs: its save may be between closing the file and giving it its
// final name.
bool writerRuns(const wchar_t* name) {
    DWORD pid = static_cast<DWORD>(std::wcstoul(name + std::wcslen(L"~msnedit-"), nullptr, 10));
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;  // another user's, running
    bool runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return runs;
}

// The name that a save's temporary file was to take, from its own name
// ("~msnedit-PID-N-NAME.tmp"; the part of NAME it carries); false for a
// copy's temporary file ("~msnedit-PID-N.tmp"), which was to take none.
bool nameItWasFor(const wchar_t* temporary, std::wstring& name) {
    std::wstring_view rest = temporary;
    rest.remove_prefix(std::wcslen(L"~msnedit-"));
    for (int number = 0; number < 2; ++number) {
        size_t digits = 0;
        while (digits < rest.size() && std::iswdigit(rest[digits])) ++digits;
        if (digits == 0 || digits == rest.size() || (number == 0 && rest[digits] != L'-')) return false;
        rest.remove_prefix(digits + (number == 0 ? 1 : 0));
    }
    if (rest.size() <= 5 || rest[0] != L'-' || rest.substr(rest.size() - 4) != L".tmp") return false;
    name = rest.substr(1, rest.size() - 5);
    return true;
}

// Whether something stands under that name in the folder: for a name part
// cut to its length, under a name that begins with it.
bool nameTaken(const std::wstring& folder, const std::wstring& part) {
    if (part.size() < namePartLength) return GetFileAttributesW((folder + part).c_str()) != INVALID_FILE_ATTRIBUTES;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + part + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool taken = false;
    do {
        taken = std::wcsncmp(found.cFileName, L"~msnedit-", 9) != 0;
    } while (!taken && FindNextFileW(search, &found));
    FindClose(search);
    return taken;
}

// Only what no running save can still want; one that holds its file open,
// unshared, could not be removed anyway. A save's new bytes stay while the
// name that they were to take names nothing: they may be all that is left of
// that file (unfinishedSaves names them). Once the name holds a file again,
// they go.
void removeStaleIn(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"~msnedit-*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name;
        bool forAName = nameItWasFor(found.cFileName, name);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !writerRuns(found.cFileName) &&
            (!forAName || nameTaken(folder, name)))
            DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// The folder of a path in the editor's names, found without regard to case,
// as a wide path with its separator; false when there is none.
bool wideFolderOf(const std::string& path, std::wstring& folder) {
    size_t start = fileNameStart(path);
    std::string dir = start == 0 ? "." : findDirectoryCaseBlind(path.substr(0, start));
    return !dir.empty() && toWide(asPrefix(dir), folder);
}

}  // namespace

std::vector<std::string> unfinishedSaves(const std::string& path) {
    std::vector<std::string> found;
    std::wstring folder, name;
    size_t start = fileNameStart(path);
    if (!findAnyCaseBlind(path).empty() || !wideFolderOf(path, folder) || !toWide(path.substr(start), name) ||
        name.empty())
        return found;
    std::wstring part = namePart(name);
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((folder + L"~msnedit-*.tmp").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        std::wstring was;
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && nameItWasFor(entry.cFileName, was) &&
            _wcsicmp(was.c_str(), part.c_str()) == 0 && !writerRuns(entry.cFileName))
            found.push_back(shownName(fullPath(folder + entry.cFileName).c_str()));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    std::sort(found.begin(), found.end());
    return found;
}

void removeStaleTemporaryFiles(const std::string& path) {
    std::wstring wide;
    if (wideFolderOf(path, wide)) removeStaleIn(wide);
    std::wstring state = wideStateFolder(false);
    if (!state.empty()) removeStaleIn(state);
}

// The user's local application data: what outlives a run and roams nowhere.
std::string stateFolder() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    std::string folder = local && local[0] ? systemFolder(local) : "";
    return folder.empty() ? "" : folder + "\\msnedit\\";
}

// ---- New files and directories ------------------------------------------------

FileError writeNewFile(const std::string& path, std::string_view bytes) { return writeNewFile("", path, bytes); }

// A new file inherits its folder's access rules, which are what Windows has
// instead of modes.
FileError writeNewFile(const std::string& folder, const std::string& name, std::string_view bytes,
                       const std::vector<FileIdentity>&) {
    std::wstring wide, dir;
    if (!goodPath(name) || !toWide(name, wide) || !wideFolder(folder, dir)) return ERROR_INVALID_NAME;
    if (!dir.empty() && !pathIsAbsolute(name))
        wide = (dir.back() == L'\\' || dir.back() == L'/' ? dir : dir + L'\\') + wide;
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD error = writeAll(handle, bytes);
    if (!error && !FlushFileBuffers(handle)) error = GetLastError();
    if (!CloseHandle(handle) && !error) error = GetLastError();
    if (error) DeleteFileW(wide.c_str());
    return error;
}

bool makeDirectoryTree(const std::string& folder) {
    std::wstring wide;
    if (folder.empty() || !wideFolder(folder, wide)) return false;
    size_t from = wide.size() >= 2 && wide[1] == L':' ? 3 : 1;
    for (size_t at = wide.find_first_of(L"\\/", from);; at = wide.find_first_of(L"\\/", at + 1)) {
        std::wstring part = wide.substr(0, at);
        if (!part.empty()) CreateDirectoryW(part.c_str(), nullptr);
        if (at == std::wstring::npos) break;
    }
    DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool changeDirectory(const std::string& folder) {
    std::wstring wide;
    if (folder.empty() || !wideFolder(folder, wide)) return false;
    // As the folders are spelt on disk, whatever the case they were given in.
    DWORD size = GetLongPathNameW(wide.c_str(), nullptr, 0);
    std::wstring spelt(size, L'\0');
    if (size > 0 && GetLongPathNameW(wide.c_str(), spelt.data(), size) == size - 1) wide = spelt.c_str();
    return SetCurrentDirectoryW(wide.c_str());
}

std::string currentDirectory() {
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return "";
    std::wstring wide(size, L'\0');
    size = GetCurrentDirectoryW(size, wide.data());
    wide.resize(size);
    return systemFolder(wide.c_str());
}

// An abort on Windows writes nothing: its crash path is left as it is.
void setCrashFile(const std::vector<CrashFilePlace>&, const std::string&, const std::vector<FileIdentity>&) {}

namespace {

// A folder's full path, without a trailing separator, for comparing.
std::wstring fullFolder(const wchar_t* path) {
    DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (size == 0) return L"";
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(path, size, full.data(), nullptr);
    full.resize(size);
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    return full;
}

}  // namespace

bool inProgramFolder() {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length == 0) return false;
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        self.resize(self.size() * 2);
    }
    size_t slash = self.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return false;
    self.resize(slash + 1);
    std::wstring folder = fullFolder(self.c_str()), here = fullFolder(L".");
    return !folder.empty() && CompareStringOrdinal(folder.c_str(), -1, here.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Tried, since Windows' permissions are not the file's mode: a new file
// that goes as its handle closes.
bool currentFolderTakesNewFiles() {
    std::wstring probe = L"~msnedit-probe-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool enterUserDocuments() {
    wchar_t* documents = nullptr;
    bool entered =
        SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents)) && SetCurrentDirectoryW(documents);
    CoTaskMemFree(documents);
    return entered;
}

FileError removeFile(const std::string& folder, const std::string& name) {
    std::wstring wide, dir;
    if (!goodPath(name) || !toWide(name, wide) || !wideFolder(folder, dir)) return ERROR_INVALID_NAME;
    if (!dir.empty() && !pathIsAbsolute(name))
        wide = (dir.back() == L'\\' || dir.back() == L'/' ? dir : dir + L'\\') + wide;
    return DeleteFileW(wide.c_str()) ? FileError{} : FileError{GetLastError()};
}
