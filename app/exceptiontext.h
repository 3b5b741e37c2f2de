#pragma once
// The text of an exception as the program's message boxes show it: the platform's own message
// when it is one of the platform's exceptions, otherwise what the exception says of itself.
#include "platform/exception.h"
#include "platform/ui.h"

#include <QString>
#include <exception>

inline QString exceptionText(const std::exception &e)
{
    if (const auto *platformError = dynamic_cast<const platform::Exception *>(&e))
        return platformError->message();
    return QString::fromLocal8Bit(e.what());
}

// The boundary of a handler: runs the work, and an exception it raises goes to the standard error
// box, as one reaching the message loop would. False when it raised.
template <typename Work>
bool runShowingError(Work &&work)
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        platform::ui().showException(exceptionText(e));
    }
    return false;
}
