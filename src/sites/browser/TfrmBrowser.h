#pragma once
#include <QDialog>

class QProgressBar;
class QUrl;
class QWebEngineView;

// "Daubmate Explorer": a web page with a loading progress bar along the bottom edge. Created by
// its user, navigated to one address, shown modally and released when it closes.
class TfrmBrowser : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBrowser(QWidget* owner = nullptr);

    void Navigate(const QUrl& url);

    QWebEngineView* WebBrowser = nullptr;
    QProgressBar* ProgressBar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void WebBrowserProgressChange(int progress, int maximum);

    bool m_placed = false;
};
