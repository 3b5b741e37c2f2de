#pragma once
// "FOEngine.1.0": renders an XSL-FO text to a PDF file with Apache FOP.
//   RenderToPath(fo text, pdf path) -> Empty; afterwards a PDF stands at the path.
// FOP runs as a process (argument list, no shell) that ends with the program, on an FO file in a
// work folder of its own (one a killed program left behind goes at the next render, see
// WorkFolder), with a configuration
// that embeds the DejaVu fonts, also for the generic and base-14 family names. A failed run, or a
// run that leaves no PDF, raises AutomationError with a one-line Italian reason (no renderer log,
// no stack frames) and leaves the path untouched: an earlier PDF is replaced only by a whole new one,
// and nothing but the PDF ever stands beside it (the render works in the work folder).
// Java starts with options for one short run, and FOP's classes are kept in an archive in the
// user's cache folder (class-data sharing), written by the first run; one the Java machine refuses
// (after a Java or FOP update) or crashes on is replaced, and where the cache folder cannot be
// written the renders go without one.
// While FOP runs, the event loop of the calling (main) thread handles all but the user's input, so
// the windows stay painted.
#include <QString>

namespace platform {

void registerFoEngine(); // registers the ProgID "FOEngine.1.0"

namespace foengine {
// The FOP configuration written for every run (exposed for tests and diagnostics).
QString fopConfiguration(const QString &fontDirectory);
// Renders directly; the same as the automation method. Raises AutomationError.
void renderToPath(const QString &foText, const QString &pdfPath);
} // namespace foengine

} // namespace platform
