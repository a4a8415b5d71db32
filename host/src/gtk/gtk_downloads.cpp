#include "gtk_downloads.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "../download_name.hpp"
#include "../fatal.hpp"
#include "gtk_ptr.hpp"

namespace korvena::gtk {
namespace {

std::string download_folder() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder ? folder : g_get_home_dir();
}

// The file we created to claim a name; removed again if the download fails before it wrote.
struct Claim {
    std::string path;
};

// Creating the file claims its name atomically: two downloads started together cannot both
// pick "korvena.png", and a file that was there before is never replaced.
std::string claim_destination(const std::string& folder, const char* suggested) {
    g_mkdir_with_parents(folder.c_str(), 0755);
    for (unsigned attempt = 0; attempt < 10000; ++attempt) {
        std::string path = folder + "/" + download_file_name(suggested ? suggested : "", attempt);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

void download_failed_cb(WebKitDownload*, GError* error, gpointer user_data) {
    auto* claim = static_cast<Claim*>(user_data);
    struct stat info{};
    // Only our own empty claim is removed; a partly written file is the user's to judge.
    if (!claim->path.empty() && ::stat(claim->path.c_str(), &info) == 0 && info.st_size == 0)
        ::unlink(claim->path.c_str());
    write_line(std::string("download failed: ") + (error ? error->message : "unknown error"));
}

gboolean decide_destination_cb(WebKitDownload* download, gchar* suggested, gpointer user_data) {
    auto* claim = static_cast<Claim*>(user_data);
    claim->path = claim_destination(download_folder(), suggested);
    if (claim->path.empty()) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // The file exists now because we claimed it; replacing our own empty claim is intended.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, claim->path.c_str());
    return TRUE;
}

void download_started_cb(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
    auto* claim = new Claim;
    g_signal_connect_data(download, "decide-destination", G_CALLBACK(decide_destination_cb), claim,
                          nullptr, GConnectFlags(0));
    g_signal_connect_data(download, "failed", G_CALLBACK(download_failed_cb), claim,
                          [](gpointer data, GClosure*) { delete static_cast<Claim*>(data); },
                          GConnectFlags(0));
}

}  // namespace

void handle_downloads(WebKitNetworkSession* session) {
    g_signal_connect(session, "download-started", G_CALLBACK(download_started_cb), nullptr);
}

}  // namespace korvena::gtk
