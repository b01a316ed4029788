// What is being edited, for a back end that shows it, and the question
// before its unsaved changes are lost.
#include "console/backend.h"

namespace {
std::string name;
bool changed = false;
std::string note;
bool (*saveForQuestion)() = nullptr;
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
