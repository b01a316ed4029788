// Saves among other users: two real users (made for the test and removed
// after it) share folders, plant links, watch for temporary files, save one
// file at once and change it behind each other's back. Each row is set up
// as root and saved as the users it names, in child processes.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "files/files.h"
#include "tests/harness.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary, so \r\n comes back as written. A file that cannot be opened reads as an empty
// string, the same as an empty file.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the file or cuts an existing one to nothing first; an existing file keeps its owner and
// mode. The temporary stream closes at the end of the statement, so the bytes are there for the
// next line.
void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Goes through the shell with its output dropped, so the exit status is the one sign of failure.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Two users of their own and a group they share, for as long as the value
// lives.
struct Users {
    std::string names[2];
    std::string group;
    // Zero is root's own number, so these may be used only once made is known to be true.
    uid_t uid[2] = {0, 0};
    gid_t gid[2] = {0, 0};
    gid_t shared = 0;
    bool made = false;
    Users() {
        // The process number in the names keeps two runs at the same time from making, or
        // deleting, each other's users.
        std::string tag = std::to_string(getpid());
        group = "msneditg" + tag;
        names[0] = "msnedita" + tag;
        names[1] = "msneditb" + tag;
        // The group comes first because both useradd calls name it. With -N no group is made per
        // user: the primary group is useradd's default, and the shared group is a supplementary
        // one.
        made = run("groupadd " + group) && run("useradd -M -N -G " + group + " " + names[0]) &&
               run("useradd -M -N -G " + group + " " + names[1]);
        for (int i = 0; made && i < 2; ++i) {
            // getpwnam hands out storage that the next call may overwrite, so the numbers are
            // copied out before the loop goes on.
            const passwd* user = getpwnam(names[i].c_str());
            made = user != nullptr;
            if (user) uid[i] = user->pw_uid, gid[i] = user->pw_gid;
        }
        // The word struct is needed here: the member named group hides the type of the same name.
        const struct group* found = made ? getgrnam(group.c_str()) : nullptr;
        made = made && found != nullptr;
        if (found) shared = found->gr_gid;
    }
    // Runs even when made is false, so a half-finished setup is cleared too. Deleting a user or
    // group that was not made fails quietly inside run.
    ~Users() {
        run("userdel " + names[0]);
        run("userdel " + names[1]);
        run("groupdel " + group);
    }
};

// A kernel setting, as found, put back when the value goes.
struct Sysctl {
    std::string path, before;
    Sysctl(const std::string& name, const std::string& value) : path("/proc/sys/" + name) {
        before = contents(path);
        // The kernel may refuse the value, and nothing here reports it; the caller has to ask is()
        // afterwards.
        std::ofstream(path) << value;
    }
    ~Sysctl() { std::ofstream(path) << before; }
    // Compares only the beginning, because the kernel ends the value with a newline: "1\n" matches
    // "1".
    bool is(const std::string& value) const { return contents(path).substr(0, value.size()) == value; }
};

// The work done as user i (-1: root) in a child; what it returns comes
// back, or "child failed" when the user could not be become.
std::string as(const Users& users, int i, const std::function<std::string()>& work, mode_t mask = 022) {
    return inChildProcess([&] {
        bool ready = true;
        // Set for root as well, so the modes of new files do not depend on the umask the test was
        // started with.
        umask(mask);
        if (i >= 0) {
            gid_t groups[] = {users.shared};
            // The order matters: after setuid the process is no longer root and could not change
            // its groups. setgroups also drops root's own supplementary groups, which could
            // otherwise open files the user may not.
            ready = setgroups(1, groups) == 0 && setgid(users.gid[i]) == 0 && setuid(users.uid[i]) == 0;
            // The user's own state folder, for the copies of in-place saves.
            setenv("XDG_STATE_HOME", ("/tmp/" + users.names[i] + "-state").c_str(), 1);
        }
        // Callers compare the result with "" or an exact message, so a failed change of user shows
        // as a failed check and not as a successful save.
        return ready ? work() : std::string("child failed");
    });
}

// Every extended attribute of a file (its ACL among them), name and value.
std::map<std::string, std::string> attributes(const std::string& path) {
    std::map<std::string, std::string> found;
    std::string names(4096, '\0');
    ssize_t size = listxattr(path.c_str(), names.data(), names.size());
    // The list is names one after another, each ended by a zero byte: "user.note" moves at on by 9
    // + 1 = 10. A failed listxattr gives -1 and so an empty map.
    for (size_t at = 0; size > 0 && at < static_cast<size_t>(size);) {
        std::string name = names.c_str() + at;
        at += name.size() + 1;
        std::string value(4096, '\0');
        ssize_t length = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        // A value that cannot be read, or is longer than 4096 bytes, is recorded as empty under
        // its name.
        value.resize(length < 0 ? 0 : static_cast<size_t>(length));
        found[name] = value;
    }
    return found;
}

struct stat statOf(const std::string& path) {
    // Zeroed first, so a missing file shows as mode 0 and owner 0 rather than as leftover memory.
    // lstat describes a link itself, not its target.
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

void own(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
    // The owner is changed before the mode because chown can clear the setuid and setgid bits,
    // which some rows set.
    lchown(path.c_str(), uid, gid);
    // chmod follows links, so for a planted link it would change the mode of the victim's file
    // instead.
    if (!fs::is_symlink(path)) chmod(path.c_str(), mode);
}

// Link i of a chain: l1.msn names l2.msn, and so on.
std::string chainLink(int i) {
    std::string name = "l";
    name.append(std::to_string(i)).append(".msn");
    return name;
}

// Both texts have the same length and differ only in the three letters of the name, so a
// comparison of sizes could not tell them apart.
const std::string fresh = "name = New\r\ntype = normal\r\nnum_levels = 0\r\n";
const std::string old = "name = Old\r\ntype = normal\r\nnum_levels = 0\r\n";

}  // namespace

// Runs the rows in order, each in a scratch folder of its own, with one pair of users made for all
// of them. The test process stays root to set up and inspect, while the saves happen in children.
// The rows capture users by reference, so they must not outlive this function.
TEST(SaveNeighbours, Table) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make two users, mount and set fs.protected_symlinks";
    Users users;
    ASSERT_TRUE(users.made) << "useradd failed";
    // a and b are indexes into the arrays of Users; root is the -1 that as() takes to mean no
    // change of user.
    const int a = 0, b = 1, root = -1;
    for (int i : {a, b}) {
        // Must be the same path that as() puts in XDG_STATE_HOME. It is made by root and then
        // given away, private to its user.
        std::string state = "/tmp/" + users.names[i] + "-state";
        fs::create_directories(state);
        own(state, users.uid[i], users.gid[i], 0700);
    }
    struct Row {
        const char* what;
        // An ASSERT that fails inside a check returns from that lambda only, so the following rows
        // still run.
        std::function<void(const std::string& top)> check;
    };
    const std::vector<Row> rows = {
        {"a link planted in a sticky folder is not followed where the kernel refuses it",
         [&](const std::string& top) {
             // With the setting at 1, Linux refuses to follow a link in a sticky, world-writable
             // folder unless the link belongs to the one following it or to the folder's owner.
             Sysctl protect("fs/protected_symlinks", "1");
             if (!protect.is("1")) {
                 std::printf("skipped: fs.protected_symlinks cannot be set here\n");
                 return;
             }
             fs::create_directories("pub");
             own("pub", 0, 0, 01777);
             fs::create_directories("bhome");
             // b may open the target directly, so the refusal below can come only from the link,
             // not from the rights on the file.
             own("bhome", users.uid[b], users.gid[b], 0700);
             put("bhome/secret.msn", old);
             own("bhome/secret.msn", users.uid[b], users.gid[b], 0600);
             fs::create_directories("rootonly");
             put("rootonly/secret.msn", old);
             chmod("rootonly/secret.msn", 0600);
             // Planted by a: links to files of b and of root, and to where
             // a new file of root's would go.
             symlink((top + "/bhome/secret.msn").c_str(), "pub/m.msn");
             symlink((top + "/rootonly/secret.msn").c_str(), "pub/none.msn");
             // This target does not exist: a save that followed the link would create the file in
             // root's folder.
             symlink((top + "/rootonly/made.msn").c_str(), "pub/new.msn");
             // The links must belong to a: the kernel would follow one owned by the saving user or
             // by root, who owns pub. The mode 0 is unused, since own skips chmod for links.
             for (const char* link : {"pub/m.msn", "pub/none.msn", "pub/new.msn"})
                 own(link, users.uid[a], users.gid[a], 0);
             EXPECT_EQ(as(users, b, [] { return saveTextFile("pub/m.msn", fresh); }), "Permission denied");
             // The link is called none.msn. A save that took the capital N literally would make a
             // new file and succeed, so the refusal also shows that the name is matched without
             // regard to case.
             EXPECT_EQ(as(users, root, [] { return saveTextFile("pub/None.msn", fresh); }), "Permission denied");
             EXPECT_EQ(as(users, root, [] { return saveTextFile("pub/new.msn", fresh); }), "Permission denied");
             EXPECT_EQ(contents("bhome/secret.msn"), old);
             EXPECT_EQ(contents("rootonly/secret.msn"), old);
             EXPECT_FALSE(fs::exists("rootonly/made.msn"));
             // A save that renamed its new file over the name would have turned the link into a
             // plain file.
             for (const char* link : {"pub/m.msn", "pub/none.msn", "pub/new.msn"}) EXPECT_TRUE(fs::is_symlink(link));
             // The load is refused the same way, with its message.
             EXPECT_EQ(as(users, b,
                          [] {
                              TextInput file;
                              std::string message = openTextFile(file, "pub/m.msn");
                              closeTextFile(file);
                              return message;
                          }),
                       "Permission denied");
         }},
        {"the temporary file is private from its creation",
         [&](const std::string&) {
             fs::create_directories("shared");
             own("shared", 0, 0, 01777);
             put("shared/m.msn", old);
             own("shared/m.msn", users.uid[b], users.gid[b], 0600);
             // a watches the folder and tries every new file at once.
             int control[2];
             // Two pipes keep the watcher in step. Over ready the child says its watch is in
             // place; over control it learns of the end, when the parent closes the writing side.
             ASSERT_EQ(pipe(control), 0);
             int ready[2];
             ASSERT_EQ(pipe(ready), 0);
             pid_t child = fork();
             if (child == 0) {
                 // The child must drop its own copy of the writing end, or the hangup that ends
                 // its loop would never arrive.
                 close(control[1]);
                 close(ready[0]);
                 if (setgid(users.gid[a]) != 0 || setuid(users.uid[a]) != 0) _exit(3);
                 // Non-blocking, so that once the saves are done the queue can be read until it is
                 // empty, without hanging on the last read.
                 int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
                 inotify_add_watch(watch, "shared", IN_CREATE);
                 if (write(ready[1], "r", 1) != 1) _exit(3);
                 int created = 0, opened = 0, wide = 0;
                 pollfd fds[2] = {{watch, POLLIN, 0}, {control[0], POLLIN, 0}};
                 // Until the saves are done, and then what is still queued:
                 // the last creation's event may wait behind the end.
                 for (bool done = false;;) {
                     // Waits without limit while saves are running. After the hangup it no longer
                     // polls, and the loop ends at the first read that finds nothing.
                     if (!done && poll(fds, 2, -1) > 0 && (fds[1].revents & (POLLIN | POLLHUP))) done = true;
                     alignas(inotify_event) char buffer[4096];
                     ssize_t n = read(watch, buffer, sizeof buffer);
                     if (n <= 0 && done) break;
                     for (ssize_t at = 0; at < n;) {
                         auto* event = reinterpret_cast<inotify_event*>(buffer + at);
                         // Events vary in length: the name follows the header and len counts it
                         // with its padding. A failed read gives n = -1 and the loop is not
                         // entered.
                         at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                         std::string name = "shared/" + std::string(event->name);
                         if (std::string(event->name).rfind(".msnedit-", 0) != 0) continue;
                         ++created;
                         // Reading alone would already be a leak, so it is tried when opening for
                         // both is refused. A file that is already gone counts as created but not
                         // as opened.
                         int fd = open(name.c_str(), O_RDWR);
                         if (fd < 0) fd = open(name.c_str(), O_RDONLY);
                         if (fd >= 0) ++opened, close(fd);
                         struct stat st;
                         // 077 covers the bits of group and others: 0600 gives 0, while 0644 gives
                         // 044 and is counted.
                         if (lstat(name.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ++wide;
                     }
                 }
                 std::string report =
                     std::to_string(created) + " " + std::to_string(opened) + " " + std::to_string(wide);
                 FILE* out = fopen("watch.txt", "w");
                 if (out) fputs(report.c_str(), out), fclose(out);
                 // Leaves without returning into the test, whose destructors would delete the
                 // users while the parent still needs them.
                 _exit(0);
             }
             close(control[0]);
             // With this copy closed, a child that exits early makes the read below return 0, and
             // the assertion fails instead of waiting forever.
             close(ready[1]);
             char byte;
             ASSERT_EQ(read(ready[0], &byte, 1), 1);
             close(ready[0]);
             // Lets a, who is no longer root, create watch.txt in the scratch folder. It has to
             // happen before control is closed, as the report is written after that.
             chmod(".", 0777);
             // The saves run with a umask of 0, so a file created with too wide a mode is not
             // narrowed by the mask and the watcher sees it.
             for (int i = 0; i < 20; ++i)
                 EXPECT_EQ(as(
                               users, b, [] { return saveTextFile("shared/m.msn", fresh); }, 0),
                           "");
             // Must come before waitpid: the child runs until this hangup, so waiting first would
             // never end.
             close(control[1]);
             waitpid(child, nullptr, 0);
             // Without a report these stay at -1 and the checks below fail. At least 20 creations
             // are required, one for each save, so that the two zeros mean something.
             int created = -1, opened = -1, wide = -1;
             std::ifstream("watch.txt") >> created >> opened >> wide;
             EXPECT_GE(created, 20) << "the watcher saw no temporary file";
             EXPECT_EQ(opened, 0) << "another user opened a temporary file";
             EXPECT_EQ(wide, 0) << "a temporary file was wider than 0600";
             EXPECT_EQ(statOf("shared/m.msn").st_mode & 07777, 0600u);
             EXPECT_EQ(statOf("shared/m.msn").st_uid, users.uid[b]);
         }},
        {"two editors save one file at once: it ends as one of the two, whole",
         [&](const std::string&) {
             fs::create_directories("both");
             own("both", 0, 0, 01777);
             put("both/m.msn", old);
             // The shared group lets both users write the file, but in a sticky folder neither may
             // rename over it, as they own neither the file nor the folder.
             own("both/m.msn", 0, users.shared, 0664);
             // Neither owns it: both write it in place.
             const std::string ofA(2'000'000, 'a'), ofB(1'000'000, 'b');
             std::vector<std::string> results(2);
             pid_t children[2];
             for (int i : {a, b}) {
                 children[i] = fork();
                 if (children[i] == 0) {
                     std::string result = as(users, i, [&] {
                         std::string messages;
                         for (int n = 0; n < 20; ++n) {
                             std::string message = saveTextFile("both/m.msn", i == a ? ofA : ofB);
                             // Finding the other's lock is an expected outcome here and is not
                             // collected; any other message is.
                             if (!message.empty() && message != fileInUse) messages += message + ";";
                         }
                         return messages;
                     });
                     std::ofstream("result" + std::to_string(i)) << result;
                     _exit(0);
                 }
             }
             for (pid_t child : children) waitpid(child, nullptr, 0);
             EXPECT_EQ(contents("result0"), "");
             EXPECT_EQ(contents("result1"), "");
             std::string now = contents("both/m.msn");
             // The lengths differ, 2,000,000 against 1,000,000, so a shorter save that failed to
             // cut off the longer one's tail would show up here, as would interleaved writes.
             EXPECT_TRUE(now == ofA || now == ofB) << "the file is mixed: " << now.size() << " bytes";
             // A new file put in by rename would belong to the user who saved; owner 0 shows that
             // the original file was kept.
             EXPECT_EQ(statOf("both/m.msn").st_uid, 0u);
             EXPECT_EQ(statOf("both/m.msn").st_gid, users.shared);
             EXPECT_EQ(statOf("both/m.msn").st_mode & 07777, 0664u);
             for (const auto& e : fs::directory_iterator("both")) EXPECT_EQ(e.path().filename(), "m.msn");
         }},
        {"a save that meets another's lock waits a moment, then reports",
         [&](const std::string&) {
             put("locked.msn", old);
             own("locked.msn", users.uid[b], users.gid[b], 0644);
             chmod(".", 0777);
             int fd = open("locked.msn", O_RDWR);
             // Zeroed fields mean the whole file: the offset counts from the start, and a length
             // of 0 reaches to the end. This kind of lock also requires l_pid to be 0.
             struct flock lock {};
             lock.l_type = F_WRLCK;
             ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
             auto start = std::chrono::steady_clock::now();
             EXPECT_EQ(as(users, b, [] { return saveTextFile("locked.msn", fresh); }), fileInUse);
             // Only a lower limit is checked, so a slow machine cannot fail the row, while a save
             // that gave up at once would.
             EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
             close(fd);
             EXPECT_EQ(contents("locked.msn"), old);
             // The same save succeeds once the lock is gone, so the lock was what stopped it.
             EXPECT_EQ(as(users, b, [] { return saveTextFile("locked.msn", fresh); }), "");
         }},
        {"the copy of another user's group file is as readable as the file, to its group",
         [&](const std::string&) {
             fs::create_directories("group");
             // As a member of the group, a can create files in this folder and write m.msn,
             // although b owns it.
             own("group", 0, users.shared, 0775);
             put("group/m.msn", old);
             own("group/m.msn", users.uid[b], users.shared, 0660);
             // Watched as each copy takes its name, before the save removes it.
             int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
             ASSERT_GE(inotify_add_watch(watch, "group", IN_MOVED_TO), 0);
             // Filled by the watcher thread and read only after join, so it needs no lock.
             std::vector<struct stat> seen;
             std::atomic<bool> done{false};
             std::thread watcher([&] {
                 while (!done) {
                     pollfd ready{watch, POLLIN, 0};
                     // The 50 ms limit makes the thread look at done again even when no event
                     // comes.
                     if (poll(&ready, 1, 50) <= 0) continue;
                     alignas(inotify_event) char buffer[4096];
                     ssize_t n = read(watch, buffer, sizeof buffer);
                     for (ssize_t at = 0; at < n;) {
                         auto* event = reinterpret_cast<inotify_event*>(buffer + at);
                         at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                         std::string name = event->name;
                         struct stat st;
                         // The length test keeps size() - 4 from wrapping round on a short name. A
                         // copy that was removed before lstat reached it is left out.
                         if (name.size() > 4 && name.substr(name.size() - 4) == ".old" &&
                             lstat(("group/" + name).c_str(), &st) == 0)
                             seen.push_back(st);
                     }
                 }
             });
             const std::string big(4'000'000, 'x');  // long enough a write for the copy to be seen
             // Saves 0, 2 and 4 write the big text, 1 and 3 the short one, so every save changes
             // the content.
             for (int i = 0; i < 5; ++i)
                 EXPECT_EQ(as(users, a, [&] { return saveTextFile("group/m.msn", i % 2 ? fresh : big); }), "");
             done = true;
             watcher.join();
             close(watch);
             // With nothing seen, the loop below would pass without having checked anything.
             ASSERT_FALSE(seen.empty()) << "no copy was seen";
             for (const struct stat& st : seen) {
                 EXPECT_EQ(st.st_mode & 07777, 0660u);
                 // The mode 0660 says nothing without the group: the same bits under another group
                 // would open the copy to other people.
                 EXPECT_EQ(st.st_gid, users.shared);
             }
         }},
        {"ACL and extended attributes are kept",
         [&](const std::string&) {
             fs::create_directories("acl");
             own("acl", users.uid[b], users.gid[b], 0755);
             put("acl/m.msn", old);
             own("acl/m.msn", users.uid[b], users.gid[b], 0640);
             ASSERT_TRUE(run("setfacl -m u:" + users.names[a] + ":rw acl/m.msn"));
             ASSERT_TRUE(run("setfattr -n user.note -v kept acl/m.msn"));
             auto before = attributes("acl/m.msn");
             // Makes sure both attributes are really there; otherwise the comparison after the
             // save could match two sets that lack them.
             ASSERT_EQ(before.count("system.posix_acl_access"), 1u);
             ASSERT_EQ(before.count("user.note"), 1u);
             // Read after setfacl, because with an ACL the group bits show its mask: adding rw for
             // a turns 0640 into 0660.
             mode_t mode = statOf("acl/m.msn").st_mode & 07777;
             EXPECT_EQ(as(users, b, [] { return saveTextFile("acl/m.msn", fresh); }), "");
             EXPECT_EQ(contents("acl/m.msn"), fresh);
             EXPECT_EQ(attributes("acl/m.msn"), before);
             EXPECT_EQ(statOf("acl/m.msn").st_mode & 07777, mode);
             // and a can still write it, as the ACL says.
             EXPECT_EQ(as(users, a, [] { return saveTextFile("acl/m.msn", old); }), "");
             // The folder is b's with mode 0755, so a cannot create a file in it; this save had to
             // write the existing file through the right the ACL gives.
             EXPECT_EQ(contents("acl/m.msn"), old);
         }},
        {"setuid and setgid are kept for the owner's save, by rename and in place",
         [&](const std::string&) {
             fs::create_directories("own");
             own("own", users.uid[b], users.gid[b], 0755);
             put("own/u.msn", old);
             own("own/u.msn", users.uid[b], users.gid[b], 04755);
             put("own/g.msn", old);
             // b may keep the setgid bit on a file of this group only as a member of it, which the
             // setgroups call in as() provides.
             own("own/g.msn", users.uid[b], users.shared, 02775);
             put("own/two.msn", old);
             own("own/two.msn", users.uid[b], users.gid[b], 06755);
             // The second name calls for a save in place, as a rename would part the two. Writing
             // as an ordinary user clears the setuid and setgid bits, so they must be set again
             // afterwards.
             ASSERT_EQ(link("own/two.msn", "own/second.msn"), 0);
             for (const char* name : {"own/u.msn", "own/g.msn", "own/two.msn"}) {
                 SCOPED_TRACE(name);
                 struct stat before = statOf(name);
                 EXPECT_EQ(as(users, b, [&] { return saveTextFile(name, fresh); }), "");
                 EXPECT_EQ(contents(name), fresh);
                 EXPECT_EQ(statOf(name).st_mode & 07777, before.st_mode & 07777);
                 EXPECT_EQ(statOf(name).st_gid, before.st_gid);
             }
         }},
        {"a file mounted over the name is saved in place",
         [&](const std::string&) {
             put("src.msn", old);
             // A bind mount of a file needs an existing file to cover; this empty one is hidden
             // while the mount lasts.
             put("m.msn", "");
             if (mount("src.msn", "m.msn", nullptr, MS_BIND, nullptr) != 0) {
                 std::printf("skipped: no bind mount here\n");
                 return;
             }
             // Linux refuses to rename over a mount point, so only writing in place can succeed
             // here.
             EXPECT_EQ(as(users, root, [] { return saveTextFile("m.msn", fresh); }), "");
             EXPECT_EQ(contents("m.msn"), fresh);
             // Detached even if still in use, so that the scratch folder can be removed. Reading
             // src.msn afterwards shows that the bytes went through the mount to the real file.
             umount2("m.msn", MNT_DETACH);
             EXPECT_EQ(contents("src.msn"), fresh);
         }},
        {"a chain of 41 links is an error with its message; 40 are followed",
         [&](const std::string&) {
             put("real.msn", old);
             chmod(".", 0777);
             // l41.msn points to real.msn, so starting at l1.msn passes 41 links and starting at
             // l2.msn passes 40, the most Linux follows in one lookup.
             for (int i = 1; i <= 41; ++i)
                 symlink(i == 41 ? "real.msn" : chainLink(i + 1).c_str(), chainLink(i).c_str());
             EXPECT_EQ(as(users, root, [] { return saveTextFile("l1.msn", fresh); }),
                       "Too many levels of symbolic links");
             for (int i = 1; i <= 41; ++i) EXPECT_TRUE(fs::is_symlink(chainLink(i)));
             EXPECT_EQ(contents("real.msn"), old);
             EXPECT_EQ(as(users, root, [] { return saveTextFile("l2.msn", fresh); }), "");
             EXPECT_EQ(contents("real.msn"), fresh);
             // The save went to the end of the chain and did not replace the link it was given.
             EXPECT_TRUE(fs::is_symlink("l2.msn"));
         }},
        {"a file changed by another user since the load is reported, then saved over",
         [&](const std::string&) {
             put("m.msn", old);
             own("m.msn", users.uid[b], users.shared, 0664);
             chmod(".", 0777);
             TextInput file;
             ASSERT_EQ(openTextFile(file, "m.msn"), "");
             // The identity is copied out before the file is closed; it stands for what b saw when
             // loading.
             FileIdentity loaded = file.identity;
             closeTextFile(file);
             // a writes while b edits.
             EXPECT_EQ(as(users, a, [] { return saveTextFile("m.msn", "by a\r\n"); }), "");
             std::string result = as(users, b, [&] {
                 SaveRecord record;
                 // The child has its own copy of loaded, taken before a wrote, so the first save
                 // finds a file that no longer matches.
                 record.identity = loaded;
                 std::string first = saveTextFile("m.msn", fresh, record);
                 std::string between = contents("m.msn");
                 // Uses the same record as the first try: having reported the change once, the
                 // save now goes through.
                 std::string second = saveTextFile("m.msn", fresh, record);
                 // Only one string comes back from the child, so the three results are joined with
                 // bars; nothing after the last bar means that the second save succeeded.
                 return first + "|" + between + "|" + second;
             });
             EXPECT_EQ(result, std::string(fileChanged) + "|by a\r\n|");
             EXPECT_EQ(contents("m.msn"), fresh);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        // The two users must be able to enter the folder; rows in which they also create files
        // directly in it widen it to 0777 themselves.
        chmod(dir.path().c_str(), 0755);
        row.check(dir.path());
    }
    for (int i : {a, b}) fs::remove_all("/tmp/" + users.names[i] + "-state");
}
