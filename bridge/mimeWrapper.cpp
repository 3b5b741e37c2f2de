/*
 * Wraps a library loaded at run time. The constructor opens a session handle hM, and the
 * destructor ends that session before unloading. Each method looks up its exported function by
 * name at the moment of the call and passes hM to it. A missing library or function makes the
 * numeric calls return -1 and the text calls return "-1".
 */
#include "bridge/mimeWrapper.h"

#include "platform/library.h"
#include "platform/ui.h"

#include <QGuiApplication>

namespace {

// A null pointer from the library gives a null QString, which differs from the "-1" of a missing
// function.
QString fromLibrary(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace

// Null when the library is not loaded or the name is not exported, so every caller checks the
// pointer before calling it.
template <typename F>
F to_mime::function(const char *name) const
{
    return hDll ? reinterpret_cast<F>(hDll->symbol(name)) : nullptr;
}

to_mime::to_mime()
{
    // A zero hM makes the destructor skip MIME_End.
    hM = 0;
    // The normal search: current folder, program folder, system; the current folder stays as it is.
    hDll = platform::Library::load(QStringLiteral("expzorpa.dll"));
    if (hDll) {
        const auto init = function<MIME_Init_t>("MIME_Init");
        // A loaded library that exports no MIME_Init leaves hM at -1.
        hM = init ? init() : -1;
        return;
    }
    // A failing message box is swallowed so the constructor never throws; the object then answers
    // every call with -1.
    try {
        platform::MessageBoxRequest box;
        box.text = QStringLiteral("Impossibile caricare expzorpa.dll");
        box.caption = QGuiApplication::applicationDisplayName();
        box.flags = platform::mb::OK;
        platform::ui().messageBox(box);
    } catch (...) {
    }
}

to_mime::~to_mime()
{
    if (hM != 0) {
        if (const auto end = function<MIME_End_t>("MIME_End"))
            end(hM);
    }
    // Unloaded only after MIME_End has run, while its function pointer is still valid.
    hDll.reset();
}

void to_mime::addFile(const QString &fileName)
{
    // Does nothing when the function is missing, and any result is dropped.
    if (const auto fn = function<MIME_AddFile_t>("MIME_AddFile"))
        fn(hM, reinterpret_cast<const char16_t *>(fileName.utf16()));
}

qint32 to_mime::closeAddFile()
{
    const auto fn = function<MIME_CloseAddFile_t>("MIME_CloseAddFile");
    return fn ? fn(hM) : -1;
}

QString to_mime::getCoded()
{
    const auto fn = function<MIME_GetCoded_t>("MIME_GetCoded");
    return fn ? fromLibrary(fn(hM)) : QStringLiteral("-1");
}

qint32 to_mime::getCodedLen()
{
    const auto fn = function<MIME_GetCodedLen_t>("MIME_GetCodedLen");
    return fn ? fn(hM) : -1;
}

qint32 to_mime::addFileCoded(const QString &fileName)
{
    const auto fn = function<MIME_AddFileCoded_t>("MIME_AddFileCoded");
    return fn ? fn(hM, reinterpret_cast<const char16_t *>(fileName.utf16())) : -1;
}

qint32 to_mime::decomprimi()
{
    const auto fn = function<MIME_DeComprimi_t>("MIME_DeComprimi");
    return fn ? fn(hM) : -1;
}

QString to_mime::getFileName(qint32 nFile)
{
    const auto fn = function<MIME_GetFileName_t>("MIME_GetFileName");
    return fn ? fromLibrary(fn(hM, nFile)) : QStringLiteral("-1");
}

QString to_mime::getCodedSplit(qint32 n, qint32 nMaxLen)
{
    const auto fn = function<MIME_GetCodedSplit_t>("MIME_GetCodedSplit");
    return fn ? fromLibrary(fn(hM, n, nMaxLen)) : QStringLiteral("-1");
}
