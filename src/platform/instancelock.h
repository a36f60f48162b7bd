#pragma once

#include <QString>

/**
 * One running copy per user session: an exclusive lock on a file in the user's runtime
 * folder, else in the settings folder, held for as long as the object lives. The system
 * frees it when the process ends, however it ends, so a crash leaves no stale lock behind.
 */
class InstanceLock
{
public:
    enum class Outcome {
        Acquired,      ///< this is the one running copy
        HeldElsewhere, ///< another copy holds the lock
        Unavailable,   ///< no usable folder or lock: nothing tells, so run
    };

    /**
     * Takes the lock in `runtimeFolder` (an absolute path) without waiting. When that folder
     * is missing or unusable and `settingsFolder` is given, takes it there instead, beside
     * the settings file two copies would both write; that folder is made when missing.
     */
    [[nodiscard]] static InstanceLock acquire(const QString &runtimeFolder, const QString &settingsFolder = {});
    /** $XDG_RUNTIME_DIR; empty when unset or not absolute. */
    [[nodiscard]] static QString runtimeFolder();

    InstanceLock(InstanceLock &&other) noexcept;
    InstanceLock &operator=(InstanceLock &&) = delete;
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;
    ~InstanceLock();

    Outcome outcome() const { return m_outcome; }
    /** The lock file; empty without a folder to hold it. */
    const QString &path() const { return m_path; }
    /** Why the lock is unavailable; empty otherwise. */
    const QString &reason() const { return m_reason; }

private:
    InstanceLock(Outcome outcome, QString path, QString reason, int fd);
    /** Takes the lock in one folder, an absolute path. */
    [[nodiscard]] static InstanceLock acquireIn(const QString &folder);

    Outcome m_outcome;
    QString m_path;
    QString m_reason;
    int m_fd = -1;
};
