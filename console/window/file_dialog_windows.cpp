// The file dialogs on Windows: the common item dialog (IFileOpenDialog,
// IFileSaveDialog). Its Show is modal on the thread that calls it, so it
// runs on a thread of its own, owned by the window: Windows keeps the
// window's input for the dialog, and the window's loop keeps drawing.
#include <SDL_syswm.h>
#include <shobjidl.h>
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "console/window/file_dialog.h"

namespace {

std::mutex dialogLock;  // guards what the dialog's thread hands over
// True from an accepted start until the dialog's thread is done; a start meanwhile returns false
// with why empty.
bool shown = false;

// The first call only measures, the second converts. The length is given, so no NUL is counted; an
// empty text measures 0 and stays empty.
std::wstring wide(const std::string& utf8) {
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
    return out;
}

std::string utf8(const wchar_t* text) {
    // With -1 the length includes the ending NUL: "ab" measures 3, and pop_back removes the extra
    // one. A length of 1 is an empty text, 0 a failure.
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return "";
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    out.pop_back();
    return out;
}

// The chosen file's path, "" when none was chosen.
std::string showDialog(FileDialogKind kind, HWND owner, const std::wstring& folder, const std::wstring& name) {
    // Runs on the dialog's own thread, after COM was initialized there. Both dialog classes are
    // used through their common base, IFileDialog.
    IFileDialog* dialog = nullptr;
    HRESULT made = kind == FileDialogKind::open
                       ? CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                          reinterpret_cast<void**>(&dialog))
                       : CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                                          reinterpret_cast<void**>(&dialog));
    if (FAILED(made) || !dialog) {
        std::fprintf(stderr, "msnedit: the file dialog cannot be shown (error 0x%08lx)\n",
                     static_cast<unsigned long>(made));
        return "";
    }
    const COMDLG_FILTERSPEC types[] = {{L"Missions (*.msn)", L"*.msn"}, {L"All files (*.*)", L"*.*"}};
    dialog->SetFileTypes(2, types);
    // File types count from 1, so this is the missions filter.
    dialog->SetFileTypeIndex(1);
    dialog->SetDefaultExtension(L"msn");
    dialog->SetTitle(kind == FileDialogKind::open ? L"Open mission" : L"Save mission as");
    FILEOPENDIALOGOPTIONS options = 0;
    // The new flags are added to the dialog's defaults. FOS_FORCEFILESYSTEM admits only items with
    // a file system path, which is asked for below; FOS_NOCHANGEDIR keeps the process's current
    // folder as it is, and fileDialogStart reads that for the next dialog.
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR |
                       (kind == FileDialogKind::open ? FOS_FILEMUSTEXIST : FOS_OVERWRITEPROMPT));
    // The mission's folder first, whatever the dialog remembers.
    IShellItem* start = nullptr;
    // When the folder cannot be made into an item, the dialog opens where it chooses itself.
    if (SUCCEEDED(
            SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&start)))) {
        dialog->SetFolder(start);
        start->Release();
    }
    if (kind == FileDialogKind::saveAs && !name.empty()) dialog->SetFileName(name.c_str());
    std::string path;
    // Blocks until the dialog closes. A cancel counts as a failed result, so path stays empty.
    if (SUCCEEDED(dialog->Show(owner))) {
        IShellItem* chosen = nullptr;
        if (SUCCEEDED(dialog->GetResult(&chosen))) {
            wchar_t* text = nullptr;
            if (SUCCEEDED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &text))) {
                path = utf8(text);
                // The shell allocated the text and the caller frees it, after utf8 has copied it.
                CoTaskMemFree(text);
            }
            chosen->Release();
        }
    }
    dialog->Release();
    return path;
}

}  // namespace

bool fileDialogStart(FileDialogKind kind, SDL_Window* owner, const std::string& suggestedName, Uint32 doneEvent,
                     std::string& why) {
    why.clear();
    {
        std::lock_guard<std::mutex> guard(dialogLock);
        if (shown) return false;
        shown = true;
    }
    HWND handle = nullptr;
    SDL_SysWMinfo info;
    // SDL requires the version to be filled in before it fills the rest. If the query fails,
    // handle stays null and the dialog has no owner.
    SDL_VERSION(&info.version);
    if (owner && SDL_GetWindowWMInfo(owner, &info) && info.subsystem == SDL_SYSWM_WINDOWS)
        handle = info.info.win.window;
    std::wstring folder(MAX_PATH, L'\0');
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    // When the buffer is too small, the result is the size needed, NUL included; otherwise it is
    // the length without it. A folder of 300 characters returns 301, then 300 on the second call,
    // and is cut to 300 below; a failure leaves it empty.
    if (length >= folder.size()) {
        folder.resize(length);
        length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    }
    folder.resize(length < folder.size() ? length : 0);
    std::wstring name = wide(suggestedName);
    try {
        // Captures copies, since the detached thread outlives this call and its arguments.
        std::thread([=] {
            HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
            std::string path = showDialog(kind, handle, folder, name);
            // Only a successful initialization is balanced; showDialog has released its COM
            // objects by then.
            if (SUCCEEDED(com)) CoUninitialize();
            {
                // Cleared before the answer goes out, so the loop can start another dialog as soon
                // as the event comes.
                std::lock_guard<std::mutex> guard(dialogLock);
                shown = false;
            }
            fileDialogAnswer(kind, path, doneEvent);
        }).detach();
    } catch (const std::system_error& error) {
        // The thread never started, so shown is reset here; otherwise every later start would be
        // refused.
        std::lock_guard<std::mutex> guard(dialogLock);
        shown = false;
        why = std::string("cannot show the file dialog: ") + error.what();
        return false;
    }
    return true;
}

// The process ends with the window, and the dialog's thread with it.
void fileDialogEnd() {}
