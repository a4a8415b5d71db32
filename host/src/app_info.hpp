#pragma once
// The application-information service: what the program is called, its version and
// identifier, the shell's own version and the kind of package this build was made for.

#include "plugin.hpp"

namespace korvena {

// This build is packaged for Debian; the installer kind is not part of the context.
inline constexpr std::string_view kInstallerKind = "deb";

class AppInfo : public Plugin {
public:
    // `identity` is the context's and outlives the service.
    explicit AppInfo(const Identity& identity) : identity_(identity) {}

    std::string_view name() const override { return "app"; }
    bool handle(std::string_view command, const CommandCall& call, const Caller& caller,
                const Respond& respond) override;

private:
    const Identity& identity_;
};

}  // namespace korvena
