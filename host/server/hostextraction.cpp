/*
 * Turns query results into semicolon-separated text and manages coded extractions through
 * functions found by name in a MIME library loaded from the installation folder. start() hands a
 * work file to the library, removes the file, and keeps the library's handle under a new
 * extraction number. piece() reads coded text through that handle, and drop() or the destructor
 * ends it. The library is loaded on first use and kept for the life of the object.
 */
#include "host/server/hostextraction.h"

#include "platform/automation.h"
#include "platform/library.h"

#include <QFile>

using platform::AutomationError;

namespace hostserver {

namespace {

using MimeInit = int (*)();
using MimeEnd = void (*)(int);
using MimeAddFile = int (*)(int, const char16_t *);
using MimeCloseAddFile = int (*)(int);
using MimeGetCodedSplit = const char16_t *(*)(int, int, int);

// Only the separator, the quote and line ends force quoting. For example, a;"b becomes "a;""b",
// and plain text passes unchanged.
QString csvField(const QString &value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n'))
        && !value.contains(QLatin1Char('\r')))
        return value;
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString csvLine(const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields)
        out << csvField(f);
    // Every line, the last one included, ends with CR LF.
    return out.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

} // namespace

QString resultText(const QStringList &columns, const QList<QStringList> &rows)
{
    QString text = csvLine(columns);
    for (const QStringList &row : rows)
        text += csvLine(row);
    return text;
}

Extractions::Extractions(const QString &hostFolder) : m_folder(hostFolder) {}

Extractions::~Extractions()
{
    // Looking up MIME_End loads the library if needed. When that function cannot be found, the
    // open handles are left as they are.
    if (const auto end = reinterpret_cast<MimeEnd>(function("MIME_End"))) {
        for (const int handle : std::as_const(m_handles))
            end(handle);
    }
}

void *Extractions::function(const char *name)
{
    // A failed load leaves m_library null, so every later lookup tries loading the library again.
    if (!m_library)
        m_library = platform::Library::load(m_folder + QStringLiteral("expzorpa.dll"));
    return m_library ? m_library->symbol(name) : nullptr;
}

int Extractions::start(const QString &file)
{
    const auto init = reinterpret_cast<MimeInit>(function("MIME_Init"));
    const auto end = reinterpret_cast<MimeEnd>(function("MIME_End"));
    const auto add = reinterpret_cast<MimeAddFile>(function("MIME_AddFile"));
    const auto close = reinterpret_cast<MimeCloseAddFile>(function("MIME_CloseAddFile"));
    // All five functions are checked up front, which lets piece() call MIME_GetCodedSplit without
    // a null check. The work file is removed on every path out of this method.
    if (!init || !end || !add || !close || !function("MIME_GetCodedSplit")) {
        QFile::remove(file);
        throw AutomationError(QStringLiteral("libreria MIME expzorpa.dll non disponibile"));
    }
    const int handle = init();
    add(handle, reinterpret_cast<const char16_t *>(file.utf16()));
    // A result other than 1 means the file was not coded. The handle is ended before raising so it
    // is not left open.
    const int packed = close(handle);
    QFile::remove(file);
    if (packed != 1) {
        end(handle);
        throw AutomationError(QStringLiteral("estrazione non codificata"));
    }
    // Numbers start at 1 and are not reused within this object, even after drop().
    const int number = ++m_lastNumber;
    m_handles.insert(number, handle);
    return number;
}

QString Extractions::piece(int number, int position, int size)
{
    const auto it = m_handles.constFind(number);
    if (it == m_handles.cend())
        throw AutomationError(QStringLiteral("estrazione sconosciuta: %1").arg(number));
    const auto split = reinterpret_cast<MimeGetCodedSplit>(function("MIME_GetCodedSplit"));
    // A null result from the library gives an empty string, which is also how positions past the
    // end read.
    const char16_t *text = split(it.value(), position, size);
    return text ? QString::fromUtf16(text) : QString();
}

void Extractions::drop(int number)
{
    const auto it = m_handles.find(number);
    if (it == m_handles.end())
        throw AutomationError(QStringLiteral("estrazione sconosciuta: %1").arg(number));
    reinterpret_cast<MimeEnd>(function("MIME_End"))(it.value());
    m_handles.erase(it);
}

} // namespace hostserver
