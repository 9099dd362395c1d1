/*
 * Tests the conversation side of instant messaging without a chat server. A fixture wires
 * InstantMessaging to a TIrcClient whose writes go to a recording sink, to scripted dialogs, to a
 * desktop opener that does nothing and to a temporary picture folder. Incoming messages go
 * straight into IRCMessage with an address built by Vouched. Each test then reads back three
 * things: the lines in each contact's Tfrm_IM window, the PRIVMSG lines written, and the dialog
 * texts shown. The last tests drive the window by key events, first sent straight to the widget
 * and then through QTest on a shown, active window.
 */
#include "chat/IrcError.h"
#include "chat/TIrcClient.h"
#include "contacts/ConversationLines.h"
#include "contacts/InstantMessaging.h"
#include "contacts/Tfrm_IM.h"
#include "markup/TMarkupListBox.h"
#include "platform/DesktopOpener.h"
#include "platform/ScriptedDialogs.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Every address reports success and nothing opens, so a link in a message never leaves the test.
class NoDesktop : public DesktopOpener
{
public:
    bool Open(const std::string&) override { return true; }
};

// Pins the exact markup strings the windows hold, so later tests can compare whole lines. For
// example, {171, 205, 239} gives "#ABCDEF" because 171, 205 and 239 are 0xAB, 0xCD and 0xEF. Each
// line break in outgoing text, CRLF or LF, becomes one space.
TEST(ConversationLines, Markup)
{
    EXPECT_EQ(ConversationLines::ColorToHex(ImBlue), "#0000FF");
    EXPECT_EQ(ConversationLines::ColorToHex(ImGreen), "#008000");
    EXPECT_EQ(ConversationLines::ColorToHex({171, 205, 239}), "#ABCDEF");
    EXPECT_EQ(ConversationLines::Header("kim", "10:04:05"), "<font color=\"clBlack\"><b>kim (10:04:05): </b></font>");
    EXPECT_EQ(ConversationLines::Body(ImBlue, "<b>hi</b>"),
              "<ind x=\"10\"><font color=\"#0000FF\"><b>hi</b></font></ind>");
    EXPECT_EQ(ConversationLines::Offline(ImBlue),
              "<ind x=\"10\"><font color=\"#0000FF\">(This user is offline)</font></ind>");
    EXPECT_EQ(ConversationLines::Disconnected(ImGreen),
              "<ind x=\"10\"><font color=\"#008000\">(You are disconnected)</font></ind>");
    EXPECT_EQ(ConversationLines::OutgoingText("one\r\ntwo\nthree"), "one two three");
}

// Contacts 0 and 1 are kim (id 88) and zed (id 5). The time text is fixed to "T" so that headers
// can be predicted.
struct Messaging : ::testing::Test
{
    Messaging()
    {
        // The two entries differ in their third field. The send and tree tests treat that field as
        // on-line state: zed's false makes him off-line there.
        contacts = {{"88", "kim", true, false, nullptr}, {"5", "zed", false, false, nullptr}};
        im.SetTimeText([] { return "T"; });
        im.SetUserName([] { return std::string("me"); });
        // Stands in for the main window's add-contact step. It records the key asked about,
        // appends bob (id 7) and returns his index, which is why added strangers appear at
        // contacts[2].
        im.SetAddContact([this](const std::string& key) {
            added.push_back(key);
            contacts.push_back({"7", "bob", true, false, nullptr});
            return static_cast<int>(contacts.size()) - 1;
        });
        // Counts disconnect notifications; only SendCases' failed-write row expects one.
        im.SetIrcDisconnected([this] { ++disconnects; });
    }

    // Connects irc to a sink that records each write cut at its first CRLF. While failWrites is
    // set, the sink throws IrcError as a broken connection would.
    void OpenSink()
    {
        irc.ConnectToSink([this](const std::string& bytes) {
            if (failWrites)
                throw IrcError("Broken pipe");
            sent.push_back(bytes.substr(0, bytes.find("\r\n")));
        });
    }

    // Precondition: contact k already has a conversation window, since its pointer is dereferenced
    // without a check.
    Lines LinesOf(int k)
    {
        Lines lines;
        const TMarkupListBox& box = *contacts[static_cast<size_t>(k)].Conversation->msgBox;
        for (int i = 0; i < box.Count(); ++i)
            lines.push_back(box.Item(i));
        return lines;
    }

    // Keeps only PRIVMSG writes, so other protocol lines the client writes cannot affect the
    // comparisons.
    Lines Privmsgs() const
    {
        Lines out;
        for (const std::string& line : sent)
            if (line.starts_with("PRIVMSG"))
                out.push_back(line);
        return out;
    }

    std::vector<TContacts> contacts;
    TIrcClient irc;
    ScriptedDialogs dialogs;
    NoDesktop desktop;
    TempDir pictures;
    // Declared after everything it is built from, because members are initialised in declaration
    // order.
    InstantMessaging im{{contacts, irc, dialogs, desktop, pictures.Path()}};
    Lines added;
    Lines sent;
    bool failWrites = false;
    int disconnects = 0;
};

// The address the chat server shows for the user of a nick's account: its id as user field.
std::string Vouched(const std::string& nick)
{
    // Keeps the text after the last underscore, so "kim_88" gives "88@host". DroppedMessages shows
    // that this exact form is what gets a sender accepted.
    return nick.substr(nick.rfind('_') + 1) + "@host";
}

// Built from the same helpers the production code uses, so the expected lines follow any change to
// ConversationLines.
const std::string Notice = ConversationLines::SecurityNotice();
const std::string KimHeader = ConversationLines::Header("kim", "T");
const std::string MyHeader = ConversationLines::Header("me", "T");

TEST_F(Messaging, ReceivedMessagesOpenTheWindowOnceAndAddTwoLinesEach)
{
    im.IRCMessage("kim_88", Vouched("kim_88"), false, "hello <b>you</b>");
    Tfrm_IM* window = contacts[0].Conversation;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "kim - Conversation");
    // The nick is matched without regard to case: "KIM_88" reaches the window that "kim_88"
    // opened, and no second window is created.
    im.IRCMessage("KIM_88", Vouched("KIM_88"), false, "again");
    EXPECT_EQ(contacts[0].Conversation, window);
    EXPECT_EQ(LinesOf(0), (Lines{Notice, KimHeader, ConversationLines::Body(ImGreen, "hello <b>you</b>"), KimHeader,
                                 ConversationLines::Body(ImGreen, "again")}));

    // Closing hides; the next message brings the whole conversation back.
    window->close();
    EXPECT_FALSE(window->isVisible());
    im.IRCMessage("kim_88", Vouched("kim_88"), false, "third");
    EXPECT_TRUE(window->isVisible());
    // Seven lines: the five from before, plus one header and one body for "third".
    EXPECT_EQ(LinesOf(0).size(), 7u);
    // A message from a contact never raises the stranger question.
    EXPECT_TRUE(dialogs.Texts().empty());
}

TEST_F(Messaging, PicturesComeOnlyFromTheUserDataFolder)
{
    QImage smile(8, 8, QImage::Format_RGB32);
    smile.fill(Qt::yellow);
    ASSERT_TRUE(smile.save(QString::fromStdString(pictures.File("smile.bmp")), "BMP"));
    TempDir elsewhere;
    ASSERT_TRUE(smile.save(QString::fromStdString(elsewhere.File("smile.bmp")), "BMP"));
    // A bare file name resolves inside the picture folder. The file of the same name in the other
    // folder must not be loaded by its full path.
    im.IRCMessage("kim_88", Vouched("kim_88"), false, "<img src=\"file://smile.bmp\">");
    ASSERT_NE(contacts[0].Conversation, nullptr);
    QtPictureCache& cache = contacts[0].Conversation->msgBox->Pictures();
    EXPECT_NE(cache.Find("file://smile.bmp"), nullptr);
    EXPECT_EQ(cache.Find("file://" + elsewhere.File("smile.bmp")), nullptr);
}

TEST_F(Messaging, DroppedMessages)
{
    // The true flag marks a channel message, which opens no conversation.
    im.IRCMessage("kim_88", Vouched("kim_88"), true, "in the channel");
    EXPECT_EQ(contacts[0].Conversation, nullptr);
    contacts[0].Deleted = false;
    // A nick without id is nobody's account, not even a stored key without one.
    contacts.push_back({"-1", "broken", false, false, nullptr});
    im.IRCMessage("broken", "-1@host", false, "hi");
    EXPECT_EQ(contacts[2].Conversation, nullptr);
    // Someone under kim's nick is not kim: not shown, not asked about, not answered.
    OpenSink();
    // Each address fails a different way: wrong id, id with a "~" prefix, no "@host" part, and
    // empty. None of them matches the nick's id.
    for (const std::string address : {"99@host", "~88@host", "88", ""}) {
        SCOPED_TRACE(address);
        im.IRCMessage("kim_88", address, false, "I am kim, honest");
        EXPECT_EQ(contacts[0].Conversation, nullptr);
    }
    EXPECT_TRUE(dialogs.Texts().empty());
    EXPECT_TRUE(Privmsgs().empty());
}

TEST_F(Messaging, StrangerQuestionAnswers)
{
    const std::string question = "bob is trying to send you a message. Do you want to add him to your contact list? "
                                 "If you click on \"NO\", Daubmate will ignore all messages from this user.";
    OpenSink();
    // No: one automatic reply, then silence for the rest of the run.
    dialogs.QueueAnswer(false);
    // The second message differs only in case. It is neither asked about nor answered, so the
    // question and the reply each happen exactly once.
    im.IRCMessage("bob_7", Vouched("bob_7"), false, "hi");
    im.IRCMessage("BOB_7", Vouched("BOB_7"), false, "hi again");
    EXPECT_EQ(dialogs.Texts(), Lines{question});
    EXPECT_EQ(Privmsgs(), Lines{"PRIVMSG bob_7 :I am unable to accept your message at this time."});
    // The ignore list is kept as nicks followed by ";".
    EXPECT_EQ(im.IgnoreList(), "bob_7;");
    EXPECT_TRUE(added.empty());

    // A refused nick does not silence a nick it is part of.
    dialogs.QueueAnswer(true);
    // "ob_7" is a tail of "bob_7", so this shows that an ignored nick is matched whole and not as
    // a substring.
    im.IRCMessage("ob_7", Vouched("ob_7"), false, "hey");
    EXPECT_EQ(added, Lines{"ob_7"});
    ASSERT_NE(contacts[2].Conversation, nullptr);
    EXPECT_EQ(LinesOf(2).back(), ConversationLines::Body(ImGreen, "hey"));
    EXPECT_FALSE(im.PromptOpen());
}

TEST_F(Messaging, MessagesWhileTheQuestionIsOpenWaitForTheAnswer)
{
    dialogs.QueueAnswer(true);  // bob is added
    dialogs.QueueAnswer(false); // sam is refused
    // Runs inside the dialog, while the first IRCMessage is still waiting on bob's question. It
    // acts only for that question, so sam's question later does not queue anything again.
    dialogs.OnShow = [this](const ScriptedDialogs::Shown& shown) {
        EXPECT_TRUE(im.PromptOpen());
        if (shown.text.rfind("bob ", 0) != 0)
            return;
        im.IRCMessage("kim_88", Vouched("kim_88"), false, "kept");
        im.IRCMessage("bob_7", Vouched("bob_7"), false, "second");
        im.IRCMessage("sam_9", Vouched("sam_9"), false, "asked next");
        im.IRCMessage("sam_9", Vouched("sam_9"), false, "ignored once refused");
        // A flood while the question waits keeps only so much.
        for (size_t i = 0; i < InstantMessaging::MaxWaitingMessages; ++i)
            im.IRCMessage("zed_5", Vouched("zed_5"), false, "flood");
    };
    OpenSink();
    im.IRCMessage("bob_7", Vouched("bob_7"), false, "first");

    // Sam was queued behind bob and is asked only once bob's answer is in.
    ASSERT_EQ(dialogs.Texts().size(), 2u);
    EXPECT_EQ(dialogs.Texts()[1].rfind("sam is trying to send you a message.", 0), 0u) << "asked after bob's";
    ASSERT_EQ(added, Lines{"bob_7"});
    EXPECT_EQ(LinesOf(0), (Lines{Notice, KimHeader, ConversationLines::Body(ImGreen, "kept")}));
    EXPECT_EQ(
        LinesOf(2),
        (Lines{Notice, "<font color=\"clBlack\"><b>bob (T): </b></font>", ConversationLines::Body(ImGreen, "first"),
               "<font color=\"clBlack\"><b>bob (T): </b></font>", ConversationLines::Body(ImGreen, "second")}));
    EXPECT_EQ(Privmsgs(), Lines{"PRIVMSG sam_9 :I am unable to accept your message at this time."});
    // Four messages were already waiting when the flood started: kim's, bob's second and sam's
    // two. So only MaxWaitingMessages minus 4 of zed's fit. Each one kept adds a header and a body
    // after the notice.
    EXPECT_EQ(LinesOf(1).size(), 1 + 2 * (InstantMessaging::MaxWaitingMessages - 4))
        << "the rest of the flood is dropped";
    // The answer drained the queue completely.
    EXPECT_EQ(im.WaitingMessages(), 0u);
    EXPECT_FALSE(im.PromptOpen());
}

TEST_F(Messaging, DeletedContactIsAskedAboutAgain)
{
    contacts[0].Deleted = true;
    // A deleted contact is treated as a stranger. Here the add step revives index 0 instead of
    // appending, so the message lands in kim's existing entry.
    im.SetAddContact([this](const std::string& key) {
        added.push_back(key);
        contacts[0].Deleted = false;
        return 0;
    });
    dialogs.QueueAnswer(true);
    im.IRCMessage("kim_88", Vouched("kim_88"), false, "back");
    EXPECT_EQ(added, Lines{"kim_88"});
    EXPECT_FALSE(contacts[0].Deleted);
    EXPECT_EQ(LinesOf(0), (Lines{Notice, KimHeader, ConversationLines::Body(ImGreen, "back")}));
}

TEST_F(Messaging, SendCases)
{
    struct Row
    {
        const char* name;
        int contact;
        bool open;
        bool failWrites;
        Lines tail;
        Lines privmsgs;
        int disconnects;
    };
    // Each row lists what must follow the two lines of the sent message, the PRIVMSG lines
    // expected, and how many disconnects must be reported.
    const Row rows[] = {
        {"on-line contact", 0, true, false, {}, {"PRIVMSG kim_88 :two words"}, 0},
        {"off-line contact", 1, true, false, {ConversationLines::Offline(ImBlue)}, {}, 0},
        {"failed write", 0, true, true, {ConversationLines::Disconnected(ImBlue)}, {}, 1},
        // The chat is closed though the contact still shows on-line: nothing can go out, and
        // the window says so rather than let the message look sent.
        {"not connected", 0, false, false, {ConversationLines::Disconnected(ImBlue)}, {}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sent.clear();
        disconnects = 0;
        // failWrites is cleared before connecting and set only afterwards, so the writes made
        // while connecting succeed and only the message write fails.
        failWrites = false;
        if (row.open)
            OpenSink();
        else
            irc.Disconnect(true);
        failWrites = row.failWrites;
        sent.clear();
        // In these tests the number after "*^*" in the key selects the contact index the
        // conversation opens for.
        im.OpenConversation("<!-x*^*" + std::to_string(row.contact) + "-->");
        Tfrm_IM& window = *contacts[static_cast<size_t>(row.contact)].Conversation;
        const size_t before = LinesOf(row.contact).size();
        window.SetInputText("two\nwords");
        // With false the key-up only updates the send button; with true it sends, as Enter does in
        // EnterSendsTheTypedWordWithoutALineBreak.
        window.inputTxtKeyUp(false);
        EXPECT_TRUE(window.btn_send->isEnabled());
        window.inputTxtKeyUp(true);
        Lines expected{MyHeader, ConversationLines::Body(ImBlue, "two words")};
        expected.insert(expected.end(), row.tail.begin(), row.tail.end());
        const Lines all = LinesOf(row.contact);
        // Compares only the lines added after `before`, since the notice and earlier rows' lines
        // stay in the same window.
        EXPECT_EQ(Lines(all.begin() + static_cast<long>(before), all.end()), expected);
        EXPECT_EQ(Privmsgs(), row.privmsgs);
        EXPECT_EQ(disconnects, row.disconnects);
        EXPECT_TRUE(window.InputText().empty());
        EXPECT_FALSE(window.btn_send->isEnabled());
        // After sending, the input is empty, the button is disabled and no line is selected,
        // whatever happened to the message.
        EXPECT_EQ(window.msgBox->ItemIndex(), -1);
    }
}

TEST_F(Messaging, AMessageToSomeoneWhoLeftIsReportedInTheirWindow)
{
    OpenSink();
    im.OpenConversation("<!-x*^*0-->");
    const size_t before = LinesOf(0).size();
    // Matched without regard to case, so "KIM_88" reaches kim's open window.
    im.IRCUndelivered("KIM_88");
    im.IRCUndelivered("zed_5"); // no window: nothing to say it in
    // A nick that belongs to no contact produces nothing.
    im.IRCUndelivered("stranger_9");
    const Lines all = LinesOf(0);
    EXPECT_EQ(Lines(all.begin() + static_cast<long>(before), all.end()), Lines{ConversationLines::Offline(ImBlue)});
    EXPECT_EQ(contacts[1].Conversation, nullptr);
}

TEST_F(Messaging, BlankInputIsEmptiedAndNotSent)
{
    OpenSink();
    im.OpenConversation("<!-x*^*0-->");
    Tfrm_IM& window = *contacts[0].Conversation;
    // Input of only blanks and line breaks counts as empty: it is cleared, and nothing is shown or
    // sent.
    window.SetInputText("  \n ");
    window.inputTxtKeyUp(true);
    EXPECT_TRUE(window.InputText().empty());
    EXPECT_FALSE(window.btn_send->isEnabled());
    EXPECT_EQ(LinesOf(0), Lines{Notice});
    EXPECT_TRUE(Privmsgs().empty());
}

TEST_F(Messaging, NewOwnColourAppliesToNewLinesOnly)
{
    OpenSink();
    // The hook runs for each new window; here it installs a colour picker that always returns
    // {255, 0, 16}.
    im.SetWindowCreated([](Tfrm_IM& window) { window.ColorPicker = [](ImColor) { return ImColor{255, 0, 16}; }; });
    im.OpenConversation("<!-x*^*1-->");
    Tfrm_IM& window = *contacts[1].Conversation;
    window.SetInputText("old");
    window.btn_sendClick();
    window.mcClick();
    EXPECT_EQ(window.MyColor, (ImColor{255, 0, 16}));
    EXPECT_EQ(window.ContactColor, ImGreen);
    window.SetInputText("new");
    window.btn_sendClick();
    const Lines lines = LinesOf(1);
    // The lines are: 0 notice, 1 header, 2 "old", 3 offline notice (zed is off-line), 4 header, 5
    // "new", 6 offline notice. Lines already in the box keep their old colour.
    EXPECT_EQ(lines[2], ConversationLines::Body(ImBlue, "old"));
    EXPECT_EQ(lines[5], ConversationLines::Body({255, 0, 16}, "new"));
    EXPECT_EQ(lines[6], ConversationLines::Offline({255, 0, 16}));
}

TEST_F(Messaging, TreeDoubleClick)
{
    im.MessageSelectedContact("<!-x*^*1-->");
    EXPECT_EQ(dialogs.Texts(), Lines{"Sorry, this user is not on-line on Daubmate."});
    EXPECT_EQ(contacts[1].Conversation, nullptr);
    // An entry without the contact key form, and no selection at all, both pass silently: the
    // dialog count stays at one.
    im.MessageSelectedContact("<b>a site</b>");
    im.MessageSelectedContact(std::nullopt);
    EXPECT_EQ(dialogs.Texts().size(), 1u);
    im.MessageSelectedContact("<!-x*^*0-->");
    ASSERT_NE(contacts[0].Conversation, nullptr);
    EXPECT_TRUE(contacts[0].Conversation->isVisible());
    EXPECT_EQ(im.MyName(), "me");

    // Releasing the windows resets each contact's pointer to null.
    im.ReleaseWindows();
    EXPECT_EQ(contacts[0].Conversation, nullptr);
}

} // namespace

namespace {

// Sends a press and a release straight to the widget, so the window needs neither to be shown nor
// to have focus.
void Type(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

TEST_F(Messaging, EnterSendsTheTypedWordWithoutALineBreak)
{
    OpenSink();
    im.OpenConversation("<!-x*^*0-->");
    Tfrm_IM& window = *contacts[0].Conversation;
    // A lone space does not enable sending, which matches the blank-input rule.
    Type(window.inputTxt, Qt::Key_Space, " ");
    EXPECT_FALSE(window.btn_send->isEnabled());
    Type(window.inputTxt, Qt::Key_H, "h");
    Type(window.inputTxt, Qt::Key_I, "i");
    EXPECT_TRUE(window.btn_send->isEnabled());
    // Enter sends "hi" with no line break and leaves the input empty.
    Type(window.inputTxt, Qt::Key_Return, "\r");
    EXPECT_EQ(Privmsgs(), Lines{"PRIVMSG kim_88 :hi"});
    EXPECT_TRUE(window.InputText().empty());
    EXPECT_FALSE(window.btn_send->isEnabled());
}

} // namespace

namespace {

// A window on its own with no InstantMessaging: only its callbacks OnSend and ColorPicker see the
// keys' effects.
TEST(ConversationWindow, KeyboardAloneTypesSendsPicksColoursAndCloses)
{
    NoDesktop desktop;
    Tfrm_IM window(desktop, QString());
    int sends = 0;
    int picks = 0;
    window.OnSend = [&](Tfrm_IM&) { ++sends; };
    window.ColorPicker = [&](ImColor) {
        ++picks;
        return std::optional<ImColor>(ImColor{1, 2, 3});
    };
    window.show();
    window.activateWindow();
    // Focus and Tab order can only be checked once the window is really active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.focusWidget(), window.inputTxt) << "ready for typing";

    QTest::keyClicks(window.inputTxt, "hi");
    QTest::keyClick(window.inputTxt, Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), window.btn_send) << "Tab leaves the input, typing no tab";
    EXPECT_EQ(window.InputText(), "hi");
    QTest::keyClick(window.btn_send, Qt::Key_Space);
    EXPECT_EQ(sends, 1);

    QStringList walked;
    // Tab goes on from the send button through the message box and the two colour buttons, in that
    // order.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        walked << window.focusWidget()->objectName();
    }
    EXPECT_EQ(walked, QStringList({"msgBox", "mc", "cc"}));
    // Space on the contact-colour button calls the picker once and takes its {1, 2, 3} as the
    // contact colour.
    QTest::keyClick(window.cc, Qt::Key_Space);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(window.ContactColor, (ImColor{1, 2, 3}));

    // Escape is sent to whichever widget has focus, so closing works from anywhere in the window.
    QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible()) << "Escape closes it as its close button does";
}

} // namespace
