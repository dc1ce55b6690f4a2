// Euler angles of Transform: the one conversion the scene files and the
// save-file encoding share.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/scene/transform.h"

namespace {

using engine::Transform;

// Same rotation (q and -q are the same), to within float rounding.
::testing::AssertionResult SameRotation(const glm::quat& a, const glm::quat& b) {
    const float dot = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
    if (dot > 0.99999f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ, |dot| = " << dot;
}

TEST(EulerAngles, RotationsSurviveTheRoundTripIncludingGimbalLock) {
    struct Case {
        glm::vec3 degrees;
        bool locked;  // x is a quarter turn either way
    };
    const Case cases[] = {
        {{0, 0, 0}, false},       {{10, 20, 30}, false},  {{350, 0, 0}, false},     {{0, 270, 0}, false},
        {{45, 45, 45}, false},    {{270, 120, 0}, false}, {{89.5f, 10, 20}, false}, {{90, 30, 0}, true},
        {{90, 30, 40}, true},     {{-90, 30, 40}, true},  {{270, 200, 10}, true},   {{90, 0, 75}, true},
        {{89.9999f, 5, 5}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees.x << "," << c.degrees.y << "," << c.degrees.z);
        const glm::quat q = Transform::FromEulerDegrees(c.degrees);
        const glm::vec3 back = Transform::ToEulerDegrees(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        EXPECT_TRUE(SameRotation(Transform::FromEulerDegrees(back), q));
        if (c.locked) {
            // The whole turn about the vertical goes into y; x is exactly a quarter turn.
            EXPECT_EQ(back.z, 0.0f);
            EXPECT_EQ(back.x, c.degrees.x > 0 && c.degrees.x < 180 ? 90.0f : 270.0f);
        }
    }
}

TEST(EulerAngles, TheOrderIsZThenXThenY) {
    // A point on +z turned by x = 90 goes to -y; the turn by y = 90 that follows leaves it there.
    const glm::vec3 p = Transform::FromEulerDegrees({90, 90, 0}) * glm::vec3(0, 0, 1);
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.y, -1.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    // z first: +x turned by z = 90 is +y, which x = 90 then turns to +z.
    const glm::vec3 r = Transform::FromEulerDegrees({90, 0, 90}) * glm::vec3(1, 0, 0);
    EXPECT_NEAR(r.x, 0.0f, 1e-5f);
    EXPECT_NEAR(r.y, 0.0f, 1e-5f);
    EXPECT_NEAR(r.z, 1.0f, 1e-5f);
}

TEST(EulerAngles, DegenerateQuaternionsGiveZeroAngles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const glm::quat& q : {glm::quat(0, 0, 0, 0), glm::quat(nan, 0, 0, 0), glm::quat(1, inf, 0, 0)}) {
        EXPECT_EQ(Transform::ToEulerDegrees(q), glm::vec3(0.0f));
    }
    // A scaled quaternion is the same rotation.
    const glm::quat q = Transform::FromEulerDegrees({10, 20, 30});
    const glm::vec3 back = Transform::ToEulerDegrees(q * 3.0f);
    EXPECT_NEAR(back.x, 10.0f, 1e-3f);
    EXPECT_NEAR(back.y, 20.0f, 1e-3f);
    EXPECT_NEAR(back.z, 30.0f, 1e-3f);
}

}  // namespace
