#pragma once
// A backend's open windows in the order they opened, found by label; each backend takes a window
// out when its system destroys it.

#include <algorithm>
#include <string_view>
#include <vector>

#include "window_service.hpp"

namespace korvena {

template <class Window>
class WindowList {
public:
    void add(Window window) { windows_.push_back(std::move(window)); }

    template <class Predicate>
    void remove_if(Predicate gone) {
        std::erase_if(windows_, gone);
    }

    bool empty() const { return windows_.empty(); }

    Window* find(std::string_view label) {
        auto found = std::find_if(windows_.begin(), windows_.end(),
                                  [&](const Window& w) { return w.label() == label; });
        return found == windows_.end() ? nullptr : &*found;
    }

    std::vector<ServiceWindow*> all() {
        std::vector<ServiceWindow*> open;
        open.reserve(windows_.size());
        for (Window& w : windows_) open.push_back(&w);
        return open;
    }

private:
    std::vector<Window> windows_;
};

}  // namespace korvena
