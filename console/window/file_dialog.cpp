// The file dialogs' answer, handed from the thread that waited for it to the
// window's loop.
#include "console/window/file_dialog.h"

#include <mutex>

namespace {
// Guards the four values below, a single slot: an answer that comes before the last was taken
// replaces it.
std::mutex answerLock;
bool answered = false;
FileDialogKind answerKind = FileDialogKind::open;
std::string answer;
std::string answerWhy;
}  // namespace

void fileDialogAnswer(FileDialogKind kind, const std::string& path, Uint32 doneEvent, const std::string& why) {
    {
        std::lock_guard<std::mutex> guard(answerLock);
        answered = true;
        answerKind = kind;
        answer = path;
        answerWhy = why;
    }
    // The slot is filled before the event goes out, so a loop woken by it finds the answer.
    SDL_Event done{};
    done.type = doneEvent;
    SDL_PushEvent(&done);
}

bool fileDialogTake(FileDialogKind& kind, std::string& path, std::string& why) {
    std::lock_guard<std::mutex> guard(answerLock);
    if (!answered) return false;
    // An answer is given once: a second take returns false and leaves the caller's arguments
    // alone.
    answered = false;
    kind = answerKind;
    path.swap(answer);
    answer.clear();
    why.swap(answerWhy);
    answerWhy.clear();
    return true;
}
