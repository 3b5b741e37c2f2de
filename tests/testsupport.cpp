#include "testsupport.h"

namespace testsupport {
QString source(const QString &relative) { return QStringLiteral(ZT_SOURCE_DIR "/") + relative; }
QString runtimeDir() { return QStringLiteral(ZT_RUNTIME_DIR "/"); }
} // namespace testsupport
