#pragma once
// The XML document component over libxml2: build a document element by element and save it, or
// load a file and read it back with XPath. Texts and attribute values are stored as given and
// escaped when the document is written, so no value can change the markup; a control character
// that XML 1.0 cannot hold becomes a blank, so that the file always reads back.
#include <QList>
#include <QString>
#include <memory>

namespace platform {

class XmlDocument;

// An element of an XmlDocument; valid while its document holds the same tree. A default-made
// node is null: reading it gives empty texts and no nodes.
class XmlNode {
public:
    XmlNode() = default;
    bool isNull() const { return m_node == nullptr; }

    QString name() const;
    // The concatenated text of the element and its descendants.
    QString text() const;
    bool hasAttribute(const QString &name) const;
    QString attribute(const QString &name) const; // "" when missing

    // Appends a child element, with a text child when text is not null.
    XmlNode addChild(const QString &name, const QString &text = QString());
    void setAttribute(const QString &name, const QString &value);

    // XPath 1.0 evaluated with this node as context; a result that is not a node set gives no
    // nodes. An expression that does not compile raises platform::Exception.
    QList<XmlNode> selectNodes(const QString &xpath) const;
    XmlNode selectSingleNode(const QString &xpath) const; // null when nothing matches

private:
    friend class XmlDocument;
    explicit XmlNode(void *node) : m_node(node) {}
    void *m_node = nullptr;
};

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    // Active: an empty document (any earlier one is discarded); inactive: no document.
    bool active() const;
    void setActive(bool on);

    // Creates the document element (the document is made active when it is not).
    XmlNode createRoot(const QString &name);
    XmlNode documentElement() const;

    // The declaration written by save and xml(); the defaults are version "1.0", encoding "UTF-8",
    // no standalone attribute.
    void setDeclaration(const QString &version, const QString &encoding, bool standalone);

    // Writes the document without indentation, replacing an existing file. Raises
    // platform::Exception when there is no document or the file cannot be written.
    void saveToFile(const QString &path) const;
    // Replaces the document by the file's; false (and no document) when the file is missing or not
    // well-formed. No network access, no DTD loading, no entity expansion.
    bool loadFromFile(const QString &path);
    // The document as text, declaration included; "" without a document.
    QString xml() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
