// Renders each markup control with texts as the client composes them (a site tree, an alert
// popup, a conversation) into PNG files, for a look at the result without running the client.
// Usage: markup-demo [output folder]
#include "markup/QtImageList.h"
#include "markup/TMarkupListBox.h"
#include "markup/TMarkupPopup.h"
#include "markup/TMarkupTreeView.h"
#include "platform/DesktopOpener.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// A 16-pixel transparent icon showing a bold letter in the given colour, with a yellow disc behind
// it when star is set.
QImage Icon(QColor color, const QString& letter, bool star)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (star) {
        p.setBrush(QColor(255, 220, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(0, 0, 16, 16);
    }
    p.setPen(color);
    QFont f("DejaVu Sans", 7);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    return image;
}

// Markup refers to these images by their index, so the order in which they are added is the order
// the texts rely on.
void BuildIconBank(QtImageList& bank)
{
    bank.Add(Icon(Qt::red, "!", false));
    bank.Add(Icon(Qt::red, "!", true));
    bank.Add(Icon(Qt::gray, "CM", false));
    bank.Add(Icon(QColor(0, 140, 0), "CM", false));
    bank.Add(Icon(Qt::gray, ":)", false));
    bank.Add(Icon(QColor(0, 140, 0), ":)", false));
    bank.Add(Icon(QColor(160, 100, 0), "$", false));
    bank.Add(Icon(QColor(160, 100, 0), "$", true));
    bank.Add(Icon(Qt::blue, "T", false));
    bank.Add(Icon(Qt::blue, "T", true));
    bank.Add(Icon(QColor(128, 0, 128), "S", false));
    bank.Add(Icon(QColor(128, 0, 128), "S", true));
    // The badge is a red strip over rows 3 to 12, with white text on it.
    QImage badge(16, 16, QImage::Format_ARGB32_Premultiplied);
    badge.fill(Qt::transparent);
    QPainter p(&badge);
    p.fillRect(0, 3, 16, 10, Qt::red);
    p.setPen(Qt::white);
    p.setFont(QFont("DejaVu Sans", 5));
    p.drawText(QRect(0, 3, 16, 10), Qt::AlignCenter, "NEW");
    // Ends the painter before the image is added; otherwise p would still be painting on badge
    // until the function returns.
    p.end();
    bank.Add(badge);
}

// The node text starts with a "<!-…-->" marker holding the kind letter and the id, ahead of the
// visible name; a new site gets a trailing image.
std::string SiteNode(const std::string& id, const std::string& name, bool isNew)
{
    return "<!-i" + id + "--><font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\">" + name + "</font>" +
           (isNew ? " <img src=\"idx:12\">" : "");
}

// Each site gets four check nodes, each marked with its own kind letter and the site id, followed
// by a row of three links carrying the id.
void AddSite(TMarkupTreeView& tree, QTreeWidgetItem* section, const std::string& id, const std::string& name,
             bool isNew, bool expand)
{
    QTreeWidgetItem* site = tree.AddNode(section, SiteNode(id, name, isNew));
    const char* kinds[] = {"s", "t", "j", "d"};
    const char* labels[] = {"Special Event Alert", "Tournament Alert", "Jackpot Alert", "Deposit Promo"};
    for (int i = 0; i < 4; ++i)
        tree.SetNodeCheck(tree.AddNode(site, "<!-" + std::string(kinds[i]) + id + "-->" + labels[i]), i != 1);
    tree.AddNode(site, "<a href=\"l3:" + id + "\">Browse</a> / <a href=\"l1:" + id +
                           "\">Goto</a> / <a href=\"l2:" + id + "\">Register</a>");
    // The site is expanded or collapsed once its children exist.
    site->setExpanded(expand);
}

std::string Section(const std::string& title)
{
    return "<font face=\"Tahoma\" size=\"10\" color=\"clPurple\"><b>" + title + "</b></font>";
}
} // namespace

int main(int argc, char** argv)
{
    // Without a platform chosen, the offscreen one is used, so the demo runs with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The first argument names the output folder; without one the images go to the current
    // directory.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    // The temporary folder is the program folder handed to the controls and holds the logo; it is
    // removed when main returns.
    QTemporaryDir folder;

    QtImageList bank(16, 16);
    BuildIconBank(bank);

    TMarkupTreeView tree(nullptr, folder.path());
    // The tree keeps a pointer to the bank; bank is declared first, so it is destroyed after the
    // tree.
    tree.HTMLImages = &bank;
    tree.setIndentation(19);
    tree.resize(260, 420);
    QTreeWidgetItem* recommends = tree.AddNode(nullptr, Section("Daubmate Recommends"));
    AddSite(tree, recommends, "12", "Golden Bingo Palace", true, true);
    AddSite(tree, recommends, "14", "Bingo &amp; Chips", false, false);
    QTreeWidgetItem* topUk = tree.AddNode(nullptr, Section("Top UK"));
    AddSite(tree, topUk, "21", "Lucky Daub Club", false, false);
    QTreeWidgetItem* favourites = tree.AddNode(nullptr, Section("My Favorites"));
    QTreeWidgetItem* fav =
        tree.AddNode(favourites, SiteNode("30", "A very long favourite site name that is cut", false));
    tree.AddNode(fav, "<a href=\"l3:30\">Browse</a> / <a href=\"l1:30\">Goto</a> / <a href=\"l2:30\">Register</a>");
    QTreeWidgetItem* contacts = tree.AddNode(nullptr, Section("Contacts"));
    tree.AddNode(contacts, "<font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\"><!-ann*^*0--><img src=\"idx:5\"> "
                           "ann</font>");
    tree.AddNode(contacts, "<font face=\"Tahoma\" size=\"9\" color=\"#2C3A81\"><!-bob*^*1--><img src=\"idx:4\"> "
                           "bob</font>");
    recommends->setExpanded(true);
    topUk->setExpanded(true);
    fav->setExpanded(true);
    favourites->setExpanded(true);
    contacts->setExpanded(true);
    // Children 0 to 3 of a site are its check nodes, so child 4 of the first site is its link row.
    tree.setCurrentItem(recommends->child(0)->child(4));
    // The widget is shown before grab, so it is laid out at its size first.
    tree.show();
    tree.grab().save(out + "/markup-tree.png");

    // The site logo: a picture in the program's folder, named as the client names it.
    QImage logo(210, 225, QImage::Format_RGB32);
    // The logo is as wide and tall as the popup, so it fills the popup's background.
    logo.fill(QColor(255, 250, 235));
    {
        QPainter p(&logo);
        p.setPen(QColor(128, 0, 0));
        p.setFont(QFont("DejaVu Serif", 16, QFont::Bold));
        p.drawText(QRect(0, 0, 210, 50), Qt::AlignCenter, "Golden Bingo");
    }
    // A BMP is written under the file name the client uses; the inline comment says the logo is
    // decoded by its content.
    logo.save(folder.path() + "/12_logo.gif", "BMP"); // decoded by its content, as any logo
    QWidget owner;
    // The popup takes owner as parent, with the temporary folder as its program folder.
    TMarkupPopup popup(&owner, folder.path());
    popup.AlwaysOnTop = true;
    popup.ShadeEnable = true;
    popup.ShadeDirection = TMarkupPopupWindow::sdVertical;
    popup.ShadeStartColor = MarkupColor::FromRgb(255, 255, 255);
    popup.ShadeEndColor = MarkupColor::FromRgb(255, 217, 98);
    popup.PopupWidth = 210;
    popup.PopupHeight = 225;
    const std::string dir = folder.path().toStdString() + "/";
    // Each element is one line of markup; the body's background is the logo file, named by its
    // full path in the temporary folder.
    popup.SetText({"<BODY background=\"file://" + dir + "12_logo.gif\">", "<br><br><br><br>",
                   "<P align=\"right\"><a href=\"history\"><font face=\"Arial\" size=\"8\" color=\"clBlack\">[ "
                   "history ]</font></a>",
                   "&nbsp;&nbsp;",
                   "<a href=\"close\"><font face=\"Arial\" size=\"8\" color=\"clBlack\">[ close ]</font></a>&nbsp;</p>",
                   "<P align=\"left\">",
                   "<a href=\"http://bingo.example/jackpot|http://127.0.0.1/sys/track\"><font face=\"Arial\" "
                   "size=\"9\" color=\"clMaroon\"><b>PROGRESSIVE JACKPOT</b></font></a><br>",
                   "<font face=\"Arial\" size=\"8\" color=\"clGray\">13/12/2026 01:15:00</font><br><br>",
                   "<font face=\"Arial\" size=\"9\" color=\"clBlack\">The jackpot in the Golden room now stands at "
                   "&euro;12,500 &amp; rises with every game.</font>",
                   "</p>"});
    popup.ShowPopup();
    // The popup draws in its own window, so that window is grabbed and not the popup object.
    popup.Window()->grab().save(out + "/markup-popup.png");

    QtDesktopOpener opener;
    // The list box gets the desktop opener ahead of its parent and folder.
    TMarkupListBox list(opener, nullptr, folder.path());
    list.resize(305, 169);
    list.show();
    list.AddItem("For your security, never send your personal information through Daubmate while chatting.");
    list.AddItem("<font color=\"clBlack\"><b>ann (01:14:02): </b></font>");
    list.AddItem("<ind x=\"10\"><font color=\"#0000FF\">hi bob, are you playing tonight?</font></ind>");
    list.AddItem("<font color=\"clBlack\"><b>bob (01:14:40): </b></font>");
    list.AddItem("<ind x=\"10\"><font color=\"#008000\">yes, <b>Golden room</b> at nine, see "
                 "<a href=\"http://bingo.example/\">bingo.example</a></font></ind>");
    list.AddItem("<ind x=\"10\"><font color=\"#0000FF\">(This user is offline)</font></ind>");
    // The selection is set before grab, so the image shows a selected row.
    list.SetItemIndex(3);
    list.grab().save(out + "/markup-conversation.png");

    // One path per line, for each image written.
    std::printf("%s/markup-tree.png\n%s/markup-popup.png\n%s/markup-conversation.png\n", qPrintable(out),
                qPrintable(out), qPrintable(out));
    return 0;
}
