#include "gtk_downloads.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "../download_name.hpp"
#include "../fatal.hpp"
#include "../result.hpp"
#include "gtk_ptr.hpp"

namespace korvena::gtk {
namespace {

std::string download_folder() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder ? folder : g_get_home_dir();
}

// One download's file, from the moment its name is claimed.
struct Claim {
    std::string path;       // empty until a name is claimed
    bool reported = false;  // its failure has been written out
};

// Creating the file claims its name atomically: two downloads started together cannot both
// pick "korvena.png", and a file that was there before is never replaced.
Result<std::string> claim_destination(const std::string& folder, const char* suggested) {
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0)
        return Error{"cannot create the folder " + folder + ": " + g_strerror(errno)};
    for (unsigned attempt = 0; attempt < 10000; ++attempt) {
        std::string path = folder + "/" + download_file_name(suggested ? suggested : "", attempt);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return Error{"cannot create " + path + ": " + g_strerror(errno)};
    }
    return Error{"no free name in " + folder};
}

// The file is ours: we created it for this download. What it holds is at most part of the
// picture, and a file under the picture's name would pass for a saved one.
void give_up(Claim& claim, const std::string& reason) {
    if (claim.reported) return;
    claim.reported = true;
    if (!claim.path.empty()) ::unlink(claim.path.c_str());
    write_line("download failed: " + reason);
}

void download_failed_cb(WebKitDownload*, GError* error, gpointer user_data) {
    give_up(*static_cast<Claim*>(user_data), error ? error->message : "unknown error");
}

// WebKit also reports a download as finished when writing it failed part way (a full disk
// gives no "failed" signal), so the file on disk must hold everything that was received.
void download_finished_cb(WebKitDownload* download, gpointer user_data) {
    auto* claim = static_cast<Claim*>(user_data);
    if (claim->reported || claim->path.empty()) return;
    struct stat written{};
    guint64 received = webkit_download_get_received_data_length(download);
    if (::stat(claim->path.c_str(), &written) != 0)
        give_up(*claim, claim->path + " is gone: " + g_strerror(errno));
    else if (static_cast<guint64>(written.st_size) != received)
        give_up(*claim, "only " + std::to_string(written.st_size) + " of " + std::to_string(received) +
                            " bytes were written to " + claim->path);
}

gboolean decide_destination_cb(WebKitDownload* download, gchar* suggested, gpointer user_data) {
    auto* claim = static_cast<Claim*>(user_data);
    auto path = claim_destination(download_folder(), suggested);
    if (!path) {
        give_up(*claim, path.error().message);
        webkit_download_cancel(download);
        return TRUE;
    }
    claim->path = std::move(path).value();
    // The file exists now because we claimed it; replacing our own empty claim is intended.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, claim->path.c_str());
    return TRUE;
}

void download_started_cb(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
    auto* claim = new Claim;
    g_object_set_data_full(G_OBJECT(download), "korvena-download-claim", claim,
                           [](gpointer data) { delete static_cast<Claim*>(data); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination_cb), claim);
    g_signal_connect(download, "failed", G_CALLBACK(download_failed_cb), claim);
    g_signal_connect(download, "finished", G_CALLBACK(download_finished_cb), claim);
}

}  // namespace

void handle_downloads(WebKitNetworkSession* session) {
    g_signal_connect(session, "download-started", G_CALLBACK(download_started_cb), nullptr);
}

}  // namespace korvena::gtk
