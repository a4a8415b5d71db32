// Any bytes as the URL of a request to the application origin, answered from the program's
// own table and from the same table without "/index.html". Every answer is 200 with the
// exact bytes of a row, or 500 when even "index.html" is missing; the content type follows
// the path that was asked for; both headers are always there.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "asset_handler.hpp"
#include "asset_table.hpp"
#include "content_sniffer.hpp"
#include "require.hpp"
#include "utf8.hpp"

namespace {

using namespace korvena;
using fuzz::require;

constexpr std::string_view kOrigin = "korvena://localhost";

// A table with each row's body as it must be served (HTML as UTF-8 text), decoded once.
struct Table {
    std::vector<AssetRow> rows;
    std::vector<std::int16_t> slots;
    AssetTable table;
    std::vector<std::string> bodies;  // by row
    bool has_index = false;

    explicit Table(std::vector<AssetRow> kept) : rows(std::move(kept)) {
        std::vector<std::string_view> keys;
        for (const AssetRow& row : rows) keys.push_back(row.key);
        auto plan = plan_asset_slots(keys);
        if (!plan) std::abort();
        slots = std::move(plan->slots);
        table = AssetTable{rows, slots, plan->seed};
        for (const AssetRow& row : rows) {
            std::string bytes = table.load(row.key).value();
            bodies.push_back(row.key.ends_with(".html") ? valid_utf8(bytes) : bytes);
            has_index = has_index || row.key == "/index.html";
        }
    }

    const AssetRow* row_with_body(const std::string& body) const {
        for (size_t i = 0; i < rows.size(); ++i)
            if (bodies[i] == body) return &rows[i];
        return nullptr;
    }
};

Table embedded_rows(bool keep_index) {
    std::vector<AssetRow> kept;
    for (const AssetRow& row : embedded_assets().rows)
        if (keep_index || row.key != "/index.html") kept.push_back(row);
    return Table(std::move(kept));
}

void check(const Table& served, std::string_view url) {
    const AssetTable& table = served.table;
    AssetResponse response = serve_asset(table, kOrigin, url);

    require(response.headers.size() == 2, "exactly two headers", url);
    require(response.headers[0].first == "Content-Type" &&
                response.headers[0].second == response.content_type,
            "the content type header", url);
    require(response.headers[1].first == "Access-Control-Allow-Origin" &&
                response.headers[1].second == kOrigin,
            "the origin header", url);

    std::string requested = requested_path(request_path(url, kOrigin));
    if (response.status == 500) {
        require(!served.has_index, "500 only without index.html", url);
        require(response.content_type == "text/plain", "500 as text/plain", url);
        require(response.body == "asset not found: " + requested, "500 names the requested path",
                url);
        return;
    }
    require(response.status == 200, "status 200 or 500", url);
    const AssetRow* row = served.row_with_body(response.body);
    require(row != nullptr, "the body is the bytes of a row", url);

    // A URL that names a row's key plainly (nothing to decode, no separators to fold) gets
    // that row.
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    if (path.starts_with(kOrigin)) {
        path.remove_prefix(kOrigin.size());
        if (path.ends_with('/')) path.remove_suffix(1);
        if (table.find(path) && path.find_first_of("%\\") == std::string_view::npos &&
            path.find("//") == std::string_view::npos && path.find("/./") == std::string_view::npos)
            require(row->key == path, "a plain key gets its own row", url);
    }

    // The content type: never sniffed for ".svg", else the sniffer's answer unless it is
    // plain text, else the extension's type (what the extension alone gives: empty bytes
    // sniff as plain text).
    std::string by_extension = content_type_for(requested, "");
    auto sniffed = sniff_content_type(response.body);
    if (requested.ends_with(".svg"))
        require(response.content_type == "image/svg+xml", "svg is never sniffed", url);
    else if (sniffed && *sniffed != "text/plain")
        require(response.content_type == *sniffed, "the sniffer's type wins", url);
    else require(response.content_type == by_extension, "the extension's type", url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Table whole = embedded_rows(true), without_index = embedded_rows(false);
    std::string_view url(reinterpret_cast<const char*>(data), size);
    check(whole, url);
    check(without_index, url);
    return 0;
}
