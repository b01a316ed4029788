// The desktop portal's FileChooser through libdbus, on a private connection
// of the waiting thread's own, so that the window's loop never waits.
#include "console/window/file_dialog_portal.h"

#include <dbus/dbus.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The destination of both calls made here: the FileChooser call on portalPath, and Close on the
// object path that the first call returned.
const char* const portalName = "org.freedesktop.portal.Desktop";
const char* const portalPath = "/org/freedesktop/portal/desktop";
const char* const requestInterface = "org.freedesktop.portal.Request";
// A portal that takes longer than this to take the request is not there.
const int callBound = 1500;  // ms

// The window goes: the waiting thread closes the request. (The connection
// is the thread's alone: libdbus holds a send while a read waits.)
std::atomic<bool> ending{false};
// How long a read waits before the thread looks at ending.
const int lookBound = 100;  // ms

// One entry of the options a{sv}, its value of the given signature.
template <typename Fill>
void option(DBusMessageIter& options, const char* key, const char* signature, Fill fill) {
    // Containers nest, so they close in reverse order: the variant before its entry, the entry
    // before options. The signature must match exactly what fill appends.
    DBusMessageIter entry, variant;
    dbus_message_iter_open_container(&options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
    fill(variant);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&options, &entry);
}

// A filter (sa(us)): its name and its globs (kind 0).
void filter(DBusMessageIter& into, const char* name, const std::vector<const char*>& globs) {
    // The same builder serves the entries of the filters array and the single struct of
    // current_filter, since into is whatever container is open.
    DBusMessageIter one, list;
    dbus_message_iter_open_container(&into, DBUS_TYPE_STRUCT, nullptr, &one);
    dbus_message_iter_append_basic(&one, DBUS_TYPE_STRING, &name);
    dbus_message_iter_open_container(&one, DBUS_TYPE_ARRAY, "(us)", &list);
    for (const char* glob : globs) {
        DBusMessageIter pair;
        // libdbus takes the address of the value, for a string the address of its pointer; hence a
        // named variable even for a constant.
        dbus_uint32_t kind = 0;
        dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &pair);
        dbus_message_iter_append_basic(&pair, DBUS_TYPE_UINT32, &kind);
        dbus_message_iter_append_basic(&pair, DBUS_TYPE_STRING, &glob);
        dbus_message_iter_close_container(&list, &pair);
    }
    dbus_message_iter_close_container(&one, &list);
    dbus_message_iter_close_container(&into, &one);
}

// Name and globs are shared by filters and current_filter, because the portal expects the current
// filter to be one of those listed.
const char* const missionsName = "Missions (*.msn)";
const std::vector<const char*> missionGlobs{"*.msn", "*.MSN", "*.Msn"};

// Builds the call with the arguments parent, title and options (ssa{sv}). The caller owns the
// message and must unref it; null when it cannot be made. libdbus copies what is appended, so the
// strings need to live only until this returns.
DBusMessage* request(FileDialogKind kind, const std::string& title, const std::string& parent,
                     const std::string& folder, const std::string& name) {
    bool save = kind == FileDialogKind::saveAs;
    DBusMessage* call = dbus_message_new_method_call(portalName, portalPath, "org.freedesktop.portal.FileChooser",
                                                     save ? "SaveFile" : "OpenFile");
    if (!call) return nullptr;
    DBusMessageIter args, options;
    dbus_message_iter_init_append(call, &args);
    const char* parentText = parent.c_str();
    const char* titleText = title.c_str();
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &parentText);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &titleText);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options);
    option(options, "modal", "b", [](DBusMessageIter& value) {
        dbus_bool_t yes = TRUE;
        dbus_message_iter_append_basic(&value, DBUS_TYPE_BOOLEAN, &yes);
    });
    option(options, "filters", "a(sa(us))", [](DBusMessageIter& value) {
        DBusMessageIter list;
        dbus_message_iter_open_container(&value, DBUS_TYPE_ARRAY, "(sa(us))", &list);
        filter(list, missionsName, missionGlobs);
        filter(list, "All files", {"*"});
        dbus_message_iter_close_container(&value, &list);
    });
    option(options, "current_filter", "(sa(us))",
           [](DBusMessageIter& value) { filter(value, missionsName, missionGlobs); });
    // A path is bytes, NUL-ended.
    option(options, "current_folder", "ay", [&folder](DBusMessageIter& value) {
        DBusMessageIter bytes;
        const char* start = folder.c_str();
        dbus_message_iter_open_container(&value, DBUS_TYPE_ARRAY, "y", &bytes);
        // The length counts the ending NUL: "/tmp/" goes out as 6 bytes. As a byte array the
        // folder need not be UTF-8, which a D-Bus string must be.
        dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &start, static_cast<int>(folder.size() + 1));
        dbus_message_iter_close_container(&value, &bytes);
    });
    // Only a save has a name to suggest; an open goes without the option.
    if (save)
        option(options, "current_name", "s", [&name](DBusMessageIter& value) {
            const char* text = name.c_str();
            dbus_message_iter_append_basic(&value, DBUS_TYPE_STRING, &text);
        });
    dbus_message_iter_close_container(&args, &options);
    return call;
}

// The Response's answer: 0 and the first of its uris, or a cancel.
std::string responsePath(DBusMessage* response) {
    // Each type is checked before its value is read, so a response of another shape gives ""
    // instead of a misread value.
    DBusMessageIter args, results;
    dbus_uint32_t code = 2;
    if (!dbus_message_iter_init(response, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32)
        return "";
    dbus_message_iter_get_basic(&args, &code);
    // 1: the user cancelled; 2: the dialog ended otherwise.
    if (code != 0) return "";
    if (!dbus_message_iter_next(&args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_ARRAY) return "";
    // Walks the a{sv} of results. On an empty array, or past the last entry, the type is no longer
    // a dict entry and the loop ends.
    for (dbus_message_iter_recurse(&args, &results); dbus_message_iter_get_arg_type(&results) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&results)) {
        DBusMessageIter entry, value, uris;
        const char* key = nullptr;
        dbus_message_iter_recurse(&results, &entry);
        dbus_message_iter_get_basic(&entry, &key);
        // The second test also does work: it moves entry from the key to its value, which the
        // recurse below relies on.
        if (std::string(key) != "uris" || !dbus_message_iter_next(&entry)) continue;
        dbus_message_iter_recurse(&entry, &value);
        if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_ARRAY) continue;
        dbus_message_iter_recurse(&value, &uris);
        // An empty uris array has no string here, so the walk goes on and ends in the "answered no
        // file" line.
        if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) continue;
        const char* uri = nullptr;
        // The text belongs to the response, so it is used here, before the caller unrefs the
        // message.
        dbus_message_iter_get_basic(&uris, &uri);
        std::string path = portalUriPath(uri);
        if (path.empty()) std::fprintf(stderr, "msnedit: the file dialog chose no local file (%s)\n", uri);
        return path;
    }
    std::fprintf(stderr, "msnedit: the file dialog answered no file\n");
    return "";
}

}  // namespace

std::string portalUriPath(const std::string& uri) {
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return "";
    size_t start = uri.find('/', scheme.size());
    std::string host =
        uri.substr(scheme.size(), start == std::string::npos ? std::string::npos : start - scheme.size());
    if (start == std::string::npos || (!host.empty() && host != "localhost")) return "";
    std::string path;
    for (size_t at = start; at < uri.size(); ++at) {
        auto hex = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // A percent sign without two hex digits after it stays as it is, as in "50%" or "%zz".
        // "%2F" gives 2 * 16 + 15 = 47, a slash; at then moves on by 2 here and by 1 in the loop.
        if (uri[at] == '%' && at + 2 < uri.size() && hex(uri[at + 1]) >= 0 && hex(uri[at + 2]) >= 0) {
            path += static_cast<char>(hex(uri[at + 1]) * 16 + hex(uri[at + 2]));
            at += 2;
        } else {
            path += uri[at];
        }
    }
    // A NUL cannot be in a path.
    return path.find('\0') == std::string::npos ? path : "";
}

bool portalFileDialog(FileDialogKind kind, const std::string& title, const std::string& parent,
                      const std::string& folder, const std::string& name, std::string& path) {
    path.clear();
    DBusError error;
    dbus_error_init(&error);
    // A private connection, unlike the shared one, is closed by its owner, so every way out below
    // goes through drop.
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!bus) {
        dbus_error_free(&error);
        return false;
    }
    // libdbus makes a bus connection end the whole process when the bus goes away; here a lost bus
    // only ends the wait.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    // A private connection must be closed before its last reference is dropped.
    auto drop = [bus] {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    };
    // Before the call: the answer may come before its handle.
    dbus_bus_add_match(bus, "type='signal',interface='org.freedesktop.portal.Request',member='Response'", &error);
    DBusMessage* call = request(kind, title, parent, folder, name);
    // With the match refused or no message made, nothing is sent and the null reply leads to the
    // false return below, as a timeout or an error reply does.
    DBusMessage* reply = dbus_error_is_set(&error) || !call
                             ? nullptr
                             : dbus_connection_send_with_reply_and_block(bus, call, callBound, &error);
    if (call) dbus_message_unref(call);
    const char* handle = nullptr;
    if (!reply || !dbus_message_get_args(reply, &error, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID)) {
        if (reply) dbus_message_unref(reply);
        dbus_error_free(&error);
        drop();
        return false;
    }
    // handle points into the reply, so it is copied before the unref. This object path tells our
    // Response from those of other requests, which the match rule lets through too.
    std::string shown = handle;
    dbus_message_unref(reply);
    bool answered = false;
    // Ends on the answer, on ending (seen within about lookBound ms) or when the connection is
    // lost, which makes the read return false. A Response that came during the blocking call waits
    // in the queue and is popped on the first round.
    while (!answered && !ending && dbus_connection_read_write(bus, lookBound)) {
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            // Once answered, the remaining messages are only popped and released. A message may
            // have no path, and a null must not reach the string comparison.
            if (!answered && dbus_message_is_signal(message, requestInterface, "Response") &&
                shown == (dbus_message_get_path(message) ? dbus_message_get_path(message) : "")) {
                path = responsePath(message);
                answered = true;
            }
            dbus_message_unref(message);
        }
    }
    if (ending) {
        DBusMessage* close = dbus_message_new_method_call(portalName, shown.c_str(), requestInterface, "Close");
        if (close) {
            // The connection is dropped just after, so nobody would read a reply. The flush is
            // needed because a send only queues the message.
            dbus_message_set_no_reply(close, TRUE);
            dbus_connection_send(bus, close, nullptr);
            dbus_connection_flush(bus);
            dbus_message_unref(close);
        }
    } else if (!answered) {
        std::fprintf(stderr, "msnedit: the desktop portal went without an answer\n");
    }
    // True even with an empty path: the portal took the request, so the caller must not show a
    // second dialog after a cancel.
    drop();
    return true;
}

// Only raises the flag, so it returns at once and can be called from another thread. The flag is
// not lowered again: a later portal dialog would be closed as soon as its request was taken.
void portalFileDialogEnd() { ending = true; }
