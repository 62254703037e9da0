// The web stage's width and height fields of the Save for Web panel: each
// change typed in keeps the stage proportional through the application
// controller.
#pragma once

#include <QLineEdit>

class GVMain;

class GVSaveForWebField : public QLineEdit {
public:
    GVSaveForWebField(GVMain* mainObj, int tag, QWidget* parent = nullptr);
    GVMain* oMainObj() const { return m_oMainObj; }

private:
    GVMain* m_oMainObj;
};
