// The name of what is being edited, for a back end that shows it.
#include "console/console.h"

namespace {
std::string name;
}

void setDocumentName(const std::string& text) { name = text; }

const std::string& documentName() { return name; }
