#pragma once
// "Scripting.FileSystemObject", the one method the system uses:
//   GetFileVersion(path) -> the version text "a.b.c.d" of the file, "" when it has none.
// A Linux file carries no version resource: its version is the first line of the sidecar file
// "<path>.version" beside it.
namespace platform {
void registerFileSystemObject(); // registers the ProgID "Scripting.FileSystemObject"
} // namespace platform
