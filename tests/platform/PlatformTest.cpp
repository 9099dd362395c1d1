/*
 * Checks three platform helpers. The Windows-1252 codec round-trips all 256 byte values and turns
 * characters it cannot hold into '?'. The scripted dialogs answer confirmations from a queue and
 * record every dialog shown. RunOnGuiThread runs work on the GUI thread in call order, and at once
 * when called from there.
 */
#include "platform/Codec1252.h"
#include "platform/GuiDispatcher.h"
#include "platform/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {
TEST(Codec1252, RoundTripsEveryByteAndMapsTheHighTable)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // The round trip only holds if every byte maps to its own character and back again.
    EXPECT_EQ(QStringToCp1252(Cp1252ToQString(all)), all);

    EXPECT_EQ(Cp1252ToQString("\x80\x99\xE9"), QString::fromUtf8("€™é"));
    EXPECT_EQ(QStringToCp1252(QString::fromUtf8("€ café – “ok”")), "\x80 caf\xE9 \x96 \x93ok\x94");
    // Each UTF-16 unit that has no mapping becomes one '?': the two ideographs give two, and the
    // emoji, a surrogate pair, also gives two.
    EXPECT_EQ(QStringToCp1252(QString::fromUtf8("日本 😀")), "?? ??"); // not representable
}

TEST(ScriptedDialogs, RecordsAndAnswersInOrder)
{
    ScriptedDialogs d;
    d.QueueAnswer(true);
    EXPECT_TRUE(d.Confirm("first?"));
    EXPECT_FALSE(d.Confirm("second?")); // queue empty: No
    d.Error("bad");
    using K = ScriptedDialogs::Kind;
    const std::vector<ScriptedDialogs::Shown> expected = {
        {K::Confirm, "first?"}, {K::Confirm, "second?"}, {K::Error, "bad"}};
    EXPECT_EQ(d.Seen(), expected);
}

TEST(GuiDispatcher, RunsOnGuiThreadWhileLoopServesOtherEvents)
{
    QThread* gui = QCoreApplication::instance()->thread();
    std::vector<std::string> order;
    bool timerFired = false;
    std::thread reader([&] {
        RunOnGuiThread([&] {
            EXPECT_EQ(QThread::currentThread(), gui);
            // A nested loop inside the work (as a modal dialog has) still serves timers.
            QEventLoop loop;
            QTimer::singleShot(10, [&] {
                timerFired = true;
                loop.quit();
            });
            loop.exec();
            order.push_back("first");
        });
        RunOnGuiThread([&] { order.push_back("second"); });
    });
    // The queued work runs only while this thread processes events, so it pumps until both items
    // have landed and only then joins the reader.
    while (order.size() < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    reader.join();
    EXPECT_TRUE(timerFired);
    // The second call does not overtake the first, even though the first waits in a nested loop of
    // its own.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));

    bool direct = false;
    RunOnGuiThread([&] { direct = true; }); // from the GUI thread: at once
    EXPECT_TRUE(direct);
}
} // namespace
