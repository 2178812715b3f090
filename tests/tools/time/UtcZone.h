#pragma once
// The time tests expect this computer's zone to be UTC ("This computer
// (UTC)", local wall times): each binary sets it for itself before its first
// test, whatever TZ the machine or the runner gives.
#include <QtGlobal>
#include <gtest/gtest.h>
#include <time.h>

namespace TimeTest {

class UtcZone : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("TZ", "UTC");
        tzset();
    }
};

inline ::testing::Environment* const kUtcZone = ::testing::AddGlobalTestEnvironment(new UtcZone);

} // namespace TimeTest
