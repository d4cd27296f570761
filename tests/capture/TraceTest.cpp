// The trace line: every float reads back to the very same 32-bit value, and the line is the
// JSON object with the documented keys in order.
#include "demo/Trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

TEST(Trace, FloatsReadBackExactlyAndShort) {
    // Values the show produces (steps of 0.01, 0.02 and 1.02 accumulated in float) and the
    // awkward ones at the ends of the range.
    float effectClock = -1.0f, fov = 45.0f;
    for (int i = 0; i < 5000; ++i) effectClock += 0.01f;
    for (int i = 0; i < 37; ++i) fov += 1.02f;
    const float values[] = {0.0f, -0.0f, 1.0f, 0.02f, 1.02f, 45.0f, 18.5f, 1.0f / 3.0f, effectClock,
                            fov, 16777217.0f, 3.4028235e38f, std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(), -123.456f};
    for (float v : values) {
        const std::string text = formatFloat(v);
        const float back = std::strtof(text.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text << " for " << v;
    }
    EXPECT_EQ(formatFloat(0.02f), "0.02");
    EXPECT_EQ(formatFloat(45.0f), "45");
    EXPECT_EQ(formatFloat(-1.0f), "-1");
    EXPECT_EQ(formatFloat(std::nanf("")), "null");  // JSON has no NaN or infinity
    EXPECT_EQ(formatFloat(std::numeric_limits<float>::infinity()), "null");
}

TEST(Trace, LineIsOneJsonObjectWithTheKeysInOrder) {
    ShowState s;
    s.demoTime = 18.5f;
    s.timelineState = 2;
    s.frameCounterA = -3;
    s.frameCounterB = 600;
    s.frameCounterC = 0;
    s.flashLevel = 1.0f;
    s.pulse = 0.5f;
    s.pulseStep = 0.02f;
    s.fieldOfView = 45.0f;
    s.fieldOfViewStep = -1.02f;
    s.spinAngle = 2.0f;
    s.effectClock = 10.1f;
    s.perspectiveAngle = 25.0f;
    s.randState = 4294967295u;
    EXPECT_EQ(formatTraceLine(TraceRecord{1110, s, false}),
              "{\"frame\":1110,\"drawn\":false,\"t\":18.5,\"state\":2,\"A\":-3,\"B\":600,\"C\":0,"
              "\"flashLevel\":1,\"pulse\":0.5,\"pulseStep\":0.02,\"fov\":45,\"fovStep\":-1.02,"
              "\"spin\":2,\"effectClock\":10.1,\"perspective\":25,\"rand\":4294967295}");
}

}  // namespace
