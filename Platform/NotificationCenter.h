// Named notifications posted to whoever observes them, keyed by the names
// the program uses ("LoadedNewDocument", "PreferencesChanged", ...).
//
// Delivery is synchronous on the posting thread, in registration order.
// Observers may add or remove observers (themselves included) while a
// notification is being delivered: delivery walks a snapshot and skips
// anyone removed in the meantime; observers added during a delivery get
// the next notification, not the current one.
#pragma once

#include "Platform/Value.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

struct Notification {
    QString name;
    const void* object = nullptr;
    Value userInfo;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

    // Calls callback for every notification called name (any name when
    // empty) posted by object (by anyone when null). observer is only a
    // key for removal; one observer may register several times.
    void addObserver(const void* observer, const QString& name, Callback callback, const void* object = nullptr);
    // Removes every registration of observer.
    void removeObserver(const void* observer);
    // Removes observer's registrations for name (all of them when name is
    // empty), optionally only those for one sender.
    void removeObserver(const void* observer, const QString& name, const void* object = nullptr);

    void postNotificationName(const QString& name, const void* object = nullptr, const Value& userInfo = {});
    void postNotification(const Notification& notification);

    // Registrations currently held (for tests and diagnostics).
    int observerCount() const;

private:
    struct Entry {
        const void* observer = nullptr;
        QString name;
        const void* object = nullptr;
        Callback callback;
        bool removed = false; // guarded by mMutex
    };

    mutable std::mutex mMutex;
    std::vector<std::shared_ptr<Entry>> mEntries;
};

// An observation that ends with the object: the callback is registered on
// construction and removed on destruction, whatever happens in between.
class ScopedObserver {
public:
    ScopedObserver(const QString& name, NotificationCenter::Callback callback, const void* object = nullptr,
                   NotificationCenter& center = NotificationCenter::defaultCenter());
    ~ScopedObserver();
    ScopedObserver(const ScopedObserver&) = delete;
    ScopedObserver& operator=(const ScopedObserver&) = delete;

private:
    NotificationCenter& mCenter;
};

} // namespace platform
