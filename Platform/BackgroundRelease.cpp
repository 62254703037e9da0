#include "Platform/BackgroundRelease.h"

#include <QThreadPool>

#include <memory>

namespace platform {

namespace {

// One thread: releases are rare and large, and must not take the threads
// of the global pool.
QThreadPool& releasePool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
}

} // namespace

void releaseInBackground(Value value)
{
    auto held = std::make_shared<Value>(std::move(value));
    releasePool().start([held = std::move(held)] { *held = Value(); });
}

void waitForBackgroundReleases()
{
    releasePool().waitForDone();
}

} // namespace platform
