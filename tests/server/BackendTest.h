#pragma once
#include "server/TestDatabase.h"

#include <gtest/gtest.h>
#include <string>

// A case that runs on a fresh database of each backend (TEST_P with BackendTestName).
class BackendTest : public ::testing::TestWithParam<StorageBackend>
{
protected:
    void SetUp() override
    {
        if (!m_database.Unavailable().empty())
            GTEST_SKIP() << BackendName(GetParam()) << " cannot run here: " << m_database.Unavailable();
    }

    TestDatabase m_database{GetParam()};
};

inline std::string BackendTestName(const ::testing::TestParamInfo<StorageBackend>& info)
{
    return BackendName(info.param);
}
