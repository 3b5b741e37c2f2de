#include "app/application.h"

#include <QCoreApplication>

namespace application {
namespace {
bool terminated = false;
std::function<QDateTime()> &nowSource()
{
    static std::function<QDateTime()> source;
    return source;
}
} // namespace

void Terminate()
{
    terminated = true;
    QCoreApplication::exit(0);
}

bool Terminated() { return terminated; }
void ResetTerminated() { terminated = false; }

QDateTime Now() { return nowSource() ? nowSource()() : QDateTime::currentDateTime(); }
void SetNowSource(std::function<QDateTime()> source) { nowSource() = std::move(source); }

} // namespace application
