#pragma once
// Where a host's first window goes on its screen, in plain integers, so that the Linux entry
// (with Qt) and the Windows host (without) share the rule: a window that fits the screen's
// work area stays as asked; one taller or wider than the area takes the area's height or
// width, and is moved the least that brings it inside. Boxes are the window with its frame.

#include <algorithm>

struct WindowBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowBox&) const = default;
};

constexpr bool windowInside(const WindowBox& window, const WindowBox& area) {
    return window.x >= area.x && window.y >= area.y && window.x + window.width <= area.x + area.width &&
           window.y + window.height <= area.y + area.height;
}

constexpr WindowBox fitWindow(const WindowBox& window, const WindowBox& area) {
    if (area.width <= 0 || area.height <= 0) return window;  // no area to speak of
    WindowBox fitted;
    fitted.width = std::min(window.width, area.width);
    fitted.height = std::min(window.height, area.height);
    fitted.x = std::clamp(window.x, area.x, area.x + area.width - fitted.width);
    fitted.y = std::clamp(window.y, area.y, area.y + area.height - fitted.height);
    return fitted;
}
