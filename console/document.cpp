// The name of what is being edited, for a back end that shows it.
#include "console/console.h"

namespace {
std::string name;
std::string note;
}  // namespace

void setDocumentName(const std::string& text) { name = text; }

const std::string& documentName() { return name; }

void setDocumentNote(const std::string& text) { note = text; }

const std::string& documentNote() { return note; }
