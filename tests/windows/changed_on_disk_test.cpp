// The changed-on-disk check on Windows, run under wine: a same-size rewrite
// whose last write time was put back moves the change time and the bytes,
// and is reported; a change of attributes alone moves only the change time.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "files/files.h"
#include "tests/harness.h"

namespace {

const std::string old = "name = Old\r\ntype = normal\r\nnum_levels = 0\r\n";
const std::string theirs = "name = Xyz\r\ntype = normal\r\nnum_levels = 0\r\n";
const std::string fresh = "name = New\r\ntype = normal\r\nnum_levels = 0\r\n";

FILETIME lastWrite(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(path, GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

// The change time moves only once the clock has: a moment is waited for.
void letTheClockMove() {
    FILETIME start, now;
    GetSystemTimePreciseAsFileTime(&start);
    for (int i = 0; i < 1000; ++i) {
        Sleep(1);
        GetSystemTimePreciseAsFileTime(&now);
        if (CompareFileTime(&now, &start) > 0) return;
    }
}

}  // namespace

TEST(WindowsChangedOnDisk, ARewriteWithItsTimePutBackIsReported) {
    ScratchDir dir;
    dir.write("m.msn", old);
    SaveRecord record;
    record.identity = loadedIdentity("m.msn");
    FILETIME before = lastWrite(L"m.msn");
    letTheClockMove();
    dir.write("m.msn", theirs);
    HANDLE handle = CreateFileW(L"m.msn", FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(handle, nullptr, nullptr, &before));
    CloseHandle(handle);
    EXPECT_EQ(saveTextFile("m.msn", fresh, record), fileChanged);
    EXPECT_EQ(dir.read("m.msn"), theirs);
}

TEST(WindowsChangedOnDisk, AnAttributeChangeAloneIsNone) {
    ScratchDir dir;
    dir.write("m.msn", old);
    SaveRecord record;
    record.identity = loadedIdentity("m.msn");
    letTheClockMove();
    DWORD attributes = GetFileAttributesW(L"m.msn");
    ASSERT_TRUE(SetFileAttributesW(L"m.msn", attributes ^ FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(saveTextFile("m.msn", fresh, record), "");
    EXPECT_EQ(dir.read("m.msn"), fresh);
}
