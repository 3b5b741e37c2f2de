#pragma once
// "QRB_XDOM.XDOM": XML parsing and XSLT transformation over libxml2/libxslt.
//   ParseString(text) -> 0 when well-formed (parsed as UTF-8 whatever its declaration says;
//                         no network, no DTD loading, no entity expansion)
//   ConvertByXsl(stylesheet file) -> 0 after a successful transformation
//   xml() -> the result as text, decoded from the stylesheet's output encoding
namespace platform {
void registerXdom(); // registers the ProgID "QRB_XDOM.XDOM"
} // namespace platform
