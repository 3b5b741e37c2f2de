#pragma once
// A work folder of this process in the temporary folder, removed with what it holds when the object
// goes. A process that is killed cannot remove its folders, so each one tells whether its owner
// lives: it holds the file "owner.lock", which the owner keeps locked (flock) for the folder's life,
// and the system drops the lock of a process that is gone. Making a folder first removes the
// folders of the same prefix whose lock can be taken; a folder of a live process, a folder of
// another user, a name of another shape, a symbolic link and a folder without the lock file are
// left alone.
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
    int m_lock = -1;
    int m_error = 0;
};

} // namespace platform
