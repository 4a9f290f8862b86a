#include "geometry/devices/text_fit.h"

#include <algorithm>
#include <cmath>

namespace {

// Truncated toward zero and held to a range no box reaches, so that a huge
// box asks for a huge font instead of wrapping around.
double target(double length) {
    if (!std::isfinite(length)) return 0.0;
    return std::trunc(std::clamp(length, -1e9, 1e9));
}

}  // namespace

int kel_fit_font_size(double size, double target_width, double target_height,
                      const std::function<bool(int, double&, double&)>& measure) {
    const double tw = target(target_width);
    const double th = target(target_height);
    const double start = std::isfinite(size) ? std::floor(std::clamp(size, 1.0, 1e6) + 0.5) : 1.0;
    int points = static_cast<int>(start);
    int step = 5;
    int direction = 0;
    for (int attempt = 0; attempt < kel_text_fit_tries; ++attempt) {
        double w = 0.0, h = 0.0;
        if (!measure(points, w, h)) break;
        if (points > 1 && (w > tw || h > th)) {
            if (step > 1 && direction > 0) --step;
            if (step < points) points -= step;
            direction = -1;
        } else if (w >= tw - 5 && h >= th - 5) {
            break;
        } else {
            if (step > 1 && direction < 0) --step;
            points += step;
            direction = 1;
        }
    }
    return points;
}
