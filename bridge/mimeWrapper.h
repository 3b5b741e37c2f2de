#pragma once
// The unit `mimeWrapper`: the class `to_mime` over the host's MIME library "expzorpa.dll", which
// packs files into a coded text and unpacks coded pieces back into files. The constructor does the
// work of `create` (loads the library, obtains the MIME handle) and the destructor that of
// `Destroy` (ends the MIME handle, releases the library). Each function is looked up by name at
// each call; a missing one gives the method's stand-by result. Nothing is recorded or raised.
#include <QString>
#include <memory>

namespace platform {
class Library;
}

// The library's functions; texts are zero-terminated UTF-16, the MIME handle comes first.
using MIME_Init_t = qint32 (*)();
using MIME_End_t = void (*)(qint32 hM);
using MIME_AddFile_t = qint32 (*)(qint32 hM, const char16_t *fileName);
using MIME_CloseAddFile_t = qint32 (*)(qint32 hM);
using MIME_GetCoded_t = const char16_t *(*)(qint32 hM);
using MIME_GetCodedLen_t = qint32 (*)(qint32 hM);
using MIME_AddFileCoded_t = qint32 (*)(qint32 hM, const char16_t *fileName);
using MIME_DeComprimi_t = qint32 (*)(qint32 hM);
using MIME_GetFileName_t = const char16_t *(*)(qint32 hM, qint32 nFile);
using MIME_GetCodedSplit_t = const char16_t *(*)(qint32 hM, qint32 n, qint32 nMaxLen);

class to_mime {
public:
    to_mime();  // create
    ~to_mime(); // Destroy
    to_mime(const to_mime &) = delete;
    to_mime &operator=(const to_mime &) = delete;

    void addFile(const QString &fileName);
    qint32 closeAddFile();                            // -1 when missing
    QString getCoded();                               // "-1" when missing
    qint32 getCodedLen();                             // -1 when missing
    qint32 addFileCoded(const QString &fileName);     // -1 when missing
    qint32 decomprimi();                              // the number of decoded files; -1 when missing
    QString getFileName(qint32 nFile);                // "-1" when missing
    QString getCodedSplit(qint32 n, qint32 nMaxLen);  // "-1" when missing

private:
    template <typename F>
    F function(const char *name) const;

    std::unique_ptr<platform::Library> hDll; // null when the load failed
    qint32 hM = 0;                           // 0 when no MIME handle was obtained
};
