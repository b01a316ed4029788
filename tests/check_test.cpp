// msnedit --check: one small mission per finding, a folder of missions, a
// file that cannot be read, and a mission that the editor itself saved. The
// output is read back as FILE:LINE: kind: text, so that its form cannot drift.
#include "core/check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "files/files.h"
#ifndef _WIN32
#include "files/posix.h"
#endif
#include "tests/harness.h"
#include "tests/keys.h"

namespace {

using Lines = std::vector<std::string>;

// The lines ended by CR LF, as the editor writes them.
std::string crlf(const Lines& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// The leading semicolon makes this a comment line to the check. It is also longer than a finding
// quotes: CommentLineTakenAsLevel expects its first 60 characters followed by three dots, so a
// change near its start must be made there as well.
const std::string comment = ";This MSN file was created using Vornacle by Pelmora (missions@example.org) v1.1";

// A clean mission of two levels whose files are in the folder, and a secret
// level of the game's own.
Lines cleanLines() {
    return {"name = Test Run", "type = normal",   "num_levels = 2", "castle.rdl",
            "cave.rdl",        "num_secrets = 1", "Level01.rdl,2",  comment};
}
std::string clean() { return crlf(cleanLines()); }
// The clean mission with line n (from 1) replaced; "" lines are removed.
std::string cleanWith(size_t n, const std::string& text) {
    // n must be 1 to 8, as nothing checks the index. The list keeps its eight entries whatever the
    // text, so a replaced line never shifts the numbers of those after it.
    Lines lines = cleanLines();
    lines[n - 1] = text;
    return crlf(lines);
}

// The file is kept apart from the rest because the table compares it with the name the case gave,
// while the folder tests expect a path built from folder and name.
struct Finding {
    std::string file;
    std::string rest;  // "LINE: kind: text"
};

// The check's output, each line taken apart as an editor or CI would.
std::vector<Finding> parse(const std::string& output) {
    // The first group is greedy, so a colon inside a path, as after a drive letter, stays with the
    // file. The dot matches no carriage return, so an output line ended by CR LF would fail here.
    // The expression is static, hence compiled once for all cases.
    static const std::regex form("^(.+):([0-9]+): (error|warning): (.+)$");
    std::vector<Finding> findings;
    size_t start = 0;
    // The search for the line end stands in the condition, and start moves on even when a
    // malformed line is skipped by continue. Text after the last line feed never enters the loop;
    // the comparison after it catches that, since start then falls short of the output's size.
    // Empty output passes with 0 on both sides.
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = output.substr(start, end - start);
        std::smatch parts;
        // A line of another form is a failure of the running test but does not end it, so the
        // remaining lines are still taken apart and shown.
        if (!std::regex_match(line, parts, form)) {
            ADD_FAILURE() << "not FILE:LINE: kind: text: " << line;
            continue;
        }
        findings.push_back({parts[1], parts[2].str() + ": " + parts[3].str() + ": " + parts[4].str()});
    }
    EXPECT_EQ(start, output.size()) << "the output ends with a line end";
    return findings;
}

// Runs the check; its output and exit status.
std::string check(const std::vector<std::string>& paths, bool strict, int& status) {
    // A name of its own: tmpfile() under wine takes names that tests running
    // side by side share.
    static int serial = 0;
    std::filesystem::path name =
        std::filesystem::temp_directory_path() /
        ("msnedit-check-" + std::to_string(std::random_device{}()) + "-" + std::to_string(++serial) + ".out");
    // One stream serves for writing and reading back. Binary mode keeps the bytes exactly as the
    // check wrote them on every system, which the comparisons of whole output rely on.
    std::FILE* out = std::fopen(name.string().c_str(), "w+b");
    // Without the file the check never runs and status keeps the caller's value. The tests start
    // it at -1, which no expectation accepts, so a run that did not happen cannot pass as a clean
    // one.
    if (!out) {
        ADD_FAILURE() << "no temporary file " << name.string();
        return "";
    }
    status = checkMissions(paths, strict, out);
    std::string text;
    // The C library requires a repositioning between writing to a stream and reading from it; this
    // one also goes back to the first byte.
    std::rewind(out);
    // ch is an int so that the byte 0xFF stays distinct from EOF; as a char the two could compare
    // equal and end the text early.
    for (int ch; (ch = std::fgetc(out)) != EOF;) text += static_cast<char>(ch);
    std::fclose(out);
    std::error_code ignored;
    // The overload with an error code does not throw, so a file that cannot be removed leaves the
    // test's result alone.
    std::filesystem::remove(name, ignored);
    return text;
}

// The two members with defaults stand last, so that most cases give four values. A case that needs
// another file name must also spell out strict before it, as MissionFileNameTooLongForDos does.
struct CheckCase {
    const char* name;
    std::string bytes;
    Lines expected;  // "LINE: kind: text", in order
    int status;
    bool strict = false;
    const char* file = "m.msn";
};

// GoogleTest appends this to the test's name, so the names in the table must be unique and hold
// only letters, digits and underscores.
std::string caseName(const testing::TestParamInfo<CheckCase>& info) { return info.param.name; }
// A failure names the case, not its bytes.
[[maybe_unused]] void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckTable : public testing::TestWithParam<CheckCase> {};

}  // namespace

// Writes the case's bytes and a fixed set of level files into a scratch folder, runs the check on
// the file and compares findings and status. The paths carry no folder, so the scratch folder has
// to be the current one while the check runs.
TEST_P(CheckTable, FindsWhatTheMissionHolds) {
    const CheckCase& c = GetParam();
    ScratchDir dir;
    // Empty files are enough, as the check asks for their presence and the clean case passes with
    // them. castlekeep and Level+2 are there so that the cases on DOS names yield their one
    // warning without a missing-file error beside it; moat and crypt must stay absent, because
    // other cases expect them to be missing.
    for (const char* level : {"castle.rdl", "cave.rdl", "castlekeep.rdl", "Level+2.rdl"}) dir.write(level, "");
    dir.write(c.file, c.bytes);
    int status = -1;
    std::vector<Finding> findings = parse(check({c.file}, c.strict, status));
    Lines got;
    for (const Finding& finding : findings) {
        EXPECT_EQ(finding.file, c.file);
        got.push_back(finding.rest);
    }
    // The whole list is compared, in order, so an additional finding fails a case just as a
    // missing one does. A new case therefore has to list each side effect of its change: a count
    // that is not a number also leaves the mission without levels, which makes two findings.
    EXPECT_EQ(got, c.expected);
    // An error gives 1, and warnings alone give 0 unless strict is set. LevelNameTooLongForDos and
    // WarningsCountWhenStrict hold the same mission and the same finding, and differ only in
    // strict and the status.
    EXPECT_EQ(status, c.status);
}

const std::string level99 = "secret level 1 (Level01) is reached from level 99, but the mission has 2 levels";

// Cutting four characters explains some odd names: "castle" leaves "ca", and "Level01.rd" leaves
// "Level0". In the 64 KiB case the clean mission, a semicolon and the x's come to 65535 bytes, so
// the Ctrl-Z is byte 65536 and the last semicolon is the first byte beyond it. A hex escape runs
// on through every hex digit, so text straight after \x1a must not begin with a digit or a letter
// from a to f; the n of num_levels ends it.
INSTANTIATE_TEST_SUITE_P(
    Check, CheckTable,
    testing::Values(
        CheckCase{"Clean", clean(), {}, 0},
        CheckCase{"CleanWhateverTheCaseOfLevelFilesAndBuiltInNames",
                  crlf({"name = Test Run", "type = Normal", "num_levels = 2", "CASTLE.RDL", "cave.rdl",
                        "num_secrets = 1", "LEVELS2.RDL,2", comment}),
                  {},
                  0},
        CheckCase{"CleanWithAFinalCtrlZ", clean() + "\x1a", {}, 0},
        CheckCase{"LevelFileMissing",
                  cleanWith(4, "moat.rdl"),
                  {"4: error: level 1 (moat) has no file moat.rdl in the mission's folder"},
                  1},
        CheckCase{"SecretLevelFileMissing",
                  cleanWith(7, "crypt.rdl,2"),
                  {"7: error: secret level 1 (crypt) has no file crypt.rdl in the mission's folder"},
                  1},
        CheckCase{"SecretFromPastTheLevels", cleanWith(7, "Level01.rdl,99"), {"7: error: " + level99}, 1},
        CheckCase{"SecretFromZero",
                  cleanWith(7, "Level01.rdl,0"),
                  {"7: error: secret level 1 (Level01) is reached from level 0, but the mission has 2 levels"},
                  1},
        CheckCase{"EmptyLineTakenAsLevel",
                  crlf({"num_levels = 3", "castle.rdl", "cave.rdl", "", comment}),
                  {"4: error: an empty line is taken as level 3: the count 3 (line 1) is larger than the levels "
                   "that follow"},
                  1},
        CheckCase{"CommentLineTakenAsLevel",
                  crlf({"num_levels = 3", "castle.rdl", "cave.rdl", comment}),
                  {"4: error: the comment line \";This MSN file was created using Vornacle by Pelmora "
                   "(missio...\" is taken as level 3: the count 3 (line 1) is larger than the levels that "
                   "follow"},
                  1},
        CheckCase{"KeyLineTakenAsLevel",
                  crlf({"num_levels = 3", "castle.rdl", "cave.rdl", "num_secrets = 1", "Level01.rdl,2"}),
                  {"4: error: the num_secrets line \"num_secrets = 1\" is taken as level 3: the count 3 (line 1) is "
                   "larger than the levels that follow"},
                  1},
        CheckCase{"SecretLineTakenAsLevel",
                  crlf({"num_levels = 3", "castle.rdl", "num_secrets = 1", "Level01.rdl,1"}),
                  {"3: error: the num_secrets line \"num_secrets = 1\" is taken as level 2: the count 3 (line 1) is "
                   "larger than the levels that follow",
                   "4: error: the line \"Level01.rdl,1\" is taken as level 3 and as secret level 1: the count 3 "
                   "(line 1) is larger than the levels that follow"},
                  1},
        CheckCase{"FileEndsBeforeTheCountedLines",
                  crlf({"num_levels = 3", "castle.rdl", "cave.rdl"}),
                  {"1: error: the count 3 (line 1) is larger than the levels that follow: the file ends after 2"},
                  1},
        CheckCase{"LevelLeftOutByTheCount",
                  crlf({"num_levels = 1", "castle.rdl", "cave.rdl", comment}),
                  {"3: error: the line \"cave.rdl\" looks like a level, but the count 1 (line 1) leaves it out"},
                  1},
        CheckCase{"LevelBeforeAnyCount",
                  crlf({"castle.rdl", "num_levels = 1", "cave.rdl"}),
                  {"1: error: the line \"castle.rdl\" looks like a level, but no num_levels line comes before it"},
                  1},
        CheckCase{"SecretLeftOutByTheCount",
                  clean() + "Level02.rdl,1\r\n",
                  {"9: error: the line \"Level02.rdl,1\" looks like a secret level, but the count 1 (line 6) leaves "
                   "it out"},
                  1},
        CheckCase{"SecretLineWithoutComma",
                  cleanWith(7, "Level01.rdl 2"),
                  {"7: error: secret level 1 is read from \"Level01.rdl 2\", which has no comma: nothing is read"},
                  1},
        CheckCase{"CountNotANumber",
                  crlf({"num_levels = two", comment}),
                  {"1: error: the num_levels line \"num_levels = two\" holds no number: the count is read as 0",
                   "1: error: the mission has no level"},
                  1},
        CheckCase{"CountWithoutEquals",
                  crlf({"num_levels 1", comment}),
                  {"1: error: the num_levels line \"num_levels 1\" has no \"=\": the count stays 0",
                   "1: error: the mission has no level"},
                  1},
        CheckCase{"CountAboveTheSlots",
                  crlf({"num_levels = 300", "castle.rdl"}),
                  {"1: error: the count 300 (num_levels) is above the 256 slots: levels 257 to 300 are not read",
                   "1: error: the count 300 (line 1) is larger than the levels that follow: the file ends after 1"},
                  1},
        CheckCase{"CountBelowZero",
                  cleanWith(6, "num_secrets = -1"),
                  {"6: error: the count -1 (num_secrets) is below 0: no secret levels are read",
                   "7: error: the line \"Level01.rdl,2\" looks like a secret level, but the count -1 (line 6) leaves "
                   "it out"},
                  1},
        CheckCase{"SecondCountLine",
                  crlf({"num_levels = 1", "Level02.rdl", "num_levels = 2", "castle.rdl", "cave.rdl"}),
                  {"3: warning: a second num_levels line: the levels are read again from the first one (the "
                   "count before is line 1)"},
                  0},
        CheckCase{"LevelNameWithoutRdl",
                  cleanWith(4, "castle"),
                  {"4: error: level 1 (ca) is read from \"castle\", whose last four characters are not .rdl"},
                  1},
        CheckCase{"SecretNameWithoutRdl",
                  cleanWith(7, "Level01.rd,2"),
                  {"7: error: secret level 1 (Level0) is read from \"Level01.rd,2\": the four characters before its "
                   "comma are not .rdl"},
                  1},
        CheckCase{"SecretNameTheCatalogueCannotList",
                  cleanWith(7, "  Level01.rdl,2"),
                  {"7: error: secret level 1 (  Level01) is a name that the catalogue cannot list: it begins with a "
                   "blank"},
                  1},
        CheckCase{"LevelNameWithAComma",
                  cleanWith(4, "cas,tle.rdl"),
                  {"4: error: level 1 (cas,tle) is a name that the catalogue cannot list: it holds a comma"},
                  1},
        CheckCase{
            "NoLevelAtAll", crlf({"name = x", "num_levels = 0", comment}), {"2: error: the mission has no level"}, 1},
        CheckCase{"EmptyFile", "", {"0: error: the mission has no level"}, 1},
        CheckCase{"LevelNameTooLongForDos",
                  cleanWith(4, "castlekeep.rdl"),
                  {"4: warning: level 1 (castlekeep) is not a DOS file name: more than 8 characters before the "
                   "extension"},
                  0},
        CheckCase{"WarningsCountWhenStrict",
                  cleanWith(4, "castlekeep.rdl"),
                  {"4: warning: level 1 (castlekeep) is not a DOS file name: more than 8 characters before the "
                   "extension"},
                  1,
                  true},
        CheckCase{"LevelNameWithACharacterDosRefuses",
                  cleanWith(5, "Level+2.rdl"),
                  {"5: warning: level 2 (Level+2) is not a DOS file name: it holds \"+\", which DOS does not allow"},
                  0},
        CheckCase{"MissionFileNameTooLongForDos",
                  clean(),
                  {"0: warning: the mission's file name campaign-one.msn is not a DOS file name: more than 8 "
                   "characters before the extension"},
                  0,
                  false,
                  "campaign-one.msn"},
        CheckCase{"KeyNotInColumnOne",
                  cleanWith(2, " type = anarchy"),
                  {"2: warning: the key line \" type = anarchy\" is not read: a key must begin in column 1"},
                  0},
        CheckCase{"NameLineWithoutEquals",
                  cleanWith(1, "name Test Run"),
                  {"1: warning: the name line \"name Test Run\" has no \"=\" after its key: the title becomes empty"},
                  0},
        CheckCase{"TypeTheTKeyDoesNotOffer",
                  cleanWith(2, "type = coop"),
                  {"2: warning: the type \"coop\" is not one that the T key offers (normal, anarchy)"},
                  0},
        CheckCase{"SecondTypeLine",
                  clean() + "type = anarchy\r\n",
                  {"9: warning: a second type line: the last one counts (the one before is line 2)"},
                  0},
        CheckCase{"LineFeedLineEnds",
                  "name = x\nnum_levels = 1\ncastle.rdl\n",
                  {"1: warning: the line ends with LF alone (3 lines in all): a save ends every line with CR LF"},
                  0},
        CheckCase{"CarriageReturnLineEnds",
                  "name = x\r\nnum_levels = 1\rcastle.rdl\r\n",
                  {"2: warning: the line ends with CR alone (1 line in all): a save ends every line with CR LF"},
                  0},
        CheckCase{"ByteOrderMark",
                  "\xEF\xBB\xBF" + clean(),
                  {"1: warning: a UTF-8 byte-order mark stands before the first line: it is skipped, and a save "
                   "leaves it out"},
                  0},
        CheckCase{"BytesAfterCtrlZ",
                  clean() + "\x1anum_levels = 9\r\n",
                  {"9: warning: a Ctrl-Z ends the file here: the bytes after it are not read, and a save leaves them "
                   "out"},
                  0},
        // The Ctrl-Z the last byte of the first 64 KiB the reader takes in.
        CheckCase{"BytesAfterCtrlZPastWhatIsReadAtOnce",
                  clean() + ";" + std::string(65535 - clean().size() - 1, 'x') + "\x1a;",
                  {"9: warning: a Ctrl-Z ends the file here: the bytes after it are not read, and a save leaves them "
                   "out"},
                  0},
        CheckCase{"NoLineEndAtTheEnd",
                  clean() + "; no end",
                  {"9: warning: the last line has no line end: a save ends it with CR LF"},
                  0},
        CheckCase{"LevelPlacedTwice",
                  cleanWith(5, "Castle.rdl"),
                  {"5: warning: level 2 (Castle) is placed twice: it is also level 1"},
                  0},
        CheckCase{"SecretLevelAlsoALevel",
                  cleanWith(7, "cave.rdl,1"),
                  {"7: warning: secret level 1 (cave) is placed twice: it is also level 2"},
                  0}),
    caseName);

// A folder: its mission files, sorted, each checked against the level files
// of its own folder, not of the current one.
TEST(Check, FolderChecksEveryMissionFileInIt) {
    ScratchDir dir;
    // A folder whose name ends in .msn: it must be neither checked nor reported as unreadable,
    // which the count of three findings below confirms.
    std::filesystem::create_directories("pack/x.msn");
    // The level files exist in pack alone. A check that looked in the current folder would report
    // castle and cave as missing for each of the three missions.
    dir.write("pack/castle.rdl", "");
    dir.write("pack/cave.rdl", "");
    dir.write("pack/b.msn", cleanWith(4, "moat.rdl"));
    dir.write("pack/a.msn", clean());
    // The extension counts in capitals too. The name also fixes the order: a capital C sorts
    // before a small b by byte value, so this file's finding comes first, and a.msn, being clean,
    // adds none.
    dir.write("pack/C.MSN", cleanWith(7, "Level01.rdl,99"));
    dir.write("pack/notes.txt", "castle.rdl\r\n");
    std::filesystem::create_directories("empty");
    int status = -1;
    std::vector<Finding> findings = parse(check({"pack", "empty/"}, false, status));
    // An assertion that ends the test, because the lines below index three findings.
    ASSERT_EQ(findings.size(), 3u);
    // The check joins folder and file name with the system's separator, whereas a folder reported
    // for itself, like "empty/", appears just as it was given, slash included.
    const std::string pack = std::string("pack") + pathSeparator;
    EXPECT_EQ(findings[0].file, pack + "C.MSN");
    EXPECT_EQ(findings[0].rest, "7: error: " + level99);
    EXPECT_EQ(findings[1].file, pack + "b.msn");
    EXPECT_EQ(findings[1].rest, "4: error: level 1 (moat) has no file moat.rdl in the mission's folder");
    EXPECT_EQ(findings[2].file, "empty/");
    EXPECT_EQ(findings[2].rest, "0: warning: the folder holds no mission file (.msn)");
    EXPECT_EQ(status, 1);

    // The same mission given as a file, from its folder's parent.
    EXPECT_EQ(check({"pack/a.msn"}, true, status), "");
    EXPECT_EQ(status, 0);
}

#ifndef _WIN32  // locales
// A folder is the system's path as it stands, also where its name has no
// code page 437 form (Cyrillic under UTF-8); the mission's own name is the
// editor's.
TEST(Check, FolderAsTheSystemSpellsIt) {
    // The locale is process-wide state: it is set before the names are used and put back to "C"
    // right after both runs, ahead of the comparisons, so that later tests do not inherit it.
    ScratchDir dir;
    setNameLocale("C.UTF-8");
    const std::string folder = "\xD0\x9C\xD0\xB8\xD1\x81\xD1\x81\xD0\xB8\xD0\xB8";  // Миссии
    std::filesystem::create_directories(folder);
    dir.write(folder + "/castle.rdl", "");
    dir.write(folder + "/cave.rdl", "");
    dir.write(folder + "/\xC3\xA9t\xC3\xA9.msn", cleanWith(5, "moat.rdl"));  // été.msn
    int status = -1;
    std::string output = check({folder}, false, status);
    std::string given = check({folder + "/\xC3\xA9t\xC3\xA9.msn"}, false, status);
    setNameLocale("C");
    const std::string line = ":5: error: level 2 (moat) has no file moat.rdl in the mission's folder\n";
    EXPECT_EQ(output, folder + "/\xC3\xA9t\xC3\xA9.msn" + line);
    EXPECT_EQ(given, output);
    EXPECT_EQ(status, 1);
}
#endif

TEST(Check, FileThatCannotBeReadIsAnErrorWithTheSystemsMessage) {
    ScratchDir dir;
    dir.write("m.msn", clean());
    dir.write("castle.rdl", "");
    dir.write("cave.rdl", "");
    int status = -1;
    std::vector<Finding> findings = parse(check({"gone.msn", "m.msn"}, false, status));
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].file, "gone.msn");
    EXPECT_EQ(findings[0].rest, "0: error: cannot read the file: Path not found");
    EXPECT_EQ(status, 1);
}

#ifndef _WIN32  // modes and users
// Root reads every file, so the unreadable file is tried as an ordinary user.
TEST(Check, FileWithoutReadPermission) {
    // The body of EXPECT_EXIT runs in a child process, so giving up root there does not affect the
    // tests that follow. The child reports through its exit code: 99 if the user cannot be
    // changed, 98 if the output differs, and otherwise the check's own status, which must be 1.
    ScratchDir dir;
    dir.write("locked.msn", clean());
    chmod("locked.msn", 0);
    // The child may run as another user, who needs to enter the scratch folder; otherwise the path
    // itself would be refused, and not the file's mode.
    chmod(dir.path().c_str(), 0755);
    EXPECT_EXIT(
        {
            if (getuid() == 0 && setuid(65534) != 0) _exit(99);
            int status = -1;
            std::string output = check({"locked.msn"}, false, status);
            bool said = output == "locked.msn:0: error: cannot read the file: Permission denied\n";
            _exit(said ? status : 98);
        },
        testing::ExitedWithCode(1), "");
}
#endif

// What the editor saves from a fresh start is clean: the first mission of
// the README, made with the keys.
TEST(Check, MissionTheEditorSavedIsClean) {
    // The keys are queued first and consumed once runEditor starts, so their order is the whole
    // script, and the closing q is what lets it return. The editor's state is shared between
    // tests, hence the reset before the first key.
    ScratchDir dir;
    for (const char* level : {"castle.rdl", "cave.rdl", "keep.rdl"}) dir.write(level, "");
    resetEditor();
    headlessKey(keys::tab);
    headlessKey(keys::enter);
    // Back to the catalogue, one entry down, and over to the mission pane's next slot: this places
    // the second level. The following line goes one entry further down and two panes to the right,
    // to the secret list, where a number is asked for; "2" and Enter answer it.
    for (const std::string& key : {keys::shiftTab, keys::down, keys::tab, keys::down, keys::enter}) headlessKey(key);
    for (const std::string& key : {keys::shiftTab, keys::down, keys::tab, keys::tab, keys::enter}) headlessKey(key);
    headlessKeys("2\r");
    headlessKey(keys::f2);
    headlessKey("q");
    ASSERT_EQ(runEditor("demo"), 0);
    // Guards the check below against passing for nothing: a mission saved without its secret level
    // could be clean as well. On failure the saved file is printed.
    ASSERT_NE(dir.read("DEMO.msn").find("keep.rdl,2"), std::string::npos) << dir.read("DEMO.msn");
    int status = -1;
    // Strict, so that even a warning about the editor's own output would make the status 1.
    EXPECT_EQ(check({"DEMO.msn"}, true, status), "");
    EXPECT_EQ(status, 0);
}
