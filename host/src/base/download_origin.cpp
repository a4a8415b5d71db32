#include "download_origin.hpp"

#include "origin.hpp"

namespace korvena {

bool is_app_download(std::string_view page_uri, std::string_view download_uri,
                     std::string_view app_origin) {
    constexpr std::string_view kBlob = "blob:";
    if (download_uri.starts_with(kBlob)) download_uri.remove_prefix(kBlob.size());
    return origin_of(page_uri) == app_origin && origin_of(download_uri) == app_origin;
}

}  // namespace korvena
