/*
 * Creates the main window's controls at fixed pixel positions on the client widget and returns
 * pointers to them. The client parents every widget, so the returned struct owns nothing. The
 * caller supplies the tree, which is only reparented and placed here. Each control's object name
 * matches its member name, and other code finds controls by these names, for example the skin's
 * sheets for sb_Option and Label1.
 */
#include "app/MainWindowControls.h"

#include "markup/TMarkupTreeView.h"
#include "pictures/PictureLabel.h"
#include "pictures/Pictures.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

MainWindowControls MainWindowControls::Build(QWidget* client, TMarkupTreeView& tree)
{
    MainWindowControls c;

    c.header_img = new PictureLabel(QStringLiteral("banner"), client);
    c.header_img->setObjectName(QStringLiteral("header_img"));
    c.header_img->setGeometry(0, 1, 265, 33);

    c.ToolBar1 = new QWidget(client);
    c.ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    c.ToolBar1->setGeometry(0, 39, 43, 338);
    c.ToolBar1->setAutoFillBackground(true);
    QPalette palette = c.ToolBar1->palette();
    palette.setColor(QPalette::Window, QColor(239, 198, 82));
    c.ToolBar1->setPalette(palette);
    auto* tools = new QVBoxLayout(c.ToolBar1);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(0);
    // The helper creates one toolbar button, adds it below the previous ones and returns it. The
    // stretch added after the three buttons keeps them at the top.
    auto tool = [&](const char* name, const char* hint, bool checkable, const char* picture) {
        auto* button = new QToolButton(c.ToolBar1);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(hint));
        // The buttons show pictures only: screen readers read the hint.
        button->setAccessibleName(QString::fromLatin1(hint));
        button->setCheckable(checkable);
        button->setAutoRaise(true);
        button->setFixedSize(43, 109);
        button->setIconSize(QSize(36, 103));
        button->setIcon(Pictures::Icon(QString::fromLatin1(picture)));
        tools->addWidget(button);
        return button;
    };
    c.tb_Sites = tool("tb_Sites", "Bingo Sites", true, "toolbar_sites");
    c.tb_Contact = tool("tb_Contact", "Contacts", true, "toolbar_contacts");
    c.tb_Add = tool("tb_Add", "Add a Buddy", false, "toolbar_add");
    tools->addStretch();

    tree.setParent(client);
    tree.setObjectName(QStringLiteral("TreeView"));
    tree.setGeometry(48, 40, 217, 321);
    tree.setHeaderHidden(true);
    tree.setIndentation(19);
    tree.SetItemHeight(16);

    // Only the label's position is given, so adjustSize fits its size to the text.
    c.Label1 = new QLabel(QStringLiteral("Enter the email address below"), client);
    c.Label1->setObjectName(QStringLiteral("Label1"));
    c.Label1->move(46, 368);
    c.Label1->adjustSize();

    // The prompt is the field's real text rather than a placeholder, so the user must clear it
    // before typing an address.
    c.edt_Email = new QLineEdit(QStringLiteral("Refer a friend (email)"), client);
    c.edt_Email->setObjectName(QStringLiteral("edt_Email"));
    c.edt_Email->setGeometry(46, 384, 155, 22);
    QFont emailFont(QStringLiteral("Tahoma"));
    emailFont.setPixelSize(12);
    c.edt_Email->setFont(emailFont);
    // The buddy ties the label to the email field, which sits just below it.
    c.Label1->setBuddy(c.edt_Email);

    c.sb_Option = new QToolButton(client);
    c.sb_Option->setObjectName(QStringLiteral("sb_Option"));
    c.sb_Option->setText(QStringLiteral("Submit"));
    c.sb_Option->setAutoRaise(true);
    c.sb_Option->setGeometry(208, 376, 49, 30);
    return c;
}
