// The unsaved-changes mark after each command; what the window's close and a
// dropped file do with it; and the recovery file an end against the user's
// will leaves.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>

#include "console/console.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "mission/mission.h"
#include "tests/harness.h"
#include "tests/keys.h"

namespace {

// Scripted keys, closes, drops, answers and end statuses are queued through the headless calls,
// runEditor plays them against the global editor, and the tests then read its fields, the disk and
// the lines finishEditor returns. The order matters: resetEditor comes before the script is
// queued, and finishEditor gets the status the run ended with, since recovery files and their
// messages are looked for only after it. The current folder, the umask and XDG_STATE_HOME belong
// to the whole process, so tests that change them set them anew or put them back. This small
// mission is the usual starting point, and bytes equal to it afterwards mean the file was left
// alone.
const std::string demo = "name = Demo\r\ntype = normal\r\nnum_levels = 2\r\nalpha.rdl\r\nbeta.rdl\r\n;comment\r\n";

// The text in what also becomes the test's name, so two cases must not turn into the same name
// once other characters are replaced; changed is the mark expected after the whole script has been
// played.
struct MarkCase {
    const char* what;
    std::vector<std::string> keys;
    bool changed;
};

// An entry of several characters is typed as text, unless it begins with a zero byte: then it is
// one extended key and goes in whole. So "Other" is typed, while "T" and a zero-led key each go to
// headlessKey.
void feed(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        if (key.size() > 1 && key[0] != '\0')
            headlessKeys(key);
        else
            headlessKey(key);
    }
}

class MarkTest : public ::testing::TestWithParam<MarkCase> {};

}  // namespace

TEST_P(MarkTest, AfterTheCommand) {
    ScratchDir dir;
    dir.write("alpha.rdl", "x");
    dir.write("DEMO.msn", demo);
    resetEditor();
    feed(GetParam().keys);
    runEditor("demo");
    // The editor's own flag and what documentChanged reports must agree once the script has run
    // out.
    EXPECT_EQ(editor.missionChanged, GetParam().changed);
    EXPECT_EQ(documentChanged(), GetParam().changed);
}

using namespace keys;
const std::string cr = "\r";

// The expected mark follows the mission's content and not the number of commands. Placing alpha in
// the first slot, which holds alpha already, changes nothing, while two steps down lead to the
// empty third slot and a real change. A delete in the secret levels finds none in this mission.
// The " " that ends the failing saves answers the failure report.
INSTANTIATE_TEST_SUITE_P(
    Commands, MarkTest,
    ::testing::Values(
        MarkCase{"the start", {}, false}, MarkCase{"a placement in the mission", {tab, down, down, enter}, true},
        MarkCase{"the same name placed again", {tab, enter, cr}, false},
        MarkCase{"a placement in the secret levels", {tab, tab, enter, "3", cr}, true},
        MarkCase{"a secret level and then F2", {tab, tab, enter, "3", cr, f2}, false},
        MarkCase{"an insert in the mission", {tab, insert}, true},
        MarkCase{"an insert in the secret levels", {tab, tab, insert}, true},
        MarkCase{"a catalogue entry named",
                 {down, down, down, down, down, down, down, down, down, down,   down,   down,
                  down, down, down, down, down, down, down, down, down, down,   down,   down,
                  down, down, down, down, down, down, down, down, down, insert, "Mine", cr},
                 false},
        MarkCase{"a delete in the mission", {tab, del}, true},
        MarkCase{"a delete where nothing follows", {tab, tab, del}, false}, MarkCase{"the type", {"T"}, true},
        MarkCase{"the title", {"N", "Other", cr}, true}, MarkCase{"the file name", {"F", "other", cr}, true},
        MarkCase{"an empty file name entry", {"F", cr}, false},
        MarkCase{"a refused file name entry", {"F", "a,b", cr, cr}, false},
        MarkCase{"F1 after a change", {"T", f1, cr}, false},
        MarkCase{"F1 of a file that does not exist", {"T", f1, "new", cr}, false},
        MarkCase{"F2 after a change", {"T", f2}, false}, MarkCase{"F3 after a change", {"T", f3, "copy", cr}, false},
        MarkCase{"a failed F2", {"T", "F", "no/such/dir/x", cr, f2, " "}, true},
        MarkCase{"a failed F3 of an unchanged mission", {f3, "no/such/dir/x", cr, " "}, false},
        MarkCase{"C", {"C"}, false},
        MarkCase{
            "moves and paging", {tab, down, down, up, right, left, pgDn, pgUp, home, end, "2", "8", shiftTab}, false}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter's name, so "F1
        // after a change" becomes F1_after_a_change. The cast is needed because isalnum is
        // undefined for a negative char.
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// ---- The window's close and a dropped file ---------------------------------------

TEST(CloseQuestion, AskedOnlyWithUnsavedChanges) {
    const struct {
        const char* what;
        bool change;
        std::vector<SaveAnswer> answers;
        int status;  // scriptEnded: editing went on
        bool saved;
    } cases[] = {
        {"nothing changed: closes at once", false, {}, 0, false},
        {"Save", true, {SaveAnswer::save}, 0, true},
        {"Don't Save", true, {SaveAnswer::discard}, 0, false},
        {"Cancel", true, {SaveAnswer::cancel}, scriptEnded, false},
    };
    // A new scratch folder for each case starts without DEMO.msn, so finding the file afterwards
    // proves that this case saved it. Status 0 means the editor closed; scriptEnded means it was
    // still waiting for input when the script ran out.
    for (const auto& c : cases) {
        ScratchDir dir;
        resetEditor();
        if (c.change) headlessKey("T");
        headlessClose();
        for (SaveAnswer answer : c.answers) headlessAnswer(answer);
        EXPECT_EQ(runEditor("demo"), c.status) << c.what;
        // The number of questions is checked apart from the status, because "nothing changed" and
        // "Don't Save" both end with 0 and leave no file.
        EXPECT_EQ(headlessQuestionsAsked(), c.change ? 1 : 0) << c.what;
        EXPECT_EQ(std::filesystem::exists("DEMO.msn"), c.saved) << c.what;
    }
}

// Text typed into an entry line is unsaved work: the close asks, Save takes
// the entry as Enter would and then saves, and an end against the user's
// will keeps it in the recovery file.
TEST(CloseQuestion, AnOpenEntryCounts) {
    const struct {
        const char* what;
        std::vector<std::string> typed;
        std::vector<SaveAnswer> answers;
        int status;
        std::string saved;  // the title saved, "" for no file
    } cases[] = {
        {"a title typed, Save", {"N", "Quarry"}, {SaveAnswer::save}, 0, "Quarry"},
        {"a title typed, Don't Save", {"N", "Quarry"}, {SaveAnswer::discard}, 0, ""},
        {"a title typed, Cancel", {"N", "Quarry"}, {SaveAnswer::cancel}, scriptEnded, ""},
        {"an empty entry", {"N"}, {}, 0, ""},
        {"a refused entry, Save", {"N", "a,b"}, {SaveAnswer::save}, scriptEnded, ""},
    };
    // None of the typed texts ends with Enter, so the entry line is still open when the close
    // comes. With "a,b" the answer is Save, but the title is refused: one question is asked, no
    // file appears and editing goes on.
    for (const auto& c : cases) {
        ScratchDir dir;
        resetEditor();
        for (const std::string& keys : c.typed) headlessKeys(keys);
        headlessClose();
        for (SaveAnswer answer : c.answers) headlessAnswer(answer);
        EXPECT_EQ(runEditor("demo"), c.status) << c.what;
        EXPECT_EQ(headlessQuestionsAsked(), static_cast<int>(c.answers.size())) << c.what;
        EXPECT_EQ(std::filesystem::exists("DEMO.msn"), !c.saved.empty()) << c.what;
        if (!c.saved.empty()) {
            // Searching backwards from position 0 can match only at the very start, so the title
            // has to be the file's first line.
            EXPECT_EQ(dir.read("DEMO.msn").rfind("name = " + c.saved + "\r\n", 0), 0u) << c.what;
        }
    }
    // The title and a "from" number typed when a hang-up comes.
    for (bool title : {true, false}) {
        // The second round takes the other kind of entry: two tabs reach the secret levels, Enter
        // places alpha there and opens its "from" number, and 42 is left without Enter. The
        // recovery file must still hold alpha.rdl,42.
        ScratchDir dir;
        dir.write("DEMO.msn", demo);
        dir.write("alpha.rdl", "x");
        resetEditor();
        if (title) {
            headlessKeys("N");
            headlessKeys("Quarry");
        } else {
            headlessKeys("\t\t\r");
            headlessKeys("42");
        }
        // 129 is 128 + 1, the status for SIGHUP. The same number goes to finishEditor, and the
        // recovery file is read only after that.
        headlessEnd(129);
        EXPECT_EQ(runEditor("demo"), 129);
        finishEditor(129);
        std::string recovered = dir.read("DEMO.save.msn");
        EXPECT_NE(recovered.find(title ? "name = Quarry\r\n" : "alpha.rdl,42\r\n"), std::string::npos) << recovered;
    }
}

TEST(CloseQuestion, AFailedSaveReportsAndEditingGoesOn) {
    ScratchDir dir;
    resetEditor();
    // The mission is given a name in a folder that does not exist, so the Save chosen at the close
    // has to fail. The later T then proves that keys reach the editor again.
    headlessKeys("F");
    headlessKeys("no/such/dir/x\r");
    headlessClose();
    headlessAnswer(SaveAnswer::save);
    headlessKey(" ");  // the failure report's key
    headlessKey("T");
    EXPECT_EQ(runEditor(), scriptEnded);
    EXPECT_EQ(editor.missionType, "anarchy");  // still editing after the report
    EXPECT_TRUE(editor.missionChanged);
}

TEST(DroppedFile, OpensInItsFolder) {
    ScratchDir dir;
    std::filesystem::create_directory("sub");
    dir.write("here.rdl", "x");
    dir.write("sub/there.rdl", "x");
    dir.write("sub/Drop.msn", demo);
    dir.write("sub/notes.txt", "x");
    // Each folder holds one level file of its own, so the first catalogue entry tells where the
    // editor works: "here" for the scratch folder, "there" for sub. The path in capitals differs
    // from Drop.msn on disk and must open all the same.
    const struct {
        const char* what;
        bool change;
        std::string path;
        std::vector<SaveAnswer> answers;
        bool opened;
        int asked;
    } cases[] = {
        {"a mission", false, "sub/Drop.msn", {}, true, 0},
        {"a mission in capitals", false, "sub/DROP.MSN", {}, true, 0},
        {"another file", false, "sub/notes.txt", {}, false, 0},
        {"a folder", false, "sub", {}, false, 0},
        {"unsaved changes, Don't Save", true, "sub/Drop.msn", {SaveAnswer::discard}, true, 1},
        {"unsaved changes, Cancel", true, "sub/Drop.msn", {SaveAnswer::cancel}, false, 1},
    };
    for (const auto& c : cases) {
        // A drop that opens leaves the process in sub, so each case goes back to the scratch
        // folder first; otherwise "here" could not be expected of the next refused drop.
        std::filesystem::current_path(dir.path());
        resetEditor();
        if (c.change) headlessKey("T");
        headlessDrop(dir.path() + "/" + c.path);
        for (SaveAnswer answer : c.answers) headlessAnswer(answer);
        EXPECT_EQ(runEditor(), scriptEnded) << c.what;
        EXPECT_EQ(headlessQuestionsAsked(), c.asked) << c.what;
        EXPECT_EQ(editor.numLevels == 2 && editor.missionName == "Demo", c.opened) << c.what;
        EXPECT_EQ(editor.catalog[0], c.opened ? "there" : "here") << c.what;
        EXPECT_EQ(std::filesystem::current_path() == std::filesystem::path(dir.path()) / "sub", c.opened) << c.what;
        if (c.opened) {
            EXPECT_FALSE(editor.missionChanged) << c.what;
        }
    }
}

TEST(ChosenSaveAs, SavedThereAndTheEditorWorksThere) {
    ScratchDir dir;
    std::filesystem::create_directory("sub");
    dir.write("here.rdl", "x");
    dir.write("sub/there.rdl", "x");
    const struct {
        const char* what;
        std::string path;
        bool saved;
    } cases[] = {
        {"in another folder", "sub/Copy.msn", true},
        {"without the extension", "sub/Copy", true},
        {"in a folder that is not there", "none/Copy.msn", false},
    };
    for (const auto& c : cases) {
        std::filesystem::current_path(dir.path());
        // The first two cases both write sub/Copy.msn. It is removed before each run, so that a
        // file found afterwards comes from this case and not from the one before.
        std::filesystem::remove("sub/Copy.msn");
        resetEditor();
        headlessKey("T");
        // The second argument makes the path a chosen Save As target instead of a file to open.
        headlessDrop(dir.path() + "/" + c.path, true);
        if (!c.saved) headlessKey(" ");  // the failure report's key
        EXPECT_EQ(runEditor("demo"), scriptEnded) << c.what;
        // Both spellings are tried because a save that works moves the current folder: from inside
        // sub the file is plain Copy.msn, from the scratch folder it is sub/Copy.msn.
        EXPECT_EQ(std::filesystem::exists("sub/Copy.msn") || std::filesystem::exists("Copy.msn"), c.saved) << c.what;
        EXPECT_EQ(std::filesystem::current_path() == std::filesystem::path(dir.path()) / "sub", c.saved) << c.what;
        EXPECT_EQ(editor.missionFileBase, c.saved ? "Copy" : "DEMO") << c.what;
        EXPECT_EQ(editor.catalog[0], c.saved ? "there" : "here") << c.what;
        EXPECT_EQ(editor.missionChanged, !c.saved) << c.what;
    }
}

// Save As onto the file that was loaded, changed by another program since:
// reported as F2 would report it, the other program's bytes kept.
TEST(ChosenSaveAs, TheLoadedFileChangedSinceIsReported) {
    ScratchDir dir;
    dir.write("Demo.msn", demo);
    resetEditor();
    bool written = false;
    // The file is rewritten when the editor first waits for a key, which is after it has loaded
    // the mission and before T is played. It happens once only: a second write could put the other
    // program's bytes back over a wrong save and hide it from the check below.
    headlessOnRead([&](KeyWait) {
        if (!written) dir.write("Demo.msn", "name = Other\r\nnum_levels = 0\r\n");
        written = true;
    });
    headlessKey("T");
    headlessDrop(dir.path() + "/Demo.msn", true);
    headlessKey(" ");  // the failure report's key
    EXPECT_EQ(runEditor("Demo"), scriptEnded);
    EXPECT_EQ(dir.read("Demo.msn"), "name = Other\r\nnum_levels = 0\r\n");
    EXPECT_TRUE(editor.missionChanged);
}

// In a window, F1 with a name in another folder works there, as a drop; the
// terminal stays where it is.
TEST(FolderFollowed, F1WithAFolder) {
    ScratchDir dir;
    std::filesystem::create_directory("sub");
    dir.write("here.rdl", "x");
    dir.write("sub/there.rdl", "x");
    dir.write("sub/Other.msn", demo);
    // The same script runs with the setting off and on. The mission loads both times; what differs
    // is the name kept for it, "sub/Other" against "Other", along with the catalogue and the
    // current folder.
    for (bool window : {false, true}) {
        std::filesystem::current_path(dir.path());
        resetEditor();
        // Set after resetEditor, so that the reset cannot undo it.
        editor.followFolders = window;
        headlessKey(extendedKey(0x3B));
        headlessKeys("sub/Other\r");
        EXPECT_EQ(runEditor(), scriptEnded) << window;
        EXPECT_EQ(editor.missionName, "Demo") << window;
        EXPECT_EQ(editor.missionFileBase, window ? "Other" : "sub/Other") << window;
        EXPECT_EQ(editor.catalog[0], window ? "there" : "here") << window;
        EXPECT_EQ(std::filesystem::current_path() == std::filesystem::path(dir.path()) / "sub", window) << window;
    }
}

// ---- Recovery ----------------------------------------------------------------------

namespace {

// (the status the editor ends with, the mission changed, its folder
// writable, NAME.save.msn there already)
using RecoveryCase = std::tuple<int, bool, bool, bool>;

class RecoveryTest : public ::testing::TestWithParam<RecoveryCase> {
   protected:
    // GoogleTest runs this even when the body stops early at a failed ASSERT or a skip, so the
    // next test does not inherit a state folder inside a scratch directory.
    void TearDown() override { unsetenv("XDG_STATE_HOME"); }
};

// A folder that nobody may write, root included: a read-only file system
// where mounting is allowed, else a folder without write permission.
bool makeReadOnly(const std::string& folder) {
    // Root is not held back by permission bits, so it needs a read-only mount. The folder is first
    // bound onto itself and then remounted, because Linux does not apply the read-only flag in the
    // first bind; the remount touches this mount alone and not the file system under it. False
    // means the caller should skip.
    if (geteuid() != 0) return chmod(folder.c_str(), 0555) == 0;
    return mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// The same test of the user picks the way back, so it must run under the same user as
// makeReadOnly.
void undoReadOnly(const std::string& folder) {
    if (geteuid() == 0)
        umount(folder.c_str());
    else
        chmod(folder.c_str(), 0755);
}

// The one copy that Q kept in the state folder, or "" when there is not one.
std::string keptCopy(const std::string& folder) {
    // The folder may not exist when nothing was kept, and iterating over a missing one would
    // throw. Several copies give "" just as none does, so the caller's check that the file exists
    // fails on an unexpected second copy.
    std::vector<std::string> found;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind("Demo.", 0) == 0) found.push_back(entry.path().string());
    return found.size() == 1 ? found[0] : "";
}

}  // namespace

TEST_P(RecoveryTest, WrittenAsF2WouldWrite) {
    auto [status, changed, writable, present] = GetParam();
    ScratchDir dir;
    std::filesystem::create_directory("m");
    dir.write("alpha.rdl", "x");
    dir.write("m/Demo.msn", demo);
    if (present) dir.write("m/Demo.save.msn", "earlier");
    std::string state = dir.path() + "/state";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    std::string folder = dir.path() + "/m";
    // This has to come after the mission and the earlier recovery file are written, since the
    // folder takes no more files from here on.
    if (!writable && !makeReadOnly(folder)) GTEST_SKIP() << "cannot make a read-only folder";

    resetEditor();
    if (changed) {
        headlessKey(tab);
        for (int i = 0; i < 2; ++i) headlessKey(down);
        headlessKey(enter);  // alpha into slot 3
        headlessKeys("N");
        headlessKeys("Kept\r");
    }
    if (status == 0)
        headlessKey("Q");
    else
        headlessEnd(status);
    EXPECT_EQ(runEditor("m/demo"), status);
    std::string lines = finishEditor(status);
    if (!writable) undoReadOnly(folder);

    // Named as the mission is spelt on disk; Q keeps its copy in the state
    // folder only.
    bool written = changed && (status > 128 || status == 0);
    // The first condition that holds decides. For 143 with a writable folder and an earlier file
    // the name is Demo.save.1.msn; with a read-only folder it is plain Demo.save.msn, as the
    // earlier file lies beside the mission and not in the state folder.
    std::string expectedPath = status == 0 ? keptCopy(state + "/msnedit")
                               : !writable ? state + "/msnedit/Demo.save.msn"
                               : present   ? folder + "/Demo.save.1.msn"
                                           : folder + "/Demo.save.msn";
    EXPECT_EQ(std::filesystem::exists(expectedPath), written) << lines;
    EXPECT_EQ(dir.read("m/Demo.msn"), demo);  // the mission itself untouched
    if (present) {
        EXPECT_EQ(dir.read("m/Demo.save.msn"), "earlier");
    }
    if (present && writable) {
        EXPECT_NE(lines.find("msnedit: m/Demo.save.msn holds unsaved changes of an earlier run; delete it once you "
                             "have what it holds\n"),
                  std::string::npos)
            << lines;
    }
    if (!written) {
        EXPECT_EQ(lines.find("unsaved changes written"), std::string::npos) << lines;
        return;
    }
    if (status == 0) {
        EXPECT_NE(lines.find("msnedit: unsaved changes kept in " + expectedPath +
                             "; delete it once you have what it holds\n"),
                  std::string::npos)
            << lines;
        // The mission's folder is listed in full to show that Q left no copy there. Directory
        // order is unspecified, hence the sort; the expected names are already in sorted order.
        std::vector<std::string> beside;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            beside.push_back(entry.path().filename().string());
        std::sort(beside.begin(), beside.end());
        std::vector<std::string> expected{"Demo.msn"};
        if (present) expected.push_back("Demo.save.msn");
        EXPECT_EQ(beside, expected);
    } else {
        EXPECT_NE(lines.find("msnedit: unsaved changes written to " + expectedPath + "\n"), std::string::npos) << lines;
    }
    // dir.read takes a path relative to the scratch folder, so its prefix and the slash after it
    // are cut off.
    std::string recovered = dir.read(expectedPath.substr(dir.path().size() + 1));
    // F2 in the same state writes the same bytes.
    editor.missionFileBase = dir.path() + "/f2";
    // The global editor still holds the mission after the run, so giving it another name and
    // saving shows what F2 would have written. The count of 3 checked below is the two levels of
    // the demo plus the alpha placed in slot 3.
    saveMission();
    EXPECT_EQ(recovered, dir.read("f2.msn"));
    EXPECT_NE(recovered.find("name = Kept\r\n"), std::string::npos);
    EXPECT_NE(recovered.find("num_levels = 3\r\nalpha.rdl\r\nbeta.rdl\r\nalpha.rdl\r\n"), std::string::npos);
}

namespace {

// Builds names such as status129_changed_writable_absent, different for each combination.
std::string recoveryCaseName(const ::testing::TestParamInfo<RecoveryCase>& info) {
    auto [status, changed, writable, present] = info.param;
    return "status" + std::to_string(status) + (changed ? "_changed" : "_unchanged") +
           (writable ? "_writable" : "_readOnly") + (present ? "_present" : "_absent");
}

}  // namespace

// Six statuses by three yes-or-no values make 48 cases. 129, 130, 131 and 143 are 128 plus SIGHUP,
// SIGINT, SIGQUIT and SIGTERM; 0 is played as the Q key and 1 as an end that no signal caused.
INSTANTIATE_TEST_SUITE_P(WaysOut, RecoveryTest,
                         ::testing::Combine(::testing::Values(129, 143, 130, 131, 0, 1), ::testing::Bool(),
                                            ::testing::Bool(), ::testing::Bool()),
                         recoveryCaseName);

TEST(Recovery, NeverOverAnEarlierOne) {
    ScratchDir dir;
    dir.write("DEMO.save.msn", "0");
    dir.write("demo.SAVE.1.msn", "1");  // taken in any letter case
    dir.write("DEMO.save.2.msn", "2");
    resetEditor();
    headlessKey("T");
    headlessEnd(143);
    runEditor("demo");
    std::string lines = finishEditor(143);
    // The plain name and the numbers 1 and 2 are taken, so the new file gets 3, and the checks
    // after this show that the three earlier ones keep their bytes.
    EXPECT_NE(lines.find("written to " + dir.path() + "/DEMO.save.3.msn"), std::string::npos) << lines;
    EXPECT_EQ(dir.read("DEMO.save.msn"), "0");
    EXPECT_EQ(dir.read("demo.SAVE.1.msn"), "1");
    EXPECT_EQ(dir.read("DEMO.save.2.msn"), "2");
    // A later run names them all, and the title says so.
    resetEditor();
    // This run has no script and changes nothing; it only brings out the report. finishEditor's
    // lines name all four files, while the title has room for one, the newest.
    runEditor("demo");
    lines = finishEditor(scriptEnded);
    for (const char* name : {"DEMO.save.msn", "demo.SAVE.1.msn", "DEMO.save.2.msn", "DEMO.save.3.msn"})
        EXPECT_NE(lines.find(std::string("msnedit: ") + name +
                             " holds unsaved changes of an earlier run; delete it once you have what it holds\n"),
                  std::string::npos)
            << lines;
    EXPECT_EQ(documentNote(),
              "DEMO.save.3.msn holds unsaved changes of an earlier run; delete it once you have what it holds");
    // The title's note follows the mission it names.
    resetEditor();
    headlessKey(keys::f1);
    headlessKeys("other\r");
    runEditor("demo");
    EXPECT_EQ(documentNote(), "");
}

TEST(Recovery, AWriteThatFailsSaysSo) {
    ScratchDir dir;
    // No directory can be made under /proc, not even by root, and the mission's own folder does
    // not exist either, so both places for the recovery file fail. The new file name is itself the
    // unsaved change, so no other key is needed.
    setenv("XDG_STATE_HOME", "/proc/no-state-here", 1);
    resetEditor();
    headlessKeys("F");
    headlessKeys("no/such/dir/x\r");
    headlessEnd(129);
    runEditor();
    std::string lines = finishEditor(129);
    unsetenv("XDG_STATE_HOME");
    EXPECT_NE(lines.find("msnedit: unsaved changes are lost: Path not found\n"), std::string::npos) << lines;
}

// A recovery file is spelt as the mission is on disk, and once it has been
// opened and saved as that mission it goes; no other one does.
TEST(Recovery, SpeltAsOnDiskAndGoneOnceSavedAsTheMission) {
    ScratchDir dir;
    dir.write("glacier.msn", demo);
    resetEditor();
    headlessKey("T");
    headlessEnd(143);
    runEditor("glacier");
    finishEditor(143);
    ASSERT_EQ(dir.read("glacier.save.msn").empty(), false);
    // Where the file system ignores letter case, the name in capitals is found too, but as the
    // same file; only a second, separate file would be wrong.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/GLACIER.save.msn") &&
                 !std::filesystem::equivalent(dir.path() + "/GLACIER.save.msn", dir.path() + "/glacier.save.msn"));
    dir.write("glacier.save.1.msn", demo);
    struct Case {
        std::vector<std::string> keys;
        bool removed;
        const char* what;
    } const cases[] = {
        {{keys::f2}, false, "F2 saves the recovery file itself"},
        {{keys::f3, "other\r"}, false, "F3 under another name"},
        {{keys::f3, "glacier\r"}, true, "F3 as the mission"},
    };
    // The cases share the folder and their order counts: the first two must leave glacier.save.msn
    // in place, because the last one opens it again and is the one that removes it.
    for (const Case& c : cases) {
        // Read before the run, since in the last case the file is gone afterwards and its bytes
        // must turn up in glacier.msn.
        std::string recovery = dir.read("glacier.save.msn");
        resetEditor();
        // A function key is at most two bytes long, so anything longer is typed as text.
        for (const std::string& key : c.keys) key.size() > 2 ? headlessKeys(key) : headlessKey(key);
        runEditor("glacier.save");
        std::string lines = finishEditor(scriptEnded);
        EXPECT_EQ(!std::filesystem::exists(dir.path() + "/glacier.save.msn"), c.removed) << c.what;
        EXPECT_EQ(lines.find(dir.path() + "/glacier.save.msn removed: what it held is saved in " + dir.path() +
                             "/glacier.msn\n") != std::string::npos,
                  c.removed)
            << c.what << ": " << lines;
        EXPECT_TRUE(std::filesystem::exists(dir.path() + "/glacier.save.1.msn")) << c.what;
        if (c.removed) {
            EXPECT_EQ(dir.read("glacier.msn"), recovery);
        }
    }
}

// Q keeps the last five copies of each mission in the state folder, named so
// that two missions of one name in two folders never mix; the next run of
// the mission names them.
TEST(Recovery, QKeepsTheLastFiveOfEachMission) {
    ScratchDir dir;
    std::string state = dir.path() + "/state";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    std::filesystem::create_directory("a");
    std::filesystem::create_directory("b");
    dir.write("a/x.msn", demo);
    dir.write("b/x.msn", demo);
    // Q does not save, so each of the six runs starts from the same a/x.msn and adds a copy of its
    // own. The sixth pushes out the first, leaving numbers 2 to 6; the single copy of b/x makes
    // six files in all.
    for (int i = 0; i < 6; ++i) {
        resetEditor();
        headlessKey("T");
        headlessKey("Q");
        runEditor("a/x");
        finishEditor(0);
    }
    resetEditor();
    headlessKey("N");
    headlessKeys("Other\r");
    headlessKey("Q");
    runEditor("b/x");
    finishEditor(0);
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(state + "/msnedit"))
        kept.push_back(entry.path().filename().string());
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(kept.size(), 6u);
    // x.HASH.N.msn: two hashes, five of one and one of the other.
    std::map<std::string, int> missions;
    // The search starts at 2 to pass the dot in "x.", so the key runs up to and including the dot
    // after the hash, and the copies of one mission count together.
    for (const std::string& name : kept) ++missions[name.substr(0, name.find('.', 2) + 1)];
    ASSERT_EQ(missions.size(), 2u);
    // Which hash sorts first is not known, so the mission with five copies is picked by its count.
    std::string a = missions.begin()->second == 5 ? missions.begin()->first : missions.rbegin()->first;
    EXPECT_EQ(missions[a], 5);
    EXPECT_TRUE(std::find(kept.begin(), kept.end(), a + "1.msn") == kept.end());
    EXPECT_TRUE(std::find(kept.begin(), kept.end(), a + "6.msn") != kept.end());
    EXPECT_EQ(dir.read("a/x.msn"), demo);
    // The folder holds one entry, the mission itself: no copy was put beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() + "/a"), {}), 1);
    // The next run of the mission says so.
    resetEditor();
    runEditor("b/x");
    EXPECT_NE(documentNote().find("holds unsaved changes of an earlier run; delete it once you have what it holds"),
              std::string::npos);
    unsetenv("XDG_STATE_HOME");
}

namespace {

struct ReadableCase {
    const char* name;
    mode_t missionMode;   // 0: no mission file, a new mission
    bool ownGroup;        // the mission in a group of its own (root only)
    bool folderWritable;  // else the recovery goes to the state folder
    mode_t expected;
};

// GoogleTest finds this by the argument's namespace and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ReadableCase& c, std::ostream* out) { *out << c.name; }

class RecoveryReadable : public ::testing::TestWithParam<ReadableCase> {
   protected:
    void TearDown() override { unsetenv("XDG_STATE_HOME"); }
};

}  // namespace

// A recovery file is no more readable than the mission it holds: its mode
// and group, or a new file's where there was none, beside it or in the state
// folder.
TEST_P(RecoveryReadable, AsTheMission) {
    const ReadableCase& c = GetParam();
    if (c.ownGroup && geteuid() != 0) GTEST_SKIP() << "needs root to give a file another group";
    ScratchDir dir;
    std::filesystem::create_directory("m");
    std::string state = dir.path() + "/state";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    // A group number need not have an entry in the group database to be given to a file. The owner
    // passed as -1 in the chown below leaves the owner as it is.
    const gid_t group = c.ownGroup ? 12345 : getegid();
    if (c.missionMode) {
        dir.write("m/Demo.msn", demo);
        ASSERT_EQ(chmod("m/Demo.msn", c.missionMode), 0);
        ASSERT_EQ(chown("m/Demo.msn", static_cast<uid_t>(-1), group), 0);
    }
    std::string folder = dir.path() + "/m";
    if (!c.folderWritable && !makeReadOnly(folder)) GTEST_SKIP() << "cannot make a read-only folder";
    // The mask tells a copied mode from a default one. A new file gets 0666 without 027, which is
    // 0640, the value expected where there is no mission; a mission of 0644 must still give 0644,
    // which the mask alone would cut to 0640. The old mask is put back right after the run.
    mode_t mask = umask(027);
    resetEditor();
    headlessKey("T");
    headlessEnd(143);
    EXPECT_EQ(runEditor("m/demo"), 143);
    std::string lines = finishEditor(143);
    umask(mask);
    if (!c.folderWritable) undoReadOnly(folder);
    // Spelt as the mission is on disk, or as typed where there is none.
    std::string name = c.missionMode ? "Demo.save.msn" : "DEMO.save.msn";
    std::string path = c.folderWritable ? folder + "/" + name : state + "/msnedit/" + name;
    EXPECT_NE(lines.find("unsaved changes written to " + path), std::string::npos) << lines;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permission and special bits, so a stray
    // setgid bit would fail the check too.
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_EQ(st.st_gid, group);
}

INSTANTIATE_TEST_SUITE_P(Modes, RecoveryReadable,
                         ::testing::Values(ReadableCase{"Private", 0600, false, true, 0600},
                                           ReadableCase{"GroupReadable", 0640, true, true, 0640},
                                           ReadableCase{"ReadableByAll", 0644, false, true, 0644},
                                           ReadableCase{"NewMissionTakesTheUmask", 0, false, true, 0640},
                                           ReadableCase{"PrivateInTheStateFolder", 0600, false, false, 0600},
                                           ReadableCase{"GroupReadableInTheStateFolder", 0640, true, false, 0640}),
                         [](const ::testing::TestParamInfo<ReadableCase>& info) {
                             return std::string(info.param.name);
                         });

// With HOME unset, recovery files go where copies go: the state folder
// under the passwd entry's home. Saved as a user of the test's own, whose
// home is in the scratch directory.
TEST(Recovery, WithoutHomeTheUsersStateFolder) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a user";
    ScratchDir dir;
    // The new user must be able to pass through the scratch folder to reach the home and the
    // mission, but not to write there, so that the recovery file has to go elsewhere.
    chmod(dir.path().c_str(), 0755);
    // The process number in the name keeps test runs at the same time from making the same user.
    std::string home = dir.path() + "/home", user = "msneditr" + std::to_string(getpid());
    ASSERT_EQ(std::system(("useradd -M -N -d " + home + " " + user + " >/dev/null 2>&1").c_str()), 0);
    const passwd* entry = getpwnam(user.c_str());
    ASSERT_NE(entry, nullptr);
    // getpwnam returns storage that a later lookup may overwrite, so both ids are copied at once.
    uid_t uid = entry->pw_uid;
    gid_t gid = entry->pw_gid;
    std::filesystem::create_directory(home);
    ASSERT_EQ(chown(home.c_str(), uid, gid), 0);
    dir.write("Demo.msn", demo);  // in a folder the user may not write
    auto asUser = [&](int status) {
        // Giving up root cannot be taken back, so each run gets a child process and only its text
        // returns to the test.
        return inChildProcess([&] {
            // The order is fixed: groups and group id have to go while the process is still root,
            // since after setuid it may no longer change them.
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) return std::string("not the user");
            unsetenv("HOME");
            unsetenv("XDG_STATE_HOME");
            resetEditor();
            if (status) {
                headlessKey("T");
                headlessEnd(status);
            }
            runEditor("demo");
            return finishEditor(status ? status : scriptEnded);
        });
    };
    std::string path = home + "/.local/state/msnedit/Demo.save.msn";
    // The first run is complete before the second begins, and the second depends on it: with
    // status 0 it changes nothing and only reports the recovery file it finds.
    std::string first = asUser(143), second = asUser(0);
    // The user is removed before the checks on the two results.
    std::system(("userdel " + user + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(first, "msnedit: unsaved changes written to " + path + "\n");
    EXPECT_NE(second.find("msnedit: " + path + " holds unsaved changes of an earlier run"), std::string::npos)
        << second;
    EXPECT_TRUE(std::filesystem::exists(path));
}
