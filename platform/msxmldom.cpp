/*
 * Builds the XML parser automation objects over XmlDocument. A DocumentObject owns a shared
 * XmlDocument, and every node or node list it hands out holds the same shared pointer, so the tree
 * lives as long as any of them is held, even after the document object is gone. Document and
 * elements get their XPath selection methods from SelectingObject, which runs each expression
 * against a context node. registerMsxmlDom binds both ProgIDs to a factory that makes a new, empty
 * document on each creation.
 */
#include "platform/msxmldom.h"

#include "platform/automation.h"
#include "platform/xmldocument.h"

namespace platform {
namespace {

using Document = std::shared_ptr<XmlDocument>;

// The document and its elements: both select nodes by XPath, relative to a node of their own.
class SelectingObject : public MethodTableDispatch {
protected:
    // The context is a function called at each selection, not a node taken once, so a document's
    // selections follow the root of whatever Load last read.
    void addSelections(const Document &document, std::function<XmlNode()> context);
};

class NodeObject : public SelectingObject {
public:
    NodeObject(Document document, XmlNode node) : m_document(std::move(document)), m_node(node)
    {
        addMethod(QStringLiteral("nodeName"), [this](OleArgs &) { return OleVariant(m_node.name()); });
        addMethod(QStringLiteral("text"), [this](OleArgs &) { return OleVariant(m_node.text()); });
        addMethod(QStringLiteral("getAttribute"), [this](OleArgs &args) {
            const QString name = arg(args, 0).toString();
            return m_node.hasAttribute(name) ? OleVariant(m_node.attribute(name)) : OleVariant::null();
        });
        addSelections(m_document, [this] { return m_node; });
    }

private:
    Document m_document; // keeps the tree alive while the node is held
    XmlNode m_node;
};

class NodeListObject : public MethodTableDispatch {
public:
    NodeListObject(Document document, QList<XmlNode> nodes) : m_document(std::move(document)), m_nodes(std::move(nodes))
    {
        addMethod(QStringLiteral("length"), [this](OleArgs &) { return OleVariant(qint32(m_nodes.size())); });
        addMethod(QStringLiteral("item"), [this](OleArgs &args) {
            const qint32 i = arg(args, 0).toInt();
            // Indices run from 0 to length - 1: with three nodes, item(3) or item(-1) gives Empty
            // rather than raising.
            if (i < 0 || i >= m_nodes.size())
                return OleVariant();
            return OleVariant(DispatchPtr(std::make_shared<NodeObject>(m_document, m_nodes.at(i))));
        });
    }

private:
    Document m_document;
    QList<XmlNode> m_nodes;
};

class DocumentObject : public SelectingObject {
public:
    DocumentObject() : m_document(std::make_shared<XmlDocument>())
    {
        addMethod(QStringLiteral("Load"), [this](OleArgs &args) { return OleVariant(m_document->loadFromFile(arg(args, 0).toString())); });
        addMethod(QStringLiteral("xml"), [this](OleArgs &) { return OleVariant(m_document->xml()); });
        // Takes any property and changes nothing, because XPath is always the selection language
        // here.
        addMethod(QStringLiteral("setProperty"), [](OleArgs &) { return OleVariant(); });
        addMethod(QStringLiteral("documentElement"), [this](OleArgs &) {
            const XmlNode root = m_document->documentElement();
            // Before a successful Load the root is null, so this gives Empty instead of an element
            // object.
            return root.isNull() ? OleVariant() : OleVariant(DispatchPtr(std::make_shared<NodeObject>(m_document, root)));
        });
        addSelections(m_document, [this] { return m_document->documentElement(); });
    }

private:
    Document m_document;
};

void SelectingObject::addSelections(const Document &document, std::function<XmlNode()> context)
{
    // The lambdas hold their own copy of the document pointer, so each node list or element they
    // create keeps the tree alive.
    addMethod(QStringLiteral("selectNodes"), [document, context](OleArgs &args) {
        const QList<XmlNode> nodes = context().selectNodes(arg(args, 0).toString());
        return OleVariant(DispatchPtr(std::make_shared<NodeListObject>(document, nodes)));
    });
    addMethod(QStringLiteral("selectSingleNode"), [document, context](OleArgs &args) {
        const XmlNode node = context().selectSingleNode(arg(args, 0).toString());
        return node.isNull() ? OleVariant() : OleVariant(DispatchPtr(std::make_shared<NodeObject>(document, node)));
    });
}

} // namespace

void registerMsxmlDom()
{
    for (const QString &progId : {QStringLiteral("MSXML2.DOMDocument"), QStringLiteral("Msxml2.DOMDocument.6.0")})
        automation::registerProgId(progId, [] { return std::make_shared<DocumentObject>(); });
}

} // namespace platform
