/*
 * Keeps a list of registrations and calls the matching ones when a notification is posted. The
 * mutex guards the list and each entry's removed flag, but is not held during callbacks, so these
 * may register, remove or post in turn. Entries are shared between the list and the snapshots of
 * deliveries under way; the removed flag is how a removal reaches a snapshot already taken.
 */
#include "Platform/NotificationCenter.h"

#include <algorithm>
#include <utility>

namespace platform {

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: observers held in statics may still remove
    // themselves while the process exits.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::addObserver(const void* observer, const QString& name, Callback callback,
                                     const void* object)
{
    // An empty std::function would throw when called, so it is never registered.
    if (!callback)
        return;
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->name = name;
    entry->object = object;
    entry->callback = std::move(callback);
    std::lock_guard<std::mutex> lock(mMutex);
    mEntries.push_back(std::move(entry));
}

void NotificationCenter::removeObserver(const void* observer)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto end = std::remove_if(mEntries.begin(), mEntries.end(), [&](const std::shared_ptr<Entry>& e) {
        if (e->observer != observer)
            return false;
        // Erasing the entry from the list is not enough: a delivery under way may still hold it
        // and checks this flag before the call.
        e->removed = true;
        return true;
    });
    mEntries.erase(end, mEntries.end());
}

void NotificationCenter::removeObserver(const void* observer, const QString& name, const void* object)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const auto end = std::remove_if(mEntries.begin(), mEntries.end(), [&](const std::shared_ptr<Entry>& e) {
        // An empty name or a null object matches every registration of this observer. A given
        // object matches only registrations made for exactly that sender, so one made for any
        // sender stays.
        if (e->observer != observer || (!name.isEmpty() && e->name != name) || (object && e->object != object))
            return false;
        e->removed = true;
        return true;
    });
    mEntries.erase(end, mEntries.end());
}

void NotificationCenter::postNotificationName(const QString& name, const void* object, const Value& userInfo)
{
    postNotification(Notification{name, object, userInfo});
}

void NotificationCenter::postNotification(const Notification& notification)
{
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const std::shared_ptr<Entry>& e : mEntries) {
            if ((e->name.isEmpty() || e->name == notification.name) && (!e->object || e->object == notification.object))
                targets.push_back(e);
        }
    }
    // The snapshot keeps each entry (and its callback) alive through its
    // call, even when the observer removes itself from inside it.
    for (const std::shared_ptr<Entry>& e : targets) {
        {
            // Locked only for the check. The mutex is not recursive, so a callback that removes
            // its observer would deadlock if it were still held at the call below.
            std::lock_guard<std::mutex> lock(mMutex);
            if (e->removed)
                continue;
        }
        e->callback(notification);
    }
}

int NotificationCenter::observerCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<int>(mEntries.size());
}

// Uses its own address as the removal key, which is unique while it lives and is why it can't be
// copied. The center is kept by reference and must outlive this object.
ScopedObserver::ScopedObserver(const QString& name, NotificationCenter::Callback callback, const void* object,
                               NotificationCenter& center)
    : mCenter(center)
{
    mCenter.addObserver(this, name, std::move(callback), object);
}

ScopedObserver::~ScopedObserver()
{
    mCenter.removeObserver(this);
}

} // namespace platform
