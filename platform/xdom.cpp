/*
 * Provides an automation object, registered as QRB_XDOM.XDOM, that parses XML text into a held
 * document and transforms it with an XSLT stylesheet file into a string. The libraries are
 * initialised once per process, and each operation installs an ErrorCapture so that library
 * messages go to a logging category instead of stderr. ParseString must succeed before
 * ConvertByXsl, which otherwise returns 1. Every call of either method clears the text that xml
 * returns. The codes are 0 for success, 1 for no document, 2 for a stylesheet that cannot be read
 * or compiled, 3 for a failed transformation and 4 for failed serialisation.
 */
#include "platform/xdom.h"

#include "platform/automation.h"

#include <QFile>
#include <QLoggingCategory>
#include <QStringList>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <iconv.h>
#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// libxml2 and libxslt messages go here instead of stderr; QT_LOGGING_RULES="platform.xdom.debug=true" shows them.
Q_LOGGING_CATEGORY(lcXdom, "platform.xdom", QtWarningMsg)

struct DocFree {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
struct StyleFree {
    void operator()(xsltStylesheetPtr s) const { xsltFreeStylesheet(s); }
};
struct ContextFree {
    void operator()(xsltTransformContextPtr c) const { xsltFreeTransformContext(c); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;
using Style = std::unique_ptr<xsltStylesheet, StyleFree>;
using Context = std::unique_ptr<xsltTransformContext, ContextFree>;

// Transformations read local files only: no writing, no new folders, no network.
xsltSecurityPrefsPtr securityPrefs()
{
    // Built on first use and kept for the life of the process. The same object serves as the
    // default for compilation and for each transform context.
    static const xsltSecurityPrefsPtr prefs = [] {
        xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        return p;
    }();
    return prefs;
}

void initLibraries()
{
    static std::once_flag once;
    // call_once makes concurrent first constructions of Xdom initialise the parser and register
    // the EXSLT extensions exactly once.
    std::call_once(once, [] {
        xmlInitParser();
        exsltRegisterAll();
        // Imports and includes read while a stylesheet is compiled are checked against the defaults.
        xsltSetDefaultSecurityPrefs(securityPrefs());
    });
}

// Collects the libraries' messages for the lifetime of one operation, then puts back whatever
// handlers were installed before (other parts of the program use libxml2 too).
class ErrorCapture {
public:
    // Saves all three handler and context pairs before replacing them, so that the destructor can
    // restore exactly what was there.
    ErrorCapture()
        : m_generic(xmlGenericError), m_genericCtx(xmlGenericErrorContext), m_structured(xmlStructuredError),
          m_structuredCtx(xmlStructuredErrorContext), m_xslt(xsltGenericError), m_xsltCtx(xsltGenericErrorContext)
    {
        xmlSetGenericErrorFunc(this, &ErrorCapture::generic);
        xmlSetStructuredErrorFunc(this, &ErrorCapture::structured);
        xsltSetGenericErrorFunc(this, &ErrorCapture::generic);
    }
    ~ErrorCapture()
    {
        xmlSetGenericErrorFunc(m_genericCtx, m_generic);
        xmlSetStructuredErrorFunc(m_structuredCtx, m_structured);
        xsltSetGenericErrorFunc(m_xsltCtx, m_xslt);
        // Logged at debug level, which this category hides by default because its threshold is
        // warnings.
        for (const QString &m : std::as_const(m_messages))
            qCDebug(lcXdom) << m;
    }
    // libxslt counts some compilation errors (an unknown instruction) as warnings only; its
    // messages still name them.
    bool sawCompilationError() const
    {
        for (const QString &m : m_messages)
            if (m.startsWith(QLatin1String("compilation error")))
                return true;
        return false;
    }
    ErrorCapture(const ErrorCapture &) = delete;
    ErrorCapture &operator=(const ErrorCapture &) = delete;

private:
    static void generic(void *ctx, const char *format, ...)
    {
        va_list args;
        va_start(args, format);
        // Trimmed, so that a message ending in a newline still matches the prefix test in
        // sawCompilationError.
        static_cast<ErrorCapture *>(ctx)->m_messages << QString::vasprintf(format, args).trimmed();
        va_end(args);
    }
    static void structured(void *ctx, xmlErrorPtr error)
    {
        if (error && error->message)
            static_cast<ErrorCapture *>(ctx)->m_messages
                << QStringLiteral("line %1: %2").arg(error->line).arg(QString::fromUtf8(error->message).trimmed());
    }

    xmlGenericErrorFunc m_generic;
    void *m_genericCtx;
    xmlStructuredErrorFunc m_structured;
    void *m_structuredCtx;
    xmlGenericErrorFunc m_xslt;
    void *m_xsltCtx;
    QStringList m_messages;
};

// The serialised result is in the stylesheet's output encoding.
QString decode(const char *data, int size, const QByteArray &encoding)
{
    const QByteArray name = encoding.toUpper();
    // An empty name means the stylesheet declared no encoding, so the bytes are read as UTF-8.
    if (name.isEmpty() || name == "UTF-8" || name == "UTF8")
        return QString::fromUtf8(data, size);
    iconv_t cd = iconv_open("UTF-8", encoding.constData());
    if (cd == iconv_t(-1)) {
        qCWarning(lcXdom) << "unknown output encoding" << encoding << "- read as UTF-8";
        return QString::fromUtf8(data, size);
    }
    // Each input byte yields at most four output bytes, so 100 input bytes get a 404-byte buffer.
    QByteArray out(qsizetype(size) * 4 + 4, Qt::Uninitialized);
    char *src = const_cast<char *>(data);
    size_t srcLeft = size_t(size);
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    // iconv stops with EILSEQ on a bad sequence and with EINVAL on a truncated one. Any other
    // error ends the loop and keeps what was already converted.
    while (srcLeft > 0 && iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // A byte the encoding does not know: the replacement character, then go on.
        ++src;
        --srcLeft;
        // With fewer than three bytes of room left, the replacement character and the rest of the
        // input are dropped.
        if (dstLeft < 3)
            break;
        memcpy(dst, "\xEF\xBF\xBD", 3);
        dst += 3;
        dstLeft -= 3;
    }
    iconv_close(cd);
    // dst marks the end of the converted output, and the uninitialised tail is cut away.
    out.truncate(dst - out.data());
    return QString::fromUtf8(out);
}

class Xdom : public MethodTableDispatch {
public:
    Xdom()
    {
        initLibraries();
        addMethod(QStringLiteral("ParseString"), [this](OleArgs &a) { return OleVariant(parseString(arg(a, 0).toString())); });
        addMethod(QStringLiteral("ConvertByXsl"), [this](OleArgs &a) { return OleVariant(convertByXsl(arg(a, 0).toString())); });
        addMethod(QStringLiteral("xml"), [this](OleArgs &) { return OleVariant(m_xml); });
    }

private:
    qint32 parseString(const QString &text)
    {
        ErrorCapture capture;
        // The old document is freed before parsing, so after a failed parse there is no document
        // and ConvertByXsl returns 1.
        m_doc.reset();
        m_xml.clear();
        const QByteArray utf8 = text.toUtf8();
        // The text is already decoded: its declared encoding no longer applies. Nothing is fetched:
        // no network, no external DTD, entities are left as references.
        m_doc.reset(xmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_IGNORE_ENC));
        return m_doc ? 0 : 1;
    }

    qint32 convertByXsl(const QString &stylesheetFile)
    {
        ErrorCapture capture;
        m_xml.clear();
        if (!m_doc)
            return 1;
        // Backslashes become slashes so that Windows-style paths open here; a relative path is
        // read against the current folder.
        const QString path = QString(stylesheetFile).replace(QLatin1Char('\\'), QLatin1Char('/'));
        Doc styleDoc(xmlReadFile(QFile::encodeName(path).constData(), nullptr, XSLT_PARSE_OPTIONS | XML_PARSE_NONET));
        if (!styleDoc)
            return 2;
        Style style(xsltParseStylesheetDoc(styleDoc.get()));
        if (!style)
            return 2;
        styleDoc.release(); // the stylesheet owns it now
        // A stylesheet with errors counts as a failure, and Style frees it together with its
        // document on return.
        if (style->errors != 0 || capture.sawCompilationError())
            return 2;

        Context context(xsltNewTransformContext(style.get(), m_doc.get()));
        if (!context)
            return 3;
        // Applies the same read-only rules to files that the transformation opens while it runs.
        xsltSetCtxtSecurityPrefs(securityPrefs(), context.get());
        Doc result(xsltApplyStylesheetUser(style.get(), m_doc.get(), nullptr, nullptr, nullptr, context.get()));
        // A result tree is not enough: a stopped or failed state, e.g. after xsl:message with
        // terminate="yes", also counts as a failure.
        if (!result || context->state == XSLT_STATE_ERROR || context->state == XSLT_STATE_STOPPED)
            return 3;

        xmlChar *buffer = nullptr;
        int size = 0;
        if (xsltSaveResultToString(&buffer, &size, result.get(), style.get()) != 0)
            return 4;
        // The encoding declared by the stylesheet's xsl:output, if any, tells decode how to read
        // the bytes.
        const QByteArray encoding = style->encoding ? QByteArray(reinterpret_cast<const char *>(style->encoding)) : QByteArray();
        m_xml = decode(reinterpret_cast<const char *>(buffer), size, encoding);
        // decode has already copied the bytes into a QString, so the libxml2 buffer can be freed
        // here.
        xmlFree(buffer);
        return 0;
    }

    Doc m_doc;
    QString m_xml;
};

} // namespace

void registerXdom()
{
    // Each creation makes a new Xdom with its own document and result; instances share no state
    // beyond the one-time library setup.
    automation::registerProgId(QStringLiteral("QRB_XDOM.XDOM"), [] { return std::make_shared<Xdom>(); });
}

} // namespace platform
