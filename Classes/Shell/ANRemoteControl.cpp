#include "Classes/Shell/ANRemoteControl.h"

#include "Platform/RemoteControlSource.h"

ANRemoteControlDelegate::~ANRemoteControlDelegate() = default;

ANRemoteControl::ANRemoteControl(ANRemoteControlDelegate* delegate,
                                 std::unique_ptr<platform::RemoteControlSource> source)
    : mDelegate(delegate)
    , mSource(source ? std::move(source) : std::make_unique<platform::EvdevRemoteControlSource>())
{
    mSource->setExclusiveActivity(true);
    mSource->setButtonHandler([this](int index, bool pressed) {
        if (mDelegate)
            mDelegate->RemoteControlButtonEvent(index, pressed);
    });
}

ANRemoteControl::~ANRemoteControl()
{
    RemoteControlDeactivate();
    mSource->setButtonHandler({});
    mSource->setLostHandler({});
}

bool ANRemoteControl::IsRemoteControlInstalled() const
{
    return mSource->isInstalled();
}

bool ANRemoteControl::IsRemoteControlActive() const
{
    return mSource->isActive();
}

void ANRemoteControl::RemoteControlActivate(QObject*)
{
    if (IsRemoteControlActive())
        return;
    // A remote that cannot be opened leaves nothing half open.
    if (!mSource->activate())
        mSource->deactivate();
}

void ANRemoteControl::RemoteControlDeactivate(QObject*)
{
    mSource->deactivate();
}

void ANRemoteControl::SetRemoteControlActivity(bool active)
{
    if (active)
        RemoteControlActivate();
    else
        RemoteControlDeactivate();
}

bool ANRemoteControl::IsExclusiveActivity() const
{
    return mSource->isExclusiveActivity();
}

void ANRemoteControl::SetExclusiveActivity(bool exclusive)
{
    mSource->setExclusiveActivity(exclusive);
}

void ANRemoteControl::setLostHandler(std::function<void()> handler)
{
    mSource->setLostHandler(std::move(handler));
}
