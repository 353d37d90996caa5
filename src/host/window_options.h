#pragma once
// Options a page may give when it opens a window by label.
#include <boost/json/fwd.hpp>
#include <string>

namespace farnook::host {

struct WindowOptions {
    std::string url = "index.html";
    std::string title = "Korvane Farnook";
    int width = 800;
    int height = 600;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool maximized = false;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool transparent = false;
    bool alwaysOnTop = false;
    bool skipTaskbar = false;

    // Reads the members a page sent; absent members keep their defaults, members of the wrong type are
    // ignored.
    static WindowOptions fromJson(const boost::json::object& o);
    boost::json::object toJson() const;
};

}  // namespace farnook::host
