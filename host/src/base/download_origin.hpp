#pragma once
// Which downloads are the application's own.

#include <string_view>

namespace korvena {

// Whether a download may be saved: one that a page of `app_origin` started (the web view's top
// document is at `page_uri`) and whose own address is of that origin too. A frame of another
// origin inside the page shares its top document, so only the download's address tells the
// two apart: a "blob:" address is of the origin of the document that made it (the page's
// export is one), a "data:" address, which any document can make, of none, and any other of
// its own.
bool is_app_download(std::string_view page_uri, std::string_view download_uri,
                     std::string_view app_origin);

}  // namespace korvena
