#pragma once
// A work folder of this process in the temporary folder, removed with what it holds when the object
// goes. A process that is killed cannot remove its folders, so each one tells whether its owner
// lives: its name holds the owner's process number, and the owner keeps the folder itself locked
// (flock) for its life. Making a folder first removes the folders of the same prefix whose owner is
// gone (no process has its number) and that nobody holds locked: also one whose making or removal
// was cut short, whatever it still holds. A folder of a live process (this one's too, and one not
// locked yet, being made), of another user, a name of another shape and a symbolic link are left
// alone.
// Nothing inside the folder serves the lock, so removing it leaves no open file behind (a FUSE file
// system keeps a hidden copy of an open file that is removed, and its folder cannot go).
#include <QString>

namespace platform {

class WorkFolder {
public:
    // Makes "<temporary folder>/<prefix><pid>-XXXXXX" (mode 0700).
    explicit WorkFolder(const QString &prefix);
    ~WorkFolder();
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    // The system's error number when the folder could not be made.
    int error() const { return m_error; }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }

private:
    // Removes the folders of `prefix` in the temporary folder whose owners are gone.
    static void removeAbandoned(const QString &prefix);

    QString m_path;
    int m_lock = -1; // the folder, open and locked
    int m_error = 0;
};

} // namespace platform
