// The host's MIME library. A MIME handle packs files into one MIME message (multipart/mixed, each
// file one base64 part) and unpacks such a message, given as coded pieces in files, back into the
// files it holds, written to a folder of the handle's own that MIME_End removes.
// Texts are zero-terminated UTF-16; a text the library returns stays valid until the next call on
// the same handle. File names from a coded message never leave the handle's folder.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#define EXPZORPA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Session {
    std::vector<std::string> toPack;      // files given to MIME_AddFile (UTF-8 paths)
    std::string coded;                    // the message made by MIME_CloseAddFile
    std::string codedInput;               // the pieces given to MIME_AddFileCoded
    bool inputBroken = false;             // a piece could not be read
    std::string folder;                   // where MIME_DeComprimi writes; made on first use
    std::vector<std::string> decoded;     // paths of the decoded files
    std::u16string returned;              // the last text handed out
};

// Never destroyed: a caller's own teardown at process exit (a server ending the extractions it
// still holds) may come after this library's static objects would be gone. What is still open
// at the end is cleared by endOpenSessions below.
std::mutex &g_mutex = *new std::mutex;
std::map<int, std::unique_ptr<Session>> &g_sessions = *new std::map<int, std::unique_ptr<Session>>;
int g_lastHandle = 0;
unsigned g_boundaries = 0;

Session *find(int handle)
{
    const auto it = g_sessions.find(handle);
    return it == g_sessions.end() ? nullptr : it->second.get();
}

std::string toUtf8(const char16_t *text)
{
    std::string out;
    if (!text)
        return out;
    for (const char16_t *p = text; *p; ++p) {
        uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(p[1]) - 0xDC00);
            ++p;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string fromUtf8(const std::string &text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        uint32_t c = 0xFFFD;
        size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < text.size()) {
            c = ((b & 0x1F) << 6) | (text[i + 1] & 0x3F);
            len = 2;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < text.size()) {
            c = ((b & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            len = 3;
        } else if ((b & 0xF8) == 0xF0 && i + 3 < text.size()) {
            c = ((b & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) | ((text[i + 2] & 0x3F) << 6) | (text[i + 3] & 0x3F);
            len = 4;
        }
        i += len;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

bool readFile(const std::string &path, std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool writeFile(const std::string &path, const std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Lines of 76 characters, CR LF after each.
std::string base64Lines(const std::string &bytes)
{
    std::string line, out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t b0 = static_cast<unsigned char>(bytes[i]);
        const uint32_t b1 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const uint32_t b2 = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        line += kBase64[(v >> 18) & 63];
        line += kBase64[(v >> 12) & 63];
        line += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        line += i + 2 < bytes.size() ? kBase64[v & 63] : '=';
        if (line.size() >= 76) {
            out += line + "\r\n";
            line.clear();
        }
    }
    if (!line.empty())
        out += line + "\r\n";
    return out;
}

// Strict: only the alphabet, padding at the end, and line breaks or blanks.
bool fromBase64(const std::string &text, std::string &bytes)
{
    bytes.clear();
    uint32_t acc = 0;
    int bits = 0, pad = 0;
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t')
            continue;
        if (c == '=') {
            ++pad;
            continue;
        }
        const char *at = std::strchr(kBase64, c);
        if (!at || c == '\0' || pad > 0)
            return false;
        acc = (acc << 6) | uint32_t(at - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += char((acc >> bits) & 0xFF);
        }
    }
    return (bits == 0 && pad == 0) || (bits == 4 && pad == 2) || (bits == 2 && pad == 1);
}

std::string percentEncoded(const std::string &name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || std::strchr("!#$&+-.^_`|~", c))
            out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string percentDecoded(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string baseName(const std::string &path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Header lines, folded lines joined, as lower-case name -> value.
using Headers = std::map<std::string, std::string>;

// The parameter `name` of a header value ("type; a=b; c=\"d\""), empty when absent.
std::string parameter(const std::string &value, const std::string &name)
{
    size_t pos = 0;
    while ((pos = value.find(';', pos)) != std::string::npos) {
        ++pos;
        while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t'))
            ++pos;
        const size_t eq = value.find('=', pos);
        if (eq == std::string::npos)
            return {};
        if (lower(value.substr(pos, eq - pos)) != name)
            continue;
        std::string v = value.substr(eq + 1);
        if (!v.empty() && v[0] == '"') {
            const size_t close = v.find('"', 1);
            return close == std::string::npos ? std::string() : v.substr(1, close - 1);
        }
        return v.substr(0, v.find(';'));
    }
    return {};
}

// A file name parameter, in its extended form (RFC 2231, UTF-8) or its plain one.
std::string fileNameOf(const std::string &value, const std::string &name)
{
    const std::string extended = parameter(value, name + "*");
    if (lower(extended).rfind("utf-8''", 0) == 0)
        return percentDecoded(extended.substr(7));
    return parameter(value, name);
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Reads header lines from `i` up to the blank line after them; false when there is none.
bool readHeaders(const std::vector<std::string> &lines, size_t &i, Headers &headers)
{
    std::string name;
    for (; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.empty()) {
            ++i;
            return true;
        }
        if ((line[0] == ' ' || line[0] == '\t') && !name.empty()) {
            headers[name] += line;
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            return false;
        name = lower(line.substr(0, colon));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        headers[name] = value;
    }
    return false;
}

struct DecodedFile {
    std::string name;
    std::string bytes;
};

// The whole message, or false when it is incomplete (no closing boundary) or malformed.
bool parseMessage(const std::string &message, std::vector<DecodedFile> &files)
{
    const std::vector<std::string> lines = splitLines(message);
    size_t i = 0;
    Headers top;
    if (!readHeaders(lines, i, top))
        return false;
    const std::string type = top["content-type"];
    if (lower(type).rfind("multipart/mixed", 0) != 0)
        return false;
    const std::string boundary = parameter(type, "boundary");
    if (boundary.empty())
        return false;
    const std::string delimiter = "--" + boundary;
    const std::string closing = delimiter + "--";
    while (i < lines.size() && lines[i] != delimiter && lines[i] != closing)
        ++i;
    while (i < lines.size()) {
        if (lines[i] == closing)
            return true;
        ++i; // the delimiter
        Headers headers;
        if (!readHeaders(lines, i, headers))
            return false;
        std::string body;
        while (i < lines.size() && lines[i] != delimiter && lines[i] != closing)
            body += lines[i++] + "\n";
        if (i == lines.size())
            return false;
        if (lower(headers["content-transfer-encoding"]) != "base64")
            return false;
        DecodedFile file;
        if (!fromBase64(body, file.bytes))
            return false;
        file.name = fileNameOf(headers["content-disposition"], "filename");
        if (file.name.empty())
            file.name = fileNameOf(headers["content-type"], "name");
        files.push_back(std::move(file));
    }
    return false;
}

// A name from the message as a plain name inside the handle's folder.
std::string safeName(const std::string &name, size_t index)
{
    std::string n = baseName(name);
    if (n.empty() || n == "." || n == "..")
        n = "file" + std::to_string(index);
    return n;
}

void removeDecoded(Session &s)
{
    for (const std::string &path : s.decoded)
        std::remove(path.c_str());
    s.decoded.clear();
}

const char16_t *handOut(Session &s, std::u16string text)
{
    s.returned = std::move(text);
    return s.returned.c_str();
}

void endSession(Session &s)
{
    removeDecoded(s);
    if (!s.folder.empty())
        ::rmdir(s.folder.c_str());
}

// When the library is unloaded, or the process ends, after every exit handler: the decoded files
// and folders of the handles nobody ended go too.
__attribute__((destructor)) void endOpenSessions()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto &[handle, session] : g_sessions)
        endSession(*session);
    g_sessions.clear();
}

} // namespace

EXPZORPA_EXPORT int MIME_Init()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const int handle = ++g_lastHandle;
    g_sessions[handle] = std::make_unique<Session>();
    return handle;
}

EXPZORPA_EXPORT void MIME_End(int handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session *s = find(handle);
    if (!s)
        return;
    endSession(*s);
    g_sessions.erase(handle);
}

EXPZORPA_EXPORT int MIME_AddFile(int handle, const char16_t *fileName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session *s = find(handle);
    if (!s || !fileName || !*fileName)
        return -1;
    s->toPack.push_back(toUtf8(fileName));
    return 0;
}

// The number of files packed; -1 when one of them cannot be read (nothing is packed then).
EXPZORPA_EXPORT int MIME_CloseAddFile(int handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session *s = find(handle);
    if (!s)
        return -1;
    char boundary[64];
    std::snprintf(boundary, sizeof boundary, "=_expzorpa_%08x_%04x", unsigned(handle), ++g_boundaries);
    std::string message = std::string("MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"") + boundary
        + "\"\r\n\r\nThis is a multi-part message in MIME format.\r\n";
    for (const std::string &path : s->toPack) {
        std::string bytes;
        if (!readFile(path, bytes)) {
            s->toPack.clear();
            s->coded.clear();
            return -1;
        }
        const std::string name = baseName(path);
        message += std::string("--") + boundary + "\r\n";
        message += "Content-Type: application/octet-stream; name*=UTF-8''" + percentEncoded(name) + "\r\n";
        message += "Content-Transfer-Encoding: base64\r\n";
        message += "Content-Disposition: attachment; filename*=UTF-8''" + percentEncoded(name) + "\r\n\r\n";
        message += base64Lines(bytes);
    }
    message += std::string("--") + boundary + "--\r\n";
    const int count = int(s->toPack.size());
    s->toPack.clear();
    s->coded = std::move(message);
    return count;
}

EXPZORPA_EXPORT const char16_t *MIME_GetCoded(int handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session *s = find(handle);
    return s ? handOut(*s, fromUtf8(s->coded)) : nullptr;
}

EXPZORPA_EXPORT int MIME_GetCodedLen(int handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session *s = find(handle);
    return s ? int(s->coded.size()) : -1;
}

// Piece n (from 1) of at most nMaxLen characters of the coded message; empty past its end.
EXPZORPA_EXPORT const char16_t *MIME_GetCodedSplit(int handle, int n, int nMaxLen)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session *s = find(handle);
    if (!s)
        return nullptr;
    if (n < 1 || nMaxLen < 1)
        return handOut(*s, {});
    const uint64_t start = uint64_t(n - 1) * uint64_t(nMaxLen);
    if (start >= s->coded.size())
        return handOut(*s, {});
    return handOut(*s, fromUtf8(s->coded.substr(size_t(start), size_t(nMaxLen))));
}

// Appends the content of a piece file to the message being received: the number of bytes added,
// -1 when the file cannot be read (the message is then never decoded).
EXPZORPA_EXPORT int MIME_AddFileCoded(int handle, const char16_t *fileName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session *s = find(handle);
    if (!s)
        return -1;
    std::string bytes;
    if (!fileName || !readFile(toUtf8(fileName), bytes)) {
        s->inputBroken = true;
        return -1;
    }
    s->codedInput += bytes;
    return int(bytes.size());
}

// Decodes the received message into files: their number; 0 when the message is incomplete,
// malformed or a piece was lost (no file is written then); -1 for an unknown handle.
EXPZORPA_EXPORT int MIME_DeComprimi(int handle)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session *s = find(handle);
    if (!s)
        return -1;
    removeDecoded(*s);
    std::vector<DecodedFile> files;
    if (s->inputBroken || !parseMessage(s->codedInput, files))
        return 0;
    if (s->folder.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/expzorpa-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return 0;
        s->folder = pattern;
    }
    std::vector<std::string> used;
    for (size_t k = 0; k < files.size(); ++k) {
        std::string name = safeName(files[k].name, k + 1);
        if (std::find(used.begin(), used.end(), name) != used.end())
            name = std::to_string(k + 1) + "_" + name;
        used.push_back(name);
        const std::string path = s->folder + "/" + name;
        if (!writeFile(path, files[k].bytes)) {
            removeDecoded(*s);
            return 0;
        }
        s->decoded.push_back(path);
    }
    return int(s->decoded.size());
}

// The path of decoded file nFile (from 1); empty when there is none.
EXPZORPA_EXPORT const char16_t *MIME_GetFileName(int handle, int nFile)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    Session *s = find(handle);
    if (!s)
        return nullptr;
    if (nFile < 1 || size_t(nFile) > s->decoded.size())
        return handOut(*s, {});
    return handOut(*s, fromUtf8(s->decoded[size_t(nFile - 1)]));
}
