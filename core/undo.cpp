// Undo and redo: every state of the mission that a command left, as the few
// bytes in which it differs from the next one, so that a long run of edits
// costs little memory. The step is taken in one place, where a command marks
// the mission changed; the loop closes it when the command is done.
#include <algorithm>
#include <new>

#include "console/console.h"
#include "core/core.h"
#include "core/editor_state.h"
#include "files/files.h"
#include "mission/mission.h"
#include "screen/screen.h"

namespace {

MissionHistory& history() { return editor.history; }

void putNumber(std::string& out, size_t n) {
    do {
        out += static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
        n >>= 7;
    } while (n > 0);
}

size_t takeNumber(const std::string& in, size_t& at) {
    size_t n = 0;
    for (int shift = 0; at < in.size(); shift += 7) {
        auto byte = static_cast<uint8_t>(in[at++]);
        n |= static_cast<size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) break;
    }
    return n;
}

void putText(std::string& out, const std::string& text) {
    putNumber(out, text.size());
    out += text;
}

std::string takeText(const std::string& in, size_t& at) {
    size_t n = std::min(takeNumber(in, at), in.size() - at);
    std::string text = in.substr(at, n);
    at += n;
    return text;
}

size_t usedLength(const LevelList& list, bool secrets) {
    size_t n = listSize;
    while (n > 0 && list[n - 1].empty() && (!secrets || editor.secretFrom[n - 1] == 0)) --n;
    return n;
}

// The mission's texts and lists, in an order that keeps a change's bytes
// together: an edit of one slot, an insert or a delete differs from its
// neighbour in a few bytes only.
std::string missionTexts() {
    std::string out;
    putText(out, editor.missionFileBase);
    putText(out, editor.missionName);
    putText(out, editor.missionType);
    size_t n = usedLength(editor.missionLevels, false);
    putNumber(out, n);
    for (size_t i = 0; i < n; ++i) putText(out, editor.missionLevels[i]);
    n = usedLength(editor.secretLevels, true);
    putNumber(out, n);
    for (size_t i = 0; i < n; ++i) {
        putText(out, editor.secretLevels[i]);
        auto from = static_cast<uint16_t>(editor.secretFrom[i]);
        out += static_cast<char>(from & 0xFF);
        out += static_cast<char>(from >> 8);
    }
    return out;
}

void holdTexts(const std::string& in) {
    size_t at = 0;
    editor.missionFileBase = takeText(in, at);
    editor.missionName = takeText(in, at);
    editor.missionType = takeText(in, at);
    size_t n = std::min<size_t>(takeNumber(in, at), listSize);
    for (size_t i = 0; i < listSize; ++i) editor.missionLevels[i] = i < n ? takeText(in, at) : "";
    n = std::min<size_t>(takeNumber(in, at), listSize);
    for (size_t i = 0; i < listSize; ++i) {
        editor.secretLevels[i] = i < n ? takeText(in, at) : "";
        uint16_t from = 0;
        if (i < n && at + 2 <= in.size()) {
            from = static_cast<uint16_t>(static_cast<uint8_t>(in[at]) | static_cast<uint8_t>(in[at + 1]) << 8);
            at += 2;
        }
        editor.secretFrom[i] = static_cast<int16_t>(from);
    }
}

// The splice that makes `to` out of `from`.
void splice(const std::string& from, const std::string& to, MissionStep& step) {
    size_t shorter = std::min(from.size(), to.size());
    size_t prefix = 0;
    while (prefix < shorter && from[prefix] == to[prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < shorter - prefix && from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix]) ++suffix;
    step.at = prefix;
    step.removed = from.size() - prefix - suffix;
    step.inserted = to.substr(prefix, to.size() - prefix - suffix);
}

std::string applied(const std::string& from, const MissionStep& step) {
    std::string to = from;
    to.replace(step.at, step.removed, step.inserted);
    return to;
}

// The folder and catalogue as they are now; the one held before while they
// are the same.
std::shared_ptr<const WorkFolder> folderNow(const std::shared_ptr<const WorkFolder>& before) {
    std::string here = currentDirectory();
    if (before && before->path == here && before->catalog == editor.catalog) return before;
    return std::make_shared<const WorkFolder>(WorkFolder{here, editor.catalog});
}

MissionStep presentFields(const MissionStep& before) {
    MissionStep step;
    step.id = before.id;
    step.numLevels = editor.numLevels;
    step.numSecrets = editor.numSecrets;
    step.missionFile = editor.missionFile;
    step.missionFileFor = editor.missionFileFor;
    step.folder = folderNow(before.folder);
    return step;
}

void showMark() {
    editor.missionChanged = history().present.id != history().savedId;
    setDocumentChanged(editor.missionChanged);
}

// Where the change was made comes into sight: the pane scrolls so that its
// entry is shown, under the bar when it is the active pane's.
void showPlace(const MissionStep& step) {
    int p = step.pane;
    if (p < paneCatalog || p > paneSecret || step.slot < 0 || step.slot >= listSize) return;
    int rows = paneGeometry(p).visibleRows;
    int top = editor.paneTop[p];
    if (step.slot >= top && step.slot < top + rows) return;
    int barRow = editor.paneCursor[p] - top;
    if (p != editor.activePane || barRow < 0 || barRow >= rows) barRow = 0;
    int newTop = std::clamp(step.slot - barRow, 0, listSize - rows);
    editor.paneTop[p] = static_cast<int16_t>(newTop);
    if (p == editor.activePane) editor.paneCursor[p] = static_cast<int16_t>(newTop + barRow);
}

// Back or forward by one step: `from` holds the state to go to; the present
// goes onto `to`.
template <typename From, typename To>
void move(From& from, To& to) {
    closeMissionStep();
    MissionHistory& h = history();
    if (from.empty()) return;
    MissionStep step = std::move(from.back());
    from.pop_back();
    std::string bytes = applied(h.bytes, step);
    MissionStep back = h.present;
    splice(bytes, h.bytes, back);
    back.pane = step.pane;
    back.slot = step.slot;
    to.push_back(std::move(back));
    h.bytes = std::move(bytes);
    holdTexts(h.bytes);
    editor.numLevels = step.numLevels;
    editor.numSecrets = step.numSecrets;
    // A mission of another folder: that folder again, with its catalogue.
    bool otherFolder = step.folder && !step.folder->path.empty() && step.folder->path != currentDirectory();
    if (otherFolder && changeDirectory(step.folder->path)) editor.catalog = step.folder->catalog;
    // What is known of the file on disk is not undone: a save since stays
    // known. Another file's, as it was last seen, comes back with it.
    if (otherFolder || step.missionFileFor != editor.missionFileFor) {
        editor.missionFile = step.missionFile;
        editor.missionFileFor = step.missionFileFor;
    }
    showPlace(step);
    step.missionFile = editor.missionFile;
    step.missionFileFor = editor.missionFileFor;
    step.inserted.clear();
    step.at = step.removed = 0;
    h.present = std::move(step);
    h.present.folder = folderNow(h.present.folder);
    showMark();
    redrawScreen();
}

}  // namespace

void openMissionStep() {
    MissionHistory& h = history();
    if (h.open) return;
    h.open = true;
    h.openByMouse = h.byMouse;
    int p = editor.activePane;
    bool pane = p >= paneCatalog && p <= paneSecret;
    h.present.pane = static_cast<int16_t>(pane ? p : 0);
    h.present.slot = pane ? editor.paneCursor[p] : 0;
    // The catalogue of the folder as it is before a change takes it away.
    h.present.folder = folderNow(h.present.folder);
}

void noteMissionOnDisk() { history().onDisk = true; }

void startHistory() {
    MissionHistory& h = editor.history;
    h = MissionHistory{};
    h.bytes = missionTexts();
    h.present = presentFields(MissionStep{});
    // The mission as loaded is the one on disk.
    if (editor.missionChanged) h.present.id = h.lastId = 1;
}

namespace {

void closeStep() {
    MissionHistory& h = history();
    std::string bytes = missionTexts();
    MissionStep now = presentFields(h.present);
    bool changed = bytes != h.bytes || now.numLevels != h.present.numLevels || now.numSecrets != h.present.numSecrets ||
                   now.folder->path != h.present.folder->path;
    if (h.dropped) {
        now.id = ++h.lastId;
    } else if (h.open && changed) {
        MissionStep step = h.present;
        splice(bytes, h.bytes, step);
        h.undo.push_back(std::move(step));
        if (h.undo.size() > undoSteps) h.undo.pop_front();
        h.redo.clear();
        now.id = ++h.lastId;
    } else if (bytes != h.bytes) {
        // The same mission, as a save compacts it: its neighbours are made
        // from the new bytes.
        if (!h.undo.empty()) {
            std::string older = applied(h.bytes, h.undo.back());
            splice(bytes, older, h.undo.back());
        }
        if (!h.redo.empty()) {
            std::string newer = applied(h.bytes, h.redo.back());
            splice(bytes, newer, h.redo.back());
        }
    }
    h.bytes = std::move(bytes);
    h.present = std::move(now);
    h.dropped = false;
}

}  // namespace

void closeMissionStep() {
    MissionHistory& h = history();
    if (!h.open && !h.onDisk) return;
    try {
        closeStep();
    } catch (const std::bad_alloc&) {
        // A mission too large to be held twice (a level name of many
        // megabytes): the history goes, and the mission stays whole. It
        // starts again at the next change that leaves room.
        h.undo.clear();
        h.redo.clear();
        std::string().swap(h.bytes);
        h.dropped = true;
        h.present.id = ++h.lastId;
    }
    if (h.onDisk) h.savedId = h.present.id;
    h.open = h.onDisk = h.openByMouse = false;
    showMark();
}

void undoChange() { move(history().undo, history().redo); }

void redoChange() { move(history().redo, history().undo); }
