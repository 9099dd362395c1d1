// The entry of the browser module, resolved by BrowserModuleOpener.
#include "sites/BrowserModuleAbi.h"
#include "sites/browser/TfrmBrowser.h"

#include <QString>
#include <QUrl>

extern "C" Q_DECL_EXPORT int DaubmateShowBrowser(const char* urlUtf8, QWidget* owner)
{
    const QUrl url(QString::fromUtf8(urlUtf8), QUrl::TolerantMode);
    if (!url.isValid())
        return -1;
    TfrmBrowser form(owner);
    form.Navigate(url);
    form.exec();
    return 0;
}
