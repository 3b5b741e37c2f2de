#pragma once
// Shared helpers of the test suites.
#include <QString>

namespace testsupport {
// A path of the source tree, e.g. source("xslt/Quorvel_to_pdf.xsl").
QString source(const QString &relative);
// The folder where the build places run-time files (shared libraries, tools).
QString runtimeDir();
} // namespace testsupport
