/*
 * Implements the scripted UI double: each override appends a Call of its kind to `calls`, then
 * answers from queues or fields the test sets beforehand. Foreground switches always change
 * `foreground` but are recorded only when `recordForegroundSwitches` is on, and messageBoxes() and
 * exceptions() filter the record by kind.
 */
#include "tests/scriptedui.h"

namespace platform {

int ScriptedUi::messageBox(const MessageBoxRequest &request)
{
    Call call{};
    call.kind = Call::Kind::MessageBox;
    call.box = request;
    calls << call;
    // Queued codes are consumed first in, first out; once the queue is empty every box gets
    // defaultButtonCode of its flags.
    return messageBoxAnswers.isEmpty() ? defaultButtonCode(request.flags) : messageBoxAnswers.takeFirst();
}

std::optional<QString> ScriptedUi::saveFileName(const SaveDialogRequest &request)
{
    Call call{};
    call.kind = Call::Kind::SaveDialog;
    call.save = request;
    calls << call;
    if (saveAnswers.isEmpty())
        return std::nullopt;
    const std::optional<QString> answer = saveAnswers.takeFirst();
    // A queued nullopt is consumed like any answer and also means cancel.
    if (!answer)
        return std::nullopt;
    return withDefaultExtension(*answer, request.defaultExt);
}

void ScriptedUi::showException(const QString &message)
{
    Call call{};
    call.kind = Call::Kind::Exception;
    call.text = message;
    calls << call;
}

void ScriptedUi::setWaitCursor(bool on)
{
    Call call{};
    call.kind = Call::Kind::WaitCursor;
    call.on = on;
    calls << call;
    // Keeps only the latest state, while `calls` keeps every change.
    waitCursorOn = on;
}

QWidget *ScriptedUi::foregroundWindow() { return foreground; }

void ScriptedUi::setForegroundWindow(QWidget *window)
{
    if (recordForegroundSwitches) {
        Call call{};
        call.kind = Call::Kind::SetForeground;
        call.window = window;
        calls << call;
    }
    // Updated even when not recorded, so foregroundWindow() reflects every switch.
    foreground = window;
}

bool ScriptedUi::openWithDefaultApplication(const QString &path)
{
    Call call{};
    call.kind = Call::Kind::Open;
    call.text = path;
    calls << call;
    return openResult;
}

QList<MessageBoxRequest> ScriptedUi::messageBoxes() const
{
    QList<MessageBoxRequest> boxes;
    for (const Call &c : calls)
        if (c.kind == Call::Kind::MessageBox)
            boxes << c.box;
    return boxes;
}

QStringList ScriptedUi::exceptions() const
{
    QStringList messages;
    for (const Call &c : calls)
        if (c.kind == Call::Kind::Exception)
            messages << c.text;
    return messages;
}

} // namespace platform
