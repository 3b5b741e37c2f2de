#pragma once
// Texts placed inside the quoted literals of queries sent to the host's sql_into, which takes a
// whole query text and no parameters.
#include <QString>
#include <optional>

namespace sqltext {

// The inside of a '...' literal for the text: every apostrophe doubled. Nothing when the text holds
// a character that a parser could still read as ending or escaping the literal: a control character
// (NUL, line breaks), a backslash, or a character outside the system's 8-bit code page, which a
// best-fit conversion on the way to the database may turn into an apostrophe (the fullwidth one
// does). No name or code of the host's tables contains any of them.
std::optional<QString> literalBody(const QString &text);

} // namespace sqltext
