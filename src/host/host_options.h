#pragma once
// What the host and the bridge take from the program: main/ fills it from its command line and the
// product's name, so neither layer reaches up into main/.
#include <filesystem>
#include <string>

namespace farnook::host {

// Each member has an initializer, so a caller names only the ones it sets ({.feedConfig = file}).
struct HostOptions {
    std::string productName{};           // title of dialogs and notifications that a page leaves untitled
    std::string version{};               // with the product name, the User-Agent of http.request
    std::filesystem::path feedConfig{};  // installation settings; its [addon] table names the cloud add-on

    std::string userAgent() const { return productName + "/" + version; }
};

}  // namespace farnook::host
