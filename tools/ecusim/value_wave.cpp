#include "tools/ecusim/value_wave.h"

#include <cmath>
#include <numbers>

#include "platform/byte_order.h"

namespace ecusim {

namespace {

int64_t ProfileValue(const std::vector<ProfilePoint>& points, uint32_t atMs) {
    if (points.empty()) return 0;
    if (atMs < points.front().atMs) return points.front().value;
    for (size_t i = 1; i < points.size(); ++i) {
        const ProfilePoint& a = points[i - 1];
        const ProfilePoint& b = points[i];
        if (atMs >= b.atMs) continue;
        const int64_t span = static_cast<int64_t>(b.atMs - a.atMs);
        return a.value + (b.value - a.value) * static_cast<int64_t>(atMs - a.atMs) / span;
    }
    return points.back().value;
}

}  // namespace

int64_t ValueAt(const ValueModel& v, uint64_t now) {
    if (v.behaviour == Behaviour::kConstant || v.periodMs == 0) return v.low;
    const int64_t low = v.low;
    const int64_t span = v.high - low;
    const int64_t period = v.periodMs;
    const int64_t phase = static_cast<int64_t>(now % v.periodMs);
    switch (v.behaviour) {
        case Behaviour::kRamp:
            return low + span * phase / period;
        case Behaviour::kTriangle: {
            const int64_t half = period / 2;
            if (half == 0) return v.low;
            if (phase < half) return low + span * phase / half;
            return v.high - span * (phase - half) / (period - half);
        }
        case Behaviour::kSine: {
            const double angle =
                2.0 * std::numbers::pi * static_cast<double>(phase) / static_cast<double>(period);
            return low + std::llround(static_cast<double>(span) * (1.0 + std::sin(angle)) / 2.0);
        }
        case Behaviour::kSquare:
            return phase < period / 2 ? v.low : v.high;
        case Behaviour::kSteps: {
            const int64_t step = v.step == 0 ? 1 : v.step;
            const int64_t count = (span < 0 ? -span : span) / step + 1;
            const int64_t k = static_cast<int64_t>((now / v.periodMs) % static_cast<uint64_t>(count));
            return span < 0 ? low - k * step : low + k * step;
        }
        case Behaviour::kProfile:
            return ProfileValue(v.points, static_cast<uint32_t>(phase));
        case Behaviour::kConstant:
        case Behaviour::kDtcCount:
        case Behaviour::kDtc:
            break;
    }
    return v.low;
}

void WriteValue(std::vector<uint8_t>& bytes, size_t base, const ValueModel& v, int64_t value) {
    const auto bits = static_cast<uint32_t>(static_cast<uint64_t>(value));
    if (v.length < 1 || v.length > 4 || base + v.offset + v.length > bytes.size()) return;
    uint8_t* field = bytes.data() + base + v.offset;
    const uint32_t current = platform::ReadBigEndian(field, v.length);
    uint32_t next = bits;
    if (v.mask != 0) next = (current & ~v.mask) | ((v.shift < 32 ? bits << v.shift : 0) & v.mask);
    for (uint32_t i = v.length; i-- > 0;) {
        field[i] = static_cast<uint8_t>(next);
        next >>= 8;
    }
}

}  // namespace ecusim
