#pragma once
// The text of an exception as the program's message boxes show it: the platform's own message
// when it is one of the platform's exceptions, otherwise what the exception says of itself.
#include "platform/exception.h"

#include <QString>
#include <exception>

inline QString exceptionText(const std::exception &e)
{
    if (const auto *platformError = dynamic_cast<const platform::Exception *>(&e))
        return platformError->message();
    return QString::fromLocal8Bit(e.what());
}
