/*
 * Keeps the process-wide state behind the application hooks: a terminate flag that Terminate sets
 * and the entry reads, an optional injected clock that Now uses before the real one, and a
 * one-time Italian translator.
 */
#include "app/application.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace application {
namespace {
bool terminated = false;
std::function<QDateTime()> &nowSource()
{
    // A function-local static is built on first use, so the order of static initialisation does
    // not matter; empty means the real clock.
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

void SpeakItalian()
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    static QTranslator *qtTranslator = nullptr;
    // The locale is set at every call, but the translator is made and loaded only on the first.
    if (qtTranslator)
        return;
    qtTranslator = new QTranslator(QCoreApplication::instance());
    if (qtTranslator->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslator);
}

void UseTitle() { QCoreApplication::setApplicationName(QString::fromLatin1(Title)); }

} // namespace application
