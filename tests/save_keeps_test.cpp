// A save keeps what the file was: its owner, group, mode, links and place,
// saved by an ordinary user wherever that user may write the file. Each row
// is set up as root and saved as the user it names, in a child process.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/files.h"
#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;
constexpr uid_t otherUser = 4243;
constexpr gid_t sharedGroup = 4242;

enum class Saver { root, nobody, nobodyInSharedGroup };

void makeFile(const std::string& path, const std::string& bytes, uid_t owner, gid_t group, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

void makeDir(const std::string& path, uid_t owner, mode_t mode) {
    fs::create_directories(path);
    ASSERT_EQ(chown(path.c_str(), owner, owner == 0 ? 0 : nogroup), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of nobody's own, outside every scratch directory.
const std::string& nobodysState() {
    static const std::string path = [] {
        std::string made = "/tmp/msnedit-nobody-state-" + std::to_string(getpid());
        fs::create_directories(made);
        chown(made.c_str(), nobody, nogroup);
        chmod(made.c_str(), 0700);
        return made;
    }();
    return path;
}

// The save's message as the saver gets it ("" for success), or "child
// failed" when the saver could not be become.
std::string saveAs(Saver saver, const std::string& path, const std::string& bytes) {
    return inChildProcess([&] {
        bool ready = true;
        if (saver == Saver::nobodyInSharedGroup) {
            gid_t groups[] = {sharedGroup};
            ready = setgroups(1, groups) == 0;
        } else if (saver == Saver::nobody) {
            ready = setgroups(0, nullptr) == 0;
        }
        if (saver != Saver::root) ready = ready && setgid(nogroup) == 0 && setuid(nobody) == 0;
        // The saver's own state folder, for the copy that an in-place save
        // makes where the file's folder takes none.
        if (saver != Saver::root) setenv("XDG_STATE_HOME", nobodysState().c_str(), 1);
        return ready ? saveTextFile(path, bytes) : std::string("child failed");
    });
}

struct Kept {
    uid_t owner;
    gid_t group;
    mode_t mode;
    nlink_t links;
};

Kept keptOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return {st.st_uid, st.st_gid, st.st_mode & 07777, st.st_nlink};
}

bool operator==(const Kept& a, const Kept& b) {
    return a.owner == b.owner && a.group == b.group && a.mode == b.mode && a.links == b.links;
}

std::ostream& operator<<(std::ostream& out, const Kept& k) {
    return out << "owner " << k.owner << " group " << k.group << " mode " << std::oct << k.mode << std::dec << " links "
               << k.links;
}

// Every name below the directory, temporary files included.
std::vector<std::string> allNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator("."))
        names.push_back(e.path().lexically_relative(".").string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(SaveKeeps, Table) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to set up the files of other users";
    const std::string old = "old mission\r\n";
    const std::string fresh = "name = New\r\ntype = normal\r\nnum_levels = 0\r\n";
    struct Case {
        const char* what;
        std::function<void()> setUp;
        Saver saver;
        std::string saved;               // the path the save names
        std::vector<std::string> shows;  // every name that must show the new bytes
        bool link = false;               // saved stays a symbolic link
    };
    const std::vector<Case> cases = {
        {"a 555 directory with a 666 file",
         [&] {
             makeDir("d", 0, 0755);
             makeFile("d/m.msn", old + std::string(5000, 'x'), 0, 0, 0666);  // longer: cut to the new length
             chmod("d", 0555);
         },
         Saver::nobody,
         "d/m.msn",
         {"d/m.msn"}},
        {"a 711 directory, searched but not read, with a 666 file",
         [&] {
             makeDir("d", 0, 0711);
             makeFile("d/m.msn", old, 0, 0, 0666);
         },
         Saver::nobody,
         "d/m.msn",
         {"d/m.msn"}},
        {"another user's 666 file in a sticky 1777 directory",
         [&] {
             makeDir("d", 0, 01777);
             makeFile("d/m.msn", old, otherUser, otherUser, 0666);
         },
         Saver::nobody,
         "d/m.msn",
         {"d/m.msn"}},
        {"a group member saves a group-writable file",
         [&] {
             makeDir("d", 0, 0777);
             makeFile("d/m.msn", old, otherUser, sharedGroup, 0664);
         },
         Saver::nobodyInSharedGroup,
         "d/M.MSN",
         {"d/m.msn"}},
        {"the saver's own file of a group the saver is not in",
         [&] {
             makeDir("d", nobody, 0755);
             makeFile("d/m.msn", old, nobody, sharedGroup, 0640);
         },
         Saver::nobody,
         "d/m.msn",
         {"d/m.msn"}},
        {"a file with a second hard link",
         [&] {
             makeDir("d", nobody, 0755);
             makeFile("d/m.msn", old, nobody, nogroup, 0644);
             ASSERT_EQ(link("d/m.msn", "d/other.msn"), 0);
         },
         Saver::nobody,
         "d/m.msn",
         {"d/m.msn", "d/other.msn"}},
        {"a symbolic link to a file elsewhere",
         [&] {
             makeDir("d", nobody, 0755);
             makeDir("real", nobody, 0755);
             makeFile("real/m.msn", old, nobody, nogroup, 0600);
             ASSERT_EQ(symlink("../real/m.msn", "d/m.msn"), 0);
         },
         Saver::nobody,
         "d/m.msn",
         {"real/m.msn"},
         true},
        {"the saver's own file, its own directory",
         [&] {
             makeDir("d", nobody, 0755);
             makeFile("d/m.msn", old, nobody, nogroup, 0604);
         },
         Saver::nobody,
         "d/m.msn",
         {"d/m.msn"}},
        {"root saves another user's file",
         [&] {
             makeDir("d", 0, 0755);
             makeFile("d/m.msn", old, otherUser, sharedGroup, 0660);
         },
         Saver::root,
         "d/m.msn",
         {"d/m.msn"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        chmod(dir.path().c_str(), 0755);
        c.setUp();
        std::vector<Kept> before;
        for (const auto& name : c.shows) before.push_back(keptOf(name));
        auto names = allNames();
        EXPECT_EQ(saveAs(c.saver, c.saved, fresh), "");
        for (size_t i = 0; i < c.shows.size(); ++i) {
            EXPECT_EQ(contents(c.shows[i]), fresh) << c.shows[i];
            EXPECT_EQ(keptOf(c.shows[i]), before[i]) << c.shows[i];
        }
        EXPECT_EQ(fs::is_symlink(c.saved), c.link);
        EXPECT_EQ(allNames(), names);  // no temporary file, no second copy
    }
    std::error_code ignored;
    EXPECT_TRUE(fs::is_empty(nobodysState() + "/msnedit", ignored) || !fs::exists(nobodysState() + "/msnedit"));
    fs::remove_all(nobodysState(), ignored);
}

// A full disk while a file is written in place (its second link rules out a
// rename): the old bytes are written back and the failure reported.
TEST(SaveKeeps, FullDiskDuringAnInPlaceWrite) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
    ScratchDir dir;
    fs::create_directories("full");
    ASSERT_EQ(mount("tmpfs", "full", "tmpfs", 0, "size=64k"), 0);
    const std::string old(6000, 'o');
    makeFile("full/m.msn", old, 0, 0, 0644);
    ASSERT_EQ(link("full/m.msn", "full/second.msn"), 0);
    {
        std::ofstream filler("full/filler", std::ios::binary);
        std::string block(4096, 'f');
        while (filler.write(block.data(), block.size())) {
        }
    }
    EXPECT_EQ(saveTextFile("full/m.msn", std::string(200'000, 'n')), "Disk full");
    EXPECT_EQ(contents("full/m.msn"), old);
    EXPECT_EQ(contents("full/second.msn"), old);
    umount2("full", MNT_DETACH);
}
