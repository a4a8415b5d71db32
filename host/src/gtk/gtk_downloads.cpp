#include "gtk_downloads.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "download_name.hpp"
#include "download_origin.hpp"
#include "fatal.hpp"
#include "result.hpp"
#include "gtk_ptr.hpp"
#include "gtk_scheme.hpp"

namespace korvena::gtk {
namespace {

bool same_folder(const char* a, const char* b) {
    struct stat first {
    }, second{};
    return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The user's download folder; without one, or where it is the home folder itself (the way a
// desktop turns the folder off), "Downloads" in the home folder: a download never lands
// among the home folder's own files.
std::string download_folder() {
    const char* home = g_get_home_dir();
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (folder && !same_folder(folder, home)) return folder;
    return std::string(home) + "/Downloads";
}

// One download's file. WebKit writes it in a folder of our own, made for it alone, inside the
// download folder; only once it is complete is it moved to its name, by a rename that never
// replaces anything. So no one can plant a link for WebKit to follow while it writes, and a
// failed download leaves nothing under a picture's name.
struct Claim {
    std::string folder;     // where the finished file goes
    std::string suggested;  // the page's name for it
    std::string private_folder;
    std::string written;    // the file WebKit writes, inside `private_folder`
    bool reported = false;  // its end, failure or success, has been dealt with
};

Result<Unit> make_private_folder(Claim& claim) {
    // Created only for the user: a missing "Downloads" holds their files from now on.
    if (g_mkdir_with_parents(claim.folder.c_str(), 0700) != 0)
        return Error{"cannot create the folder " + claim.folder + ": " + g_strerror(errno)};
    std::string pattern = claim.folder + "/.korvena-download-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return Error{"cannot write in " + claim.folder + ": " + g_strerror(errno)};
    claim.private_folder = pattern;
    claim.written = pattern + "/" + download_file_name(claim.suggested, 0);
    return Unit{};
}

// Whatever WebKit left in our folder (the file, its own partial files), and the folder.
void remove_private_folder(Claim& claim) {
    if (claim.private_folder.empty()) return;
    if (DIR* dir = ::opendir(claim.private_folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") ::unlink((claim.private_folder + "/" + name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(claim.private_folder.c_str());
    claim.private_folder.clear();
}

// Moves the finished file to the first free name; an existing file or link keeps its name.
Result<std::string> move_into_place(const Claim& claim) {
    for (unsigned attempt = 0; attempt < 10000; ++attempt) {
        std::string path = claim.folder + "/" + download_file_name(claim.suggested, attempt);
        if (::renameat2(AT_FDCWD, claim.written.c_str(), AT_FDCWD, path.c_str(),
                        RENAME_NOREPLACE) == 0)
            return path;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system that cannot rename without replacing: a new link never replaces.
            if (::link(claim.written.c_str(), path.c_str()) == 0) return path;
        }
        if (errno != EEXIST)
            return Error{"cannot move the download to " + path + ": " + g_strerror(errno)};
    }
    return Error{"no free name in " + claim.folder};
}

void give_up(Claim& claim, const std::string& reason) {
    if (claim.reported) return;
    claim.reported = true;
    remove_private_folder(claim);
    write_line("download failed: " + reason);
}

void download_failed_cb(WebKitDownload*, GError* error, gpointer user_data) {
    give_up(*static_cast<Claim*>(user_data), error ? error->message : "unknown error");
}

// WebKit also reports a download as finished when writing it failed part way (a full disk
// gives no "failed" signal), so the file must hold everything that was received.
void download_finished_cb(WebKitDownload* download, gpointer user_data) {
    auto& claim = *static_cast<Claim*>(user_data);
    if (claim.reported || claim.written.empty()) return;
    struct stat written {};
    guint64 received = webkit_download_get_received_data_length(download);
    if (::lstat(claim.written.c_str(), &written) != 0 || !S_ISREG(written.st_mode))
        return give_up(claim, "the download is gone from " + claim.private_folder);
    if (static_cast<guint64>(written.st_size) != received)
        return give_up(claim, "only " + std::to_string(written.st_size) + " of " +
                                  std::to_string(received) + " bytes were written to " +
                                  claim.folder);
    auto moved = move_into_place(claim);
    if (!moved) return give_up(claim, moved.error().message);
    claim.reported = true;
    remove_private_folder(claim);
}

gboolean decide_destination_cb(WebKitDownload* download, gchar* suggested, gpointer user_data) {
    auto& claim = *static_cast<Claim*>(user_data);
    claim.folder = download_folder();
    claim.suggested = suggested ? suggested : "";
    if (auto made = make_private_folder(claim); !made) {
        give_up(claim, made.error().message);
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, claim.written.c_str());
    return TRUE;
}

// Only the application's own documents may save files: neither a page of another origin that
// the window was sent to nor a frame of one inside the app's page may fill the user's folders.
bool started_by_app_page(WebKitDownload* download) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
    const char* address = request ? webkit_uri_request_get_uri(request) : nullptr;
    return page && address && is_app_download(page, address, kAppOrigin);
}

void download_started_cb(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
    if (!started_by_app_page(download)) {
        write_line("a download was refused: it was not started by a document of " +
                   std::string(kAppOrigin));
        webkit_download_cancel(download);
        return;
    }
    auto* claim = new Claim;
    g_object_set_data_full(G_OBJECT(download), "korvena-download-claim", claim, [](gpointer data) {
        auto* done = static_cast<Claim*>(data);
        remove_private_folder(*done);
        delete done;
    });
    g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination_cb), claim);
    g_signal_connect(download, "failed", G_CALLBACK(download_failed_cb), claim);
    g_signal_connect(download, "finished", G_CALLBACK(download_finished_cb), claim);
}

}  // namespace

void handle_downloads(WebKitNetworkSession* session) {
    g_signal_connect(session, "download-started", G_CALLBACK(download_started_cb), nullptr);
}

}  // namespace korvena::gtk
