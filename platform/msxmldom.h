#pragma once
// "MSXML2.DOMDocument" and "Msxml2.DOMDocument.6.0": the XML parser object, over the XML
// document component (libxml2). Every object made by a ProgID is a document of its own.
//   Load(path) -> true when the file was read and is well-formed (no network, no DTD loading,
//                 no entity expansion); false, and no document, otherwise
//   xml -> the document as text ("" without a document)
//   documentElement -> the root element (Empty without a document)
//   setProperty(name, value) -> Empty; XPath is the one selection language
//   selectNodes(xpath) -> a node list; selectSingleNode(xpath) -> an element or Empty
//     (on the document and on its elements; an expression that does not compile raises)
//   element: nodeName, text, getAttribute(name) (Null when missing), selectNodes, selectSingleNode
//   node list: length, item(i) (Empty outside 0 .. length - 1)
namespace platform {
void registerMsxmlDom();
} // namespace platform
