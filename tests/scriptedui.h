#pragma once
// The scripted double of the UI service: tests and benchmarks install it so that no modal window
// ever blocks them, and read back every box, dialog and cursor change in order.
#include "platform/ui.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace platform {

// Test double: records every call in order and answers from queues. Foreground switches, made
// around every host call, are recorded only when asked for.
class ScriptedUi : public UiService {
public:
    struct Call {
        enum class Kind { MessageBox, SaveDialog, Exception, WaitCursor, SetForeground, Open };
        Kind kind;
        MessageBoxRequest box;    // MessageBox
        SaveDialogRequest save;   // SaveDialog
        QString text;             // Exception message, Open path
        bool on = false;          // WaitCursor
        QWidget *window = nullptr; // SetForeground
    };

    // Answers: message boxes take the next queued code, else the first (default) button: IDOK,
    // IDYES for YESNO styles, IDABORT, IDRETRY; save dialogs take the next queued answer, else nullopt
    // (cancel); an answer without extension gets the default extension, as the real dialog adds it.
    QList<int> messageBoxAnswers;
    QList<std::optional<QString>> saveAnswers;
    QList<Call> calls;
    QPointer<QWidget> foreground;
    bool recordForegroundSwitches = false; // SetForeground entries in `calls`
    bool waitCursorOn = false;
    bool openResult = true;

    int messageBox(const MessageBoxRequest &request) override;
    std::optional<QString> saveFileName(const SaveDialogRequest &request) override;
    void showException(const QString &message) override;
    void setWaitCursor(bool on) override;
    QWidget *foregroundWindow() override;
    void setForegroundWindow(QWidget *window) override;
    bool openWithDefaultApplication(const QString &path) override;

    QList<MessageBoxRequest> messageBoxes() const;
    QStringList exceptions() const;
    void clear() { calls.clear(); }
};

// Installs a ScriptedUi for the lifetime of the guard.
class ScopedScriptedUi {
public:
    ScopedScriptedUi() { setUi(&m_ui); }
    ~ScopedScriptedUi() { setUi(nullptr); }
    ScriptedUi *operator->() { return &m_ui; }
    ScriptedUi &operator*() { return m_ui; }

private:
    ScriptedUi m_ui;
};

} // namespace platform
