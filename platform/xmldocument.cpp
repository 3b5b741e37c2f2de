/*
 * Wraps libxml2 trees for the rest of the program. XmlDocument::Private owns the tree, and each
 * XmlNode is only a raw pointer into it. Reads on a null node return empty results, while writes
 * on a null node throw platform::Exception. Values pass through xmlValue on the way in, and
 * libxml2 escapes them when the tree is dumped. The declaration held in Private is copied into the
 * tree by prepare just before each dump, so setDeclaration may come before or after building.
 * Parsing, XPath evaluation and dumping run inside a Silence scope, so libxml2 failures surface as
 * return values or exceptions.
 */
#include "platform/xmldocument.h"

#include "platform/exception.h"
#include "platform/savefile.h"

#include <QFile>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

namespace platform {
namespace {

QByteArray utf8(const QString &text) { return text.toUtf8(); }

// A value as XML 1.0 can hold it: a control character other than tab, line feed and carriage
// return (a vertical tab from pasted text, say) would make the whole file unreadable, so it
// becomes a blank; everything else is kept as given.
QByteArray xmlValue(const QString &text)
{
    QString value = text;
    for (QChar &c : value) {
        const char16_t u = c.unicode();
        // U+FFFE and U+FFFF are also outside XML 1.0's character range. Surrogate halves are left
        // as they are, so pairs still encode to valid UTF-8. For example, "a\x0Bb" becomes "a b".
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF)
            c = QLatin1Char(' ');
    }
    return value.toUtf8();
}

// The pointer lives only as long as the QByteArray. Calls such as x(utf8(name)) are safe only
// inside one full expression, where the temporary outlives the libxml2 call.
const xmlChar *x(const QByteArray &bytes) { return reinterpret_cast<const xmlChar *>(bytes.constData()); }

QString fromXml(const xmlChar *text) { return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString(); }

// Takes ownership of a string that libxml2 allocated.
QString takeXml(xmlChar *text)
{
    // A null input gives a null QString, and xmlFree is then called on null.
    QString result = fromXml(text);
    xmlFree(text);
    return result;
}

// The document as written to a file, without indentation; null when the encoding is unknown.
QByteArray dumped(xmlDocPtr doc, const QByteArray &encoding)
{
    xmlChar *buffer = nullptr;
    int size = 0;
    // A format argument of 0 means libxml2 adds no indentation or line breaks.
    xmlDocDumpFormatMemoryEnc(doc, &buffer, &size, encoding.constData(), 0);
    if (!buffer)
        return QByteArray();
    // The size is in bytes; the copy lets libxml2's buffer be freed at once.
    QByteArray bytes(reinterpret_cast<const char *>(buffer), size);
    xmlFree(buffer);
    return bytes;
}

xmlNodePtr asNode(void *node) { return static_cast<xmlNodePtr>(node); }

// Keeps libxml2's messages off stderr for the lifetime of one operation, then puts back the
// handlers that were installed before (other parts of the program use libxml2 too).
class Silence {
public:
    // The constructor captures the current global handlers before replacing them; the destructor
    // puts those exact values back, so nested scopes unwind in reverse order.
    Silence()
        : m_generic(xmlGenericError), m_genericCtx(xmlGenericErrorContext), m_structured(xmlStructuredError),
          m_structuredCtx(xmlStructuredErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, &Silence::generic);
        xmlSetStructuredErrorFunc(nullptr, &Silence::structured);
    }
    ~Silence()
    {
        xmlSetGenericErrorFunc(m_genericCtx, m_generic);
        xmlSetStructuredErrorFunc(m_structuredCtx, m_structured);
    }

private:
    static void generic(void *, const char *, ...) {}
    static void structured(void *, xmlErrorPtr) {}
    xmlGenericErrorFunc m_generic;
    void *m_genericCtx;
    xmlStructuredErrorFunc m_structured;
    void *m_structuredCtx;
};

} // namespace

QString XmlNode::name() const { return m_node ? fromXml(asNode(m_node)->name) : QString(); }

// xmlNodeGetContent allocates a new string, which takeXml frees.
QString XmlNode::text() const { return m_node ? takeXml(xmlNodeGetContent(asNode(m_node))) : QString(); }

bool XmlNode::hasAttribute(const QString &name) const
{
    return m_node && xmlHasProp(asNode(m_node), x(utf8(name))) != nullptr;
}

QString XmlNode::attribute(const QString &name) const
{
    if (!m_node)
        return QString();
    xmlChar *value = xmlGetProp(asNode(m_node), x(utf8(name)));
    return value ? takeXml(value) : QString();
}

XmlNode XmlNode::addChild(const QString &name, const QString &text)
{
    if (!m_node)
        throw Exception(QStringLiteral("XmlNode::addChild(%1): nodo nullo").arg(name));
    // xmlNewTextChild keeps the text as text: markup characters are escaped on output.
    const QByteArray content = xmlValue(text);
    // A null text passes nullptr, so no text child is made. An empty but non-null text still
    // passes content. content is declared first so that its buffer lasts through the call.
    xmlNodePtr child = xmlNewTextChild(asNode(m_node), nullptr, x(utf8(name)), text.isNull() ? nullptr : x(content));
    if (!child)
        throw Exception(QStringLiteral("XmlNode::addChild(%1): creazione fallita").arg(name));
    return XmlNode(child);
}

void XmlNode::setAttribute(const QString &name, const QString &value)
{
    if (!m_node)
        throw Exception(QStringLiteral("XmlNode::setAttribute(%1): nodo nullo").arg(name));
    // Setting an existing attribute replaces its value instead of adding a second one.
    if (!xmlSetProp(asNode(m_node), x(utf8(name)), x(xmlValue(value))))
        throw Exception(QStringLiteral("XmlNode::setAttribute(%1): impostazione fallita").arg(name));
}

QList<XmlNode> XmlNode::selectNodes(const QString &xpath) const
{
    QList<XmlNode> nodes;
    if (!m_node)
        return nodes;
    xmlNodePtr node = asNode(m_node);
    xmlXPathContextPtr context = xmlXPathNewContext(node->doc);
    if (!context)
        throw Exception(QStringLiteral("XmlNode::selectNodes(%1): contesto non creato").arg(xpath));
    // Relative paths start here: "item" finds this element's children, while "/root" still starts
    // at the document.
    context->node = node;
    xmlXPathObjectPtr result = nullptr;
    {
        Silence silence;
        result = xmlXPathEvalExpression(x(utf8(xpath)), context);
    }
    // The context is freed before the result check so that the throw below cannot leak it.
    xmlXPathFreeContext(context);
    if (!result)
        throw Exception(QStringLiteral("XmlNode::selectNodes(%1): espressione non valida").arg(xpath));
    if (result->type == XPATH_NODESET && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlNodePtr found = result->nodesetval->nodeTab[i];
            // Attribute and text nodes are dropped, so "@id" or "text()" yields an empty list
            // rather than nodes that XmlNode cannot represent.
            if (found->type == XML_ELEMENT_NODE)
                nodes.append(XmlNode(found));
        }
    }
    xmlXPathFreeObject(result);
    return nodes;
}

XmlNode XmlNode::selectSingleNode(const QString &xpath) const
{
    const QList<XmlNode> nodes = selectNodes(xpath);
    // Takes the first node that selectNodes kept, which means only element nodes count.
    return nodes.isEmpty() ? XmlNode() : nodes.first();
}

struct XmlDocument::Private {
    xmlDocPtr doc = nullptr;
    QByteArray version = "1.0";
    QByteArray encoding = "UTF-8";
    int standalone = -1; // libxml2's convention: -1 no attribute, 0 "no", 1 "yes"

    void reset(xmlDocPtr replacement)
    {
        // Freeing the tree invalidates every XmlNode obtained from it.
        if (doc)
            xmlFreeDoc(doc);
        doc = replacement;
    }
    // Applies the declaration to the tree before it is written.
    void prepare() const
    {
        // The tree owns doc->version, so the old string is freed before its replacement is
        // assigned.
        xmlFree(const_cast<xmlChar *>(doc->version));
        doc->version = xmlStrdup(x(version));
        doc->standalone = standalone;
    }
};

XmlDocument::XmlDocument() : d(std::make_unique<Private>()) {}

XmlDocument::~XmlDocument() { d->reset(nullptr); }

bool XmlDocument::active() const { return d->doc != nullptr; }

void XmlDocument::setActive(bool on)
{
    // An already active document is discarded first. The new one uses the version currently held
    // in Private.
    d->reset(on ? xmlNewDoc(x(d->version)) : nullptr);
    if (on && !d->doc)
        throw Exception(QStringLiteral("XmlDocument: documento non creato"));
}

XmlNode XmlDocument::createRoot(const QString &name)
{
    if (!d->doc)
        setActive(true);
    xmlNodePtr root = xmlNewDocNode(d->doc, nullptr, x(utf8(name)), nullptr);
    if (!root)
        throw Exception(QStringLiteral("XmlDocument::createRoot(%1): creazione fallita").arg(name));
    // xmlDocSetRootElement returns the previous root unlinked, so it is freed here, and nodes
    // taken from it become invalid.
    xmlNodePtr old = xmlDocSetRootElement(d->doc, root);
    if (old)
        xmlFreeNode(old);
    return XmlNode(root);
}

XmlNode XmlDocument::documentElement() const { return XmlNode(d->doc ? xmlDocGetRootElement(d->doc) : nullptr); }

void XmlDocument::setDeclaration(const QString &version, const QString &encoding, bool standalone)
{
    d->version = version.toLatin1();
    d->encoding = encoding.toLatin1();
    // false maps to -1 (no attribute), not 0, so this call never writes standalone="no". A loaded
    // document may still carry 0.
    d->standalone = standalone ? 1 : -1;
}

void XmlDocument::saveToFile(const QString &path) const
{
    if (!d->doc)
        throw Exception(QStringLiteral("nessun documento da salvare nel file \"%1\"").arg(path));
    // prepare is const but writes into the tree through the pointer, so even a const save updates
    // the tree's declaration.
    d->prepare();
    QByteArray bytes;
    {
        Silence silence; // an unknown encoding is reported below, not on stderr
        bytes = dumped(d->doc, d->encoding);
    }
    if (bytes.isNull())
        throw Exception(QStringLiteral("impossibile scrivere il file \"%1\": codifica %2 sconosciuta")
                            .arg(path, QString::fromLatin1(d->encoding)));
    // The new document replaces an earlier file only once it is wholly on disk.
    QString error;
    // Any result other than Saved ends in the exception below, carrying saveWholeFile's error
    // text.
    if (saveWholeFile(path, bytes, &error) == SaveResult::Saved)
        return;
    throw Exception(QStringLiteral("impossibile scrivere il file \"%1\": %2").arg(path, error));
}

bool XmlDocument::loadFromFile(const QString &path)
{
    // The document is reset first, so every early return leaves the object with no document.
    d->reset(nullptr);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    xmlDocPtr doc = nullptr;
    {
        Silence silence;
        // The byte count is narrowed to int for libxml2.
        doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    }
    d->reset(doc);
    // A parse that yields no root element counts as a failure, just like a parse error.
    if (doc && !xmlDocGetRootElement(doc))
        d->reset(nullptr);
    if (d->doc) {
        // A loaded document keeps its own declaration.
        d->version = d->doc->version ? QByteArray(reinterpret_cast<const char *>(d->doc->version)) : QByteArray("1.0");
        d->encoding = d->doc->encoding ? QByteArray(reinterpret_cast<const char *>(d->doc->encoding)) : QByteArray("UTF-8");
        // Copying standalone back means a later save reproduces the loaded declaration, including
        // 0 for "no".
        d->standalone = d->doc->standalone;
    }
    return d->doc != nullptr;
}

QString XmlDocument::xml() const
{
    if (!d->doc)
        return QString();
    d->prepare();
    // When the encoding is unknown, dumped returns null and this yields an empty string, whereas
    // saveToFile throws in the same case.
    return QString::fromUtf8(dumped(d->doc, d->encoding));
}

} // namespace platform
