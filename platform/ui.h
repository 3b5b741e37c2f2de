#pragma once
// The user-interface service: every message box, save dialog, error box, wait cursor,
// foreground-window switch and "open with the default application" goes through it, so that
// tests can replace it with a scripted double (tests/scriptedui.h) that records every call and never blocks.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace platform {

// Windows message-box flags and button codes.
namespace mb {
constexpr int OK = 0x0, OKCANCEL = 0x1, ABORTRETRYIGNORE = 0x2, YESNOCANCEL = 0x3, YESNO = 0x4, RETRYCANCEL = 0x5;
constexpr int ICONERROR = 0x10, ICONQUESTION = 0x20, ICONWARNING = 0x30, ICONINFORMATION = 0x40;
constexpr int SYSTEMMODAL = 0x1000;
constexpr int BUTTONS_MASK = 0xF, ICON_MASK = 0xF0;
} // namespace mb
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

struct MessageBoxRequest {
    QString text;
    QString caption;
    int flags = 0;            // buttons | icon | SYSTEMMODAL
    QWidget *owner = nullptr; // nullptr: no owner window
};

struct SaveDialogRequest {
    QString title;
    QString filter;           // "description|pattern[|description|pattern...]", e.g. "File Excel|*.xls"
    QString initialDir;       // may be relative (".\\" or "./"): resolved against the current folder
    QString defaultExt;       // without the dot; appended when the chosen name has no extension
    QString fileName;         // proposed name
    bool overwritePrompt = true;
    QWidget *owner = nullptr;
};

class UiService {
public:
    virtual ~UiService() = default;
    // Returns the Windows button code (IDOK, IDYES, ...).
    virtual int messageBox(const MessageBoxRequest &request) = 0;
    // The chosen path, or nullopt when the user cancels.
    virtual std::optional<QString> saveFileName(const SaveDialogRequest &request) = 0;
    // The application's standard error box for an exception that reached the message loop.
    virtual void showException(const QString &message) = 0;
    virtual void setWaitCursor(bool on) = 0;
    virtual QWidget *foregroundWindow() = 0;
    virtual void setForegroundWindow(QWidget *window) = 0;
    // Opens a file with the desktop's default application; never through a shell.
    virtual bool openWithDefaultApplication(const QString &path) = 0;
};

// A Windows dialog filter "description|pattern[;pattern]|..." as Qt name filters
// ("description (pattern pattern)"); "*.*" becomes "*" since on Windows it matches every name.
QStringList qtNameFilters(const QString &windowsFilter);
// The folder a save dialog opens in: backslashes read as "/", a relative folder taken from the current folder.
QString resolveDialogFolder(const QString &initialDir);
// The code a message box of this style returns for its default (first) button: IDOK, IDYES, ...
int defaultButtonCode(int flags);
// The chosen name with the default extension added when it has none, as the save dialog does.
QString withDefaultExtension(const QString &fileName, const QString &defaultExt);

// The service in use: QtUi unless a test installed another one.
UiService &ui();
// Installs a service (not owned); nullptr goes back to QtUi.
void setUi(UiService *service);

class QtUi : public UiService {
public:
    int messageBox(const MessageBoxRequest &request) override;
    std::optional<QString> saveFileName(const SaveDialogRequest &request) override;
    void showException(const QString &message) override;
    void setWaitCursor(bool on) override;
    QWidget *foregroundWindow() override;
    void setForegroundWindow(QWidget *window) override;
    bool openWithDefaultApplication(const QString &path) override;
};

} // namespace platform
