// A service call on the GUI thread: the window keeps painting while it waits, and nothing else
// gets in (no timer tick, no held work), so no handler can run in the middle of the call.
#include "platform/BlockingWait.h"

#include "service/HttpTransport.h"
#include "support/RawTcpServer.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {
using namespace std::chrono_literals;

struct PaintCounter : QWidget
{
    int paints = 0;
    void paintEvent(QPaintEvent*) override { ++paints; }
};

HttpCallLimits ShortLimits()
{
    HttpCallLimits limits;
    limits.net.connectTimeout = 2s;
    limits.net.idleTimeout = 400ms;
    return limits;
}

struct BlockingWaitTest : ::testing::Test
{
    void TearDown() override
    {
        BlockingWait::SetPump({});
        BlockingWait::ClearEndRequest();
    }
};

TEST_F(BlockingWaitTest, WhileACallWaitsTheWindowPaintsAndNothingElseRuns)
{
    PaintCounter window;
    window.resize(50, 50);
    window.show();
    QCoreApplication::processEvents();

    int pumps = 0;
    BlockingWait::SetPump([&] {
        // A repaint asked for during the call, as a progress label would.
        if (pumps++ == 0) {
            window.paints = 0;
            window.update();
        }
        BlockingWait::PaintWindows();
    });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    int shots = 0;
    QTimer::singleShot(30ms, [&] { ++shots; }); // comes due in the middle of the call
    bool inCall = false;
    std::vector<std::string> held;
    std::atomic<bool> posted{false};
    // Work arriving from another thread while the call waits (a chat line, say).
    RawTcpServer stalling([&](const std::string& received, const RawTcpServer::Connection&) {
        if (received.find("\r\n\r\n") != std::string::npos && !posted.exchange(true))
            BlockingWait::RunWhenIdle(qApp, [&] { held.push_back(inCall ? "ran inside the call" : "ran after"); });
        return false;
    });

    inCall = true;
    EXPECT_EQ(HttpGetText(stalling.Url("/sys/dmt_alert.jsp"), ShortLimits()), "!ERROR! - ");
    inCall = false;
    EXPECT_GT(pumps, 1);
    EXPECT_GT(window.paints, 0) << "the window repainted during the call";
    EXPECT_EQ(ticks + shots, 0) << "no timer fired during the call";
    EXPECT_TRUE(posted);
    EXPECT_TRUE(held.empty()) << held[0];

    for (int i = 0; i < 100 && (held.empty() || ticks == 0); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(held, std::vector<std::string>{"ran after"});
    EXPECT_GT(ticks, 0);
    for (int i = 0; i < 10; ++i) { // long enough for a second shot to show
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(shots, 1) << "a timer held during the call fires once after it";
}

TEST_F(BlockingWaitTest, AnEndRequestEndsTheWaitAndStartsNoOtherCall)
{
    RawTcpServer stalling([](const std::string& received, const RawTcpServer::Connection&) {
        // What a SIGTERM does, from another thread, once the call waits.
        if (received.find("\r\n\r\n") != std::string::npos)
            BlockingWait::RequestEnd();
        return false;
    });
    HttpCallLimits patient = ShortLimits();
    patient.net.idleTimeout = 60s;
    EXPECT_EQ(HttpGetText(stalling.Url("/sys/dmt_sponsor.jsp"), patient), "!ERROR! - ");
    EXPECT_TRUE(BlockingWait::EndRequested());
    const size_t requests = stalling.Requests().size();
    EXPECT_EQ(HttpGetText(stalling.Url("/sys/dmt_login.jsp"), patient), "!ERROR! - ");
    EXPECT_EQ(stalling.Requests().size(), requests) << "no new connection once the end was asked for";
}
} // namespace
