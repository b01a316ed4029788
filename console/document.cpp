// What is being edited, for a back end that shows it, and the question
// before its unsaved changes are lost.
#include "console/backend.h"
#include "console/cp437.h"
#include "console/utf8.h"

namespace {
std::string name;
bool changed = false;
std::string note;
// Null until setSaveForQuestion is called; saveForClose then returns false, just as when the save
// itself returns false.
bool (*saveForQuestion)() = nullptr;
// One slot, not a queue: a second path noted before the first is taken replaces it. saveAs works
// the same way.
std::string dropped;
std::string saveAs;
}  // namespace

void setDocumentName(const std::string& text) { name = text; }

const std::string& documentName() { return name; }

void setDocumentChanged(bool value) { changed = value; }

bool documentChanged() { return changed; }

void setDocumentNote(const std::string& text) { note = text; }

const std::string& documentNote() { return note; }

SaveAnswer askToSaveChanges() { return backendAskToSave(name); }

void setSaveForQuestion(bool (*save)()) { saveForQuestion = save; }

bool saveForClose() { return saveForQuestion && saveForQuestion(); }

void noteDroppedFile(const std::string& path) { dropped = path; }

// The swap empties the slot, so a noted path is handed out once; "" means that none waits.
std::string takeDroppedFile() {
    std::string path;
    path.swap(dropped);
    return path;
}

void noteSaveAsFile(const std::string& path) { saveAs = path; }

std::string takeSaveAsFile() {
    std::string path;
    path.swap(saveAs);
    return path;
}

// Works byte by byte from code page 437. With unicode the result is UTF-8 and can be longer than
// the text; without it, each byte gives one ASCII character.
std::string displayGlyphs(const std::string& text, bool unicode) {
    std::string out;
    for (char byte : text) {
        auto b = static_cast<uint8_t>(byte);
        if (unicode)
            appendUtf8(out, cp437ToUnicode(b));
        else
            out += cp437Ascii(b);
    }
    return out;
}

// Name "A.MSN", changed, with the note "x\ny" gives "*A.MSN - msnedit (x; y)". An empty name gives
// the bare program name, and the star and note are left out.
std::string titleOf(const std::string& name, bool changedNow, const std::string& noteNow, bool unicode) {
    if (name.empty()) return "msnedit";
    std::string title = changedNow ? "*" : "";
    title += displayGlyphs(name, unicode);
    title += " - msnedit";
    if (!noteNow.empty()) {
        // On one line: a title has no second.
        std::string oneLine = noteNow;
        // Must come before displayGlyphs, which would turn the line feed into its picture. The
        // replacement holds no line feed, so searching from the start each time comes to an end.
        for (size_t at; (at = oneLine.find('\n')) != std::string::npos;) oneLine.replace(at, 1, "; ");
        title += " (";
        title += displayGlyphs(oneLine, unicode);
        title += ')';
    }
    return title;
}

std::string documentTitle(bool unicode) { return titleOf(name, changed, note, unicode); }
