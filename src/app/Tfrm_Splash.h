#pragma once
#include "accounts/AccountServices.h"
#include "app/StartupSequence.h"
#include "app/StartupView.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;

// The start-up window: runs the start-up sequence when it is first shown and shows its
// progress. The user cannot close it; it ends its modal run by itself (OK once the client
// runs, Rejected when the sequence stopped early).
class Tfrm_Splash : public QDialog, public StartupView
{
    Q_OBJECT
public:
    // executablePath: the file whose version note gives the copyright line. Without a Wait step
    // the window waits with its own event loop, painting but ignoring input.
    Tfrm_Splash(StartupSteps steps, Dialogs& dialogs, TDaubmate& session, const std::string& clientVersion,
                const std::string& executablePath, QWidget* parent = nullptr);

    StartupSequence& Sequence() { return m_sequence; }
    // The new-user step shows the new-user dialog owned by this window; closeSession is what
    // the dialog calls when the user gives up.
    void UseNewUserDialog(AccountServices services, std::function<void(bool terminate)> closeSession);
    // Work that waits until the user sees this window: it runs once the window has painted, right
    // before the sequence.
    void SetBeforeSequence(std::function<void()> work) { m_beforeSequence = std::move(work); }
    // How the sequence ended; Running until it has.
    StartupOutcome Outcome() const { return m_outcome; }

    void FormActivate();
    void CloseTimerTimer();

    void SetVersionText(const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    void SetProgress(int64_t maximum, int64_t position) override;
    void Repaint() override;
    void SetCloseTimerEnabled(bool enabled) override;

public slots:
    // Escape does not end the start-up.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The work before the sequence, then the sequence: once, after the first paint.
    void Begin();

    StartupSequence m_sequence;
    std::function<void()> m_beforeSequence;
    bool m_begun = false;
    StartupOutcome m_outcome = StartupOutcome::Running;
    bool m_activated = false;
    QTimer CloseTimer;
    QLabel* lbl_Version = nullptr;
    QLabel* lbl_Info = nullptr;
    QLabel* lbl_Update = nullptr;
    QProgressBar* ProgressBar = nullptr;
};
