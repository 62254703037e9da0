// Scrubbing through the animation while the counter or a rewind/forward
// button is held: the play head moves by the speed on every pass of a
// 16 ms timer, the speed growing with the horizontal drag distance and
// doubling while Option is held. The clock is stopped for the scrub and
// runs again afterwards when it ran before.
#pragma once

#include <QObject>
#include <QTimer>

class GVSprites;
class QLabel;

class ANScrub : public QObject {
    Q_OBJECT
public:
    static constexpr int kPassIntervalMs = 16;

    // direction 0 for the counter, -1 or 1 for a button.
    ANScrub(GVSprites* sprites, QLabel* speedField, QObject* parent = nullptr);

    void begin(int direction, bool option);
    // The horizontal distance from the press, in points.
    void drag(double distance);
    void setOption(bool option);
    // One pass: the play head moves by the speed.
    void pass();
    void end();

    bool isActive() const { return mActive; }
    int speed() const { return mSpeed; }
    QTimer& timer() { return mTimer; }

private:
    void showSpeed();

    GVSprites* mSprites;
    QLabel* mSpeedField;
    QTimer mTimer;
    bool mActive = false;
    bool mWasRunning = false;
    int mDirection = 0;
    int mMultiplier = 1;
    int mBase = 0;
    int mSpeed = 0;
    int mShown = 0;
};
